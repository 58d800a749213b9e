// Pixel storage, alpha flags and the caches derived from the pixels.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/TextureData.h"

#include <algorithm>
#include <cstring>

namespace Zesty {

namespace {

// Allocates one word past the pixels and stamps kGuardWord there; every mPixels buffer in this
// file comes from here or is a copy that includes that word. make_unique value-initialises the
// pixels to zero.
std::unique_ptr<uint32_t[]> AllocatePixels(std::size_t count) {
    auto pixels = std::make_unique<uint32_t[]>(count + 1);
    pixels[count] = MemoryImage::kGuardWord;
    return pixels;
}

template <typename T>
std::unique_ptr<T[]> CopyBlock(const std::unique_ptr<T[]>& from, std::size_t count) {
    // A null source yields null, so caches absent in the source stay absent in the copy; count is
    // in elements, not bytes.
    if (!from) return nullptr;
    auto copy = std::make_unique<T[]>(count);
    std::memcpy(copy.get(), from.get(), count * sizeof(T));
    return copy;
}

// Moves a value right by `right` bits (left when negative), so that any channel width
// of the display packs without an out-of-range shift.
inline uint32_t ShiftRight(uint32_t v, int right) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such shifts give 0 instead.
    if (right >= 32 || right <= -32) return 0;
    return right >= 0 ? v >> right : v << -right;
}

// Premultiplies an ARGB pixel by (alpha + 1) / 256 and packs it in the display's format,
// keeping the pixel's own alpha in the top byte.
uint32_t PackNative(uint32_t p, const NativeDisplay& d) {
    // Example with 8-bit red at shift 16: p = 0x80FF0000 gives q = 129, and (0xFF0000 * 129) >> 8
    // = 0x807F00. Shifting right by 16 gives 0x80, which is placed back at bit 16, so red 255 at
    // alpha 128 packs to 128.
    const uint32_t q = (p >> 24) + 1;
    const uint32_t r = ShiftRight(((p & 0x00FF0000u) * q) >> 8, 24 - d.mRedBits);
    const uint32_t g = ShiftRight(((p & 0x0000FF00u) * q) >> 8, 16 - d.mGreenBits);
    const uint32_t b = ShiftRight(((p & 0x000000FFu) * q) >> 8, 8 - d.mBlueBits);
    return (ShiftRight(r, -d.mRedShift) & d.mRedMask) | (ShiftRight(g, -d.mGreenShift) & d.mGreenMask) |
           (ShiftRight(b, -d.mBlueShift) & d.mBlueMask) | (p & 0xFF000000u);
}

// The inverse of PackNative, up to the precision the display format kept.
uint32_t UnpackNative(uint32_t v, const NativeDisplay& d) {
    const uint32_t a = v >> 24;
    auto channel = [&](uint32_t mask, int bits, int shift) -> uint32_t {
        // Dividing by a + 1 never divides by zero. Continuing the PackNative example, 0x800000 *
        // 256 / 129 masks to 0xFE0000 and comes out as 254, so full red does not round-trip
        // exactly.
        const uint64_t value = ((static_cast<uint64_t>(v & mask) * 256 / (a + 1)) & mask) * 256;
        const int down = bits + shift;
        return static_cast<uint32_t>(down >= 64 ? 0 : (value >> down)) & 0xFF;
    };
    return (a << 24) | (channel(d.mRedMask, d.mRedBits, d.mRedShift) << 16) |
           (channel(d.mGreenMask, d.mGreenBits, d.mGreenShift) << 8) |
           channel(d.mBlueMask, d.mBlueBits, d.mBlueShift);
}

// One byte per pixel, row by row: the number of pixels from this one to the end of its
// run of equal class within the row, capped at 255.
template <typename ClassOf>
std::unique_ptr<uint8_t[]> BuildRuns(int width, int height, ClassOf classOf) {
    // Example: a row whose classes are A A A B gets runs 3 2 1 1. A run of 300 equal pixels starts
    // at 255 and counts down only over its last 255 pixels.
    const std::size_t w = static_cast<std::size_t>(width);
    auto runs = std::make_unique<uint8_t[]>(w * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::size_t row = y * w;
        std::size_t start = 0;
        while (start < w) {
            const int cls = classOf(row + start);
            std::size_t end = start + 1;
            while (end < w && classOf(row + end) == cls) ++end;
            for (std::size_t i = start; i < end; ++i)
                runs[row + i] = static_cast<uint8_t>(std::min<std::size_t>(255, end - i));
            start = end;
        }
    }
    return runs;
}

inline int AlphaClass(uint32_t p) {
    const uint32_t a = p >> 24;
    // Runs split wherever a pixel's class changes between alpha 0, alpha 255 and anything in
    // between.
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

} // namespace

MemoryImage::MemoryImage() : MemoryImage(nullptr) {}

// A null host means the process-wide one. The image keeps this host for its whole life and
// unregisters from it in the destructor, so the host must outlive the image.
MemoryImage::MemoryImage(ImageHost* host) : mHost(host != nullptr ? host : ImageHost::GetGlobal()) {
    mHost->RegisterImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mChangeCount(other.mChangeCount),
      mTextureFlags(other.mTextureFlags),
      mForcedAlphaFlags(other.mForcedAlphaFlags),
      mHasTransparent(other.mHasTransparent),
      mHasTranslucent(other.mHasTranslucent),
      mUncached(other.mUncached),
      mPurgePixels(other.mPurgePixels),
      mPalettised(other.mPalettised),
      mAlphaCheckPending(other.mAlphaCheckPending),
      mHost(other.mHost) {
    const std::size_t n = other.GetPixelCount();
    if (!other.mPixels && !other.mPalette) {
        // Make the source's pixels from whatever form it holds, copy them and leave the
        // source as it was.
        auto& source = const_cast<MemoryImage&>(other);
        if (const uint32_t* pixels = source.GetPixels()) {
            mPixels = AllocatePixels(n);
            std::memcpy(mPixels.get(), pixels, n * sizeof(uint32_t));
        }
        // Drops only the pixels that GetPixels just built, so the source goes back to its earlier
        // form; its packed copy and texture are left as they were.
        source.mPixels.reset();
    } else if (other.mPixels) {
        // n + 1 copies the guard word too.
        mPixels = CopyBlock(other.mPixels, n + 1);
    }
    mPalette = CopyBlock(other.mPalette, 256);
    mIndices = CopyBlock(other.mIndices, n);
    // The packed copy of a palettised image is a 256-entry table indexed through mIndices;
    // otherwise it holds one word per pixel.
    mNativeData = CopyBlock(other.mNativeData, other.mPalette ? 256 : n);
    mAlphaRuns = CopyBlock(other.mAlphaRuns, n);
    mColorRuns = CopyBlock(other.mColorRuns, n);
    mHost->RegisterImage(this);
}

MemoryImage::~MemoryImage() { mHost->UnregisterImage(this); }

std::size_t MemoryImage::GetPixelCount() const {
    // Gives zero for any non-positive side; the product is taken in size_t, so large sides do not
    // overflow int.
    if (mWidth <= 0 || mHeight <= 0) return 0;
    return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

int MemoryImage::GetOwnFormatCode() const {
    return (mForcedAlphaFlags && !mHasTranslucent && !mHasTransparent) ? 0x0888 : 0x8888;
}

void MemoryImage::FreePalette() {
    mPalette.reset();
    mIndices.reset();
}

// Builds pixels from the first form that exists: palette with indices, then the packed copy, then
// the host's texture read-back. With none of them, the buffer stays all zero; an empty image gives
// null.
uint32_t* MemoryImage::GetPixels() {
    if (mPixels) return mPixels.get();
    const std::size_t n = GetPixelCount();
    if (n == 0) return nullptr;
    auto pixels = AllocatePixels(n);
    if (mPalette && mIndices) {
        for (std::size_t i = 0; i < n; ++i) pixels[i] = mPalette[mIndices[i]];
        // The packed table was indexed through mIndices, which are now gone, so it no longer
        // matches and is dropped too.
        FreePalette();
        mNativeData.reset();
    } else if (mNativeData) {
        const NativeDisplay* display = mHost->GetNativeDisplay();
        // Without a display the buffer stays all zero.
        if (display != nullptr)
            for (std::size_t i = 0; i < n; ++i) pixels[i] = UnpackNative(mNativeData[i], *display);
    } else if (mTextureData != nullptr) {
        if (!mHost->ReadTextureData(this, pixels.get())) std::fill_n(pixels.get(), n, 0u);
        // Re-stamps the guard word after the host has written into the buffer.
        pixels[n] = kGuardWord;
    }
    mPixels = std::move(pixels);
    return mPixels.get();
}

void MemoryImage::BuildNativeData(const NativeDisplay* display) {
    if (display == nullptr) return;
    // A palettised image converts only its 256 palette entries; GetColorRuns reads them through
    // mIndices.
    if (mPalette) {
        mNativeData = std::make_unique<uint32_t[]>(256);
        for (int i = 0; i < 256; ++i) mNativeData[i] = PackNative(mPalette[i], *display);
        return;
    }
    const uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    const std::size_t n = GetPixelCount();
    mNativeData = std::make_unique<uint32_t[]>(n);
    for (std::size_t i = 0; i < n; ++i) mNativeData[i] = PackNative(pixels[i], *display);
}

uint32_t MemoryImage::PremultipliedNative(uint32_t argb, const NativeDisplay& display) {
    return PackNative(argb, display);
}

uint32_t* MemoryImage::GetPremultipliedNativeData(const NativeDisplay* display) {
    if (!mNativeData) {
        // Alpha flags are settled before the packed copy is built. The copy is then cached until
        // OnPixelsChanged or a Free call clears it.
        UpdateAlphaFlags();
        BuildNativeData(display != nullptr ? display : mHost->GetNativeDisplay());
    }
    return mNativeData.get();
}

uint8_t* MemoryImage::GetAlphaRuns() {
    UpdateAlphaFlags();
    if (mAlphaRuns) return mAlphaRuns.get();
    if (GetPixelCount() == 0) return nullptr;
    // Reads whichever form already exists rather than forcing pixels: palette through indices,
    // else the packed copy (whose top byte is the pixel's own alpha), else the pixels, built if
    // needed.
    if (mPalette && mIndices) {
        const uint32_t* palette = mPalette.get();
        const uint8_t* indices = mIndices.get();
        mAlphaRuns = BuildRuns(mWidth, mHeight, [&](std::size_t i) { return AlphaClass(palette[indices[i]]); });
    } else if (mNativeData && !mPixels) {
        const uint32_t* native = mNativeData.get();
        mAlphaRuns = BuildRuns(mWidth, mHeight, [&](std::size_t i) { return AlphaClass(native[i]); });
    } else {
        const uint32_t* pixels = GetPixels();
        mAlphaRuns = BuildRuns(mWidth, mHeight, [&](std::size_t i) { return AlphaClass(pixels[i]); });
    }
    return mAlphaRuns.get();
}

uint8_t* MemoryImage::GetColorRuns(const NativeDisplay* display) {
    if (mColorRuns) return mColorRuns.get();
    if (GetPixelCount() == 0) return nullptr;
    const uint32_t* native = GetPremultipliedNativeData(display);
    if (native == nullptr) return nullptr;
    if (mPalette && mIndices) {
        const uint8_t* indices = mIndices.get();
        mColorRuns = BuildRuns(mWidth, mHeight,
                               [&](std::size_t i) { return (native[indices[i]] & 0x00FFFFFFu) != 0 ? 1 : 0; });
    } else {
        mColorRuns =
            BuildRuns(mWidth, mHeight, [&](std::size_t i) { return (native[i] & 0x00FFFFFFu) != 0 ? 1 : 0; });
    }
    return mColorRuns.get();
}

void MemoryImage::FreePixels() {
    // Set even when nothing is freed, so Restore repeats the purge later.
    mPurgePixels = true;
    if (mHost->IsDisplay3D()) {
        // Only textures that were made and hold the current picture may replace the pixels.
        if (mTextureData != nullptr && mTextureData->mFormat != 0 && mTextureData->mChangeCount == mChangeCount) {
            mPixels.reset();
            FreePalette();
        }
        return;
    }
    // Nothing to free, or the pixels are already gone.
    if (!mPixels && !mIndices) return;
    // Only let the pixels go once the converted copy holds the picture.
    if (GetPremultipliedNativeData(mHost->GetNativeDisplay()) != nullptr) mPixels.reset();
}

void MemoryImage::FreeSoftwareCaches() {
    // If the packed copy or a texture is the only form left, the pixels are rebuilt first, so
    // dropping the caches loses no picture.
    if (!mPixels && !mIndices) GetPixels();
    mNativeData.reset();
    mAlphaRuns.reset();
    mColorRuns.reset();
}

void MemoryImage::FreeTextures() { mHost->DropTextureData(this); }

void MemoryImage::FreeCaches() {
    FreeSoftwareCaches();
    FreeTextures();
}

void MemoryImage::Restore() {
    // Re-applies the forms recorded by mPalettised and mPurgePixels, for example after the caches
    // were freed.
    if (mPalettised) Palettize();
    if (mPurgePixels) FreePixels();
}

void MemoryImage::OnPixelsChanged() {
    // Raising the count marks any texture made earlier as stale, because FreePixels compares the
    // texture's count with this one.
    ++mChangeCount;
    mAlphaCheckPending = true;
    mNativeData.reset();
    mAlphaRuns.reset();
    mColorRuns.reset();
}

void MemoryImage::UpdateAlphaFlags() {
    // While the flags are forced, a scan never overwrites them.
    if (!mAlphaCheckPending || mForcedAlphaFlags) return;
    mHasTranslucent = false;
    auto scan = [this](const uint32_t* values, std::size_t count) {
        mHasTransparent = false;
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t a = values[i] >> 24;
            if (a == 0)
                mHasTransparent = true;
            else if (a != 255)
                mHasTranslucent = true;
        }
    };
    // A palettised image scans all 256 entries, used or not. With neither pixels nor palette, the
    // image is taken to have transparent pixels and no translucent ones.
    if (mPixels)
        scan(mPixels.get(), GetPixelCount());
    else if (mPalette)
        scan(mPalette.get(), 256);
    else
        mHasTransparent = true;
    mAlphaCheckPending = false;
}

void MemoryImage::FreeNativeData() {
    // Works like FreeSoftwareCaches but keeps the alpha runs, which do not depend on the display's
    // channel layout.
    if (!mPixels && !mIndices) GetPixels();
    mNativeData.reset();
    mColorRuns.reset();
}

void MemoryImage::Clear() {
    // Materialises the pixels from any form first, then sets every pixel to transparent black.
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    std::fill_n(pixels, GetPixelCount(), 0u);
    OnPixelsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
    // Example: (-2, -2, 5, 5) on a 10 x 10 image clears only (0, 0, 3, 3).
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0) return;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    for (int y = r.mY; y < r.mY + r.mHeight; ++y)
        std::fill_n(pixels + static_cast<std::size_t>(y) * mWidth + r.mX, r.mWidth, 0u);
    OnPixelsChanged();
}

void MemoryImage::SetPixels(const uint32_t* pixels, int width, int height, bool updateFlags) {
    // Passing the image's own buffer changes nothing, not even the change count.
    if (pixels != nullptr && pixels == mPixels.get()) return;
    FreePalette();
    width = std::max(width, 0);
    height = std::max(height, 0);
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Copy into a new buffer before the old one goes, so a source inside it stays valid.
    std::unique_ptr<uint32_t[]> fresh;
    // With zero area no buffer is kept. A null source with a nonzero area gives an all-zero
    // buffer.
    if (n > 0) {
        fresh = AllocatePixels(n);
        if (pixels != nullptr) std::memcpy(fresh.get(), pixels, n * sizeof(uint32_t));
    }
    mWidth = width;
    mHeight = height;
    mPixels = std::move(fresh);
    OnPixelsChanged();
    // Without updateFlags, the scan waits for the next call that needs the flags.
    if (updateFlags) UpdateAlphaFlags();
}

void MemoryImage::Create(int width, int height) {
    // Allocates nothing: the next GetPixels makes a zeroed buffer of this size. Both alpha flags
    // start true, and OnPixelsChanged schedules a rescan unless the flags are forced.
    mPixels.reset();
    FreePalette();
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mHasTransparent = true;
    mHasTranslucent = true;
    OnPixelsChanged();
}

void MemoryImage::ForceAlphaFlags(bool hasTransparent, bool hasTranslucent) {
    mHasTransparent = hasTransparent;
    mHasTranslucent = hasTranslucent;
    // From here on, UpdateAlphaFlags returns early and keeps these values.
    mForcedAlphaFlags = true;
}

void MemoryImage::SetUncached(bool uncached) { mUncached = uncached; }

} // namespace Zesty
