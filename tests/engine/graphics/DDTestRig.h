#pragma once
// An off-screen window with an initialised display in 16-bit 5-6-5 or 32-bit layout,
// and helpers to make surface images and read their surfaces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDInterface.h"
#include "engine/graphics/ImageHost.h"
#include "platform/window/window.h"

namespace ddtest {

// The host images register with: its pixel format, 3D answers and textures are the
// display's.
class DisplayHost : public Zesty::ImageHost {
public:
    Zesty::DDInterface* display = nullptr;
    Zesty::NativeDisplay* GetNativeDisplay() override {
        return display != nullptr ? display : Zesty::ImageHost::GetNativeDisplay();
    }
    bool IsDisplay3D() const override { return display != nullptr && display->Is3D(); }
    bool IsScreen3D(const Zesty::Image* image) const override {
        return display != nullptr && display->IsScreen3D(image);
    }
    void DropTextureData(Zesty::MemoryImage* image) override {
        if (display != nullptr) display->RemoveTextureData(image);
    }
    bool ReadTextureData(Zesty::MemoryImage* image, uint32_t* pixels) override {
        return display != nullptr && display->ReadTextureData(image, pixels);
    }
};

struct RigOptions {
    int bits = 32;
    int width = 64;
    int height = 48;
    bool windowed = true;
    int refreshRate = 60;
    bool is3D = false; // draw through the renderer from the start
    Zesty::DDDisplaySettings settings;
};

// Default options with the given display depth.
// Case names of suites run once per display depth: "Bits16", "Bits32".
inline std::string DepthName(const ::testing::TestParamInfo<int>& info) {
    return "Bits" + std::to_string(info.param);
}

inline RigOptions Bits(int bits) {
    RigOptions o;
    o.bits = bits;
    return o;
}

// The colour part of a 32-bit surface value (the top byte is not compared).
constexpr uint32_t kMask24 = 0x00FFFFFF;

class DisplayRig {
public:
    explicit DisplayRig(const RigOptions& o = RigOptions{}) {
        platform::Desktop desktop;
        desktop.bits_per_pixel = o.bits;
        desktop.width = 1024;
        desktop.height = 768;
        desktop.refresh_rate = o.refreshRate;
        platform::set_offscreen(true, desktop);
        platform::WindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        wo.full_screen = !o.windowed;
        window = platform::Window::create(wo);
        Zesty::DDDisplaySettings s = o.settings;
        s.mWidth = o.width;
        s.mHeight = o.height;
        s.mFullScreenDepth = o.bits;
        display = std::make_unique<Zesty::DDInterface>(&host, s);
        host.display = display.get();
        display->SetIs3D(o.is3D);
        result = display->Init(window.get(), o.windowed);
    }
    ~DisplayRig() {
        display.reset();
        host.display = nullptr;
        window.reset();
        platform::set_offscreen(false);
    }

    // A surface image of opaque or transparent pixels (alpha flags scanned).
    std::unique_ptr<Zesty::DDImage> Image(int w, int h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Zesty::DDImage>(display.get());
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }
    std::unique_ptr<Zesty::DDImage> Image(int w, int h, uint32_t fill) {
        return Image(w, h, std::vector<uint32_t>(static_cast<std::size_t>(w) * h, fill));
    }
    // A plain software image of this host.
    std::unique_ptr<Zesty::MemoryImage> Memory(int w, int h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Zesty::MemoryImage>(&host);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    }

    DisplayHost host;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<Zesty::DDInterface> display;
    int result = -1;
};

// A surface pixel as stored (16 or 32 bits).
inline uint32_t SurfacePixel(const Zesty::DDSurface& surface, int x, int y) {
    platform::SurfaceLock lock;
    if (surface->lock(lock) != platform::SurfaceResult::Ok) return 0xDEADDEAD;
    const uint8_t* row = lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch;
    uint32_t v = lock.format.bits == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                        : reinterpret_cast<const uint32_t*>(row)[x];
    surface->unlock();
    return v;
}

inline std::vector<uint32_t> SurfaceRow(const Zesty::DDSurface& surface, int y) {
    std::vector<uint32_t> out;
    for (int x = 0; x < surface->width(); ++x) out.push_back(SurfacePixel(surface, x, y));
    return out;
}

inline void SetSurfacePixel(const Zesty::DDSurface& surface, int x, int y, uint32_t v) {
    platform::SurfaceLock lock;
    ASSERT_EQ(surface->lock(lock), platform::SurfaceResult::Ok);
    uint8_t* row = lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch;
    if (lock.format.bits == 16)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
    else
        reinterpret_cast<uint32_t*>(row)[x] = v;
    surface->unlock();
}

} // namespace ddtest
