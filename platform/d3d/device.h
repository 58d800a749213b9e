#pragma once
#include "platform/display/surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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
    OutOfVideoMemory, // a texture or surface does not fit the video memory left
    Unsupported,      // the device cannot do what was asked (a state value it does not know)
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

// Every call the engine's renderer and capability test make, for the call log and the
// fault hook.
enum class Call : int {
    CreateDevice,
    GetCaps,
    EnumTextureFormats,
    GetAvailableVidMem,
    GetDeviceIdentifier,
    CreateSurface,
    LockSurface,
    UnlockSurface,
    CreateTexture,
    LockTexture,
    UnlockTexture,
    CreatePalette,
    SetPalette,
    GetEntries,
    SetRenderTarget,
    SetViewport,
    Clear,
    BeginScene,
    EndScene,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    DrawPrimitive,
};

const char* call_name(Call call);

enum class PrimitiveType { TriangleList, TriangleStrip, TriangleFan, LineStrip };

// One logged call. primitive and vertex_count are only meaningful for DrawPrimitive; state
// and value for the two state calls.
struct CallRecord {
    Call call;
    DeviceResult result = DeviceResult::Ok;
    PrimitiveType primitive = PrimitiveType::TriangleList;
    int vertex_count = 0;
    int state = 0;
    std::uint32_t value = 0;
};

// Test aids, process-wide, main thread only. The log is off until switched on.
void set_call_logging(bool on);
const std::vector<CallRecord>& call_log();
void clear_call_log();
// The next call of this kind, after `pass` more of its kind have gone through, answers
// `result` and does nothing else. A fault fires once.
void fail_next(Call call, DeviceResult result = DeviceResult::InvalidCall, int pass = 0);
void clear_faults();

// The adapter's identity: a fixed id and description, the program's own file as the driver.
struct AdapterIdentity {
    std::array<std::uint8_t, 16> id{};
    std::string driver;
    std::string description;
};

// Faults of drawing itself, for tests of the capability test: a device that gets blending
// or texel addressing wrong, or leaves noise in the low bits.
struct DrawFaults {
    unsigned ignored_blends = 0; // bits 1 << Blend value: such a factor acts as One (source) or Zero (destination)
    bool noise = false;          // each written pixel's stored channels move one step up or down in a checker pattern
    float texel_shift = 0.0f;    // added to every texture coordinate, in texels
};

// What the process's one adapter reports. Devices and identities made after a change see
// it; reset_adapter() restores the defaults.
struct AdapterSettings {
    DeviceCaps caps;
    AdapterIdentity identity; // driver empty: the program's own file
    DrawFaults faults;
    int surface_bits = 0;     // not 0: locks of off-screen surfaces report this depth
};

AdapterSettings& adapter();
void reset_adapter();

DeviceResult get_device_identifier(AdapterIdentity& out);
// Total video memory in bytes (the adapter's caps).
DeviceResult get_available_video_memory(std::uint64_t& total);
// An off-screen surface (a render target for tests) in the given layout.
DeviceResult create_surface(int width, int height, const PixelFormat& format, std::shared_ptr<Surface>& out);
// Surface locks through the device layer, so they are logged and can fail. The lock's
// depth is the adapter's surface_bits when set.
DeviceResult lock_surface(Surface& surface, SurfaceLock& out);
DeviceResult unlock_surface(Surface& surface);

// 256 ARGB entries shared by the Palette8 textures that use them.
class Palette {
public:
    explicit Palette(const std::array<std::uint32_t, 256>& argb) : entries_(argb) {}
    DeviceResult get_entries(std::array<std::uint32_t, 256>& out) const;
    const std::array<std::uint32_t, 256>& entries() const { return entries_; }

private:
    std::array<std::uint32_t, 256> entries_;
};

DeviceResult create_palette(const std::array<std::uint32_t, 256>& argb, std::shared_ptr<Palette>& out);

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

    // Palette8 only. Without a palette every index reads as transparent black.
    DeviceResult set_palette(std::shared_ptr<Palette> palette);
    const std::shared_ptr<Palette>& palette() const { return palette_; }

    // One texel as ARGB, each channel widened to eight bits by repeating its top bits.
    // alpha_palette false reads Palette8 entries as opaque.
    std::uint32_t texel(int x, int y, bool alpha_palette = true) const;
    // The texels without a lock, for drawing.
    const std::uint8_t* data() const { return pixels_.data(); }

private:
    int width_, height_;
    TextureFormat format_;
    int pitch_;
    std::vector<std::uint8_t> pixels_;
    std::shared_ptr<Palette> palette_;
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

// Render states and texture stage states by their numbers, with the values the device
// knows; the setters below change RenderStates.
enum class RenderState : int {
    AlphaBlendEnable = 27, // 0 or 1
    SrcBlend = 19,         // a Blend
    DestBlend = 20,        // a Blend
    CullMode = 22,         // 1 none (the device never culls)
    ZEnable = 7,           // 0
    ZWriteEnable = 14,     // 0
    DitherEnable = 26,     // 0
    SpecularEnable = 29,   // 0
    Lighting = 137,        // 0
};
enum class StageState : int {
    AlphaOp = 4,    // 2 select texture, 4 modulate
    AddressU = 13,  // 1 wrap, 3 clamp
    AddressV = 14,
    MagFilter = 16, // 1 point, 2 linear
    MinFilter = 17, // 1 point, 2 linear
    MipFilter = 18, // 1 none, 2 point (no mip levels: both sample the texture)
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

    // The adapter's device on a render target, with the adapter's caps and faults.
    static DeviceResult create(std::shared_ptr<Surface> target, std::unique_ptr<Device>& out);

    const DeviceCaps& caps() const { return caps_; }
    DeviceResult get_caps(DeviceCaps& out) const;
    // The formats the device lists, one bit each.
    DeviceResult enum_texture_formats(unsigned& formats) const;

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
    DeviceResult set_texture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Unknown states or values answer Unsupported and change nothing.
    DeviceResult set_render_state(RenderState state, std::uint32_t value);
    DeviceResult set_stage_state(StageState state, std::uint32_t value);

    RenderStates& states() { return states_; }
    const RenderStates& states() const { return states_; }

    // Draws inside a scene. A primitive with a non-finite coordinate is skipped.
    DeviceResult draw_primitive(PrimitiveType type, const TLVertex* vertices, int count);

private:
    DeviceResult attach(std::shared_ptr<Surface> target);
    DeviceResult clear_now(std::uint32_t argb);
    DeviceResult draw_now(PrimitiveType type, const TLVertex* vertices, int count);

    std::shared_ptr<Surface> target_;
    DeviceCaps caps_;
    Viewport viewport_;
    bool in_scene_ = false;
    std::shared_ptr<Texture> texture_;
    RenderStates states_;
    DrawFaults faults_;
};

} // namespace platform::d3d
