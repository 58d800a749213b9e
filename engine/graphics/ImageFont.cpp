/*
 * Measures and draws bitmap text from a FontData that copies share, whose layers each have a glyph
 * image and per-character metrics. BuildActiveLayers picks the layers that match the current point
 * size, scale and tags. For each one it either uses the layer's own image or builds a rescaled
 * strip of glyphs in an owned MemoryImage, and it recomputes ascent, height, padding and line
 * spacing. Setters only mark that list invalid; EnsureActiveLayers rebuilds it before any width is
 * measured or text is drawn. RenderString queues one command per active layer per character into
 * process-wide buckets under a mutex, then draws them bucket by bucket through
 * Graphics::DrawImageRegion.
 */
#include "engine/graphics/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/misc/StringUtils.h"

namespace Zesty {

namespace {

// A rescaled layer image larger than this is not made: a hostile point size or scale
// would otherwise ask for gigabytes.
constexpr long long kMaxScaledSide = 16384;
// 1 << 24 is 16,777,216 pixels, so a strip 16384 wide may be at most 1024 high.
constexpr long long kMaxScaledPixels = 1LL << 24;

// Truncates toward zero (-2.7 gives -2). NaN and infinities give 0, and values beyond int range
// give the nearest int limit.
int Trunc(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Clamps a 64-bit sum into int range, so long strings or large offsets saturate instead of
// wrapping.
int Saturate(long long value)
{
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The process-wide drawing objects: one draw at a time fills and empties them.
struct RenderCommand {
    Image* mImage = nullptr;
    int mX = 0;
    int mY = 0;
    Rect mSrcRect;
    // A value of -1 leaves the Graphics draw mode unchanged when the command is drawn.
    int mMode = 0;
    Color mColor = Color(0, 0, 0, 255);
    // Links commands of the same bucket in the order they were queued.
    RenderCommand* mNext = nullptr;
};

std::mutex gRenderLock;
// Bounds the commands of one RenderString call. Once every slot is used, the rest of the string is
// neither queued nor measured.
RenderCommand gRenderCommandPool[ImageFont::kMaxDrawCommands];
// Head and tail of each bucket's list, indexed by the clamped draw order. The tail lets commands
// be appended in constant time.
RenderCommand* gRenderHead[256];
RenderCommand* gRenderTail[256];

} // namespace

// ActiveFontLayer

ActiveFontLayer::ActiveFontLayer() = default;

// If the other layer owned a rescaled image, this copy gets its own MemoryImage, and mScaledImage
// is repointed at it so it never refers to the other's image. Otherwise mScaledImage keeps
// pointing at the layer image held in the shared FontData.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage)
{
    std::copy(std::begin(other.mScaledCharImageRects), std::end(other.mScaledCharImageRects),
              std::begin(mScaledCharImageRects));
    if (other.mOwnedImage) {
        mOwnedImage = std::make_unique<MemoryImage>(*other.mOwnedImage);
        mScaledImage = mOwnedImage.get();
    }
}

ActiveFontLayer::~ActiveFontLayer() = default;

// ImageFont

ImageFont::ImageFont(ZestyAppBase* app, const std::string& descriptorPath) : mFontData(std::make_shared<FontData>())
{
    mFontData->LoadDescriptorFile(app, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* fontImage, const std::string& widthListPath)
    : mFontData(std::make_shared<FontData>())
{
    mFontData->LoadWidthList(fontImage, widthListPath);
    mPointSize = mFontData->mDefaultPointSize;
    BuildActiveLayers();
    mActiveListValid = true;
    mForceScaledImagesWhite = false;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale),
      mForceScaledImagesWhite(other.mForceScaledImagesWhite)
{
    // An invalid list is not copied. The copy starts with no active layers and rebuilds them
    // through EnsureActiveLayers on first use.
    if (mActiveListValid)
        for (const ActiveFontLayer& active : other.mActiveLayerList)
            mActiveLayerList.emplace_back(active);
}

ImageFont::~ImageFont() = default;

// Returns a new heap object that shares the FontData and has its own active layers.
Font* ImageFont::Clone() { return new ImageFont(*this); }

void ImageFont::BuildActiveLayers()
{
    // Without loaded data the previous layers and metrics are kept unchanged.
    if (!mFontData || !mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;
    for (FontLayer& layer : mFontData->mFontLayerList) {
        // A layer qualifies when mMinPointSize <= size <= mMaxPointSize, where a maximum of -1
        // means no upper limit. Every required tag must be among the font's tags, and none of the
        // font's tags may be excluded. Example: size 12 passes a layer with min 10 and max -1.
        if (mPointSize < layer.mMinPointSize)
            continue;
        if (mPointSize > layer.mMaxPointSize && layer.mMaxPointSize != -1)
            continue;
        bool tagsMatch = true;
        for (const std::string& tag : layer.mRequiredTags)
            tagsMatch = tagsMatch && Contains(mTagVector, tag);
        for (const std::string& tag : mTagVector)
            tagsMatch = tagsMatch && !Contains(layer.mExcludedTags, tag);
        if (!tagsMatch)
            continue;

        mActiveLayerList.emplace_back();
        ActiveFontLayer& active = mActiveLayerList.back();
        active.mBaseFontLayer = &layer;
        double factor = 1.0;
        // Unscaled case: at scale 1, a layer whose point size is 0 or equals the current size is
        // drawn straight from the layer's image, with its original glyph rectangles and no copy.
        if (mScale == 1.0 && (layer.mPointSize == 0 || layer.mPointSize == mPointSize)) {
            active.mScaledImage = layer.mImage.GetImage();
            for (int i = 0; i < 256; ++i)
                active.mScaledCharImageRects[i] = layer.mCharData[i].mImageRect;
        } else {
            // Example: layer point size 20, font point size 30 and scale 1 give factor 30 / 20 =
            // 1.5. A layer with point size 0 scales by mScale alone.
            const double target = layer.mPointSize == 0 ? mScale : mPointSize * mScale;
            const double from = layer.mPointSize == 0 ? 1.0 : layer.mPointSize;
            factor = target / from;
            long long totalWidth = 0;
            long long maxHeight = 0;
            // Scaled glyphs are laid out left to right in one row, as tall as the tallest glyph.
            // At factor 1.5, glyphs 10 and 6 wide become rects at x 0 (width 15) and x 15 (width
            // 9).
            for (int i = 0; i < 256; ++i) {
                const Rect& src = layer.mCharData[i].mImageRect;
                const int w = std::max(0, Trunc(src.mWidth * factor));
                const int h = std::max(0, Trunc(src.mHeight * factor));
                active.mScaledCharImageRects[i] = Rect(Saturate(totalWidth), 0, w, h);
                totalWidth += w;
                maxHeight = std::max<long long>(maxHeight, h);
            }
            auto image = std::make_unique<MemoryImage>(mFontData->mApp);
            // An oversize strip is never created and every glyph rect is emptied. Those glyphs
            // then draw nothing, but their advances still come from the metrics.
            if (totalWidth <= kMaxScaledSide && maxHeight <= kMaxScaledSide &&
                totalWidth * maxHeight <= kMaxScaledPixels) {
                image->Create(static_cast<int>(totalWidth), static_cast<int>(maxHeight));
                MemoryImage* source = layer.mImage.GetImage();
                if (source != nullptr) {
                    const Rect clip(0, 0, image->mWidth, image->mHeight);
                    for (int i = 0; i < 256; ++i) {
                        const Rect& src = layer.mCharData[i].mImageRect;
                        const Rect& dst = active.mScaledCharImageRects[i];
                        // Glyph rectangles of a width list may reach outside the picture.
                        if (src.mWidth <= 0 || src.mHeight <= 0 || dst.mWidth <= 0 || dst.mHeight <= 0 ||
                            src.mX < 0 || src.mY < 0 || static_cast<long long>(src.mX) + src.mWidth > source->mWidth ||
                            static_cast<long long>(src.mY) + src.mHeight > source->mHeight)
                            continue;
                        // Each glyph is stretched from its source rect into its slot in the strip,
                        // with white and normal mode; the clip is the whole strip.
                        image->BlitStretched(source, dst, src, clip, Color::White, DRAWMODE_NORMAL, false);
                    }
                }
                // Sets the low three bytes of every pixel to 255 and keeps the top byte, so only
                // glyph shape remains and colour comes from tinting. OnPixelsChanged follows the
                // direct pixel edit.
                if (mForceScaledImagesWhite) {
                    if (std::uint32_t* pixels = image->GetPixels()) {
                        const std::size_t count = image->GetPixelCount();
                        for (std::size_t i = 0; i < count; ++i)
                            pixels[i] |= 0x00FFFFFF;
                        image->OnPixelsChanged();
                    }
                }
                image->Palettize();
            } else {
                for (Rect& rect : active.mScaledCharImageRects)
                    rect = Rect();
            }
            // Even an oversize, uncreated image is owned, so mScaledImage is never left pointing
            // at another layer's image.
            active.mOwnedImage = std::move(image);
            active.mScaledImage = active.mOwnedImage.get();
        }

        // Ascent and height take the largest value over the active layers, padding the smallest
        // and spacing the largest. The first layer seeds padding and spacing, because against the
        // starting value of 0 a minimum could never rise above 0. A layer height of 0 falls back
        // to its default height.
        const int height = layer.mHeight == 0 ? layer.mDefaultHeight : layer.mHeight;
        mAscent = std::max(mAscent, Trunc(layer.mAscent * factor));
        mHeight = std::max(mHeight, Trunc(height * factor));
        const int padding = Trunc(layer.mAscentPadding * factor);
        const int spacing = Trunc(layer.mLineSpacingOffset * factor);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// The list is rebuilt only after a setter has invalidated it.
void ImageFont::EnsureActiveLayers()
{
    if (mActiveListValid)
        return;
    BuildActiveLayers();
    mActiveListValid = true;
}

// Each character is kerned against the one before it. The first has previous 0, so it gets no
// kerning.
int ImageFont::GetStringWidth(const std::string& text)
{
    long long width = 0;
    char previous = 0;
    for (char ch : text) {
        width += GetKernedCharWidth(ch, previous);
        previous = ch;
    }
    return Saturate(width);
}

int ImageFont::GetCharWidth(char ch) { return GetKernedCharWidth(ch, 0); }

int ImageFont::GetKernedCharWidth(char ch, char previous)
{
    EnsureActiveLayers();
    if (!mFontData)
        return 0;
    // Characters go through mCharMap to a glyph index. A previous character that maps to 0 also
    // counts as none, so no kerning is added.
    const std::uint8_t c = mFontData->mCharMap[static_cast<std::uint8_t>(ch)];
    const std::uint8_t p = previous == 0 ? 0 : mFontData->mCharMap[static_cast<std::uint8_t>(previous)];
    int best = 0;
    bool any = false;
    // The widest layer decides the advance; with no active layers the width is 0.
    for (const ActiveFontLayer& active : mActiveLayerList) {
        const FontLayer& layer = *active.mBaseFontLayer;
        const double kerningBase =
            p == 0 ? 0.0 : static_cast<double>(layer.mCharData[p].mKerningOffsets[c]) + layer.mSpacing;
        const int P = layer.mPointSize;
        int advance;
        int kerning;
        if (P != 0) {
            // Example: size 30, scale 1, layer size 20 and glyph width 10 give 30 * 10 / 20 = 15.
            advance = Trunc(mPointSize * mScale * layer.mCharData[c].mWidth / P);
            kerning = p == 0 ? 0 : Trunc(mPointSize * mScale * kerningBase / P);
        } else {
            advance = Trunc(mScale * layer.mCharData[c].mWidth);
            kerning = p == 0 ? 0 : Trunc(mScale * kerningBase);
        }
        const int total = Saturate(static_cast<long long>(advance) + kerning);
        best = any ? std::max(best, total) : total;
        any = true;
    }
    return any ? best : 0;
}

void ImageFont::DrawString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip)
{
    RenderString(graphics, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::RenderString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                             const Rect& /*clip*/, std::vector<Rect>* drawnAreas, int* width)
{
    // The lock serializes all use of the global pool and buckets. The buckets are cleared on every
    // call because they still hold pointers from the previous string.
    std::lock_guard<std::mutex> guard(gRenderLock);
    std::fill(std::begin(gRenderHead), std::end(gRenderHead), nullptr);
    std::fill(std::begin(gRenderTail), std::end(gRenderTail), nullptr);
    if (drawnAreas != nullptr)
        drawnAreas->clear();
    // Without font data or a Graphics nothing is drawn, and the reported width is 0.
    if (!mFontData || !mFontData->mInitialized) {
        if (width != nullptr)
            *width = 0;
        return;
    }
    EnsureActiveLayers();
    if (graphics == nullptr) {
        if (width != nullptr)
            *width = 0;
        return;
    }
    // Tinting is forced on so that DrawImageRegion uses each command's colour instead of white.
    // The caller's setting is restored at the end.
    const bool tinted = graphics->mColorizeImages;
    graphics->SetTintImages(true);

    long long cursor = x;
    int used = 0;
    bool full = false;
    const std::uint8_t* map = mFontData->mCharMap;
    for (std::size_t index = 0; index < text.size() && !full; ++index) {
        const std::uint8_t ch = map[static_cast<std::uint8_t>(text[index])];
        const std::uint8_t next = index + 1 < text.size() ? map[static_cast<std::uint8_t>(text[index + 1])] : 0;
        // The cursor moves to the farthest advance-plus-kerning over all layers, matching the
        // largest width that GetKernedCharWidth reports.
        long long rightEdge = cursor;
        for (ActiveFontLayer& active : mActiveLayerList) {
            const FontLayer& layer = *active.mBaseFontLayer;
            const CharData& glyph = layer.mCharData[ch];
            const int P = layer.mPointSize;
            // The same per-layer factor that BuildActiveLayers used for the scaled strip.
            const double s = P == 0 ? mScale : mScale * mPointSize / P;
            long long drawX;
            long long drawY;
            long long advance;
            long long kerning = 0;
            // An exact scale of 1 uses integer offsets unchanged. Otherwise layer and glyph
            // offsets are summed, then scaled and truncated once. In both cases y is the baseline
            // and the glyph top sits ascent above it.
            if (s == 1.0) {
                drawX = cursor + layer.mOffsetX + glyph.mOffsetX;
                drawY = static_cast<long long>(y) + glyph.mOffsetY - layer.mAscent + layer.mOffsetY;
                advance = glyph.mWidth;
                if (next != 0)
                    kerning = static_cast<long long>(glyph.mKerningOffsets[next]) + layer.mSpacing;
            } else {
                drawX = cursor + Trunc((static_cast<double>(layer.mOffsetX) + glyph.mOffsetX) * s);
                drawY = y - static_cast<long long>(Trunc(
                                (static_cast<double>(layer.mAscent) - glyph.mOffsetY - layer.mOffsetY) * s));
                advance = Trunc(glyph.mWidth * s);
                if (next != 0)
                    kerning = Trunc((static_cast<double>(glyph.mKerningOffsets[next]) + layer.mSpacing) * s);
            }
            // Applies the layer's multiplier to the requested channel (out of 255), adds its
            // offset and caps the result at 255. Example: mult 128, value 255 and add 10 give 128
            // + 10 = 138.
            auto channel = [](int mult, int value, int add) {
                const int c = mult * value / 255 + add;
                return c >= 255 ? 255 : c;
            };
            const Color drawColor(channel(layer.mColorMult.mRed, color.mRed, layer.mColorAdd.mRed),
                                  channel(layer.mColorMult.mGreen, color.mGreen, layer.mColorAdd.mGreen),
                                  channel(layer.mColorMult.mBlue, color.mBlue, layer.mColorAdd.mBlue),
                                  channel(layer.mColorMult.mAlpha, color.mAlpha, layer.mColorAdd.mAlpha));
            // Buckets are order + 128 clamped to 0..255: order -5 goes to bucket 123. Orders below
            // -128 or above 127 share the end buckets.
            const long long order = static_cast<long long>(layer.mBaseOrder) + glyph.mOrder;
            // A full pool stops the whole string, and the cursor does not advance for the
            // character being queued.
            if (used >= kMaxDrawCommands) {
                full = true;
                break;
            }
            RenderCommand& command = gRenderCommandPool[used++];
            command.mImage = active.mScaledImage;
            command.mX = Saturate(drawX);
            command.mY = Saturate(drawY);
            command.mSrcRect = active.mScaledCharImageRects[ch];
            command.mMode = layer.mDrawMode;
            command.mColor = drawColor;
            command.mNext = nullptr;
            const int bucket = static_cast<int>(std::clamp<long long>(order + 128, 0, 255));
            if (gRenderTail[bucket] != nullptr)
                gRenderTail[bucket]->mNext = &command;
            else
                gRenderHead[bucket] = &command;
            gRenderTail[bucket] = &command;
            // One rect per queued command, at its draw position with its scaled glyph size,
            // including commands whose image is null.
            if (drawnAreas != nullptr)
                drawnAreas->push_back(
                    Rect(command.mX, command.mY, command.mSrcRect.mWidth, command.mSrcRect.mHeight));
            rightEdge = std::max(rightEdge, cursor + advance + kerning);
        }
        cursor = rightEdge;
    }
    if (width != nullptr)
        *width = Saturate(cursor - x);

    const Color savedColor = graphics->GetColor();
    // Buckets are drawn in ascending order and each list in queue order, so lower orders end up
    // beneath higher ones. The draw mode is restored after every command.
    for (int bucket = 0; bucket < 256; ++bucket) {
        for (RenderCommand* command = gRenderHead[bucket]; command != nullptr; command = command->mNext) {
            const DrawMode savedMode = graphics->GetDrawMode();
            if (command->mMode != -1)
                graphics->SetDrawMode(static_cast<DrawMode>(command->mMode));
            graphics->SetColor(command->mColor);
            if (command->mImage != nullptr)
                graphics->DrawImageRegion(command->mImage, command->mX, command->mY, command->mSrcRect);
            graphics->SetDrawMode(savedMode);
        }
    }
    // Restores the colour and tint setting that the commands overwrote.
    graphics->SetColor(savedColor);
    graphics->SetTintImages(tinted);
}

void ImageFont::SetPointSize(int pointSize)
{
    // Only invalidates; the layers are rebuilt on the next measure or draw.
    mPointSize = pointSize;
    mActiveListValid = false;
}

int ImageFont::GetPointSize() { return mPointSize; }

void ImageFont::SetScale(double scale)
{
    // A NaN or infinite scale becomes 1.0.
    mScale = std::isfinite(scale) ? scale : 1.0;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData ? mFontData->mDefaultPointSize : 0; }

bool ImageFont::AddTag(const std::string& tag)
{
    // Tags are stored upper-cased, so a duplicate differing only in case is rejected.
    if (HasTag(tag))
        return false;
    mTagVector.push_back(ToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    // Matches case-insensitively, through the same upper-casing that AddTag uses.
    auto it = std::find(mTagVector.begin(), mTagVector.end(), ToUpper(tag));
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) { return Contains(mTagVector, ToUpper(tag)); }

std::string ImageFont::GetDefineText(const std::string& name)
{
    // An empty string when there is no font data or the name is not defined.
    if (!mFontData)
        return std::string();
    DataElement* value = mFontData->FindDefine(name);
    return value == nullptr ? std::string() : mFontData->ElementToText(value);
}

} // namespace Zesty
