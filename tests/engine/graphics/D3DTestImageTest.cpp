// The capability test's picture: allocation, stripes, the mismatch counts and their
// tolerance, surface read-back, and drawing through a texture tile by tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/graphics/D3DTestImage.h"
#include "engine/graphics/D3DTester.h"
#include "platform/d3d/device.h"
#include "platform/display/surface.h"

using namespace Zesty;
namespace d3d = platform::d3d;

namespace {

// Sets each of the width × height pixels to one colour.
void Fill(D3DTestImage& image, std::uint32_t color)
{
    std::fill_n(image.GetPixels(), image.GetWidth() * image.GetHeight(), color);
}

// Pixels are row-major, with the image width as the row stride.
std::uint32_t Pixel(const D3DTestImage& image, int x, int y)
{
    return image.GetPixels()[static_cast<std::size_t>(y) * image.GetWidth() + x];
}

// Locks the surface, copies one pixel's bytes into a zeroed word, unlocks, and then converts the
// word with the lock's format. A failed lock is reported as a test failure.
std::uint32_t SurfaceArgb(platform::Surface& surface, int x, int y)
{
    platform::SurfaceLock lock;
    EXPECT_EQ(surface.lock(lock), platform::SurfaceResult::Ok);
    std::uint32_t value = 0;
    std::memcpy(&value, lock.pixels + y * lock.pitch + x * lock.format.bytes_per_pixel(),
                lock.format.bytes_per_pixel());
    surface.unlock();
    return lock.format.to_argb(value);
}

TEST(D3DTestImage, AllocateTakesOnlyPositiveSizes)
{
    struct Case {
        int width, height;
        bool empty;
    };
    // Any side that is zero or negative leaves the image with no pixels and zero size, even after
    // an earlier valid Allocate.
    for (const Case& c : {Case{0, 5, true}, Case{5, 0, true}, Case{-3, 4, true}, Case{4, -1, true},
                          Case{0, 0, true}, Case{1, 1, false}, Case{7, 3, false}}) {
        D3DTestImage image;
        image.Allocate(9, 9); // replaced by every Allocate (the sanitizer sees a leak otherwise)
        image.Allocate(c.width, c.height);
        EXPECT_EQ(image.GetPixels() == nullptr, c.empty) << c.width << "x" << c.height;
        EXPECT_EQ(image.GetWidth(), c.empty ? 0 : c.width);
        EXPECT_EQ(image.GetHeight(), c.empty ? 0 : c.height);
    }
}

TEST(D3DTestImage, StripesAreBlackInEvenAndWhiteInOddColumns)
{
    D3DTestImage image;
    image.Allocate(5, 2);
    image.FillStripes();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Pixel(image, x, y), x % 2 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

struct MismatchCase {
    const char* name;
    int offset;   // added to each of red, green and blue of the expected colour
    int expected; // mismatched pixels of the 4 x 3 area
};

class CountMismatchesTolerance : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(CountMismatchesTolerance, CountsOnlyPixelsFartherThan768)
{
    const MismatchCase& c = GetParam();
    D3DTestImage image;
    image.Allocate(6, 5);
    Fill(image, 0xFF808080u);
    // The same offset is applied to all three channels of the 0x80 grey, which shifts the expected
    // colour off the filled pixels.
    const std::uint32_t channel = static_cast<std::uint32_t>(0x80 + c.offset);
    const std::uint32_t color = (channel << 16) | (channel << 8) | channel;
    int count = -1;
    // The expected colour has no alpha byte; the 4 x 3 area from the origin holds 12 pixels.
    EXPECT_TRUE(image.CountMismatches(color, count, 4, 3));
    EXPECT_EQ(count, c.expected);
}

// An offset of 16 either way is still within the tolerance, while 17 either way makes all 12
// pixels count.
INSTANTIATE_TEST_SUITE_P(Offsets, CountMismatchesTolerance,
                         ::testing::Values(MismatchCase{"Equal", 0, 0}, MismatchCase{"By16Below", -16, 0},
                                           MismatchCase{"By16", 16, 0}, MismatchCase{"By17", 17, 12},
                                           MismatchCase{"By17Below", -17, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(D3DTestImage, CountMismatchesIgnoresAlphaButUniformityComparesAllBits)
{
    D3DTestImage image;
    image.Allocate(4, 4);
    Fill(image, 0xFF102030u);
    image.GetPixels()[5] = 0x00102030u; // inside the 2 x 2 area, differs in alpha only
    image.GetPixels()[15] = 0xFFFFFFFFu; // outside it
    int count = -1;
    // Pixel 5 is (1, 1), inside the area; differing in alpha only, it is not counted, but the
    // return value is false because the area is not uniform in all bits.
    EXPECT_FALSE(image.CountMismatches(0x102030u, count, 2, 2));
    EXPECT_EQ(count, 0);
    // The single column from (0, 0) to (0, 3) is identical in every bit, so the result is true.
    EXPECT_TRUE(image.CountMismatches(0x102030u, count, 1, 4));
    EXPECT_EQ(count, 0);
}

TEST(D3DTestImage, EmptyAreasCountNothing)
{
    D3DTestImage image;
    int count = -1;
    // An image with no pixels counts nothing and still reports true.
    EXPECT_TRUE(image.CountMismatches(0xFFFFFFu, count, 10, 10)); // no pixels at all
    EXPECT_EQ(count, 0);
    image.Allocate(3, 3);
    Fill(image, 0xFF000000u);
    EXPECT_TRUE(image.CountMismatches(0xFFFFFFu, count, 0, 3));
    EXPECT_EQ(count, 0);
    // An area larger than the image stays inside it.
    EXPECT_TRUE(image.CountMismatches(0xFFFFFFu, count, 10, 10));
    // The 10 x 10 area is cut to the 3 x 3 image, so all 9 black pixels differ from white.
    EXPECT_EQ(count, 9);
    // An area that starts left of and below the image covers no pixels.
    EXPECT_EQ(image.CountStripeErrors(10, 10, -5, 20), 0);
}

TEST(D3DTestImage, StripeErrorsDependOnTheAreasFirstColumn)
{
    D3DTestImage image;
    image.Allocate(16, 8);
    image.FillStripes();
    struct Case {
        int x, y, width, height, errors;
    };
    // The check expects black in the area's first column. Areas starting on an even column match,
    // but starting on column 1 or 3 makes every pixel wrong: 10 × 8 = 80 and 5 × 5 = 25.
    for (const Case& c : {Case{0, 0, 16, 8, 0}, Case{2, 3, 6, 4, 0}, Case{1, 0, 10, 8, 80}, Case{3, 2, 5, 5, 25}}) {
        EXPECT_EQ(image.CountStripeErrors(c.width, c.height, c.x, c.y), c.errors) << c.x << "," << c.y;
    }
    // The pixel at (4, 2) should be black; 17 per channel is just past the tolerance.
    image.GetPixels()[2 * 16 + 4] = 0xFF111111u; // 17 per channel off black
    EXPECT_EQ(image.CountStripeErrors(16, 8, 0, 0), 1);
    image.GetPixels()[2 * 16 + 4] = 0xFF101010u; // 16: within the tolerance
    EXPECT_EQ(image.CountStripeErrors(16, 8, 0, 0), 0);
}

struct ReadBackCase {
    const char* name;
    platform::PixelFormat format;
    std::uint32_t pixel;
    std::uint32_t argb;
};

class SurfaceReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(SurfaceReadBack, WidensEachChannelByItsMask)
{
    const ReadBackCase& c = GetParam();
    const int bytes = c.format.bytes_per_pixel();
    // Rows a pitch apart that is wider than the rows themselves.
    const int width = 3, height = 2, pitch = width * bytes + 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * height, 0xAB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(pixels.data() + y * pitch + x * bytes, &c.pixel, bytes);
    platform::SurfaceLock lock{pixels.data(), pitch, width, height, c.format};
    D3DTestImage image;
    image.Allocate(width, height);
    // Selects the copy routine by the size of a pixel.
    if (bytes == 4)
        CopySurfaceToTestImage32(image, lock);
    else
        CopySurfaceToTestImage16(image, lock);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(Pixel(image, x, y), c.argb) << std::hex << Pixel(image, x, y);
}

// Channels are widened by shifting, not by repeating bits. 5-6-5 white reads as 0xF8FCF8, and
// 0x8410 holds red 16, green 32 and blue 16, each of which becomes 0x80. Alpha always comes back
// 0xFF, and a zero mask yields 0 for that channel.
INSTANTIATE_TEST_SUITE_P(
    Formats, SurfaceReadBack,
    ::testing::Values(ReadBackCase{"White565", platform::PixelFormat::rgb565(), 0xFFFF, 0xFFF8FCF8u},
                      ReadBackCase{"Black565", platform::PixelFormat::rgb565(), 0x0000, 0xFF000000u},
                      ReadBackCase{"Channels565", platform::PixelFormat::rgb565(), 0x8410, 0xFF808080u},
                      ReadBackCase{"White555", platform::PixelFormat::rgb555(), 0x7FFF, 0xFFF8F8F8u},
                      ReadBackCase{"Xrgb8888", platform::PixelFormat::xrgb8888(), 0xEE123456u, 0xFF123456u},
                      // Masks below their byte move up, masks above it move down.
                      ReadBackCase{"Bgr8888", platform::PixelFormat{32, 0x000000FF, 0x0000FF00, 0x00FF0000},
                                   0x00563412u, 0xFF123456u},
                      ReadBackCase{"NoGreenMask", platform::PixelFormat{16, 0xF800, 0, 0x001F}, 0xFFFF,
                                   0xFFF800F8u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(D3DTestImage, ReadBackCoversOnlyWhatImageAndSurfaceShare)
{
    std::vector<std::uint32_t> pixels(4 * 2, 0x00FFFFFFu);
    platform::SurfaceLock lock{reinterpret_cast<std::uint8_t*>(pixels.data()), 16, 4, 2,
                               platform::PixelFormat::xrgb8888()};
    D3DTestImage image;
    image.Allocate(6, 3);
    Fill(image, 0x12345678u);
    // The surface is 4 x 2 and the image 6 x 3, so only their 4 x 2 overlap is copied; its alpha
    // becomes 0xFF.
    CopySurfaceToTestImage32(image, lock);
    EXPECT_EQ(Pixel(image, 3, 1), 0xFFFFFFFFu);
    // Pixels beyond the surface keep their fill value.
    EXPECT_EQ(Pixel(image, 4, 1), 0x12345678u);
    EXPECT_EQ(Pixel(image, 0, 2), 0x12345678u);
}

// A device on a 32-bit or 5-6-5 surface and a 64 x 64 texture.
struct DrawRig {
    explicit DrawRig(const platform::PixelFormat& format, d3d::TextureFormat textureFormat = d3d::TextureFormat::A8R8G8B8)
    {
        d3d::reset_adapter();
        d3d::clear_faults();
        // The 160 x 100 surface holds the 100 x 70 image at offset (3, 5), plus the parts of
        // partial tiles checked beyond it.
        EXPECT_EQ(d3d::create_surface(160, 100, format, surface), d3d::DeviceResult::Ok);
        EXPECT_EQ(d3d::Device::create(surface, device), d3d::DeviceResult::Ok);
        EXPECT_EQ(device->create_texture(64, 64, textureFormat, texture), d3d::DeviceResult::Ok);
    }
    ~DrawRig() { d3d::clear_faults(); }
    std::shared_ptr<platform::Surface> surface;
    std::unique_ptr<d3d::Device> device;
    std::shared_ptr<d3d::Texture> texture;
};

std::uint32_t Pattern(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>((x * 37) & 0xFF) << 16 |
           static_cast<std::uint32_t>((y * 53) & 0xFF) << 8 | static_cast<std::uint32_t>((x * y) & 0xFF);
}

TEST(D3DTestImage, DrawCopiesAnImageOfSeveralTilesOneToOne)
{
    for (const platform::PixelFormat& format : {platform::PixelFormat::xrgb8888(), platform::PixelFormat::rgb565()}) {
        DrawRig rig(format);
        D3DTestImage image;
        image.Allocate(100, 70); // two by two tiles, the right and bottom ones partial
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                image.GetPixels()[y * 100 + x] = Pattern(x, y);
        ASSERT_EQ(rig.device->begin_scene(), d3d::DeviceResult::Ok);
        image.Draw(*rig.device, rig.texture, 3, 5, 0xFFFFFFFFu);
        rig.device->end_scene();
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(SurfaceArgb(*rig.surface, x + 3, y + 5), format.to_argb(format.from_argb(Pattern(x, y))))
                    << format.bits << " bits, pixel " << x << "," << y;
        // The rest of the partial tiles is cleared texture: black.
        EXPECT_EQ(SurfaceArgb(*rig.surface, 3 + 110, 5 + 10), 0xFF000000u);
        // The image pixel (10, 80) lies below the image but inside its bottom tile, so it shows
        // cleared texture.
        EXPECT_EQ(SurfaceArgb(*rig.surface, 3 + 10, 5 + 80), 0xFF000000u);
    }
}

TEST(D3DTestImage, DrawTileUploadsA4R4G4B4AsTopNibbles)
{
    DrawRig rig(platform::PixelFormat::xrgb8888(), d3d::TextureFormat::A4R4G4B4);
    D3DTestImage image;
    image.Allocate(64, 64);
    Fill(image, 0x9A5BC3E7u);
    ASSERT_EQ(rig.device->begin_scene(), d3d::DeviceResult::Ok);
    image.DrawTile(*rig.device, rig.texture, 0.0f, 0.0f, 0, 0, 64, 64, 0xFFFFFFFFu);
    rig.device->end_scene();
    d3d::TextureLock lock;
    ASSERT_EQ(rig.texture->lock(lock), d3d::DeviceResult::Ok);
    std::uint16_t texel = 0;
    std::memcpy(&texel, lock.pixels + 63 * lock.pitch + 63 * 2, 2);
    rig.texture->unlock();
    // 0x9A5BC3E7 keeps the top nibble of each channel: 9, 5, C and E.
    EXPECT_EQ(texel, 0x95CEu);
}

TEST(D3DTestImage, FailedCallsThrowWithTheCallName)
{
    struct Case {
        d3d::Call call;
        const char* prefix;
    };
    for (const Case& c : {Case{d3d::Call::LockTexture, "DXError - Lock Texture: "},
                          Case{d3d::Call::UnlockTexture, "DXError - Texture Unlock: "},
                          Case{d3d::Call::SetTexture, "DXError - SetTexture theTexture: "},
                          Case{d3d::Call::DrawPrimitive, "DXError - DrawPrimitive: "}}) {
        DrawRig rig(platform::PixelFormat::xrgb8888());
        D3DTestImage image;
        image.Allocate(64, 64);
        Fill(image, 0xFFFFFFFFu);
        ASSERT_EQ(rig.device->begin_scene(), d3d::DeviceResult::Ok);
        // Only the named call fails, so each case reaches a different step of Draw.
        d3d::fail_next(c.call, d3d::DeviceResult::InvalidCall);
        try {
            image.Draw(*rig.device, rig.texture, 0, 0, 0xFFFFFFFFu);
            ADD_FAILURE() << c.prefix << " did not throw";
        } catch (const D3DTester::TestException& e) {
            // The message must start with the prefix and continue with the error's name.
            EXPECT_EQ(e.Text().rfind(c.prefix, 0), 0u) << e.Text();
            EXPECT_GT(e.Text().size(), std::strlen(c.prefix)); // the error's name follows
        }
        rig.device->end_scene();
    }
}

} // namespace
