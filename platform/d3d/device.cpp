/*
 * Implements the software device's calls behind one gate: each public call first checks the
 * process-wide fault list and either answers a queued fault without running its body or runs the
 * body, then appends a CallRecord to the log when logging is on. The adapter settings are one
 * function-local static that surfaces, identities and newly created devices read at call time.
 * Textures keep padded rows and widen every format to ARGB on read. A Device holds a render
 * target, viewport, scene flag, texture and states, and on each clear or draw it locks the target,
 * hands these to the raster functions and unlocks it.
 */
#include "platform/d3d/device.h"

#include "platform/d3d/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform::d3d {

namespace {

// Moves the value to the top of eight bits and ORs its top bits into the rest; with the 4, 5 and 6
// bits used here one copy fills the low bits. Example with 5 bits: 0x10 gives 0x80 | 0x04 = 0x84,
// and 0x1F gives 0xF8 | 0x07 = 0xFF.
std::uint32_t widen(std::uint32_t value, int bits) // top bits repeated into the low ones
{
    std::uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

// Red is bits 11-15, green bits 5-10, blue bits 0-4, and alpha is always opaque. Example: 0xF800
// gives 0xFFFF0000.
std::uint32_t expand565(std::uint32_t p)
{
    return 0xFF000000u | widen((p >> 11) & 0x1F, 5) << 16 | widen((p >> 5) & 0x3F, 6) << 8 | widen(p & 0x1F, 5);
}

// ---------------------------------------------------------------------------------------
// The call log and the fault hook

struct Fault {
    Call call;
    DeviceResult result;
    // How many more calls of this kind must go through before this fault fires; 0 fires on the
    // next one.
    int pass;
};

// One process-wide instance reached through hooks(), with no locking.
struct Hooks {
    bool logging = false;
    std::vector<CallRecord> log;
    std::vector<Fault> faults;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

// The fault due for this call, if any; calls of the kind that go through count down the
// passes of the faults still waiting.
std::optional<DeviceResult> take_fault(Call call)
{
    // Only faults of this call's kind are touched. The first one at pass 0 fires and is erased;
    // every other one of this kind loses a pass, even on the call that fires. Example:
    // fail_next(Clear, X, 1) then fail_next(Clear, Y, 0): the first Clear lowers X to 0 and
    // answers Y, and the second Clear answers X.
    auto& faults = hooks().faults;
    if (faults.empty()) return std::nullopt;
    std::optional<DeviceResult> fired;
    for (auto it = faults.begin(); it != faults.end();) {
        if (it->call != call) {
            ++it;
        } else if (!fired && it->pass == 0) {
            fired = it->result;
            it = faults.erase(it);
        } else {
            if (it->pass > 0) --it->pass;
            ++it;
        }
    }
    return fired;
}

// Runs body unless a fault is due, and logs the call with its result.
template <class Body> DeviceResult gate(CallRecord record, Body&& body)
{
    // A due fault replaces the body completely, so the call has no side effects and reports the
    // fault's result.
    std::optional<DeviceResult> fault = take_fault(record.call);
    record.result = fault ? *fault : body();
    // Logging is checked on each call, and the record is pushed after the body so that it carries
    // the result.
    if (hooks().logging) hooks().log.push_back(record);
    return record.result;
}

AdapterSettings default_adapter()
{
    // Every other setting keeps the struct defaults. The driver stays empty, so
    // get_device_identifier fills in the program's own path.
    AdapterSettings settings;
    // A fixed id, so a cached capability verdict stays valid from run to run.
    settings.identity.id = {0x4C, 0x65, 0x78, 0x6F, 0x72, 0x62, 0x2D, 0x53, 0x57, 0x33, 0x44, 0x00, 0x00, 0x00, 0x00, 0x01};
    settings.identity.description = "Lexorb software rasteriser";
    return settings;
}

} // namespace

void set_call_logging(bool on) { hooks().logging = on; }
const std::vector<CallRecord>& call_log() { return hooks().log; }
void clear_call_log() { hooks().log.clear(); }

void fail_next(Call call, DeviceResult result, int pass)
{
    // A negative pass is clamped to 0, so such a fault fires on the very next call of its kind.
    hooks().faults.push_back(Fault{call, result, std::max(0, pass)});
}

void clear_faults() { hooks().faults.clear(); }

const char* call_name(Call call)
{
    switch (call) {
    case Call::CreateDevice: return "CreateDevice";
    case Call::GetCaps: return "GetCaps";
    case Call::EnumTextureFormats: return "EnumTextureFormats";
    case Call::GetAvailableVidMem: return "GetAvailableVidMem";
    case Call::GetDeviceIdentifier: return "GetDeviceIdentifier";
    case Call::CreateSurface: return "CreateSurface";
    case Call::LockSurface: return "LockSurface";
    case Call::UnlockSurface: return "UnlockSurface";
    case Call::CreateTexture: return "CreateTexture";
    case Call::LockTexture: return "LockTexture";
    case Call::UnlockTexture: return "UnlockTexture";
    case Call::CreatePalette: return "CreatePalette";
    case Call::SetPalette: return "SetPalette";
    case Call::GetEntries: return "GetEntries";
    case Call::SetRenderTarget: return "SetRenderTarget";
    case Call::SetViewport: return "SetViewport";
    case Call::Clear: return "Clear";
    case Call::BeginScene: return "BeginScene";
    case Call::EndScene: return "EndScene";
    case Call::SetRenderState: return "SetRenderState";
    case Call::SetTextureStageState: return "SetTextureStageState";
    case Call::SetTexture: return "SetTexture";
    case Call::DrawPrimitive: return "DrawPrimitive";
    }
    // Reached only for a value outside the listed enumerators.
    return "Unknown";
}

AdapterSettings& adapter()
{
    // Built from default_adapter on first use; callers change this object in place.
    static AdapterSettings settings = default_adapter();
    return settings;
}

void reset_adapter() { adapter() = default_adapter(); }

DeviceResult get_device_identifier(AdapterIdentity& out)
{
    // When /proc/self/exe cannot be resolved, the driver stays empty and the call still answers
    // Ok.
    return gate({Call::GetDeviceIdentifier}, [&] {
        out = adapter().identity;
        if (out.driver.empty()) {
            std::error_code error;
            auto exe = std::filesystem::canonical("/proc/self/exe", error);
            if (!error) out.driver = exe.string();
        }
        return DeviceResult::Ok;
    });
}

DeviceResult get_available_video_memory(std::uint64_t& total)
{
    // Reports the caps' total; no surface or texture created here is ever subtracted from it.
    return gate({Call::GetAvailableVidMem}, [&] {
        total = adapter().caps.video_memory;
        return DeviceResult::Ok;
    });
}

DeviceResult create_surface(int width, int height, const PixelFormat& format, std::shared_ptr<Surface>& out)
{
    // out is reset first, so a refused or faulted call leaves it null.
    out.reset();
    return gate({Call::CreateSurface}, [&] {
        // The checks run in order: size (1 to 16384 each way), then depth (16 or 32 bits), then
        // bytes against video memory. The 64-bit product cannot overflow for any size that passes.
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return DeviceResult::InvalidSize;
        if (format.bits != 16 && format.bits != 32) return DeviceResult::InvalidFormat;
        std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * format.bytes_per_pixel();
        if (bytes > adapter().caps.video_memory) return DeviceResult::OutOfVideoMemory;
        out = std::make_shared<Surface>(width, height, format, SurfaceMemory::Video);
        return DeviceResult::Ok;
    });
}

namespace {
DeviceResult from_surface(SurfaceResult result)
{
    // Every other surface result becomes InvalidCall.
    switch (result) {
    case SurfaceResult::Ok: return DeviceResult::Ok;
    case SurfaceResult::SurfaceLost: return DeviceResult::SurfaceLost;
    case SurfaceResult::NotLocked: return DeviceResult::NotLocked;
    default: return DeviceResult::InvalidCall;
    }
}
} // namespace

DeviceResult lock_surface(Surface& surface, SurfaceLock& out)
{
    return gate({Call::LockSurface}, [&] {
        DeviceResult result = from_surface(surface.lock(out));
        // Only the reported depth changes, and only on success for non-primary surfaces; the
        // pixels and pitch stay as the surface gave them.
        if (result == DeviceResult::Ok && adapter().surface_bits != 0 && !surface.is_primary())
            out.format.bits = adapter().surface_bits;
        return result;
    });
}

DeviceResult unlock_surface(Surface& surface)
{
    return gate({Call::UnlockSurface}, [&] { return from_surface(surface.unlock()); });
}

DeviceResult Palette::get_entries(std::array<std::uint32_t, 256>& out) const
{
    // Goes through the gate, so a test can fault or log the read.
    return gate({Call::GetEntries}, [&] {
        out = entries_;
        return DeviceResult::Ok;
    });
}

DeviceResult create_palette(const std::array<std::uint32_t, 256>& argb, std::shared_ptr<Palette>& out)
{
    out.reset();
    return gate({Call::CreatePalette}, [&] {
        out = std::make_shared<Palette>(argb);
        return DeviceResult::Ok;
    });
}

const char* result_name(DeviceResult result)
{
    switch (result) {
    case DeviceResult::Ok: return "Ok";
    case DeviceResult::InvalidCall: return "InvalidCall";
    case DeviceResult::InvalidFormat: return "InvalidFormat";
    case DeviceResult::InvalidSize: return "InvalidSize";
    case DeviceResult::NotLocked: return "NotLocked";
    case DeviceResult::SurfaceLost: return "SurfaceLost";
    case DeviceResult::OutOfVideoMemory: return "OutOfVideoMemory";
    case DeviceResult::Unsupported: return "Unsupported";
    }
    return "Unknown";
}

// 0 for a value that is not one of the four formats (for example two format bits together);
// create_texture then answers InvalidFormat.
int bytes_per_texel(TextureFormat format)
{
    switch (format) {
    case TextureFormat::A8R8G8B8: return 4;
    case TextureFormat::A4R4G4B4:
    case TextureFormat::R5G6B5: return 2;
    case TextureFormat::Palette8: return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Texture

Texture::Texture(int width, int height, TextureFormat format)
    : width_(width), height_(height), format_(format),
      // Rows are padded to four bytes, so a caller that ignores the pitch is caught.
      pitch_((width * bytes_per_texel(format) + 3) & ~3),
      pixels_(static_cast<std::size_t>(pitch_) * height)
{
}

// Locks nest and always succeed, even while locked; each one hands out the same buffer and adds
// one to the count that unlock takes back.
DeviceResult Texture::lock(TextureLock& out)
{
    return gate({Call::LockTexture}, [&] {
        ++locks_;
        out = TextureLock{pixels_.data(), pitch_, width_, height_, format_};
        return DeviceResult::Ok;
    });
}

DeviceResult Texture::unlock()
{
    return gate({Call::UnlockTexture}, [&] {
        // An unlock with no lock outstanding is refused and the count stays at zero.
        if (locks_ == 0) return DeviceResult::NotLocked;
        --locks_;
        return DeviceResult::Ok;
    });
}

DeviceResult Texture::set_palette(std::shared_ptr<Palette> palette)
{
    return gate({Call::SetPalette}, [&] {
        // Only Palette8 textures take a palette; a null palette is accepted and removes the
        // current one.
        if (format_ != TextureFormat::Palette8) return DeviceResult::InvalidCall;
        palette_ = std::move(palette);
        return DeviceResult::Ok;
    });
}

// No bounds checks: x and y must lie inside the texture.
std::uint32_t Texture::texel(int x, int y, bool alpha_palette) const
{
    // Rows start pitch bytes apart, so the padding at each row's end is skipped.
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
    switch (format_) {
    case TextureFormat::A8R8G8B8: {
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    }
    case TextureFormat::A4R4G4B4: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        // Each nibble becomes a byte. Example: 0xF800 gives alpha 0xFF, red 0x88, green 0 and blue
        // 0, that is 0xFF880000.
        return widen(p >> 12 & 0xF, 4) << 24 | widen(p >> 8 & 0xF, 4) << 16 | widen(p >> 4 & 0xF, 4) << 8 | widen(p & 0xF, 4);
    }
    case TextureFormat::R5G6B5: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return expand565(p);
    }
    case TextureFormat::Palette8: {
        // Without a palette every index reads as 0, whatever alpha_palette says.
        if (!palette_) return 0;
        std::uint32_t c = palette_->entries()[row[x]];
        return alpha_palette ? c : (c | 0xFF000000u);
    }
    }
    return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------
// Device

Device::Device(std::shared_ptr<Surface> target, DeviceCaps caps) : caps_(caps)
{
    attach(std::move(target));
}

// The device is built with no target and then attached, so that attach's refusal becomes this
// call's result. Caps are copied here and faults only on success, so later adapter changes leave
// this device as it is.
DeviceResult Device::create(std::shared_ptr<Surface> target, std::unique_ptr<Device>& out)
{
    out.reset();
    return gate({Call::CreateDevice}, [&] {
        auto device = std::make_unique<Device>(nullptr, adapter().caps);
        DeviceResult result = device->attach(std::move(target));
        if (result != DeviceResult::Ok) return result;
        device->faults_ = adapter().faults;
        out = std::move(device);
        return DeviceResult::Ok;
    });
}

DeviceResult Device::get_caps(DeviceCaps& out) const
{
    return gate({Call::GetCaps}, [&] {
        out = caps_;
        return DeviceResult::Ok;
    });
}

DeviceResult Device::enum_texture_formats(unsigned& formats) const
{
    return gate({Call::EnumTextureFormats}, [&] {
        formats = caps_.texture_formats;
        return DeviceResult::Ok;
    });
}

DeviceResult Device::create_texture(int width, int height, TextureFormat format, std::shared_ptr<Texture>& out) const
{
    out.reset();
    return gate({Call::CreateTexture}, [&] {
        // The format must be one bit the device lists and a format bytes_per_texel knows.
        if ((caps_.texture_formats & static_cast<unsigned>(format)) == 0 || bytes_per_texel(format) == 0)
            return DeviceResult::InvalidFormat;
        if (width < caps_.min_texture_width || height < caps_.min_texture_height || width > caps_.max_texture_width
            || height > caps_.max_texture_height || width <= 0 || height <= 0)
            return DeviceResult::InvalidSize;
        // The products are taken in 64 bits so that a large aspect limit cannot overflow. Example:
        // with max_texture_aspect 8, a 256×16 texture fails because 256 > 16 × 8 = 128.
        if (static_cast<std::int64_t>(width) > static_cast<std::int64_t>(height) * caps_.max_texture_aspect
            || static_cast<std::int64_t>(height) > static_cast<std::int64_t>(width) * caps_.max_texture_aspect)
            return DeviceResult::InvalidSize;
        out = std::make_shared<Texture>(width, height, format);
        return DeviceResult::Ok;
    });
}

DeviceResult Device::attach(std::shared_ptr<Surface> target)
{
    // A refused target leaves the previous target and viewport as they were.
    if (!target) return DeviceResult::InvalidCall;
    const PixelFormat& f = target->format();
    if (!(f == PixelFormat::rgb565() || f == PixelFormat::xrgb8888())) return DeviceResult::InvalidFormat;
    target_ = std::move(target);
    // Each accepted target resets the viewport to the whole surface, dropping any viewport set
    // before.
    viewport_ = Viewport{0, 0, target_->width(), target_->height(), 0.0f, 1.0f};
    return DeviceResult::Ok;
}

DeviceResult Device::set_render_target(std::shared_ptr<Surface> target)
{
    return gate({Call::SetRenderTarget}, [&] { return attach(std::move(target)); });
}

DeviceResult Device::set_viewport(const Viewport& viewport)
{
    return gate({Call::SetViewport}, [&] {
        // Zero width or height is allowed. Example: on a 640-wide target, x 600 with width 50 ends
        // at 650 > 640 and is refused.
        if (!target_ || viewport.x < 0 || viewport.y < 0 || viewport.width < 0 || viewport.height < 0
            || viewport.x + viewport.width > target_->width() || viewport.y + viewport.height > target_->height())
            return DeviceResult::InvalidCall;
        viewport_ = viewport;
        return DeviceResult::Ok;
    });
}

DeviceResult Device::begin_scene()
{
    return gate({Call::BeginScene}, [&] {
        // Scenes do not nest; a second begin_scene without an end_scene is refused.
        if (in_scene_) return DeviceResult::InvalidCall;
        in_scene_ = true;
        return DeviceResult::Ok;
    });
}

DeviceResult Device::end_scene()
{
    return gate({Call::EndScene}, [&] {
        if (!in_scene_) return DeviceResult::InvalidCall;
        in_scene_ = false;
        return DeviceResult::Ok;
    });
}

DeviceResult Device::set_texture(std::shared_ptr<Texture> texture)
{
    return gate({Call::SetTexture}, [&] {
        // A null texture removes the current one, and drawing then reads opaque white. The shared
        // pointer keeps the texture alive while it is set.
        texture_ = std::move(texture);
        return DeviceResult::Ok;
    });
}

namespace {
bool known_blend(std::uint32_t value)
{
    // The numbers of the Blend enumerators; 7 and 8 are not among them.
    return (value >= 1 && value <= 6) || value == 9 || value == 10;
}

CallRecord state_record(Call call, int state, std::uint32_t value)
{
    CallRecord record{call};
    record.state = state;
    record.value = value;
    return record;
}
} // namespace

DeviceResult Device::set_render_state(RenderState state, std::uint32_t value)
{
    // The state and its value are logged even when the value is refused.
    return gate(state_record(Call::SetRenderState, static_cast<int>(state), value), [&] {
        switch (state) {
        case RenderState::AlphaBlendEnable:
            if (value > 1) return DeviceResult::Unsupported;
            states_.alpha_blend = value == 1;
            return DeviceResult::Ok;
        case RenderState::SrcBlend:
        case RenderState::DestBlend:
            if (!known_blend(value)) return DeviceResult::Unsupported;
            (state == RenderState::SrcBlend ? states_.src_blend : states_.dest_blend) = static_cast<Blend>(value);
            return DeviceResult::Ok;
        // Only 1 is accepted, and nothing is stored, because the device never culls.
        case RenderState::CullMode: return value == 1 ? DeviceResult::Ok : DeviceResult::Unsupported;
        case RenderState::ZEnable:
        case RenderState::ZWriteEnable:
        case RenderState::DitherEnable:
        case RenderState::SpecularEnable:
        // These features are not drawn, so only 0 (off) is accepted and nothing is stored.
        case RenderState::Lighting: return value == 0 ? DeviceResult::Ok : DeviceResult::Unsupported;
        }
        return DeviceResult::Unsupported;
    });
}

DeviceResult Device::set_stage_state(StageState state, std::uint32_t value)
{
    return gate(state_record(Call::SetTextureStageState, static_cast<int>(state), value), [&] {
        switch (state) {
        case StageState::AlphaOp:
            if (value != 2 && value != 4) return DeviceResult::Unsupported;
            // 2 selects the texture's alpha and 4 modulates it with the diffuse alpha.
            states_.alpha_op = value == 2 ? AlphaOp::SelectTexture : AlphaOp::Modulate;
            return DeviceResult::Ok;
        case StageState::AddressU:
        case StageState::AddressV: {
            if (value != 1 && value != 3) return DeviceResult::Unsupported;
            TextureAddress mode = value == 1 ? TextureAddress::Wrap : TextureAddress::Clamp;
            (state == StageState::AddressU ? states_.address_u : states_.address_v) = mode;
            return DeviceResult::Ok;
        }
        case StageState::MagFilter:
        case StageState::MinFilter: {
            if (value != 1 && value != 2) return DeviceResult::Unsupported;
            TextureFilter filter = value == 1 ? TextureFilter::Point : TextureFilter::Linear;
            (state == StageState::MagFilter ? states_.mag_filter : states_.min_filter) = filter;
            return DeviceResult::Ok;
        }
        // Accepted but not stored: there are no mip levels.
        case StageState::MipFilter: return value == 1 || value == 2 ? DeviceResult::Ok : DeviceResult::Unsupported;
        }
        return DeviceResult::Unsupported;
    });
}

DeviceResult Device::clear(std::uint32_t argb)
{
    // A clear does not need a scene; it fills only the viewport's rectangle.
    return gate({Call::Clear}, [&] { return clear_now(argb); });
}

DeviceResult Device::clear_now(std::uint32_t argb)
{
    if (!target_) return DeviceResult::InvalidCall;
    SurfaceLock lock;
    // Any lock failure is reported as SurfaceLost.
    if (target_->lock(lock) != SurfaceResult::Ok) return DeviceResult::SurfaceLost;
    raster::fill(lock.pixels, lock.pitch, lock.format.bits == 16, viewport_.x, viewport_.y, viewport_.x + viewport_.width,
                 viewport_.y + viewport_.height, argb);
    target_->unlock();
    return DeviceResult::Ok;
}

DeviceResult Device::draw_primitive(PrimitiveType type, const TLVertex* vertices, int count)
{
    CallRecord record{Call::DrawPrimitive};
    record.primitive = type;
    record.vertex_count = count;
    // The primitive type and vertex count are logged even when drawing is refused.
    return gate(record, [&] { return draw_now(type, vertices, count); });
}

DeviceResult Device::draw_now(PrimitiveType type, const TLVertex* vertices, int count)
{
    // A count of 0 is allowed and draws nothing, and then vertices may be null.
    if (!in_scene_ || !target_ || count < 0 || (count > 0 && vertices == nullptr)) return DeviceResult::InvalidCall;
    SurfaceLock lock;
    if (target_->lock(lock) != SurfaceResult::Ok) return DeviceResult::SurfaceLost;
    raster::Context t;
    t.pixels = lock.pixels;
    t.pitch = lock.pitch;
    t.is565 = lock.format.bits == 16;
    t.left = viewport_.x;
    t.top = viewport_.y;
    t.right = viewport_.x + viewport_.width;
    t.bottom = viewport_.y + viewport_.height;
    t.states = states_;
    // The device's own fault copy from creation; a device constructed directly has none.
    t.faults = faults_;

    // Palette8 entries as they are read: opaque without alpha palettes, transparent black
    // without a palette.
    static const std::array<std::uint32_t, 256> no_palette{};
    // Filled and used only for a palette texture on a device without alpha palettes; as a local it
    // stays valid for every raster call below.
    std::array<std::uint32_t, 256> opaque;
    if (const Texture* texture = texture_.get()) {
        t.textured = true;
        t.texture = raster::TextureView{texture->data(), texture->pitch(), texture->width(), texture->height(),
                                        texture->format(), no_palette.data()};
        if (texture->format() == TextureFormat::Palette8 && texture->palette()) {
            t.texture.palette = texture->palette()->entries().data();
            if (!caps_.alpha_palette) {
                for (int i = 0; i < 256; ++i) opaque[i] = t.texture.palette[i] | 0xFF000000u;
                t.texture.palette = opaque.data();
            }
        }
    }

    const TLVertex* v = vertices;
    switch (type) {
    case PrimitiveType::TriangleList:
        // Vertices left over past a multiple of three are ignored. Example: 7 vertices draw
        // (0,1,2) and (3,4,5).
        for (int i = 0; i + 2 < count; i += 3) raster::draw_triangle(t, v[i], v[i + 1], v[i + 2]);
        break;
    case PrimitiveType::TriangleStrip:
        for (int i = 0; i + 2 < count; ++i) {
            // Every odd triangle swaps its first two vertices to keep the same winding. Example: 5
            // vertices draw (0,1,2), (2,1,3), (2,3,4).
            if (i % 2 == 0) raster::draw_triangle(t, v[i], v[i + 1], v[i + 2]);
            else raster::draw_triangle(t, v[i + 1], v[i], v[i + 2]);
        }
        break;
    case PrimitiveType::TriangleFan:
        // Every triangle shares vertex 0. Example: 5 vertices draw (0,1,2), (0,2,3), (0,3,4).
        for (int i = 1; i + 1 < count; ++i) raster::draw_triangle(t, v[0], v[i], v[i + 1]);
        break;
    case PrimitiveType::LineStrip:
        // n vertices draw n − 1 connected lines.
        for (int i = 0; i + 1 < count; ++i) raster::draw_line(t, v[i], v[i + 1]);
        break;
    }
    // The target stays locked until every primitive of the call is drawn.
    target_->unlock();
    return DeviceResult::Ok;
}

} // namespace platform::d3d
