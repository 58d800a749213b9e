/*
 * Checks the platform's pixel formats, surfaces and display: format conversion, nested locks,
 * rectangle copies with stretching and colour keys, dirty areas, lost surfaces, flips and
 * presented frames. The OffscreenDisplay fixture fakes a desktop through set_offscreen, opens an 8
 * × 6 window and display, and reads results back through last_frame. Tests that need several
 * configurations call TearDown themselves before opening again. The SdlDisplay and ScaledPresent
 * tests run on SDL's dummy video driver instead. They check what reaches the window against a
 * nearest-pixel scaling computed here. The put and number helpers write through a lock on every
 * call.
 */
#include "platform/display/display.h"
#include "platform/fonts/system_font.h"
#include "platform/window/window.h"

#include "support/SurfacePixels.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Reads the stored value unconverted, so a 16-bit surface returns its 5:6:5 word.
std::uint32_t get(const Surface& s, int x, int y) { return testsupport::surface_pixel(s, x, y); }

// Writes one stored value through a full lock, keeping only the low 16 bits on 16-bit surfaces. A
// lock counts the whole surface as written (as the dirty-area test shows), so each call marks
// every pixel dirty.
void put(Surface& s, int x, int y, std::uint32_t v)
{
    SurfaceLock l;
    ASSERT_EQ(s.lock(l), SurfaceResult::Ok);
    std::uint8_t* p = l.pixels + y * l.pitch + x * l.format.bytes_per_pixel();
    if (l.format.bits == 16) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
    s.unlock();
}

// Fills a surface so that every pixel tells where it came from.
void number(Surface& s)
{
    // y · 100 + x + 1 starts at 1, so a zero read back means a pixel was never written; (3, 2)
    // holds 206. On the 64 × 48 picture below the largest value is 4764, which still fits 16 bits.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            put(s, x, y, static_cast<std::uint32_t>(y * 100 + x + 1));
}

class OffscreenDisplay : public testing::Test {
protected:
    // desktop_bits is the faked desktop depth, which a windowed display must take. bits is the
    // full-screen depth, and back asks for a flip chain. On failure display stays null, and result
    // and error tell why.
    void open_with(int desktop_bits, bool windowed, int bits = 16, bool back = false)
    {
        Desktop d;
        d.bits_per_pixel = desktop_bits;
        // The refresh rate set here is the one WindowTakesTheDesktopDepth expects back.
        d.refresh_rate = 75;
        set_offscreen(true, d);
        WindowOptions o;
        o.width = 8;
        o.height = 6;
        o.full_screen = !windowed;
        window = Window::create(o);
        ASSERT_TRUE(window);
        DisplayOptions opt;
        opt.windowed = windowed;
        opt.width = 8;
        opt.height = 6;
        opt.full_screen_bits = bits;
        opt.back_buffer = back;
        // result and error are filled through the fixture's members, so a failed open leaves them
        // for the test to inspect.
        display = Display::open(*window, opt, result, &error);
    }
    void TearDown() override
    {
        // The display is released before the window it was opened on, then offscreen mode is
        // switched off.
        display.reset();
        window.reset();
        set_offscreen(false);
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Display> display;
    // Starts as NotAvailable, so it reads Ok only after an open reports success.
    SurfaceResult result = SurfaceResult::NotAvailable;
    std::string error;
};

} // namespace

TEST(PixelFormat, ChannelsKeepTheirTopBits)
{
    // 5:6:5 keeps each channel's top bits and leaves the low ones zero, so white reads as F8, FC,
    // F8 with alpha always FF.
    const PixelFormat f565 = PixelFormat::rgb565();
    EXPECT_EQ(f565.to_argb(0xFFFF), 0xFFF8FCF8u);
    EXPECT_EQ(f565.to_argb(0x0000), 0xFF000000u);
    EXPECT_EQ(f565.to_argb(0xF800), 0xFFF80000u);
    EXPECT_EQ(f565.from_argb(0xFFFFFFFF), 0xFFFFu);
    EXPECT_EQ(f565.from_argb(0x00FF0000), 0xF800u);
    EXPECT_EQ(f565.from_argb(0xFF0C0408), 0x0821u) << "0x0C>>3=1, 0x04>>2=1, 0x08>>3=1";
    EXPECT_EQ(PixelFormat::rgb555().to_argb(0x7FFF), 0xFFF8F8F8u);
    const PixelFormat f32 = PixelFormat::xrgb8888();
    // The 32-bit top byte is ignored when reading and cleared when writing.
    EXPECT_EQ(f32.to_argb(0xAB123456), 0xFF123456u) << "the top byte is not alpha";
    EXPECT_EQ(f32.from_argb(0x80123456), 0x00123456u);
    EXPECT_EQ(f32.bytes_per_pixel(), 4);
}

TEST(Surface, LocksNestAndRowsArePadded)
{
    Surface s(3, 2, PixelFormat::rgb565(), SurfaceMemory::System);
    // 3 pixels × 2 bytes need only 6 bytes, yet each row takes 16.
    EXPECT_EQ(s.pitch(), 16) << "rows are not simply width x depth";
    SurfaceLock a, b;
    ASSERT_EQ(s.lock(a), SurfaceResult::Ok);
    ASSERT_EQ(s.lock(b), SurfaceResult::Ok);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pitch, 16);
    EXPECT_EQ(a.format, PixelFormat::rgb565());
    // Each lock needs its own unlock; a surplus unlock reports NotLocked and leaves the count at
    // 0.
    EXPECT_EQ(s.lock_count(), 2);
    EXPECT_EQ(s.unlock(), SurfaceResult::Ok);
    EXPECT_EQ(s.unlock(), SurfaceResult::Ok);
    EXPECT_EQ(s.unlock(), SurfaceResult::NotLocked);
    EXPECT_EQ(s.lock_count(), 0);
}

TEST(Surface, BltCopiesStretchesAndKeys)
{
    // Every step runs in both depths; the numbered values fit either one.
    for (const PixelFormat f : {PixelFormat::rgb565(), PixelFormat::xrgb8888()}) {
        Surface src(10, 3, f, SurfaceMemory::System);
        number(src);
        Surface dst(12, 8, f, SurfaceMemory::System);

        // Same size: an exact copy of the rectangle, nothing around it.
        ASSERT_EQ(dst.blt({1, 1, 4, 3}, src, {2, 0, 5, 2}), SurfaceResult::Ok);
        // Rectangles are left, top, right, bottom, with right and bottom exclusive. Source (2,
        // 0)..(4, 1) lands at (1, 1)..(3, 2), so dst (1, 1) holds 3 and dst (3, 2) holds src (4,
        // 1) = 105.
        EXPECT_EQ(get(dst, 1, 1), 3u);
        EXPECT_EQ(get(dst, 3, 2), 105u);
        EXPECT_EQ(get(dst, 0, 1), 0u);
        EXPECT_EQ(get(dst, 4, 1), 0u);

        // A 10-pixel row shrunk to 4 reads columns 0, 2, 5 and 7.
        ASSERT_EQ(dst.blt({0, 5, 4, 6}, src, {0, 0, 10, 1}), SurfaceResult::Ok);
        // Destination column x reads source column x · 10 / 4: columns 0, 2, 5 and 7, numbered 1,
        // 3, 6 and 8.
        EXPECT_EQ(get(dst, 0, 5), 1u);
        EXPECT_EQ(get(dst, 1, 5), 3u);
        EXPECT_EQ(get(dst, 2, 5), 6u);
        EXPECT_EQ(get(dst, 3, 5), 8u);
        // Doubling repeats each pixel.
        ASSERT_EQ(dst.blt({0, 6, 4, 8}, src, {0, 0, 2, 1}), SurfaceResult::Ok);
        // Two source pixels fill four columns and one row fills two. dst (1, 7) reads column 1 · 2
        // / 4 = 0, row 0, value 1.
        EXPECT_EQ(get(dst, 1, 7), 1u);
        EXPECT_EQ(get(dst, 2, 6), 2u);

        // Keyed: source pixels of the key colour leave the destination as it was. The
        // key compares colour bits only.
        Surface keyed(3, 1, f, SurfaceMemory::System);
        put(keyed, 0, 0, 7);
        put(keyed, 1, 0, 9);
        put(keyed, 2, 0, 7);
        // In 32 bits the key carries a top byte that the stored 9 lacks. It still matches because
        // the comparison leaves that byte out.
        keyed.set_color_key(f.bits == 32 ? 0xFF000009u : 9u);
        Surface under(3, 1, f, SurfaceMemory::System);
        for (int x = 0; x < 3; ++x)
            put(under, x, 0, 50);
        ASSERT_EQ(under.blt({0, 0, 3, 1}, keyed, {0, 0, 3, 1}, true), SurfaceResult::Ok);
        // Pixels 0 and 2 hold 7 and are copied; pixel 1 holds the key 9, so the 50 beneath it
        // stays.
        EXPECT_EQ(get(under, 0, 0), 7u);
        EXPECT_EQ(get(under, 1, 0), 50u);
        EXPECT_EQ(get(under, 2, 0), 7u);
        ASSERT_EQ(under.blt({0, 0, 3, 1}, keyed, {0, 0, 3, 1}, false), SurfaceResult::Ok);
        EXPECT_EQ(get(under, 1, 0), 9u) << "without the key flag every pixel is copied";
    }
}

TEST(Surface, StretchPicksTheNearestPixelByDivision)
{
    // Column x of the destination reads column left + x * width / dest width of the
    // source (rows alike), for any sizes, with or without the key, in both depths.
    struct Case {
        SurfaceRect dest, src;
        bool keyed;
    };
    // The last two cases turn the key on; the rest copy every pixel.
    const Case cases[] = {
        {{0, 0, 23, 17}, {0, 0, 7, 5}, false},   // up by odd factors
        {{1, 2, 8, 9}, {3, 1, 20, 16}, false},   // down, odd sizes, inner rectangles
        {{0, 0, 1, 17}, {5, 0, 6, 16}, false},   // one column
        {{2, 0, 23, 3}, {0, 4, 20, 16}, true},   // keyed, down in rows
        {{0, 0, 23, 17}, {1, 1, 4, 4}, true},    // keyed, up
    };
    for (const PixelFormat& f : {PixelFormat::rgb565(), PixelFormat::xrgb8888()})
        for (const Case& c : cases) {
            Surface source(20, 16, f, SurfaceMemory::System);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x)
                    put(source, x, y, static_cast<std::uint32_t>((x * 13 + y * 7) % 9 == 0 ? 0x1234 : y * 20 + x + 1));
            source.set_color_key(0x1234);
            Surface dest(23, 17, f, SurfaceMemory::System);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x)
                    put(dest, x, y, 0x4321);
            ASSERT_EQ(dest.blt(c.dest, source, c.src, c.keyed), SurfaceResult::Ok);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x) {
                    std::uint32_t want = 0x4321;
                    if (x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom) {
                        // Integer division floors. In the 7 → 23 case, destination column 22 reads
                        // 22 · 7 / 23 = 6.
                        const int sx = c.src.left + (x - c.dest.left) * c.src.width() / c.dest.width();
                        const int sy = c.src.top + (y - c.dest.top) * c.src.height() / c.dest.height();
                        const std::uint32_t v = get(source, sx, sy);
                        // With the key on, source pixels equal to 0x1234 leave the background
                        // 0x4321 in place.
                        if (!c.keyed || v != 0x1234)
                            want = v;
                    }
                    ASSERT_EQ(get(dest, x, y), want) << f.bits << " bits at " << x << "," << y;
                }
        }
}

TEST(Surface, BltRefusesBadRectanglesAndLayouts)
{
    Surface a(4, 4, PixelFormat::rgb565(), SurfaceMemory::System);
    Surface b(4, 4, PixelFormat::rgb565(), SurfaceMemory::System);
    Surface c(4, 4, PixelFormat::xrgb8888(), SurfaceMemory::System);
    const SurfaceRect all{0, 0, 4, 4};
    // In order: negative left, right past the width, bottom past the height, zero width, and right
    // before left. Each is refused whether it is the destination or the source rectangle.
    const SurfaceRect cases[] = {{-1, 0, 3, 4}, {0, 0, 5, 4}, {0, 0, 4, 5}, {2, 2, 2, 3}, {3, 0, 1, 4}};
    for (const SurfaceRect& r : cases) {
        EXPECT_EQ(a.blt(r, b, all), SurfaceResult::InvalidRect);
        EXPECT_EQ(a.blt(all, b, r), SurfaceResult::InvalidRect);
    }
    // Copies between surfaces of different depths are refused.
    EXPECT_EQ(a.blt(all, c, all), SurfaceResult::InvalidPixelFormat);

    // Nonsense sizes make empty surfaces that nothing can be drawn on.
    for (const auto& [w, h] : {std::pair{-4, 4}, std::pair{4, 0}, std::pair{100000, 4}}) {
        Surface empty(w, h, PixelFormat::rgb565(), SurfaceMemory::System);
        EXPECT_EQ(empty.width(), 0);
        EXPECT_EQ(a.blt(all, empty, all), SurfaceResult::InvalidRect);
        EXPECT_EQ(empty.blt({0, 0, 1, 1}, a, all), SurfaceResult::InvalidRect);
    }
}

TEST(Surface, OverlappingCopyWithinOneSurface)
{
    Surface s(6, 1, PixelFormat::xrgb8888(), SurfaceMemory::System);
    number(s);
    // Source 0..4 and destination 1..5 overlap in one row. The expectation, value x at x, is the
    // old row shifted right by one; reading each pixel after overwriting it would give something
    // else.
    ASSERT_EQ(s.blt({1, 0, 6, 1}, s, {0, 0, 5, 1}), SurfaceResult::Ok);
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(get(s, x, 0), static_cast<std::uint32_t>(x)) << x;
}

TEST_F(OffscreenDisplay, WindowTakesTheDesktopDepth)
{
    // A windowed display ignores the bits argument (16 by default) and takes the desktop's depth.
    open_with(16, true);
    ASSERT_EQ(result, SurfaceResult::Ok) << error;
    EXPECT_EQ(display->format(), PixelFormat::rgb565());
    EXPECT_EQ(display->refresh_rate(), 75);
    // TearDown is called by hand so the fixture can open again; the framework calls it once more
    // when the test ends.
    TearDown();
    open_with(32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    EXPECT_EQ(display->format(), PixelFormat::xrgb8888());
    TearDown();
    // Windows accept only 16- and 32-bit desktops; 8 and 24 fail with a message and no display.
    for (const int bad : {8, 24}) {
        open_with(bad, true);
        EXPECT_EQ(result, SurfaceResult::InvalidPixelFormat) << bad;
        EXPECT_FALSE(display);
        EXPECT_FALSE(error.empty());
        TearDown();
    }
}

TEST_F(OffscreenDisplay, FullScreenTakesItsOwnDepth)
{
    // Full screen at 16 bits opens on a 24-bit desktop, which a window would refuse.
    open_with(24, false, 16);
    ASSERT_EQ(result, SurfaceResult::Ok) << "a full screen does not care for the desktop's depth";
    EXPECT_EQ(display->format(), PixelFormat::rgb565());
    TearDown();
    // An 8-bit full-screen depth is refused with DisplayModeFailed.
    open_with(32, false, 8);
    EXPECT_EQ(result, SurfaceResult::DisplayModeFailed);
    EXPECT_FALSE(display);
}

TEST_F(OffscreenDisplay, PresentedFrameMatchesPixelForPixel)
{
    for (const int bits : {16, 32}) {
        open_with(bits, true);
        ASSERT_EQ(result, SurfaceResult::Ok);
        // last_frame is empty until the first present.
        EXPECT_TRUE(display->last_frame().argb.empty()) << "nothing presented yet";
        auto draw = display->create_surface(8, 6, SurfaceMemory::System);
        ASSERT_TRUE(draw);
        const PixelFormat& f = display->format();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                put(*draw, x, y, f.from_argb(static_cast<std::uint32_t>((x * 32) << 16 | (y * 40) << 8 | (x + y) * 16)));
        ASSERT_EQ(display->primary()->blt({0, 0, 8, 6}, *draw, {0, 0, 8, 6}), SurfaceResult::Ok);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        // Drawing after the present does not change the kept frame.
        put(*display->primary(), 0, 0, 0xFFFF);

        const Frame frame = display->last_frame();
        ASSERT_EQ(frame.width, 8);
        ASSERT_EQ(frame.height, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // The kept frame is ARGB, so the expected value is the colour after a round trip
                // through the stored format, with alpha FF.
                const std::uint32_t want = f.to_argb(f.from_argb(static_cast<std::uint32_t>((x * 32) << 16 | (y * 40) << 8 | (x + y) * 16)));
                EXPECT_EQ(frame.argb[static_cast<std::size_t>(y * 8 + x)], want) << bits << " bits at " << x << "," << y;
            }
        // The count starts afresh with each opened display, so each depth expects 1.
        EXPECT_EQ(display->frames_presented(), 1u);
        TearDown();
    }
}

TEST_F(OffscreenDisplay, KeptFrameSurvivesEveryKindOfWrite)
{
    // After a present the kept frame is the primary's until it is written: a whole-surface
    // copy, a partial one, a lock and a restore must each leave it as presented.
    open_with(32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    auto red = display->create_surface(8, 6, SurfaceMemory::System);
    auto blue = display->create_surface(8, 6, SurfaceMemory::System);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            put(*red, x, y, 0xFF0000);
            put(*blue, x, y, 0x0000FF);
        }
    const SurfaceRect all{0, 0, 8, 6};
    // Compares all 48 pixels of the 8 × 6 kept frame with one ARGB colour.
    const auto shows = [&](std::uint32_t argb) {
        const Frame f = display->last_frame();
        return f.argb == std::vector<std::uint32_t>(48, argb);
    };
    ASSERT_EQ(display->primary()->blt(all, *red, all), SurfaceResult::Ok);
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    ASSERT_EQ(display->primary()->blt(all, *blue, all), SurfaceResult::Ok);
    // The primary now holds blue, yet the kept frame still shows the red that was presented.
    EXPECT_TRUE(shows(0xFFFF0000u)) << "whole-surface copy";
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    EXPECT_TRUE(shows(0xFF0000FFu));
    ASSERT_EQ(display->primary()->blt({0, 0, 4, 6}, *red, {0, 0, 4, 6}), SurfaceResult::Ok);
    EXPECT_TRUE(shows(0xFF0000FFu)) << "partial copy";
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    ASSERT_EQ(display->primary()->blt(all, *blue, all), SurfaceResult::Ok);
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    SurfaceLock lock;
    ASSERT_EQ(display->primary()->lock(lock), SurfaceResult::Ok);
    ASSERT_EQ(display->primary()->blt(all, *red, all), SurfaceResult::Ok); // while locked
    display->primary()->unlock();
    EXPECT_TRUE(shows(0xFF0000FFu)) << "copy while locked";
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    EXPECT_TRUE(shows(0xFFFF0000u));
    // Losing and restoring the primary clears its picture but leaves the kept frame alone.
    display->lose_surfaces();
    ASSERT_EQ(display->primary()->restore(), SurfaceResult::Ok);
    EXPECT_TRUE(shows(0xFFFF0000u)) << "restore";
    red->restore();
    blue->restore();
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    // The restored primary holds zeros, which present as opaque black.
    EXPECT_TRUE(shows(0xFF000000u));
}

TEST_F(OffscreenDisplay, FrameSavedAsPngReadsBack)
{
    open_with(32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    // Stored pixels have a zero top byte. The frame and the PNG report them with alpha FF, so
    // 0x00FF8000 reads back as 0xFFFF8000.
    put(*display->primary(), 1, 0, 0x00FF8000);
    put(*display->primary(), 7, 5, 0x000000FF);
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    testsupport::TempDir dir;
    const std::string path = dir.file("frame.png");
    ASSERT_TRUE(save_png(path, display->last_frame(), &error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_BGRA; // one little-endian ARGB word per pixel
    // The buffer is sized from the header read by begin_read. A row stride of 0 lets libpng use
    // the plain row width.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 6u);
    EXPECT_EQ(pixels, display->last_frame().argb);
    EXPECT_EQ(pixels[1], 0xFFFF8000u);
    // The unwritten pixel 0 reads back as opaque black.
    EXPECT_EQ(pixels[0], 0xFF000000u);

    // An empty frame and a path inside a missing folder are both refused.
    EXPECT_FALSE(save_png(path, Frame{}, &error));
    EXPECT_FALSE(save_png(dir.file("no/such/folder.png"), display->last_frame(), &error));
}

TEST_F(OffscreenDisplay, FlipSwapsPrimaryAndBackBuffer)
{
    // Full screen with a back buffer gives a flip chain.
    open_with(32, false, 32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    Surface* back = display->back_buffer();
    ASSERT_NE(back, nullptr);
    put(*back, 2, 2, 0x123456);
    ASSERT_EQ(display->primary()->flip(), SurfaceResult::Ok);
    // After the flip, the back buffer's pixel is on the primary. The back now holds the primary's
    // former contents, still zero here.
    EXPECT_EQ(get(*display->primary(), 2, 2), 0x123456u);
    EXPECT_EQ(get(*back, 2, 2), 0u);
    SurfaceLock l;
    back->lock(l);
    // A locked back buffer blocks the flip with SurfaceBusy.
    EXPECT_EQ(display->primary()->flip(), SurfaceResult::SurfaceBusy);
    back->unlock();
    // Only the primary flips; asking the back buffer reports NoFlipChain.
    EXPECT_EQ(back->flip(), SurfaceResult::NoFlipChain);
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    // The frame shows the flipped primary; index 2 · 8 + 2 is pixel (2, 2).
    EXPECT_EQ(display->last_frame().argb[2 * 8 + 2], 0xFF123456u);
}

TEST_F(OffscreenDisplay, LostSurfacesRefuseWorkUntilRestored)
{
    open_with(16, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    auto draw = display->create_surface(8, 6, SurfaceMemory::Video);
    put(*draw, 0, 0, 0x1234);
    // After lose_surfaces, locks, copies and presents report SurfaceLost until each surface
    // involved is restored.
    display->lose_surfaces();
    EXPECT_TRUE(draw->is_lost());
    SurfaceLock l;
    EXPECT_EQ(draw->lock(l), SurfaceResult::SurfaceLost);
    EXPECT_EQ(display->primary()->blt({0, 0, 8, 6}, *draw, {0, 0, 8, 6}), SurfaceResult::SurfaceLost);
    EXPECT_EQ(display->present(), SurfaceResult::SurfaceLost);
    EXPECT_EQ(draw->restore(), SurfaceResult::Ok);
    EXPECT_EQ(display->primary()->restore(), SurfaceResult::Ok);
    // A restored surface comes back blank, so the 0x1234 written earlier reads as 0.
    EXPECT_EQ(get(*draw, 0, 0), 0u) << "a restored surface's picture is gone";
    EXPECT_EQ(display->present(), SurfaceResult::Ok);

    SurfaceResult r = SurfaceResult::Ok;
    // Zero width is refused as InvalidParams, and 16000 × 16000 is reported as OutOfMemory, both
    // through the optional result pointer.
    EXPECT_FALSE(display->create_surface(0, 5, SurfaceMemory::System, &r));
    EXPECT_EQ(r, SurfaceResult::InvalidParams);
    EXPECT_FALSE(display->create_surface(16000, 16000, SurfaceMemory::System, &r));
    EXPECT_EQ(r, SurfaceResult::OutOfMemory);
}

TEST_F(OffscreenDisplay, PresentIfChangedShowsOnlyNewPictures)
{
    open_with(32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    // The first call presents with nothing written; the second finds nothing new and skips.
    EXPECT_EQ(display->present_if_changed(), SurfaceResult::Ok);
    EXPECT_EQ(display->frames_presented(), 1u) << "the first call always presents";
    EXPECT_EQ(display->present_if_changed(), SurfaceResult::Ok);
    EXPECT_EQ(display->frames_presented(), 1u);

    auto area = display->create_surface(2, 2, SurfaceMemory::System);
    number(*area);
    {
        LockGuard guard(display->lock()); // as the cursor thread draws
        display->primary()->blt({3, 3, 5, 5}, *area, {0, 0, 2, 2});
    }
    // The copy made under the display's lock counts as a change. The next call presents, and the
    // frame shows area's pixel 1 at (3, 3).
    EXPECT_EQ(display->present_if_changed(), SurfaceResult::Ok);
    EXPECT_EQ(display->frames_presented(), 2u);
    EXPECT_EQ(display->last_frame().argb[3 * 8 + 3], 0xFF000001u);

    put(*display->primary(), 0, 0, 5); // written through a lock
    EXPECT_EQ(display->present_if_changed(), SurfaceResult::Ok);
    EXPECT_EQ(display->frames_presented(), 3u);

    display->lose_surfaces();
    // A lost primary makes present_if_changed report SurfaceLost rather than skip.
    EXPECT_EQ(display->present_if_changed(), SurfaceResult::SurfaceLost);
}

TEST_F(OffscreenDisplay, CursorThreadDrawsUnderTheLockWhilePresenting)
{
    open_with(32, true);
    ASSERT_EQ(result, SurfaceResult::Ok);
    auto area = display->create_surface(2, 2, SurfaceMemory::System);
    number(*area);
    // Set by the main thread once its presents are done; the cursor loop tests it on each pass.
    std::atomic<bool> stop{false};
    std::thread cursor([&] {
        // Each pass copies the 2 × 2 block to x = i mod 6, so it touches columns 0..7 of the
        // 8-wide primary and never passes the edge.
        for (int i = 0; !stop; ++i) {
            LockGuard guard(display->lock());
            display->primary()->blt({i % 6, 0, i % 6 + 2, 2}, *area, {0, 0, 2, 2});
        }
    });
    // The main thread presents without taking the lock itself. Every present must still succeed
    // and be counted while the other thread writes.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(display->present(), SurfaceResult::Ok);
    stop = true;
    // The thread is joined before the count is read and before the fixture releases the display it
    // uses.
    cursor.join();
    EXPECT_EQ(display->frames_presented(), 200u);
}

TEST(Surface, DirtyAreaGrowsWithEveryWriteUntilTaken)
{
    Surface s(20, 10, PixelFormat::rgb565(), SurfaceMemory::System);
    Surface source(20, 10, PixelFormat::rgb565(), SurfaceMemory::System);
    // A new surface has an empty dirty area.
    EXPECT_EQ(s.take_dirty().width(), 0);
    ASSERT_EQ(s.blt({2, 3, 5, 4}, source, {0, 0, 3, 1}), SurfaceResult::Ok);
    ASSERT_EQ(s.blt({10, 1, 12, 2}, source, {0, 0, 2, 1}), SurfaceResult::Ok);
    const SurfaceRect both = s.take_dirty();
    // The copies cover (2, 3)..(5, 4) and (10, 1)..(12, 2). The dirty area is their bounding box,
    // (2, 1)..(12, 4), including the pixels between them.
    EXPECT_EQ((std::vector<int>{both.left, both.top, both.right, both.bottom}), (std::vector<int>{2, 1, 12, 4}));
    // take_dirty hands the area over and empties it; dirty() only reads it.
    EXPECT_EQ(s.dirty().width(), 0) << "taken";
    // A lock hands out every pixel.
    SurfaceLock l;
    ASSERT_EQ(s.lock(l), SurfaceResult::Ok);
    s.unlock();
    const SurfaceRect all = s.take_dirty();
    EXPECT_EQ((std::vector<int>{all.left, all.top, all.right, all.bottom}), (std::vector<int>{0, 0, 20, 10}));
}

// The same on SDL's dummy video driver: a real window, renderer and texture.
TEST(SdlDisplay, PresentsThroughTheWindowSystem)
{
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Offscreen mode off, so Window and Display go through SDL.
    set_offscreen(false);
    WindowOptions o;
    o.width = 64;
    o.height = 48;
    std::string error;
    auto window = Window::create(o, &error);
    ASSERT_TRUE(window) << error;
    DisplayOptions opt;
    opt.windowed = false;
    opt.width = 64;
    opt.height = 48;
    // Each depth opens its own display; the one from the previous pass is released at the end of
    // the loop body.
    for (const int bits : {16, 32}) {
        opt.full_screen_bits = bits;
        SurfaceResult r = SurfaceResult::NotAvailable;
        auto display = Display::open(*window, opt, r, &error);
        ASSERT_EQ(r, SurfaceResult::Ok) << error;
        // 0xF800 is pure red in 5:6:5 and a green value in 32 bits. Either way, the frame must
        // hold its to_argb conversion at index 4 · 64 + 3.
        put(*display->primary(), 3, 4, 0xF800);
        EXPECT_EQ(display->present(), SurfaceResult::Ok);
        EXPECT_EQ(display->last_frame().argb[4 * 64 + 3], display->format().to_argb(0xF800));
    }
    // The window going first leaves the display unable to present, not crashing.
    SurfaceResult r = SurfaceResult::NotAvailable;
    auto display = Display::open(*window, opt, r, &error);
    ASSERT_EQ(r, SurfaceResult::Ok);
    // A second display on the same window is refused and leaves the first one intact.
    SurfaceResult second = SurfaceResult::Ok;
    EXPECT_FALSE(Display::open(*window, opt, second, &error));
    EXPECT_EQ(second, SurfaceResult::NotAvailable);
    EXPECT_EQ(display->present(), SurfaceResult::Ok);
    // With the window destroyed first, the display answers NotAvailable.
    window.reset();
    EXPECT_EQ(display->present(), SurfaceResult::NotAvailable);
}

// SDL's dummy driver draws on the processor: the frame goes into the window's surface.
// A primary in the surface's layout that fills the window keeps its pixels there; the
// other depth is widened into it, and a window of another size shows the picture scaled
// with its aspect kept, mapping the pointer back. Either way the window shows the
// primary, also after presents of parts.
TEST(SdlDisplay, SoftwareWindowsGetTheFrameInTheirSurface)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    set_offscreen(false);
    struct Case {
        const char* name;
        int window_width, window_height;
        // true opens windowed at the desktop's depth; false opens full screen at the other depth.
        bool desktop_depth;
        // The name presenter() must report for that case.
        const char* presenter;
    };
    const Case cases[] = {
        {"desktop depth", 64, 48, true, "window surface"},
        {"other depth", 64, 48, false, "window surface copy"},
        {"twice as large", 128, 96, true, "window surface copy"},
        {"wider, with bars", 100, 48, false, "window surface copy"},
    };
    Desktop desktop;
    ASSERT_TRUE(query_desktop(desktop));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions o;
        o.width = c.window_width;
        o.height = c.window_height;
        o.visible = true;
        std::string error;
        auto window = Window::create(o, &error);
        ASSERT_TRUE(window) << error;
        // For a 16- or 32-bit desktop, 48 minus its depth gives the other of the two.
        const int bits = c.desktop_depth ? desktop.bits_per_pixel : 48 - desktop.bits_per_pixel;
        DisplayOptions opt;
        opt.windowed = c.desktop_depth;
        opt.full_screen_bits = bits;
        opt.width = 64;
        opt.height = 48;
        SurfaceResult r = SurfaceResult::NotAvailable;
        auto display = Display::open(*window, opt, r, &error);
        ASSERT_EQ(r, SurfaceResult::Ok) << error;
        // Only the 64 × 48 window at the desktop's depth keeps the primary in the window surface;
        // every other case copies.
        EXPECT_EQ(display->presenter(), c.presenter);
        auto picture = display->create_surface(64, 48, SurfaceMemory::System);
        number(*picture);
        // Compares the window's read-back frame, expected at picture size even for a larger
        // window, with the primary in ARGB. It reports the first pixel that differs.
        const auto shows_primary = [&] {
            const Frame shown = display->window_frame();
            if (shown.width != 64 || shown.height != 48)
                return testing::AssertionFailure() << "nothing read back";
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    if (shown.argb[static_cast<std::size_t>(y * 64 + x)] !=
                        display->format().to_argb(get(*display->primary(), x, y)))
                        return testing::AssertionFailure() << "differs at " << x << ";" << y;
            return testing::AssertionSuccess();
        };
        ASSERT_EQ(display->primary()->blt({0, 0, 64, 48}, *picture, {0, 0, 64, 48}), SurfaceResult::Ok);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        EXPECT_TRUE(shows_primary());
        // A 10 × 5 part is copied to (30, 20), so the next present has only part of the picture
        // new.
        ASSERT_EQ(display->primary()->blt({30, 20, 40, 25}, *picture, {0, 0, 10, 5}), SurfaceResult::Ok);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        EXPECT_TRUE(shows_primary()) << "a part";
        EXPECT_EQ(display->present(), SurfaceResult::Ok) << "nothing new";
        EXPECT_TRUE(shows_primary());
        // A window hidden while frames are presented shows the whole picture again.
        window->hide();
        ASSERT_EQ(display->primary()->blt({0, 0, 64, 48}, *picture, {0, 0, 64, 48}), SurfaceResult::Ok);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        window->show(false);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        EXPECT_TRUE(shows_primary()) << "shown again";

        // The pointer over the window comes in picture coordinates.
        WindowMessage drained;
        // Empties the queue so that only the pushed motion event is seen below.
        while (window->next_message(drained)) {
        }
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        // The event is addressed to this window through its SDL id.
        motion.motion.windowID = SDL_GetWindowID(window->native());
        // Two window pixels right of and below the window's centre.
        motion.motion.x = c.window_width / 2 + 2;
        motion.motion.y = c.window_height / 2 + 2;
        SDL_PushEvent(&motion);
        window->pump();
        WindowMessage m;
        bool moved = false;
        while (window->next_message(m))
            if (m.message == msg::MouseMove) {
                moved = true;
                // Window height over 48 is the scale: 1 for the 48-high windows and 2 for 128 ×
                // 96, where (66, 50) maps to (33, 25). The 100-wide window has 18-pixel bars each
                // side, so x = 52 maps to 34.
                const int scale = c.window_height / 48;
                EXPECT_EQ(lparam_x(m.lparam), 32 + 2 / scale);
                EXPECT_EQ(lparam_y(m.lparam), 24 + 2 / scale);
            }
        EXPECT_TRUE(moved);
        // The display is released before the window that the next case replaces.
        display.reset();
    }
}

namespace {

// A high-score table as the game shows one: white bold digits and letters on a dark
// card, anti-aliased edges and all, with coloured stripes so that every channel counts.
void draw_score_table(Surface& s)
{
    const int w = s.width(), h = s.height();
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            argb[static_cast<std::size_t>(y * w + x)] = (x / 40) % 5 == 0 ? 0x5A2D0Cu + static_cast<std::uint32_t>(y % 64)
                                                                           : 0x2B2140u;
    // If the font cannot be made, the ASSERT ends this helper, and the caller carries on with the
    // surface unfilled.
    auto font = SystemFont::create("DejaVu Sans", 22, true, false, false);
    ASSERT_TRUE(font);
    const FontRect clip{0, 0, w, h};
    const char* lines[] = {"HIGH SCORES", "1. Ada 100 000", "2. Bob 90 810", "3. Cy 10 101", "4. Dee 8 008",
                           "5. Eve 1 111", "0123456789 0101 1010"};
    int y = 8;
    for (const char* line : lines) {
        // Each line is drawn twice: in white from x = 11, and tinted from just past the middle.
        // Both go into the ARGB buffer, whose rows are w · 4 bytes, clipped to the whole buffer.
        font->draw_text(argb.data(), w, h, w * 4, 11, y, line, 0xFFFFFF, clip);
        font->draw_text(argb.data(), w, h, w * 4, w / 2 + 3, y, line, 0xFFE9A8, clip);
        // Lines are one font height plus 3 pixels apart.
        y += font->height() + 3;
    }
    SurfaceLock l;
    ASSERT_EQ(s.lock(l), SurfaceResult::Ok);
    for (int yy = 0; yy < h; ++yy)
        for (int x = 0; x < w; ++x) {
            // Each ARGB pixel is converted to the surface's stored format, so a 16-bit surface
            // gets truncated colours.
            const std::uint32_t v = l.format.from_argb(argb[static_cast<std::size_t>(yy * w + x)]);
            std::memcpy(l.pixels + yy * l.pitch + x * l.format.bytes_per_pixel(), &v, static_cast<std::size_t>(l.format.bytes_per_pixel()));
        }
    s.unlock();
}

// The plain nearest-pixel scaling of the primary into a window of the given size: the
// picture as large as fits with its aspect kept, centred, black around it. RGB only.
std::vector<std::uint32_t> nearest_scaled(const Surface& primary, int window_width, int window_height)
{
    const int w = primary.width(), h = primary.height();
    int pw = window_width, ph = window_height;
    // Aspect ratios are compared by cross-multiplying. A relatively taller window is filled across
    // and the height shrinks; otherwise the height fills. For 800 × 600 in 1280 × 720, 1280 · 600
    // > 720 · 800, so pw = 800 · 720 / 600 = 960.
    if (window_width * h <= window_height * w)
        ph = h * window_width / w;
    else
        pw = w * window_height / h;
    // Centres the picture: in the 1280 × 720 case that leaves 160-pixel bars left and right, and
    // py = 0.
    const int px = (window_width - pw) / 2, py = (window_height - ph) / 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(window_width) * static_cast<std::size_t>(window_height), 0);
    for (int y = py; y < py + ph; ++y)
        for (int x = px; x < px + pw; ++x)
            out[static_cast<std::size_t>(y * window_width + x)] =
                primary.format().to_argb(get(primary, (x - px) * w / pw, (y - py) * h / ph)) & 0xFFFFFFu;
    return out;
}

// Every pixel of the window's surface against the reference: where the first differs and
// how many do.
testing::AssertionResult window_shows(SDL_Window* window, const std::vector<std::uint32_t>& want)
{
    // Reads the window's own pixel buffer, in whatever format and pitch SDL gave it.
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s)
        return testing::AssertionFailure() << "no window surface: " << SDL_GetError();
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    // The reference must cover exactly as many pixels as the window surface.
    if (shown.size() != want.size())
        return testing::AssertionFailure() << "the window surface is " << s->w << "x" << s->h;
    // Converts the surface to packed ARGB with a row pitch of width × 4, whatever its own format
    // and pitch.
    if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, shown.data(), s->w * 4) != 0)
        return testing::AssertionFailure() << SDL_GetError();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            // Only red, green and blue are compared.
            const std::uint32_t got = shown[static_cast<std::size_t>(y * s->w + x)] & 0xFFFFFFu;
            const std::uint32_t expected = want[static_cast<std::size_t>(y * s->w + x)];
            // wrong counts every mismatch, but the message is formatted only for the first.
            if (got != expected && wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: 0x%06X instead of 0x%06X", x, y, got, expected);
                first = text;
            }
        }
    if (wrong > 0)
        return testing::AssertionFailure() << wrong << " pixels differ, the first " << first;
    return testing::AssertionSuccess();
}

struct ScaledCase {
    const char* name;
    int bits;              // the picture's depth (full screen)
    // Size of the window the full-screen picture is scaled into.
    int window_width, window_height;
};

class ScaledPresent : public testing::TestWithParam<ScaledCase> {};

} // namespace

// Full screen on a desktop larger than the picture: the window shows exactly the nearest-
// pixel scaling of the frame, after a whole present, after presents of parts (each at its
// own odd place) and after a present with nothing new.
TEST_P(ScaledPresent, WindowShowsTheNearestPixelScalingOfTheFrame)
{
    const ScaledCase& c = GetParam();
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    set_offscreen(false);
    WindowOptions o;
    o.width = c.window_width;
    o.height = c.window_height;
    o.visible = true;
    std::string error;
    auto window = Window::create(o, &error);
    ASSERT_TRUE(window) << error;
    DisplayOptions opt;
    opt.windowed = false;
    opt.full_screen_bits = c.bits;
    opt.width = 800;
    // The 800 × 600 full-screen picture differs in size from every window in the cases, so the
    // presenter must scale.
    opt.height = 600;
    SurfaceResult r = SurfaceResult::NotAvailable;
    auto display = Display::open(*window, opt, r, &error);
    ASSERT_EQ(r, SurfaceResult::Ok) << error;
    ASSERT_NE(display->presenter(), "texture") << "the dummy driver draws on the processor";

    auto table = display->create_surface(800, 600, SurfaceMemory::System);
    // The table is drawn at 800 × 600 and copied whole to the primary.
    draw_score_table(*table);
    ASSERT_EQ(display->primary()->blt({0, 0, 800, 600}, *table, {0, 0, 800, 600}), SurfaceResult::Ok);
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    // The reference is rebuilt from the primary after each present.
    EXPECT_TRUE(window_shows(window->native(), nearest_scaled(*display->primary(), c.window_width, c.window_height)))
        << "whole frame";

    // Parts of the table copied elsewhere, as a list scrolls and a caret blinks.
    const SurfaceRect parts[][2] = {
        {{123, 77, 517, 301}, {3, 5, 397, 229}},
        {{1, 1, 2, 2}, {20, 40, 21, 41}},
        {{799, 0, 800, 600}, {15, 0, 16, 600}},
        {{0, 599, 800, 600}, {0, 33, 800, 34}},
        {{401, 333, 403, 337}, {12, 14, 14, 18}},
    };
    // Each pair is destination, then source. Among them are a single pixel at (1, 1), the
    // rightmost column, the bottom row and a 2 × 4 block.
    for (const auto& [to, from] : parts) {
        ASSERT_EQ(display->primary()->blt(to, *table, from), SurfaceResult::Ok);
        ASSERT_EQ(display->present(), SurfaceResult::Ok);
        EXPECT_TRUE(window_shows(window->native(), nearest_scaled(*display->primary(), c.window_width, c.window_height)))
            << "after a part at " << to.left << "," << to.top;
    }
    // A present with nothing copied since must leave the window as it was.
    ASSERT_EQ(display->present(), SurfaceResult::Ok);
    EXPECT_TRUE(window_shows(window->native(), nearest_scaled(*display->primary(), c.window_width, c.window_height)))
        << "nothing new";
}

// 1024 × 768 has the picture's 4:3 shape. 1280 × 720 and 1366 × 768 are wider and get side bars,
// and 640 × 480 shrinks the picture.
INSTANTIATE_TEST_SUITE_P(Display, ScaledPresent,
                         testing::Values(ScaledCase{"16 bits on 1024 x 768", 16, 1024, 768},
                                         ScaledCase{"32 bits on 1024 x 768", 32, 1024, 768},
                                         ScaledCase{"16 bits on 1280 x 720 with bars", 16, 1280, 720},
                                         ScaledCase{"32 bits on 1366 x 768 with bars", 32, 1366, 768},
                                         ScaledCase{"16 bits shrunk to 640 x 480", 16, 640, 480}),
                         testsupport::ByNameField());
