/*
 * Holds a CPU-side ARGB test image used by D3DTester. Allocate sizes it, FillStripes gives it
 * alternating black and white columns, and Draw uploads it in 64x64 tiles, each copied into one
 * texture and drawn as a textured quad. The CopySurfaceToTestImage functions read a locked 32- or
 * 16-bit surface back into the image, widening each channel through the surface's masks.
 * CountMismatches and CountStripeErrors then compare the read-back pixels against a colour or the
 * stripe pattern within a fixed tolerance.
 */
#include "engine/graphics/D3DTestImage.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/D3DTester.h"
#include "platform/d3d/device.h"
#include "platform/display/surface.h"

namespace Zesty {
namespace {

constexpr int kTile = 64;
// Example: every channel off by 16 gives 3 x 256 = 768, which is not above the limit and still
// matches.
constexpr int kTolerance = 768; // squared RGB distance: 16 per channel still matches

// Alpha is ignored; only red, green and blue are compared.
int SquaredDistance(std::uint32_t a, std::uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// A zero mask gives 0, the same as a mask of bit 0 alone.
int HighestBit(std::uint32_t mask)
{
    int bit = 0;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i))
            bit = i;
    return bit;
}

// The channel of pixel under mask, its top bit moved to bit `top`.
std::uint32_t Widen(std::uint32_t pixel, std::uint32_t mask, int top)
{
    // Example for 565 green: mask 0x07E0 has top bit 10, so with top 15 the shift is 5 and 0x07E0
    // becomes 0xFC00. The low bits stay zero.
    const int shift = top - HighestBit(mask);
    const std::uint32_t value = pixel & mask;
    return shift >= 0 ? value << shift : value >> -shift;
}

template <typename Pixel>
void CopySurface(D3DTestImage& image, const platform::SurfaceLock& lock)
{
    const int width = std::min(image.GetWidth(), lock.width);
    const int height = std::min(image.GetHeight(), lock.height);
    if (width <= 0 || height <= 0 || lock.pixels == nullptr)
        return;
    const platform::PixelFormat& format = lock.format;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch;
        std::uint32_t* dest = image.GetPixels() + static_cast<std::ptrdiff_t>(y) * image.GetWidth();
        for (int x = 0; x < width; ++x) {
            Pixel value;
            // Copied byte by byte, so a source pixel at any address can be read.
            std::memcpy(&value, src + x * sizeof(Pixel), sizeof(Pixel));
            const std::uint32_t p = value;
            // Alpha is forced opaque; the surface format's alpha is not read.
            dest[x] = 0xFF000000u | (Widen(p, format.red_mask, 23) & 0x00FF0000u) |
                      (Widen(p, format.green_mask, 15) & 0x0000FF00u) | (Widen(p, format.blue_mask, 7) & 0x000000FFu);
        }
    }
}

} // namespace

D3DTestImage::~D3DTestImage()
{
    mPixels.reset();
    mWidth = mHeight = 0;
}

void D3DTestImage::Allocate(int width, int height)
{
    mPixels.reset();
    mWidth = mHeight = 0;
    if (width <= 0 || height <= 0)
        return;
    // The buffer is not initialised; its contents are undefined until FillStripes or a surface
    // copy writes them.
    mPixels.reset(new std::uint32_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
    mWidth = width;
    mHeight = height;
}

void D3DTestImage::FillStripes()
{
    // Even columns are opaque black and odd columns opaque white.
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            mPixels[static_cast<std::size_t>(y) * mWidth + x] = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

bool D3DTestImage::CountMismatches(std::uint32_t color, int& count, int width, int height) const
{
    count = 0;
    width = std::min(width, mWidth);
    height = std::min(height, mHeight);
    if (width <= 0 || height <= 0)
        return true;
    // Uniformity is judged exactly, alpha included, against the first pixel, while mismatches use
    // the colour tolerance.
    const std::uint32_t first = mPixels[0];
    bool uniform = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = mPixels[static_cast<std::size_t>(y) * mWidth + x];
            if (SquaredDistance(p, color) > kTolerance)
                ++count;
            if (p != first)
                uniform = false;
        }
    return uniform;
}

int D3DTestImage::CountStripeErrors(int width, int height, int x, int y) const
{
    // Only the part of the region inside the image is checked.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, mWidth), bottom = std::min(y + height, mHeight);
    int count = 0;
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px) {
            // The stripe phase is counted from x, so the region's first column is expected black.
            const std::uint32_t expected = ((px - x) & 1) ? 0xFFFFFFu : 0u;
            if (SquaredDistance(mPixels[static_cast<std::size_t>(py) * mWidth + px], expected) > kTolerance)
                ++count;
        }
    return count;
}

void D3DTestImage::Draw(platform::d3d::Device& device, const std::shared_ptr<platform::d3d::Texture>& texture, int x,
                        int y, std::uint32_t color) const
{
    // The last tiles in a row or column are still requested at full tile size; DrawTile limits the
    // copy to the image.
    for (int row = 0; row < mHeight; row += kTile)
        for (int column = 0; column < mWidth; column += kTile)
            DrawTile(device, texture, static_cast<float>(x + column), static_cast<float>(y + row), column, row, kTile,
                     kTile, color);
}

void D3DTestImage::DrawTile(platform::d3d::Device& device, const std::shared_ptr<platform::d3d::Texture>& texture,
                            float x, float y, int srcX, int srcY, int width, int height, std::uint32_t color) const
{
    using platform::d3d::TextureFormat;
    platform::d3d::TextureLock lock;
    D3DTester::CheckResult(texture->lock(lock), "Lock Texture");
    // Never past the texture or the image, whatever the caller asks.
    const int copyWidth = std::min({mWidth - srcX, width, lock.width});
    const int copyHeight = std::min({mHeight - srcY, height, lock.height});
    // A partial tile first clears the whole texture, so texels outside the copy are zero.
    if (copyWidth < width || copyHeight < height)
        std::memset(lock.pixels, 0, static_cast<std::size_t>(lock.pitch) * lock.height);
    for (int row = 0; row < copyHeight; ++row) {
        const std::uint32_t* src = mPixels.get() + static_cast<std::size_t>(srcY + row) * mWidth + srcX;
        std::uint8_t* dest = lock.pixels + static_cast<std::ptrdiff_t>(row) * lock.pitch;
        if (lock.format == TextureFormat::A4R4G4B4) {
            for (int col = 0; col < copyWidth; ++col) {
                const std::uint32_t p = src[col];
                // Keeps the top four bits of each channel. Example: 0xFF8040C0 becomes 0xF84C.
                const std::uint16_t texel = static_cast<std::uint16_t>(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                                                       ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
                std::memcpy(dest + col * 2, &texel, 2);
            }
        } else if (copyWidth > 0) {
            // Any format other than A4R4G4B4 is copied as 4-byte ARGB words.
            std::memcpy(dest, src, static_cast<std::size_t>(copyWidth) * 4);
        }
    }
    D3DTester::CheckResult(texture->unlock(), "Texture Unlock");

    const float left = x - 0.5f, top = y - 0.5f;
    const float right = left + static_cast<float>(width), bottom = top + static_cast<float>(height);
    // Texture coordinates scale with the tile, so a full 64-wide tile spans u 0 to 1 and a 32-wide
    // one spans 0 to 0.5.
    const float u = static_cast<float>(width) / kTile, v = static_cast<float>(height) / kTile;
    // Strip order is top-left, bottom-left, top-right, bottom-right, which gives two triangles
    // that cover the quad.
    const platform::d3d::TLVertex quad[4] = {
        {left, top, 0.0f, 1.0f, color, 0, 0.0f, 0.0f},
        {left, bottom, 0.0f, 1.0f, color, 0, 0.0f, v},
        {right, top, 0.0f, 1.0f, color, 0, u, 0.0f},
        {right, bottom, 0.0f, 1.0f, color, 0, u, v},
    };
    D3DTester::CheckResult(device.set_texture(texture), "SetTexture theTexture");
    D3DTester::CheckResult(device.draw_primitive(platform::d3d::PrimitiveType::TriangleStrip, quad, 4),
                           "DrawPrimitive");
    // Unset after drawing, so the next draw does not pick up this texture.
    D3DTester::CheckResult(device.set_texture(nullptr), "SetTexture NULL");
}

void CopySurfaceToTestImage32(D3DTestImage& image, const platform::SurfaceLock& lock)
{
    // For surfaces with 4 bytes per pixel.
    CopySurface<std::uint32_t>(image, lock);
}

void CopySurfaceToTestImage16(D3DTestImage& image, const platform::SurfaceLock& lock)
{
    // For surfaces with 2 bytes per pixel, such as 565.
    CopySurface<std::uint16_t>(image, lock);
}

} // namespace Zesty
