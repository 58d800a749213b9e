#pragma once
#include "platform/display/surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A small software 3D device: textured, Gouraud-shaded triangles and lines on transformed
// (screen-space) vertices, drawn into a 16-bit 5-6-5 or 32-bit display surface. Every
// result is computed in integers or in exactly repeatable floating point, so one input
// always gives the same pixels.
namespace platform::d3d {

enum class DeviceResult : int {
    Ok = 0,
    InvalidCall,      // bad arguments, or drawing outside a scene
    InvalidFormat,    // a texture format the device does not list, or a render target depth it cannot draw
    InvalidSize,      // a texture size outside the device's limits
    NotLocked,        // unlock without a lock
    SurfaceLost,      // the render target was lost
};

const char* result_name(DeviceResult result);

// Texture formats, each a bit so that a set of them fits one word.
enum class TextureFormat : unsigned {
    A8R8G8B8 = 1,
    A4R4G4B4 = 2,
    R5G6B5 = 4,
    Palette8 = 8, // 8-bit indices into 256 ARGB entries, alpha included
};

int bytes_per_texel(TextureFormat format);

// What a device can do. Defaults describe a capable device; tests narrow them.
struct DeviceCaps {
    int min_texture_width = 1, min_texture_height = 1;
    int max_texture_width = 1024, max_texture_height = 1024;
    int max_texture_aspect = 1024;
    bool alpha_palette = true; // Palette8 entries carry alpha; without it they are opaque
    unsigned texture_formats = 1 | 2 | 4 | 8;
    std::uint64_t video_memory = 64u << 20;
};

struct TextureLock {
    std::uint8_t* pixels = nullptr;
    int pitch = 0; // bytes from one row to the next; at least width × texel size
    int width = 0, height = 0;
    TextureFormat format = TextureFormat::A8R8G8B8;
};

class Texture {
public:
    Texture(int width, int height, TextureFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int pitch() const { return pitch_; }

    DeviceResult lock(TextureLock& out);
    DeviceResult unlock();
    bool is_locked() const { return locks_ > 0; }

    // Palette8 only: the 256 entries as ARGB.
    void set_palette(const std::array<std::uint32_t, 256>& entries) { palette_ = entries; }
    const std::array<std::uint32_t, 256>& palette() const { return palette_; }

    // One texel as ARGB, each channel widened to eight bits by repeating its top bits.
    // alpha_palette false reads Palette8 entries as opaque.
    std::uint32_t texel(int x, int y, bool alpha_palette = true) const;

private:
    int width_, height_;
    TextureFormat format_;
    int pitch_;
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint32_t, 256> palette_{};
    int locks_ = 0;
};

// A transformed, lit vertex: screen position, depth, reciprocal w, diffuse and specular
// ARGB, texture coordinates.
struct TLVertex {
    float sx = 0, sy = 0, sz = 0, rhw = 1;
    std::uint32_t color = 0xFFFFFFFF;
    std::uint32_t specular = 0;
    float tu = 0, tv = 0;
};
static_assert(sizeof(TLVertex) == 32);

enum class PrimitiveType { TriangleList, TriangleStrip, TriangleFan, LineStrip };

enum class Blend : int {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestColor = 9,
    InvDestColor = 10,
};

enum class TextureFilter { Point, Linear };
enum class TextureAddress { Wrap, Clamp };
enum class AlphaOp { SelectTexture, Modulate }; // alpha from the texture, or texture × diffuse

// Colour is always texture × diffuse.
struct RenderStates {
    bool alpha_blend = false;
    Blend src_blend = Blend::One;
    Blend dest_blend = Blend::Zero;
    TextureFilter min_filter = TextureFilter::Point;
    TextureFilter mag_filter = TextureFilter::Point;
    TextureAddress address_u = TextureAddress::Wrap;
    TextureAddress address_v = TextureAddress::Wrap;
    AlphaOp alpha_op = AlphaOp::SelectTexture;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float min_z = 0.0f, max_z = 1.0f;
};

class Device {
public:
    // target: a 16-bit 5-6-5 or a 32-bit surface; anything else is refused at draw time
    // with InvalidFormat. The viewport starts as the whole target.
    explicit Device(std::shared_ptr<Surface> target, DeviceCaps caps = {});

    const DeviceCaps& caps() const { return caps_; }

    DeviceResult create_texture(int width, int height, TextureFormat format, std::shared_ptr<Texture>& out) const;

    DeviceResult set_render_target(std::shared_ptr<Surface> target);
    const std::shared_ptr<Surface>& render_target() const { return target_; }

    // The viewport must lie inside the render target.
    DeviceResult set_viewport(const Viewport& viewport);
    const Viewport& viewport() const { return viewport_; }

    // Fills the viewport with an ARGB colour (alpha ignored).
    DeviceResult clear(std::uint32_t argb);

    DeviceResult begin_scene();
    DeviceResult end_scene();
    bool in_scene() const { return in_scene_; }

    // No texture reads as opaque white.
    void set_texture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    RenderStates& states() { return states_; }
    const RenderStates& states() const { return states_; }

    // Draws inside a scene. A primitive with a non-finite coordinate is skipped.
    DeviceResult draw_primitive(PrimitiveType type, const TLVertex* vertices, int count);

private:
    struct Target;
    void draw_triangle(Target& t, const TLVertex& a, const TLVertex& b, const TLVertex& c);
    void draw_line(Target& t, const TLVertex& a, const TLVertex& b);
    std::uint32_t shade(std::uint32_t diffuse, float tu, float tv) const;
    void put(Target& t, int x, int y, std::uint32_t argb) const;

    std::shared_ptr<Surface> target_;
    DeviceCaps caps_;
    Viewport viewport_;
    bool in_scene_ = false;
    std::shared_ptr<Texture> texture_;
    RenderStates states_;
    TextureFilter current_filter_ = TextureFilter::Point; // chosen per primitive
};

} // namespace platform::d3d
