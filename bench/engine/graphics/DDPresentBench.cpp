// Frames per second of drawing and presenting a full 800 x 600 frame of mixed blits
// (a background fill, opaque surface copies, colour-keyed and translucent sprites,
// additive and tinted blits, lines) through the display to an off-screen primary, in
// 16-bit 5-6-5 and 32-bit layouts, against a plain memcpy of the frame's bytes measured
// in the same run. The ratio is what to read. The same frame drawn through the 3D
// renderer on the software device is measured against the 2D frame of the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "platform/window/window.h"

namespace {

using namespace Zesty;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Routes the image host's display queries to the DDInterface once `display` is set; until then
// GetNativeDisplay falls back to the base host, IsDisplay3D answers false, texture drops do
// nothing and texture reads fail.
class Host : public ImageHost {
public:
    DDInterface* display = nullptr;
    NativeDisplay* GetNativeDisplay() override { return display != nullptr ? display : ImageHost::GetNativeDisplay(); }
    bool IsDisplay3D() const override { return display != nullptr && display->Is3D(); }
    void DropTextureData(MemoryImage* image) override {
        if (display != nullptr) display->RemoveTextureData(image);
    }
    bool ReadTextureData(MemoryImage* image, uint32_t* pixels) override {
        return display != nullptr && display->ReadTextureData(image, pixels);
    }
};

// Builds a size × size ARGB sprite: a disc of radius size/2 about the centre, red = x*4, green =
// y*4, blue 0x40. For size 64 the channels stay in 0..252; the corner (0,0) has dx = dy = -32,
// 2048 is not under 1024, so it lies outside.
std::vector<uint32_t> Sprite(int size, bool keyed, bool translucent) {
    std::vector<uint32_t> p(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = x - size / 2, dy = y - size / 2;
            const bool inside = dx * dx + dy * dy < size * size / 4;
            uint32_t alpha = 255;
            // Outside the disc a keyed or translucent sprite is fully transparent; an opaque one
            // keeps alpha 255 everywhere.
            if (!inside && (keyed || translucent)) alpha = 0;
            // Inside a translucent disc alpha varies from 64 to 223, e.g. x = 10, y = 5 gives 64 +
            // 35 = 99.
            if (inside && translucent) alpha = static_cast<uint32_t>(64 + (x * 3 + y) % 160);
            p[static_cast<std::size_t>(y) * size + x] =
                (alpha << 24) | (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 4) << 8) | 0x40u;
        }
    return p;
}

// Owns one off-screen window, its display and four sprites. The off-screen desktop is set before
// the window is made, host.display is set and SetIs3D called before Init, and the images are made
// only after Init, on that display.
struct Scene {
    Host host;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<DDImage> tile, keyed, glow, translucent;

    explicit Scene(int bits, bool is3D = false) {
        platform::Desktop desktop;
        desktop.bits_per_pixel = bits;
        platform::set_offscreen(true, desktop);
        platform::WindowOptions w;
        w.width = kWidth;
        w.height = kHeight;
        window = platform::Window::create(w);
        DDDisplaySettings s;
        s.mWidth = kWidth;
        s.mHeight = kHeight;
        display = std::make_unique<DDInterface>(&host, s);
        host.display = display.get();
        display->SetIs3D(is3D);
        display->Init(window.get(), true);
        auto make = [&](const std::vector<uint32_t>& pixels, int size) {
            auto image = std::make_unique<DDImage>(display.get());
            image->SetPixels(pixels.data(), size, size, true);
            return image;
        };
        tile = make(Sprite(100, false, false), 100);
        // Only the tile and the keyed sprite get a surface built; glow and translucent are left as
        // the DDImage holds them after SetPixels.
        tile->BuildSurface();
        keyed = make(Sprite(64, true, false), 64);
        keyed->BuildSurface();
        // Glow uses the same keyed disc as `keyed`; only the additive mode below sets it apart.
        glow = make(Sprite(64, true, false), 64);
        translucent = make(Sprite(64, false, true), 64);
    }
    // Images are released before the display they were made on; the window, a member, is destroyed
    // after this body, so after the off-screen mode is turned off.
    ~Scene() {
        tile.reset();
        keyed.reset();
        glow.reset();
        translucent.reset();
        display.reset();
        platform::set_offscreen(false);
    }

    // Each Graphics is made per frame, so draw mode, tint and colour never carry over from the
    // previous frame.
    void DrawFrame(int frame) {
        Graphics g(display->ScreenImage());
        g.SetColor(Color(20, 30, 60, 255));
        g.FillRect(Rect(0, 0, kWidth, kHeight));
        // 8 × 6 tiles of 100 pixels cover the 800 × 600 frame exactly.
        for (int y = 0; y < kHeight; y += 100)
            for (int x = 0; x < kWidth; x += 100) g.DrawImage(tile.get(), x, y);
        for (int i = 0; i < 40; ++i) {
            // The modulus keeps each 64-pixel sprite inside the frame while positions drift with
            // `frame`; i = 1, frame = 0 gives (97, 53), odd i drawing the keyed sprite.
            const int x = (i * 97 + frame * 3) % (kWidth - 64), y = (i * 53 + frame) % (kHeight - 64);
            g.DrawImage(i % 2 ? keyed.get() : translucent.get(), x, y);
        }
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        for (int i = 0; i < 10; ++i) g.DrawImage(glow.get(), (i * 71) % (kWidth - 64), (i * 37) % (kHeight - 64));
        g.SetDrawMode(DRAWMODE_NORMAL);
        g.SetTintImages(true);
        g.SetColor(Color(255, 128, 64, 200));
        for (int i = 0; i < 10; ++i) g.DrawImage(keyed.get(), (i * 83) % (kWidth - 64), (i * 29) % (kHeight - 64));
        g.SetTintImages(false);
        g.SetColor(Color(255, 255, 255, 255));
        // Twenty diagonals from the left edge at y = i*30 to the right edge at y = 599 - i*30.
        for (int i = 0; i < 20; ++i) g.DrawLine(0, i * 30, kWidth - 1, kHeight - 1 - i * 30);
    }
};

void BM_PresentMixedFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        scene.DrawFrame(frame++);
        // Redraw presents the drawn frame to the off-screen primary.
        benchmark::DoNotOptimize(scene.display->Redraw(nullptr));
    }
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentMixedFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The same frame through the 3D renderer, each iteration timed against the 2D frame;
// "vs2D" is the 3D frame's cost over the 2D frame's.
void BM_PresentMixedFrame3D(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    // Both scenes stay alive together so each iteration can time the same frame on each.
    Scene flat(bits);
    Scene scene(bits, true);
    // Asking for 3D does not guarantee it; without a started 3D display the ratio would compare 2D
    // with 2D.
    if (!scene.display->Is3D() || !scene.display->IsInitialised()) {
        state.SkipWithError("the display did not start in 3D");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double seconds2D = 0.0, seconds3D = 0.0;
    int frame = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        flat.DrawFrame(frame);
        benchmark::DoNotOptimize(flat.display->Redraw(nullptr));
        const Clock::time_point b = Clock::now();
        // Both scenes draw the same frame number; it advances only after the 3D draw.
        scene.DrawFrame(frame++);
        benchmark::DoNotOptimize(scene.display->Redraw(nullptr));
        const Clock::time_point c = Clock::now();
        seconds2D += std::chrono::duration<double>(b - a).count();
        seconds3D += std::chrono::duration<double>(c - b).count();
    }
    state.SetItemsProcessed(state.iterations());
    // E.g. 0.5 s of 2D frames against 1.5 s of 3D frames gives 3.0.
    state.counters["vs2D"] = seconds2D > 0.0 ? seconds3D / seconds2D : 0.0;
}
BENCHMARK(BM_PresentMixedFrame3D)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The reference: copying the frame's bytes once.
void BM_MemcpyFrame(benchmark::State& state) {
    // 800 × 600 × bits/8: 960,000 bytes at 16 bits, 1,920,000 at 32.
    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * static_cast<std::size_t>(state.range(0) / 8);
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
