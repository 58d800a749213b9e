#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/d3d/device.h"

namespace Zesty {

class MemoryImage;

// The renderer's vertex: screen position, z 0, rhw 1, diffuse and specular ARGB, u, v.
using D3DVertex = platform::d3d::TLVertex;

// Texture formats, one bit each so that a set of them fits an int.
constexpr int TEXFMT_A8R8G8B8 = 1;
constexpr int TEXFMT_A4R4G4B4 = 2;
constexpr int TEXFMT_R5G6B5 = 4;
constexpr int TEXFMT_PALETTE8 = 8;

// Flags of a texture pixel format record.
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x01;
constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr std::uint32_t DDPF_RGB = 0x40;
constexpr std::uint32_t DDPF_ZBUFFER = 0x400;

// Answers of the format enumeration callbacks: go on, or stop.
constexpr int D3DENUMRET_CANCEL = 0;
constexpr int D3DENUMRET_OK = 1;

// A pixel format as the format enumeration reports it: 32 bytes, size first.
struct TexturePixelFormat {
    std::uint32_t mSize = 0;
    std::uint32_t mFlags = 0;
    std::uint32_t mFourCC = 0;
    std::uint32_t mBitCount = 0;
    std::uint32_t mRedMask = 0;
    std::uint32_t mGreenMask = 0;
    std::uint32_t mBlueMask = 0;
    std::uint32_t mAlphaMask = 0;

    bool operator==(const TexturePixelFormat&) const = default;
};
static_assert(sizeof(TexturePixelFormat) == 32);

// The record of a format bit (size 32, flags, bits and masks); any other bit leaves only
// the size.
void MakeTextureFormat(int formatBit, TexturePixelFormat& out);
// The bit of a record that matches a format exactly, else 0.
int IdentifyTextureFormat(const TexturePixelFormat& format);
// Copies a plain depth-buffer format into out and stops the enumeration; any other
// format lets it go on.
int OnZBufferFormat(const TexturePixelFormat& format, TexturePixelFormat* out);
// Bytes per texel of a format bit (0 for none), its name as the image list shows it
// ("A8R8G8B8"; "" for none), and the device's format.
int TextureFormatBytes(int formatBit);
const char* TextureFormatName(int formatBit);
platform::d3d::TextureFormat ToDeviceFormat(int formatBit);

// The device's texture limits, process-wide: set from the device's capabilities when
// the renderer makes its device.
struct TextureLimits {
    int mMinWidth = 64;
    int mMinHeight = 64;
    int mMaxWidth = 64;
    int mMaxHeight = 64;
    int mMaxAspect = 1;

    static TextureLimits& Current();
    // Back to the values before any device: 64, 64, 64, 64, 1.
    static void Reset();
};

// The piece size for an image side of the given length (0..1023): the next power of two
// when it wastes fewer than 65 texels, else a smaller power of two whose remainder is
// small or itself a power of two. Built once per process.
int TexturePieceSize(int length);

// Fits an image size to the device: texture flag 2 gives 64 x 64; without pow2Required
// nothing changes; exactPow2 (or texture flag 1) takes the next power of two, else the
// piece size; each side then lies within the limits and the aspect limit.
void FitTextureSize(int& width, int& height, bool exactPow2, bool pow2Required, int textureFlags);

// Row converters between an image (source position x, y; image rows are its width) and a
// locked texture (first texel and pitch). The pack forms copy rows x width texels and,
// with repeatLast, one more texel per row equal to the row's last one; palettised images
// give their palette colours (Palette8 copies the indices).
void PackTexture8888(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                     bool repeatLast);
void PackTexture4444(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                     bool repeatLast);
void PackTexture565(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                    bool repeatLast);
void PackTexturePalette8(MemoryImage& image, int x, int y, int width, int rows, std::uint8_t* texels, int pitch,
                         bool repeatLast);
// The read-back forms write ARGB into pixels (rows imageWidth apart) at x, y.
void UnpackTexture8888(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                       int imageWidth, int x, int y);
void UnpackTexture4444(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                       int imageWidth, int x, int y);
void UnpackTexture565(const std::uint8_t* texels, int pitch, int width, int rows, std::uint32_t* pixels,
                      int imageWidth, int x, int y);
// False when the palette's entries cannot be read.
bool UnpackTexturePalette8(const platform::d3d::Palette& palette, const std::uint8_t* texels, int pitch, int width,
                           int rows, std::uint32_t* pixels, int imageWidth, int x, int y);

// A growable vertex array that keeps its first 100 vertices in place.
class TLVertexArray {
public:
    static constexpr int kInnerRoom = 100;

    TLVertexArray() = default;
    TLVertexArray(const TLVertexArray& other);
    TLVertexArray& operator=(const TLVertexArray& other);
    ~TLVertexArray() = default;

    void Add(const D3DVertex& vertex);
    // Room for n vertices, keeping those there.
    void Reserve(int n);
    void Clear() { mCount = 0; }

    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    D3DVertex* Data() { return mVertices; }
    const D3DVertex* Data() const { return mVertices; }
    D3DVertex& operator[](int i) { return mVertices[i]; }
    const D3DVertex& operator[](int i) const { return mVertices[i]; }
    bool IsInline() const { return mVertices == mInner.data(); }

private:
    std::array<D3DVertex, kInnerRoom> mInner{};
    std::unique_ptr<D3DVertex[]> mHeap;
    D3DVertex* mVertices = mInner.data();
    std::int32_t mCount = 0;
    std::int32_t mCapacity = kInnerRoom;
};

// A screen-space vertex: z 0, rhw 1, no specular.
D3DVertex MakeVertex(float x, float y, std::uint32_t diffuse, float u = 0.0f, float v = 0.0f);
// A vertex coordinate by axis: 0 x, 1 y, 2 z, 3 u, 4 v; other axes 0.
float GetVertexCoord(const D3DVertex& vertex, int axis);
// The point at t between a and b: x, y, u, v linear; z, rhw and specular from a; the
// diffuse colour per channel (truncated) when the two differ.
D3DVertex InterpolateVertex(const D3DVertex& a, const D3DVertex& b, float t);

} // namespace Zesty
