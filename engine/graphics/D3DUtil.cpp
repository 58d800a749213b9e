/*
 * Helpers for textures and pre-transformed vertices. A shared table links each format bit to its
 * pixel format description in both directions. The packers turn rectangles of a MemoryImage into
 * texel rows of a chosen format, and the unpackers turn texel rows back into ARGB pixels. Texture
 * sizes are fitted to the limits held in the single TextureLimits instance, using powers of two
 * or, where that wastes too much, smaller pieces. TLVertexArray grows a vertex buffer, and
 * MakeVertex and InterpolateVertex build and split screen-space vertices.
 */
#include "engine/graphics/D3DUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/MemoryImage.h"

namespace Zesty {

namespace {

// A format bit together with the flags, depth and channel masks that MakeTextureFormat writes and
// IdentifyTextureFormat compares.
struct FormatRow {
    int bit;
    std::uint32_t flags;
    std::uint32_t bits;
    std::uint32_t red, green, blue, alpha;
};

constexpr FormatRow kFormats[] = {
    {TEXFMT_A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {TEXFMT_A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {TEXFMT_R5G6B5, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
};

// The smallest power of two that is not below n: 0 or less gives 1, and 100 gives 128.
int NextPow2(int n) {
    int c = 1;
    while (c < n) c <<= 1;
    return c;
}

// Zero and negative numbers are not powers of two.
bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The image's colour at (x, y): its palette colour when palettised, else its ARGB pixel.
struct SourceRows {
    const std::uint32_t* palette = nullptr;
    const std::uint8_t* indices = nullptr;
    const std::uint32_t* pixels = nullptr;
    int width = 0;

    explicit SourceRows(MemoryImage& image) : width(image.GetWidth()) {
        // The palette is used only when both palette and indices exist. Otherwise the ARGB pixels
        // are used, and if there are none, At returns 0.
        if (image.mPalette && image.mIndices) {
            palette = image.mPalette.get();
            indices = image.mIndices.get();
        } else {
            pixels = image.GetPixels();
        }
    }
    std::uint32_t At(int x, int y) const {
        // There is no bounds check: x and y must lie inside the image.
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        if (palette != nullptr) return palette[indices[i]];
        return pixels != nullptr ? pixels[i] : 0;
    }
};

template <typename Texel, typename Convert>
void PackRows(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch, bool repeatLast,
              Convert convert) {
    const SourceRows source(image);
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* out = texels + static_cast<std::size_t>(row) * pitch;
        // Declared outside the column loop, so after the loop it still holds the row's last texel.
        Texel t{};
        for (int col = 0; col < width; ++col) {
            t = static_cast<Texel>(convert(source.At(x + col, y + row)));
            std::memcpy(out + col * sizeof(Texel), &t, sizeof(Texel));
        }
        // Writes one extra texel at column width, so each row needs room for width + 1 texels
        // within pitch.
        if (repeatLast && width > 0) std::memcpy(out + width * sizeof(Texel), &t, sizeof(Texel));
    }
}

template <typename Texel, typename Convert>
void UnpackRows(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels, int imageWidth,
                int x, int y, Convert convert) {
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* in = texels + static_cast<std::size_t>(row) * pitch;
        // Rows land at (x, y) in an image imageWidth pixels wide; one source row is read every
        // pitch bytes.
        std::uint32_t* out = pixels + static_cast<std::size_t>(y + row) * imageWidth + x;
        for (int col = 0; col < width; ++col) {
            Texel t;
            std::memcpy(&t, in + col * sizeof(Texel), sizeof(Texel));
            out[col] = convert(t);
        }
    }
}

} // namespace

void MakeTextureFormat(int formatBit, TexturePixelFormat& out) {
    // Starts from a zeroed format, so an unknown bit leaves only mSize set.
    out = TexturePixelFormat{};
    out.mSize = sizeof(TexturePixelFormat);
    // Palette8 has no masks and is not in the table.
    if (formatBit == TEXFMT_PALETTE8) {
        out.mFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        out.mBitCount = 8;
        return;
    }
    for (const FormatRow& row : kFormats) {
        if (row.bit != formatBit) continue;
        out.mFlags = row.flags;
        out.mBitCount = row.bits;
        out.mRedMask = row.red;
        out.mGreenMask = row.green;
        out.mBlueMask = row.blue;
        out.mAlphaMask = row.alpha;
    }
}

int IdentifyTextureFormat(const TexturePixelFormat& format) {
    // Every field of a row must match exactly; a format with extra flags or other masks gives 0.
    for (const FormatRow& row : kFormats)
        if (format.mFlags == row.flags && format.mBitCount == row.bits && format.mRedMask == row.red &&
            format.mGreenMask == row.green && format.mBlueMask == row.blue && format.mAlphaMask == row.alpha)
            return row.bit;
    if (format.mFlags == (DDPF_RGB | DDPF_PALETTEINDEXED8) && format.mBitCount == 8) return TEXFMT_PALETTE8;
    return 0;
}

int OnZBufferFormat(const TexturePixelFormat& format, TexturePixelFormat* out) {
    // Skips each format whose flags are not exactly DDPF_ZBUFFER. The first match is copied out
    // and stops the enumeration.
    if (format.mFlags != DDPF_ZBUFFER) return D3DENUMRET_OK;
    if (out != nullptr) *out = format;
    return D3DENUMRET_CANCEL;
}

// Bytes per texel; an unknown bit gives 0.
int TextureFormatBytes(int formatBit) {
    switch (formatBit) {
    case TEXFMT_A8R8G8B8: return 4;
    case TEXFMT_A4R4G4B4:
    case TEXFMT_R5G6B5: return 2;
    case TEXFMT_PALETTE8: return 1;
    default: return 0;
    }
}

const char* TextureFormatName(int formatBit) {
    switch (formatBit) {
    case TEXFMT_A8R8G8B8: return "A8R8G8B8";
    case TEXFMT_A4R4G4B4: return "A4R4G4B4";
    case TEXFMT_R5G6B5: return "R5G6B5";
    case TEXFMT_PALETTE8: return "Palette8";
    default: return "";
    }
}

platform::d3d::TextureFormat ToDeviceFormat(int formatBit) {
    switch (formatBit) {
    case TEXFMT_A4R4G4B4: return platform::d3d::TextureFormat::A4R4G4B4;
    case TEXFMT_R5G6B5: return platform::d3d::TextureFormat::R5G6B5;
    case TEXFMT_PALETTE8: return platform::d3d::TextureFormat::Palette8;
    // Any unknown bit maps to A8R8G8B8.
    default: return platform::d3d::TextureFormat::A8R8G8B8;
    }
}

TextureLimits& TextureLimits::Current() {
    // A single instance shared by every caller for the life of the program; Reset restores its
    // defaults.
    static TextureLimits limits;
    return limits;
}

void TextureLimits::Reset() { Current() = TextureLimits{}; }

int TexturePieceSize(int length) {
    static const std::array<int, 1024> table = [] {
        std::array<int, 1024> t{};
        for (int i = 0; i < 1024; ++i) {
            const int c = NextPow2(i);
            // A side is padded up to the next power of two when that wastes at most 64 texels: 100
            // gives 128, and 200 gives 256.
            if (c - i < 65) {
                t[i] = c;
                continue;
            }
            // Otherwise the piece is halved until the remainder after whole pieces is at most 63
            // or is itself a power of two. Example 700: the next power is 1024, wasting 324; 512
            // leaves 188, 256 leaves 188, and 128 leaves 60, so the result is 128. A piece of 1
            // always ends the loop.
            int d = c / 2;
            while (i % d > 63 && !IsPow2(i % d)) d /= 2;
            t[i] = d;
        }
        return t;
    }();
    // Negative lengths give 1; the table covers 0 to 1023, and 0 gives 1.
    if (length < 0) return 1;
    // Longer sides only occur with limits above the table; take the next power of two.
    if (length >= 1024) return NextPow2(length);
    return table[length];
}

void FitTextureSize(int& width, int& height, bool exactPow2, bool pow2Required, int textureFlags) {
    // The 64 flag overrides everything, the limits included.
    if ((textureFlags & MemoryImage::kTexture64) != 0) {
        width = 64;
        height = 64;
        return;
    }
    const TextureLimits& limits = TextureLimits::Current();
    if (pow2Required) {
        const bool exact = exactPow2 || (textureFlags & MemoryImage::kTexturePow2) != 0;
        auto fit = [exact](int size, int max) {
            // A side at or over the limit becomes the limit itself, even when that is not a power
            // of two.
            if (size >= max) return max;
            return exact ? NextPow2(size) : TexturePieceSize(size);
        };
        width = fit(width, limits.mMaxWidth);
        height = fit(height, limits.mMaxHeight);
    }
    // The minimums apply after rounding, whether or not pow2Required is set.
    width = std::max(width, limits.mMinWidth);
    height = std::max(height, limits.mMinHeight);
    // Aspect: double the shorter side while the longer one is too long for it. The
    // products are in 64 bits so a huge aspect limit cannot overflow.
    const std::int64_t aspect = std::max(limits.mMaxAspect, 1);
    // Example: 512 x 16 with an aspect limit of 8: the height doubles to 32 and then to 64, where
    // 8 x 64 is no longer below 512.
    if (height < width) {
        while (aspect * height < width) height *= 2;
    } else if (width < height) {
        while (aspect * width < height) width *= 2;
    }
}

void PackTexture8888(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                     bool repeatLast) {
    PackRows<std::uint32_t>(image, x, y, width, rows, texels, pitch, repeatLast, [](std::uint32_t p) { return p; });
}

void PackTexture4444(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                     bool repeatLast) {
    PackRows<std::uint16_t>(image, x, y, width, rows, texels, pitch, repeatLast, [](std::uint32_t p) {
        // Keeps the top four bits of each channel: 0x80FF4020 packs to 0x8F42.
        return ((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F);
    });
}

void PackTexture565(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                    bool repeatLast) {
    PackRows<std::uint16_t>(image, x, y, width, rows, texels, pitch, repeatLast, [](std::uint32_t p) {
        // Drops alpha and keeps the top 5, 6 and 5 bits of red, green and blue: white gives
        // 0xFFFF.
        return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
    });
}

void PackTexturePalette8(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                         bool repeatLast) {
    const std::uint8_t* indices = image.mIndices.get();
    // Indices are copied as they are; an image without indices leaves the texels unwritten.
    if (indices == nullptr) return;
    const int imageWidth = image.GetWidth();
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* out = texels + static_cast<std::size_t>(row) * pitch;
        std::memcpy(out, indices + static_cast<std::size_t>(y + row) * imageWidth + x, width);
        // The extra byte repeats the last index, just as the other packers repeat their last
        // texel.
        if (repeatLast && width > 0) out[width] = out[width - 1];
    }
}

void UnpackTexture8888(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                       int imageWidth, int x, int y) {
    UnpackRows<std::uint32_t>(texels, pitch, width, rows, pixels, imageWidth, x, y,
                              [](std::uint32_t t) { return t; });
}

void UnpackTexture4444(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                       int imageWidth, int x, int y) {
    UnpackRows<std::uint16_t>(texels, pitch, width, rows, pixels, imageWidth, x, y, [](std::uint16_t t) {
        // Each nibble goes to the top of its byte with zeros below, so 0xFFFF unpacks to
        // 0xF0F0F0F0.
        const std::uint32_t a = t >> 12 & 0xF, r = t >> 8 & 0xF, g = t >> 4 & 0xF, b = t & 0xF;
        return (a << 28) | (r << 20) | (g << 12) | (b << 4);
    });
}

void UnpackTexture565(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                      int imageWidth, int x, int y) {
    UnpackRows<std::uint16_t>(texels, pitch, width, rows, pixels, imageWidth, x, y, [](std::uint16_t t) {
        const std::uint32_t r = t >> 11 & 0x1F, g = t >> 5 & 0x3F, b = t & 0x1F;
        // Alpha is forced to opaque and the low bits are zero: 0xFFFF gives 0xFFF8FCF8.
        return 0xFF000000u | (r << 19) | (g << 10) | (b << 3);
    });
}

bool UnpackTexturePalette8(const platform::d3d::Palette& palette, const std::uint8_t* texels, int pitch, int width,
                           int rows, std::uint32_t* pixels, int imageWidth, int x, int y) {
    std::array<std::uint32_t, 256> entries{};
    // When the palette entries cannot be read, nothing is written and false is returned.
    if (palette.get_entries(entries) != platform::d3d::DeviceResult::Ok) return false;
    UnpackRows<std::uint8_t>(texels, pitch, width, rows, pixels, imageWidth, x, y,
                             [&entries](std::uint8_t t) { return entries[t]; });
    return true;
}

// Copy construction goes through the assignment operator.
TLVertexArray::TLVertexArray(const TLVertexArray& other) { *this = other; }

TLVertexArray& TLVertexArray::operator=(const TLVertexArray& other) {
    if (this == &other) return *this;
    // The count is cleared first, so Reserve copies none of the old vertices; a buffer that is
    // already large enough is reused.
    mCount = 0;
    Reserve(other.mCount);
    std::copy_n(other.mVertices, other.mCount, mVertices);
    mCount = other.mCount;
    return *this;
}

void TLVertexArray::Add(const D3DVertex& vertex) {
    // When the array is full, asks Reserve for twice the current capacity.
    if (mCount >= mCapacity) Reserve(mCapacity * 2);
    mVertices[mCount++] = vertex;
}

void TLVertexArray::Reserve(int n) {
    // Only grows. The old vertices are copied into the new block, which then becomes the storage
    // mVertices points at.
    if (n <= mCapacity) return;
    auto grown = std::make_unique<D3DVertex[]>(static_cast<std::size_t>(n));
    std::copy_n(mVertices, mCount, grown.get());
    mHeap = std::move(grown);
    mVertices = mHeap.get();
    mCapacity = n;
}

D3DVertex MakeVertex(float x, float y, std::uint32_t diffuse, float u, float v) {
    // A screen-space vertex with depth 0, rhw 1 and no specular colour.
    D3DVertex vertex;
    vertex.sx = x;
    vertex.sy = y;
    vertex.sz = 0.0f;
    vertex.rhw = 1.0f;
    vertex.color = diffuse;
    vertex.specular = 0;
    vertex.tu = u;
    vertex.tv = v;
    return vertex;
}

float GetVertexCoord(const D3DVertex& vertex, int axis) {
    // Axes 0 to 4 are x, y, z, u and v; any other axis reads 0.
    switch (axis) {
    case 0: return vertex.sx;
    case 1: return vertex.sy;
    case 2: return vertex.sz;
    case 3: return vertex.tu;
    case 4: return vertex.tv;
    default: return 0.0f;
    }
}

D3DVertex InterpolateVertex(const D3DVertex& a, const D3DVertex& b, float t) {
    // z, rhw and specular are taken unchanged from a.
    D3DVertex v = a;
    v.sx = a.sx + (b.sx - a.sx) * t;
    v.sy = a.sy + (b.sy - a.sy) * t;
    v.tu = a.tu + (b.tu - a.tu) * t;
    v.tv = a.tv + (b.tv - a.tv) * t;
    // Equal colours are kept as they are. Otherwise each byte is interpolated, truncated and
    // clamped: with blue going from 0x00 to 0xFF at t = 0.5, the value 127.5 gives blue 0x7F.
    if (a.color != b.color) {
        std::uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = static_cast<int>(a.color >> shift & 0xFF);
            const int cb = static_cast<int>(b.color >> shift & 0xFF);
            const int c = static_cast<int>(std::trunc(static_cast<float>(ca) + t * static_cast<float>(cb - ca)));
            color |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
        }
        v.color = color;
    }
    return v;
}

} // namespace Zesty
