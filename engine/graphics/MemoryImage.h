#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/NativeDisplay.h"

namespace Zesty {

class TextureData;

// The software image: width x height 32-bit ARGB pixels in memory (not premultiplied),
// optionally held as a 256-entry palette with one index byte per pixel, plus caches
// derived from the pixels (a premultiplied copy in the display's format and two
// run-length tables) that every change of the pixels drops. Every drawing operation has
// a software implementation here.
class MemoryImage : public Image {
public:
    // Written after the last pixel of every pixel buffer.
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;
    // Texture flag bits read by the Direct3D texture code.
    static constexpr int kTexturePow2 = 1;
    static constexpr int kTexture64 = 2;
    static constexpr int kTexturePrefer4444 = 4;
    static constexpr int kTextureNo565 = 8;

    std::unique_ptr<uint32_t[]> mPixels;      // width x height + guard word, or none
    int mChangeCount = 0;                     // + 1 on every OnPixelsChanged
    TextureData* mTextureData = nullptr;      // owned by the display's renderer
    int mTextureFlags = 0;
    std::unique_ptr<uint32_t[]> mPalette;     // 256 ARGB entries when palettised
    std::unique_ptr<uint8_t[]> mIndices;      // width x height palette indices
    bool mForcedAlphaFlags = false;           // flags set by hand: no automatic scan
    bool mHasTransparent = false;             // some pixel has alpha 0
    bool mHasTranslucent = false;             // some pixel has alpha 1..254
    bool mUncached = false;                   // surface blits convert the pixels each time
    bool mPurgePixels = false;                // FreePixels was asked
    bool mPalettised = false;                 // Palettize succeeded; Restore repeats it
    std::unique_ptr<uint32_t[]> mNativeData;  // premultiplied display-format copy
    std::unique_ptr<uint8_t[]> mAlphaRuns;    // run lengths of alpha classes 0 / 255 / other
    std::unique_ptr<uint8_t[]> mColorRuns;    // run lengths of native colour zero / not zero
    bool mAlphaCheckPending = false;
    ImageHost* mHost = nullptr;

    MemoryImage();
    explicit MemoryImage(ImageHost* host);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Drawing operations of the software renderer.
    void FillRect(const Rect& rect, const Color& color, DrawMode mode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) override;
    void FillSpansWithCoverage(const Span* spans, int count, const Color& color, DrawMode mode,
                               const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                               int coverageHeight) override;
    void Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) override;
    void BlitF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
               DrawMode mode) override;
    void BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     DrawMode mode, double angle, float centerX, float centerY) override;
    void BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, DrawMode mode, bool fastStretch) override;
    void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    DrawMode mode, const Rect& srcRect, bool linearFilter) override;
    void BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                       const Color& color, DrawMode mode, float tx, float ty, bool linearFilter) override;
    void BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                      DrawMode mode) override;
    void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, DrawMode mode, bool fastStretch) override;

    // Storage and caches.
    virtual uint32_t* GetPremultipliedNativeData(const NativeDisplay* display);
    virtual uint8_t* GetAlphaRuns();
    virtual uint8_t* GetColorRuns(const NativeDisplay* display);
    virtual void FreePixels();
    virtual void FreeSoftwareCaches();
    virtual void FreeTextures();
    virtual void FreeCaches();
    virtual void Restore();
    virtual void OnPixelsChanged();
    virtual void UpdateAlphaFlags();
    virtual void FreeNativeData();
    virtual void Clear();
    virtual void SetPixels(const uint32_t* pixels, int width, int height, bool updateFlags);
    virtual void Create(int width, int height);
    virtual uint32_t* GetPixels();
    virtual void ForceAlphaFlags(bool hasTransparent, bool hasTranslucent);
    virtual void SetUncached(bool uncached);
    virtual bool Palettize();

    // The plain blits (the caller has clipped; the rectangle is also kept inside both
    // images here). Called directly by the surface image as its software fallback.
    void BlitBlended(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color);
    void BlitAdded(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color);

    // The smooth stretch into any pixel buffer of width x height (row pitch = width),
    // blended over what it holds; the tables it uses are kept by the thread, so a
    // repeated stretch allocates nothing. False when it drew nothing.
    static bool StretchSmoothPixels(uint32_t* dest, int width, int height, MemoryImage* source,
                                    const Rect& destRect, const FRect& srcRect, bool mirror);
    // An ARGB pixel as the premultiplied native data holds it.
    static uint32_t PremultipliedNative(uint32_t argb, const NativeDisplay& display);

    // Stretched blits of an already clipped destination and its fractional source area.
    void StretchSmooth(MemoryImage* source, const Rect& destRect, const FRect& srcRect, const Color& color,
                       DrawMode mode);
    void StretchFast(MemoryImage* source, const Rect& destRect, const FRect& srcRect, const Color& color,
                     DrawMode mode);
    // Visible part of a stretched destination and the source area that maps onto it;
    // false when nothing is visible. The mirrored form takes the columns cut on the
    // right of the destination from the left of the source.
    static bool ClipStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, FRect& outSrc,
                            Rect& outDest);
    static bool ClipStretchMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect, FRect& outSrc,
                                    Rect& outDest);

    // Line rasterisers that DrawLine and DrawLineAA dispatch to.
    void DrawLineBlended(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAdded(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAABlended(double x1, double y1, double x2, double y2, const Color& color);
    void DrawLineAAAdded(double x1, double y1, double x2, double y2, const Color& color);

    // Destination bounding box of a rotated source rectangle, clipped; false when empty.
    static bool ClipRotated(float x, float y, const Rect& srcRect, const Rect& clip, double angle,
                            FRect& outDest, float centerX, float centerY);

    // Matrix and triangle blits straight into a pixel buffer (pitch in bytes, format
    // 0x8888 keeps alpha, 0x0888 treats the destination as opaque).
    static void MatrixBlitToBuffer(MemoryImage* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                                   const Color& color, DrawMode mode, const Rect& srcRect, void* pixels,
                                   int pitch, int formatCode, bool linearFilter);
    static void TrianglesBlitToBuffer(MemoryImage* source, const TriVertex (*triangles)[3], int count,
                                      const Rect& clip, const Color& color, DrawMode mode, void* pixels,
                                      int pitch, int formatCode, float tx, float ty, bool linearFilter);

    // The pixel format code of the image's own pixels for the triangle driver.
    int GetOwnFormatCode() const;

    std::size_t GetPixelCount() const;

private:
    // Marks a blit's source drawn and returns it as a MemoryImage; null (nothing to
    // draw) for any other kind of image.
    static MemoryImage* DrawnSource(Image* source);
    void StretchBlit(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                     DrawMode mode, bool fastStretch, bool mirror);
    void FreePalette();
    void BuildNativeData(const NativeDisplay* display);
    void StretchSmoothImpl(MemoryImage* source, const Rect& destRect, const FRect& srcRect, bool mirror);
    void StretchFastImpl(MemoryImage* source, const Rect& destRect, const FRect& srcRect, const Color& color,
                         DrawMode mode, bool mirror);
};

} // namespace Zesty
