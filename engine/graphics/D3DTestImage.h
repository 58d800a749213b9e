#pragma once
#include <cstdint>
#include <memory>

namespace platform {
struct SurfaceLock;
namespace d3d {
class Device;
class Texture;
} // namespace d3d
} // namespace platform

namespace Zesty {

// A small ARGB picture the 3D capability test draws with and reads its render target
// back into: a stripe pattern, the comparison of an area with the colour a blend should
// give, and drawing through a 64 x 64 texture tile by tile.
class D3DTestImage {
public:
    D3DTestImage() = default;
    virtual ~D3DTestImage();
    D3DTestImage(const D3DTestImage&) = delete;
    D3DTestImage& operator=(const D3DTestImage&) = delete;

    // Drops the pixels; with both sides positive, makes width x height new ones (their
    // contents undefined).
    void Allocate(int width, int height);
    // Even columns opaque black, odd columns opaque white.
    void FillStripes();
    // Over the area of the given size at the top-left corner: count receives the pixels
    // whose squared RGB distance from color exceeds 768; true when every pixel of the
    // area equals the first pixel exactly. An empty area counts 0 and is uniform.
    bool CountMismatches(std::uint32_t color, int& count, int width, int height) const;
    // Over the area at (x, y): the pixels farther than that tolerance from black in the
    // area's even columns and white in its odd ones.
    int CountStripeErrors(int width, int height, int x, int y) const;

    // Draws the image in 64 x 64 tiles through the texture with (x, y) at the top left.
    // Failed calls throw D3DTester::TestException.
    void Draw(platform::d3d::Device& device, const std::shared_ptr<platform::d3d::Texture>& texture, int x, int y,
              std::uint32_t color) const;
    // Uploads the tile at (srcX, srcY) into the texture and draws it as a quad of
    // width x height pixels at (x, y).
    void DrawTile(platform::d3d::Device& device, const std::shared_ptr<platform::d3d::Texture>& texture, float x,
                  float y, int srcX, int srcY, int width, int height, std::uint32_t color) const;

    std::uint32_t* GetPixels() { return mPixels.get(); }
    const std::uint32_t* GetPixels() const { return mPixels.get(); }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    std::unique_ptr<std::uint32_t[]> mPixels;
    int mWidth = 0;
    int mHeight = 0;
};

// Read a locked 32-bit or 16-bit surface into the image as opaque ARGB, each channel
// taken by the surface's mask with its top bit moved to the top of its byte. Only the
// part both the image and the surface cover is read.
void CopySurfaceToTestImage32(D3DTestImage& image, const platform::SurfaceLock& lock);
void CopySurfaceToTestImage16(D3DTestImage& image, const platform::SurfaceLock& lock);

} // namespace Zesty
