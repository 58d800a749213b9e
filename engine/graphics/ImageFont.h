#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/SharedImage.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontDescriptor.h"
#include "engine/graphics/Rect.h"

namespace Zesty {

class FontData;
class Image;
class MemoryImage;
class ZestyAppBase;

// One glyph slot of a layer.
struct CharData {
    Rect mImageRect;             // glyph in the layer image
    int mOffsetX = 0;            // draw offset
    int mOffsetY = 0;
    std::int8_t mKerningOffsets[256] = {}; // entry n: extra advance when character n follows
    int mWidth = 0;              // advance
    int mOrder = 0;              // draw order
};

// One layer of a font: its image, glyphs, metrics, colours and the point sizes and tags
// it is used with.
class FontLayer {
public:
    FontData* mFontData = nullptr;
    std::vector<std::string> mRequiredTags; // upper case
    std::vector<std::string> mExcludedTags; // upper case
    CharData mCharData[256];
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    SharedImageHandle mImage;
    int mDrawMode = -1;          // -1 keeps the context's mode
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;      // -1: no upper limit
    int mPointSize = 0;          // 0: drawn for any size
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;             // 0: use the default height
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;

    explicit FontLayer(FontData* fontData);
    // Shares the other's shared image and refers to its unshared image without owning it.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer();
};

// A parsed font: the character map and the layers, shared by every copy of a font.
class FontData : public DescParser {
public:
    bool mInitialized = false;   // loaded; nothing loads twice
    ZestyAppBase* mApp = nullptr;
    int mDefaultPointSize = 0;
    std::uint8_t mCharMap[256];
    std::list<FontLayer> mFontLayerList;
    std::map<std::string, FontLayer*> mFontLayerMap; // upper-case names
    std::string mSourceFile;
    std::string mFontErrorHeader;

    FontData();
    ~FontData() override;

    // False when loaded already or when the descriptor failed (the error was reported).
    bool LoadDescriptorFile(ZestyAppBase* app, const std::string& path);
    // A font image with its glyphs side by side and a text file of character widths. The
    // caller keeps the image alive.
    bool LoadWidthList(MemoryImage* fontImage, const std::string& path);

    bool HandleCommand(const ListDataElement& params) override;
    bool Error(const std::string& text) override;

    // The text an error is shown with.
    std::string ErrorMessage(const std::string& text) const;

    bool ElementToLayer(const DataElement* element, FontLayer*& layer);
    bool ElementToColor(const DataElement* element, Color& color);

private:
    bool LayerIntCommand(const ListDataElement& params, int FontLayer::*field);
    bool CharListCommand(const ListDataElement& params, int kind);
};

// A layer chosen for the current point size and tags, with the image it draws from.
class ActiveFontLayer {
public:
    FontLayer* mBaseFontLayer = nullptr;
    Image* mScaledImage = nullptr;           // the layer's image or mOwnedImage
    std::unique_ptr<MemoryImage> mOwnedImage; // a rescaled copy
    Rect mScaledCharImageRects[256];

    ActiveFontLayer();
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();
};

// The bitmap font: glyphs from the layers of a descriptor, chosen by point size and
// tags, rescaled when needed, drawn by draw order through a process-wide command pool.
class ImageFont : public Font {
public:
    static constexpr int kMaxDrawCommands = 4096;

    std::shared_ptr<FontData> mFontData;
    int mPointSize = 0;
    std::vector<std::string> mTagVector; // upper case
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;
    bool mForceScaledImagesWhite = false;

    ImageFont(ZestyAppBase* app, const std::string& descriptorPath);
    ImageFont(MemoryImage* fontImage, const std::string& widthListPath);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int GetStringWidth(const std::string& text) override;
    int GetCharWidth(char ch) override;
    int GetKernedCharWidth(char ch, char previous) override;
    void DrawString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    virtual void BuildActiveLayers();
    virtual void RenderString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                              const Rect& clip, std::vector<Rect>* drawnAreas = nullptr, int* width = nullptr);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize();
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string GetDefineText(const std::string& name);
    virtual void EnsureActiveLayers();

    // Whether the descriptor or width list loaded.
    bool IsLoaded() const { return mFontData && mFontData->mInitialized; }
};

} // namespace Zesty
