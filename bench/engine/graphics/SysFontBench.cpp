// A 40-character line drawn with the system font, on a memory image and on a 32-bit
// display surface, against FreeType loading and rendering each glyph of the same line
// once into a coverage buffer (the least any uncached renderer does), timed in the same
// loop. The counter "freetype/ours" is reference time / our time: 1.0 or more means
// drawing the line costs no more than rendering its glyphs once.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "platform/fonts/system_font.h"
#include "platform/window/window.h"

namespace {

using namespace Zesty;
using Clock = std::chrono::steady_clock;

constexpr const char* kLine = "Score 12840: the quick brown fox jumps!!";
// Keeps the line at 40 characters, ten pixels of the 400-pixel target each.
static_assert(std::char_traits<char>::length(kLine) == 40);
constexpr int kWidth = 400;
constexpr int kHeight = 40;
constexpr int kPoints = 12;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// FreeType on the face file the system font uses, at the same pixel size.
class Reference {
public:
    // The face is opened only if FreeType started and the system font has a face file; otherwise
    // Ready stays false and the benchmark is skipped. The ascent places the baseline in the
    // buffer.
    explicit Reference(SysFont& font) : mCoverage(static_cast<std::size_t>(kWidth) * kHeight) {
        FT_Init_FreeType(&mLibrary);
        if (mLibrary && font.mFont && FT_New_Face(mLibrary, font.mFont->file().c_str(), 0, &mFace) == 0)
            FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(SysFont::PixelHeight(kPoints, 96)));
        mAscent = font.GetAscent();
    }
    ~Reference() {
        if (mFace) FT_Done_Face(mFace);
        if (mLibrary) FT_Done_FreeType(mLibrary);
    }
    bool Ready() const { return mFace != nullptr; }

    // Every glyph of the line loaded, rendered and copied into the coverage buffer.
    void Render(const char* text) {
        // The pen is kept in whole pixels.
        long pen = 0;
        for (const char* p = text; *p; ++p) {
            // A character that fails to load or render is skipped without moving the pen.
            if (FT_Load_Char(mFace, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT) != 0) continue;
            FT_GlyphSlot slot = mFace->glyph;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& bm = slot->bitmap;
            // gy puts the glyph's top bitmap_top rows above the baseline row mAscent.
            const int gx = static_cast<int>(pen) + slot->bitmap_left, gy = mAscent - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = gy + static_cast<int>(r);
                if (y < 0 || y >= kHeight) continue;
                // Columns are clipped to the buffer: gx = -2 with width 8 gives x0 = 0, x1 = 6,
                // copying from bitmap column 2.
                const int x0 = std::max(gx, 0), x1 = std::min(gx + static_cast<int>(bm.width), kWidth);
                // The buffer is never cleared; each glyph overwrites the pixels it covers.
                if (x0 < x1)
                    std::memcpy(&mCoverage[static_cast<std::size_t>(y) * kWidth + x0],
                                bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch + (x0 - gx),
                                static_cast<std::size_t>(x1 - x0));
            }
            // advance.x is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
            // pixel, so 480 (7.5 px) becomes 8.
            pen += (slot->advance.x + 32) >> 6;
        }
        benchmark::DoNotOptimize(mCoverage.data());
        benchmark::ClobberMemory();
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    int mAscent = 0;
    std::vector<unsigned char> mCoverage;
};

// Times DrawString against the reference, alternating within each iteration.
template <typename Draw>
void AgainstFreeType(benchmark::State& state, SysFont& font, Draw draw) {
    // Made outside the loop, so FreeType start-up and face loading are not timed.
    Reference reference(font);
    if (!reference.Ready()) {
        state.SkipWithError("no system font face");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        draw();
        const auto t1 = Clock::now();
        reference.Render(kLine);
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        // The manual time is ours alone; FreeType's time only feeds the counter.
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["freetype/ours"] = ours > 0 ? theirs / ours : 0;
}

void DrawStringOnMemoryImage(benchmark::State& state) {
    SysFont font("Tahoma", kPoints, false, false, false);
    MemoryImage target;
    const std::vector<uint32_t> fill(static_cast<std::size_t>(kWidth) * kHeight, 0xFF203040u);
    target.SetPixels(fill.data(), kWidth, kHeight, true);
    Graphics g(&target);
    AgainstFreeType(state, font, [&] {
        // Draws at x = 2 with a baseline near row 28, clipped to the graphics' own clip rectangle.
        font.DrawString(&g, 2, 28, kLine, Color(255, 255, 255, 255), g.mClipRect);
        benchmark::DoNotOptimize(target.mPixels.get());
        benchmark::ClobberMemory();
    });
}

// Only the native display is forwarded; the 3D and texture queries keep the base host's answers.
class Host : public ImageHost {
public:
    DDInterface* display = nullptr;
    NativeDisplay* GetNativeDisplay() override { return display != nullptr ? display : ImageHost::GetNativeDisplay(); }
};

void DrawStringOnSurface(benchmark::State& state) {
    platform::Desktop desktop;
    desktop.bits_per_pixel = 32;
    // The 32-bit off-screen desktop must be set before the window is created.
    platform::set_offscreen(true, desktop);
    {
        platform::WindowOptions w;
        w.width = kWidth;
        w.height = kHeight;
        auto window = platform::Window::create(w);
        Host host;
        DDDisplaySettings s;
        s.mWidth = kWidth;
        s.mHeight = kHeight;
        auto display = std::make_unique<DDInterface>(&host, s);
        host.display = display.get();
        display->Init(window.get(), true);
        auto target = std::make_unique<DDImage>(display.get());
        const std::vector<uint32_t> fill(static_cast<std::size_t>(kWidth) * kHeight, 0xFF203040u);
        target->SetPixels(fill.data(), kWidth, kHeight, true);
        // The surface is built so that DrawString writes to the display surface rather than to
        // memory pixels.
        target->BuildSurface();
        SysFont font("Tahoma", kPoints, false, false, false);
        Graphics g(target.get());
        AgainstFreeType(state, font, [&] {
            font.DrawString(&g, 2, 28, kLine, Color(255, 255, 255, 255), Rect(0, 0, kWidth, kHeight));
        });
        // The target goes before the display it was made on.
        target.reset();
        display.reset();
    }
    platform::set_offscreen(false);
}

} // namespace

BENCHMARK(DrawStringOnMemoryImage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawStringOnSurface)->UseManualTime()->Unit(benchmark::kMicrosecond);
