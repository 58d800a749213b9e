#pragma once
// A renderer on a software device over an off-screen surface, with an image host that
// routes texture read-back and drops to it, and a record of "RuntimeError" writes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/TextureData.h"
#include "platform/d3d/device.h"
#include "platform/display/surface.h"

namespace d3dtest {

namespace d3d = platform::d3d;

// Images of this host are on a 3D display: their pixels may live only in textures.
class RenderHost : public Zesty::ImageHost {
public:
    Zesty::D3DInterface* renderer = nullptr;
    bool IsDisplay3D() const override { return renderer != nullptr; }
    void DropTextureData(Zesty::MemoryImage* image) override {
        if (renderer != nullptr) renderer->RemoveTextureData(image);
    }
    bool ReadTextureData(Zesty::MemoryImage* image, uint32_t* pixels) override {
        return renderer != nullptr && renderer->ReadBackTexture(image, pixels);
    }
};

struct RigOptions {
    int bits = 16;
    int width = 64;
    int height = 48;
    d3d::DeviceCaps caps;
};

// Caps with room for any piece size: sides 1 to 1024, aspect 8.
inline d3d::DeviceCaps WideCaps() {
    d3d::DeviceCaps caps;
    caps.min_texture_width = caps.min_texture_height = 1;
    caps.max_texture_width = caps.max_texture_height = 1024;
    caps.max_texture_aspect = 8;
    return caps;
}

inline RigOptions Caps(const d3d::DeviceCaps& caps, int bits = 16) {
    RigOptions o;
    o.caps = caps;
    o.bits = bits;
    return o;
}

class RenderRig {
public:
    explicit RenderRig(const RigOptions& o = RigOptions{}) {
        d3d::reset_adapter();
        d3d::clear_faults();
        d3d::adapter().caps = o.caps;
        d3d::set_call_logging(true);
        d3d::clear_call_log();
        Zesty::D3DInterface::SetRegistryWriter(
            [this](const std::string& name, const std::string& text) { registry.emplace_back(name, text); });
        surface = std::make_shared<platform::Surface>(
            o.width, o.height, o.bits == 16 ? platform::PixelFormat::rgb565() : platform::PixelFormat::xrgb8888(),
            platform::SurfaceMemory::System);
        renderer = std::make_unique<Zesty::D3DInterface>();
        host.renderer = renderer.get();
        initialised = renderer->InitFromSurface(nullptr, o.width, o.height, surface, &host.GetDisplayLock());
    }
    ~RenderRig() {
        renderer.reset();
        host.renderer = nullptr;
        Zesty::D3DInterface::SetRegistryWriter(nullptr);
        d3d::set_call_logging(false);
        d3d::clear_call_log();
        d3d::clear_faults();
        d3d::reset_adapter();
    }
    RenderRig(const RenderRig&) = delete;
    RenderRig& operator=(const RenderRig&) = delete;

    // The logged calls of one kind since the log was last cleared.
    static std::vector<d3d::CallRecord> Calls(d3d::Call call) {
        std::vector<d3d::CallRecord> out;
        for (const auto& record : d3d::call_log())
            if (record.call == call) out.push_back(record);
        return out;
    }

    // The surface pixel as opaque ARGB.
    uint32_t Pixel(int x, int y) const {
        const auto& format = surface->format();
        const std::uint8_t* row = surface->bits() + static_cast<std::size_t>(y) * surface->pitch();
        std::uint32_t value = 0;
        if (format.bits == 16) {
            std::uint16_t p;
            std::memcpy(&p, row + x * 2, 2);
            value = p;
        } else {
            std::memcpy(&value, row + x * 4, 4);
        }
        return format.to_argb(value);
    }

    RenderHost host;
    std::shared_ptr<platform::Surface> surface;
    std::unique_ptr<Zesty::D3DInterface> renderer;
    std::vector<std::pair<std::string, std::string>> registry;
    bool initialised = false;
};

// An image of the host with the given pixels.
inline std::unique_ptr<Zesty::MemoryImage> MakeImage(RenderRig& rig, int width, int height,
                                                     const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<Zesty::MemoryImage>(&rig.host);
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

// Opaque pixels that differ from their neighbours in every channel.
inline std::vector<uint32_t> OpaquePattern(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                static_cast<uint32_t>((x * 5 + y * 71) & 0xFF) << 8 | static_cast<uint32_t>((x * 113 + y * 3) & 0xFF);
    return pixels;
}

} // namespace d3dtest
