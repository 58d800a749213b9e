// Long spans through the rasteriser's quick loops (more pixels than one batch, texture
// edges crossed, every alpha), each pixel checked against the rule worked out here.
#include "platform/d3d/device.h"
#include "DeviceTestSupport.h"

#include "support/SurfacePixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::d3d;

namespace {

using d3dtest::pixel;
using d3dtest::vtx;

// Spreads a channel of the given width to 8 bits by moving it to the top and repeating its high
// bits below. A 5-bit 31 becomes 248 | 7 = 255, a 6-bit 63 becomes 252 | 3 = 255, and 0 stays 0.
std::uint32_t widen(std::uint32_t v, int bits)
{
    v <<= 8 - bits;
    return v | v >> bits;
}

// A stored pixel as the device reads it back for blending.
std::uint32_t as_argb(const PixelFormat& format, std::uint32_t stored)
{
    // A 32-bit pixel is kept as stored, minus the unused top byte. A 16-bit pixel is read as 5:6:5
    // and each channel is widened. PixelFormat::to_argb differs: it leaves the low bits zero, so
    // 0xFFFF reads as F8, FC, F8.
    if (format.bits == 32) return stored & 0xFFFFFF;
    return widen(stored >> 11 & 0x1F, 5) << 16 | widen(stored >> 5 & 0x3F, 6) << 8 | widen(stored & 0x1F, 5);
}

// Returns one 8-bit channel of an ARGB word. A shift of 16, 8 or 0 gives red, green or blue, and
// 24 gives alpha.
std::uint32_t ch(std::uint32_t argb, int shift) { return argb >> shift & 0xFF; }

// Writes one stored pixel through a lock, copying only the first bytes_per_pixel bytes of the
// word, so a 16-bit target takes two bytes of it. If the lock fails, the ASSERT ends this helper
// before any write or unlock, and the caller carries on.
void put_pixel(Surface& s, int x, int y, std::uint32_t stored)
{
    SurfaceLock lock;
    ASSERT_EQ(s.lock(lock), SurfaceResult::Ok);
    std::memcpy(lock.pixels + y * lock.pitch + x * lock.format.bytes_per_pixel(), &stored, lock.format.bytes_per_pixel());
    s.unlock();
}

// Builds a w × h A8R8G8B8 texture from a row-major array, which must hold w · h words. It copies
// row by row because the lock's pitch may be wider than w · 4.
std::shared_ptr<Texture> texture_of(Device& device, int w, int h, const std::vector<std::uint32_t>& argb)
{
    std::shared_ptr<Texture> texture;
    EXPECT_EQ(device.create_texture(w, h, TextureFormat::A8R8G8B8, texture), DeviceResult::Ok);
    TextureLock lock;
    texture->lock(lock);
    for (int y = 0; y < h; ++y) std::memcpy(lock.pixels + y * lock.pitch, argb.data() + y * w, static_cast<std::size_t>(w) * 4);
    texture->unlock();
    return texture;
}

// Draws one screen-aligned rectangle as a four-vertex triangle strip: the left column of vertices
// first, then the right. Both x0 vertices get the left colour and both x1 vertices the right, so
// differing colours give a horizontal ramp.
void draw_quad(Device& device, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               std::uint32_t left = 0xFFFFFFFF, std::uint32_t right = 0xFFFFFFFF)
{
    const TLVertex quad[4] = {vtx(x0, y0, left, u0, v0), vtx(x0, y1, left, u0, v1), vtx(x1, y0, right, u1, v0),
                              vtx(x1, y1, right, u1, v1)};
    ASSERT_EQ(device.begin_scene(), DeviceResult::Ok);
    ASSERT_EQ(device.draw_primitive(PrimitiveType::TriangleStrip, quad, 4), DeviceResult::Ok);
    ASSERT_EQ(device.end_scene(), DeviceResult::Ok);
}

// ---------------------------------------------------------------------------------------
// Source over destination across 300 pixels: runs of clear and of opaque texels, then
// every alpha, over a background that changes from pixel to pixel.

class AlphaOverRowTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(AlphaOverRowTest, EachPixelFollowsTheRule)
{
    const PixelFormat format = GetParam();
    const int w = 300;
    auto target = std::make_shared<Surface>(w, 1, format, SurfaceMemory::System);
    Device device(target);
    std::vector<std::uint32_t> texels(w);
    for (int i = 0; i < w; ++i) {
        // Texels 0–7 are fully clear and 8–15 fully opaque, so each quick path gets a run. From 16
        // on, i · 37 mod 256 steps by an odd stride. Any 256 consecutive indices therefore cover
        // all 256 alphas, and pixels 16..271 already do.
        std::uint32_t alpha = i < 8 ? 0 : i < 16 ? 255 : (static_cast<std::uint32_t>(i) * 37) % 256;
        // Red, green and blue follow different sequences in i (i · 7, 255 − i and i · 13), each
        // kept to 0..255.
        texels[i] = alpha << 24 | (i * 7 % 256) << 16 | (255 - i % 256) << 8 | (i * 13 % 256);
        // The background comes from a multiplicative product of the index, so neighbouring pixels
        // get unrelated colours. from_argb turns that colour into the target's stored layout.
        put_pixel(*target, i, 0, format.from_argb(static_cast<std::uint32_t>(i * 2654435761u)));
    }
    std::vector<std::uint32_t> before(w);
    // The background is read back after writing. On 5:6:5 the expected blend then starts from the
    // widened colour the device blends against, not from the value written.
    for (int i = 0; i < w; ++i) before[i] = as_argb(format, pixel(*target, i, 0));

    device.set_texture(texture_of(device, w, 1, texels));
    device.states().alpha_blend = true;
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    // The quad spans −0.5 to w − 0.5. Pixel x, centred at x, lies (x + 0.5) / 300 across it, which
    // is the centre of texel x of the 300-wide texture.
    draw_quad(device, -0.5f, -0.5f, w - 0.5f, 0.5f, 0, 0, 1, 1);

    for (int i = 0; i < w; ++i) {
        std::uint32_t s = texels[i], d = before[i], a = s >> 24, out = 0;
        // Each channel is (s · a + d · (255 − a) + 127) / 255, rounded to nearest. For s = 200, d
        // = 100, a = 128 that is (25600 + 12700 + 127) / 255 = 150. The alpha byte of out stays
        // zero.
        for (int shift = 0; shift < 24; shift += 8) out |= (ch(s, shift) * a + ch(d, shift) * (255 - a) + 127) / 255 << shift;
        // On 32 bits the zero top byte matches the stored pixel directly. On 16 bits the expected
        // colour is compared after from_argb cuts it to 5:6:5.
        ASSERT_EQ(pixel(*target, i, 0), format.bits == 32 ? out : format.from_argb(out)) << "pixel " << i;
    }
}

// Runs the row once on a 32-bit target and once on a 5:6:5 target, naming each instance by depth.
INSTANTIATE_TEST_SUITE_P(Spans, AlphaOverRowTest, ::testing::Values(PixelFormat::xrgb8888(), PixelFormat::rgb565()),
                         [](const auto& info) { return info.param.bits == 16 ? "Screen565" : "Screen32"; });

// ---------------------------------------------------------------------------------------
// A tinted, faded picture: texture × diffuse per channel (rounded to nearest), alpha the
// texture's or texture × diffuse, then source over a grey background.

struct TintCase {
    std::string name;
    // Modulate takes alpha as texture alpha × diffuse alpha; SelectTexture takes the texel's own
    // alpha.
    AlphaOp alpha_op;
    // The same diffuse goes to all four vertices, so the tint is constant along the row.
    std::uint32_t diffuse;
};

class TintRowTest : public ::testing::TestWithParam<TintCase> {};

TEST_P(TintRowTest, EachPixelFollowsTheRule)
{
    const TintCase& c = GetParam();
    const int w = 300;
    auto target = std::make_shared<Surface>(w, 1, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    // Clearing to 0xFF606060 makes every destination channel 0x60, the constant used in the
    // expected blend.
    ASSERT_EQ(device.clear(0xFF606060), DeviceResult::Ok);
    std::vector<std::uint32_t> texels(w);
    // Texels come from a multiplicative product of the index, so alphas and colours vary unevenly
    // along the row.
    for (int i = 0; i < w; ++i) texels[i] = static_cast<std::uint32_t>(i) * 2654435761u;
    device.set_texture(texture_of(device, w, 1, texels));
    device.states().alpha_blend = true;
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    device.states().alpha_op = c.alpha_op;
    draw_quad(device, -0.5f, -0.5f, w - 0.5f, 0.5f, 0, 0, 1, 1, c.diffuse, c.diffuse);

    // Rounded product of two bytes: (2 · t · d + 255) / 510 equals t · d / 255 rounded to nearest.
    // For t = 100, d = 128 it gives 25855 / 510 = 50, and 255 × 255 stays 255.
    auto product = [](std::uint32_t t, std::uint32_t d) { return (2 * t * d + 255) / 510; };
    for (int i = 0; i < w; ++i) {
        const std::uint32_t t = texels[i];
        // With the diffuse alpha 0x80, a texel alpha of 255 becomes (65280 + 255) / 510 = 128.
        // Under SelectTexture the case's diffuse alpha 0x20 plays no part.
        const std::uint32_t a = c.alpha_op == AlphaOp::Modulate ? product(t >> 24, c.diffuse >> 24) : t >> 24;
        std::uint32_t expected = 0;
        for (int shift = 0; shift < 24; shift += 8)
            expected |= (product(ch(t, shift), ch(c.diffuse, shift)) * a + 0x60 * (255 - a) + 127) / 255 << shift;
        ASSERT_EQ(pixel(*target, i, 0), expected) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, TintRowTest,
                         ::testing::Values(TintCase{"ModulatedHalf", AlphaOp::Modulate, 0x80FFC080},
                                           TintCase{"ModulatedOpaqueTint", AlphaOp::Modulate, 0xFF10E0A0},
                                           TintCase{"TextureAlphaTint", AlphaOp::SelectTexture, 0x20C0FF40}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// A 5 × 3 texture stretched over 300 × 7 pixels with bilinear filtering. Pixel x samples
// at u = (x + 0.5) · 5 / 300 texels, held in 1/65536 texel and rounded down; weights are
// whole 1/256 steps.

struct StretchCase {
    std::string name;
    TextureAddress address;
    // With u0 > u1 the texture runs backwards across the quad; a span of 2 repeats it twice.
    float u0, u1; // texture coordinates across the quad
};

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchTest, BilinearByHand)
{
    const StretchCase& c = GetParam();
    const int tw = 5, th = 3, w = 300, h = 7;
    auto target = std::make_shared<Surface>(w, h, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    std::vector<std::uint32_t> texels(tw * th);
    for (int i = 0; i < tw * th; ++i)
        texels[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 97 % 256) << 16 | (static_cast<std::uint32_t>(i) * 41 % 256) << 8
            | (255 - static_cast<std::uint32_t>(i) * 17 % 256);
    device.set_texture(texture_of(device, tw, th, texels));
    device.states().min_filter = device.states().mag_filter = TextureFilter::Linear;
    device.states().address_u = device.states().address_v = c.address;
    // v runs from 0 to 1 down 7 rows, so vertical filtering is checked alongside horizontal.
    draw_quad(device, -0.5f, -0.5f, w - 0.5f, h - 0.5f, c.u0, 0, c.u1, 1);

    // Brings a texel index into range. Clamp pins it to 0..size − 1. Wrap takes it modulo size and
    // lifts negative results, so −1 on the 5-wide texture becomes 4.
    auto wrap = [&](long long i, int size) -> long long {
        if (c.address == TextureAddress::Clamp) return i < 0 ? 0 : i >= size ? size - 1 : i;
        long long m = i % size;
        return m < 0 ? m + size : m;
    };
    // Division rounding towards minus infinity, needed because qu and qv go negative near the left
    // and top edges. −1 / 65536 gives −1 here, where plain C++ division gives 0.
    auto floor_div = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Texture coordinates at the quad's two edges, in 1/65536 texel; u0 = −1 gives −327680.
    const long long U0 = static_cast<long long>(c.u0 * tw * 65536), U1 = static_cast<long long>(c.u1 * tw * 65536);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // u·65536 = U0 + (U1 − U0)·(x + 0.5) / w, and v likewise over the rows
            long long qu = floor_div(2 * U0 * w + (U1 - U0) * (2 * x + 1), 2LL * w) - 32768;
            // v · 65536 for 3 texel rows over h pixels, less 32768 (half a texel) so that the
            // integer part names the upper texel of the pair. Row y = 3 gives 98304 − 32768 =
            // 65536: exactly texel row 1 with weight 0.
            long long qv = floor_div(3LL * 65536 * (2 * y + 1), 2LL * h) - 32768;
            // Worked case, Clamp 0..1 at x = 0: 327680 / 600 floors to 546, and less 32768 is
            // −32222. So x0 = −1 and wx = 33314 >> 8 = 130, and clamping turns both texels into
            // texel 0.
            long long x0 = floor_div(qu, 65536), y0 = floor_div(qv, 65536);
            // The weight is the 1/65536 fraction cut down to 1/256, in 0..255.
            std::uint32_t wx = static_cast<std::uint32_t>((qu - x0 * 65536) >> 8);
            std::uint32_t wy = static_cast<std::uint32_t>((qv - y0 * 65536) >> 8);
            auto t = [&](long long tx, long long ty) { return texels[wrap(ty, th) * tw + wrap(tx, tw)]; };
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // Each row sum is at most 255 × 256. Weighting it by another 256 still fits
                // comfortably in 32 bits.
                std::uint32_t top = ch(t(x0, y0), shift) * (256 - wx) + ch(t(x0 + 1, y0), shift) * wx;
                std::uint32_t bottom = ch(t(x0, y0 + 1), shift) * (256 - wx) + ch(t(x0 + 1, y0 + 1), shift) * wx;
                // The weights total 256 × 256 = 65536, so adding 32768 and shifting by 16 rounds
                // the blend to nearest.
                expected |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
            }
            ASSERT_EQ(pixel(*target, x, y), expected) << x << "," << y;
        }
}

// WrapTwiceFromMinusOne runs u from −1 to 1, so Wrap must handle negative texel indices.
// ClampMirrored runs u from 1 to 0, so the texture is drawn reversed.
INSTANTIATE_TEST_SUITE_P(Spans, StretchTest,
                         ::testing::Values(StretchCase{"Clamp", TextureAddress::Clamp, 0, 1},
                                           StretchCase{"Wrap", TextureAddress::Wrap, 0, 1},
                                           StretchCase{"WrapTwiceFromMinusOne", TextureAddress::Wrap, -1, 1},
                                           StretchCase{"ClampMirrored", TextureAddress::Clamp, 1, 0}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// 1:1 texel steps from a texture narrower than the span: in order, then wrapped.

TEST(RasterSpans, OneToOneWrapsAcrossTheTexture)
{
    // 512 texels against 600 pixels: with the 3-pixel offset, pixels 509 to 599 must show texels 0
    // to 90 again.
    const int tw = 512, w = 600;
    auto target = std::make_shared<Surface>(w, 2, PixelFormat::rgb565(), SurfaceMemory::System);
    Device device(target);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device.create_texture(tw, 2, TextureFormat::R5G6B5, texture), DeviceResult::Ok);
    TextureLock lock;
    ASSERT_EQ(texture->lock(lock), DeviceResult::Ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < tw; ++x) {
            // Each texel gets its own 16-bit value from x and y, so a texel step off by one
            // changes the result.
            auto v = static_cast<std::uint16_t>((x * 1361 + y * 977) & 0xFFFF);
            std::memcpy(lock.pixels + y * lock.pitch + x * 2, &v, 2);
        }
    ASSERT_EQ(texture->unlock(), DeviceResult::Ok);
    device.set_texture(texture);
    // The quad starts three pixels left of the screen: pixel x shows texel x + 3.
    draw_quad(device, -3.5f, -0.5f, 2 * tw - 3.5f, 1.5f, 0, 0, 2, 1);
    // The quad is 1024 pixels wide and u runs from 0 to 2 over 512 texels, exactly one texel per
    // pixel. Pixel 509 shows texel 512, which wraps to 0, hence (x + 3) mod 512.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t t = texture->texel((x + 3) % tw, y);
            // The texel is read back as ARGB and turned into the expected 5:6:5 word with
            // from_argb.
            ASSERT_EQ(pixel(*target, x, y), PixelFormat::rgb565().from_argb(t)) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------------------
// Gouraud shading across a long span: pixel x gets 255 · (x + 0.5) / 300, rounded to
// nearest, in every channel, alpha included.

TEST(RasterSpans, GouraudAcrossLongSpanRoundsToNearest)
{
    const int w = 300;
    auto target = std::make_shared<Surface>(w, 1, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    // A single white texel, so modulating leaves only the diffuse ramp.
    device.set_texture(texture_of(device, 1, 1, {0xFFFFFFFF}));
    device.states().alpha_op = AlphaOp::Modulate;
    device.states().alpha_blend = true;
    device.states().src_blend = Blend::One; // alpha shows as the colour it scales below
    device.states().dest_blend = Blend::Zero;
    // The diffuse runs from transparent black at the left edge to opaque white at the right,
    // ramping colour and alpha together.
    draw_quad(device, -0.5f, -0.5f, w - 0.5f, 0.5f, 0, 0, 1, 1, 0x00000000, 0xFFFFFFFF);
    for (int x = 0; x < w; ++x) {
        // g = round(255 · (x + 0.5) / 300). x = 0 gives 555 / 600 = 0, x = 150 gives 77055 / 600 =
        // 128, and x = 299 gives 153045 / 600 = 255.
        std::uint32_t g = static_cast<std::uint32_t>(((2 * x + 1) * 255 + w) / (2 * w));
        // Multiplying by 0x010101 repeats g in red, green and blue; the stored top byte is zero.
        ASSERT_EQ(pixel(*target, x, 0), g * 0x010101u) << x;
    }

    // The same ramp as alpha over black: white scaled by g gives g again.
    ASSERT_EQ(device.clear(0xFF000000), DeviceResult::Ok);
    // Without a texture, the diffuse colour alone is the source.
    device.set_texture(nullptr);
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    // The colour is white at both ends, so only alpha ramps, from 0 to 255.
    draw_quad(device, -0.5f, -0.5f, w - 0.5f, 0.5f, 0, 0, 1, 1, 0x00FFFFFF, 0xFFFFFFFF);
    for (int x = 0; x < w; ++x) {
        std::uint32_t g = static_cast<std::uint32_t>(((2 * x + 1) * 255 + w) / (2 * w));
        // Over black the blend reduces to (255 · g + 127) / 255, which is g for every g in 0..255.
        ASSERT_EQ(pixel(*target, x, 0), (255 * g + 127) / 255 * 0x010101u) << x;
    }
}

} // namespace
