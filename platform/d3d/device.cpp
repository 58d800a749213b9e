#include "platform/d3d/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform::d3d {

namespace {

// Vertex positions snap to 1/256 pixel, so edge tests are exact integer arithmetic and
// two triangles sharing an edge agree on every pixel. Coordinates beyond this bound
// would overflow that arithmetic; such primitives draw nothing.
constexpr int kSubBits = 8;
constexpr double kMaxCoord = 1 << 20;

bool finite_vertex(const TLVertex& v)
{
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) && std::isfinite(v.rhw)
        && std::isfinite(v.tu) && std::isfinite(v.tv) && std::fabs(v.sx) < kMaxCoord && std::fabs(v.sy) < kMaxCoord;
}

std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// a × b / 255, rounded to nearest, for a and b in 0..255.
std::uint32_t mul255(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

std::uint32_t widen(std::uint32_t value, int bits) // top bits repeated into the low ones
{
    std::uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

std::uint32_t expand565(std::uint32_t p)
{
    return 0xFF000000u | widen((p >> 11) & 0x1F, 5) << 16 | widen((p >> 5) & 0x3F, 6) << 8 | widen(p & 0x1F, 5);
}

std::uint32_t pack565(std::uint32_t argb)
{
    return (argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F);
}

int address(int i, int size, TextureAddress mode)
{
    if (mode == TextureAddress::Clamp) return std::clamp(i, 0, size - 1);
    int m = i % size;
    return m < 0 ? m + size : m;
}

// Texture coordinate to texel space, bounded so that the integer conversion cannot overflow.
double texel_space(float t, int size)
{
    return std::clamp(static_cast<double>(t) * size, -1073741824.0, 1073741824.0);
}

std::int64_t snap(float v) { return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v) * (1 << kSubBits))); }

std::int64_t orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px, std::int64_t py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

std::uint32_t lerp_color(std::uint32_t c0, std::uint32_t c1, std::uint32_t c2, double l0, double l1, double l2)
{
    if (c0 == c1 && c1 == c2) return c0;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double v = l0 * channel(c0, shift) + l1 * channel(c1, shift) + l2 * channel(c2, shift);
        auto c = static_cast<std::uint32_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
        out |= c << shift;
    }
    return out;
}

std::uint32_t factor(Blend blend, std::uint32_t src, std::uint32_t dest, int shift)
{
    std::uint32_t sa = channel(src, 24);
    switch (blend) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return shift == 24 ? sa : channel(src, shift);
    case Blend::InvSrcColor: return 255 - (shift == 24 ? sa : channel(src, shift));
    case Blend::SrcAlpha: return sa;
    case Blend::InvSrcAlpha: return 255 - sa;
    case Blend::DestColor: return channel(dest, shift);
    case Blend::InvDestColor: return 255 - channel(dest, shift);
    }
    return 0;
}

// Moves each of three channels (given by shift and width) one step up or down, clamped.
std::uint32_t add_noise(std::uint32_t pixel, bool up, int s0, int w0, int s1, int w1, int s2, int w2)
{
    std::uint32_t out = 0;
    for (auto [shift, bits] : {std::pair{s0, w0}, std::pair{s1, w1}, std::pair{s2, w2}}) {
        int max = (1 << bits) - 1;
        int c = static_cast<int>(pixel >> shift) & max;
        c = std::clamp(c + (up ? 1 : -1), 0, max);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// The call log and the fault hook

struct Fault {
    Call call;
    DeviceResult result;
    int pass;
};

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
    std::optional<DeviceResult> fault = take_fault(record.call);
    record.result = fault ? *fault : body();
    if (hooks().logging) hooks().log.push_back(record);
    return record.result;
}

AdapterSettings default_adapter()
{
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
    return "Unknown";
}

AdapterSettings& adapter()
{
    static AdapterSettings settings = default_adapter();
    return settings;
}

void reset_adapter() { adapter() = default_adapter(); }

DeviceResult get_device_identifier(AdapterIdentity& out)
{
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
    return gate({Call::GetAvailableVidMem}, [&] {
        total = adapter().caps.video_memory;
        return DeviceResult::Ok;
    });
}

DeviceResult create_surface(int width, int height, const PixelFormat& format, std::shared_ptr<Surface>& out)
{
    out.reset();
    return gate({Call::CreateSurface}, [&] {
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
        if (locks_ == 0) return DeviceResult::NotLocked;
        --locks_;
        return DeviceResult::Ok;
    });
}

DeviceResult Texture::set_palette(std::shared_ptr<Palette> palette)
{
    return gate({Call::SetPalette}, [&] {
        if (format_ != TextureFormat::Palette8) return DeviceResult::InvalidCall;
        palette_ = std::move(palette);
        return DeviceResult::Ok;
    });
}

std::uint32_t Texture::texel(int x, int y, bool alpha_palette) const
{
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
        return widen(p >> 12 & 0xF, 4) << 24 | widen(p >> 8 & 0xF, 4) << 16 | widen(p >> 4 & 0xF, 4) << 8 | widen(p & 0xF, 4);
    }
    case TextureFormat::R5G6B5: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return expand565(p);
    }
    case TextureFormat::Palette8: {
        if (!palette_) return 0;
        std::uint32_t c = palette_->entries()[row[x]];
        return alpha_palette ? c : (c | 0xFF000000u);
    }
    }
    return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------
// Device

struct Device::Target {
    SurfaceLock lock;
    bool is565 = false;
    int left = 0, top = 0, right = 0, bottom = 0; // the viewport, right and bottom exclusive
    TextureFilter filter = TextureFilter::Point;
};

Device::Device(std::shared_ptr<Surface> target, DeviceCaps caps) : caps_(caps)
{
    attach(std::move(target));
}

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
        if ((caps_.texture_formats & static_cast<unsigned>(format)) == 0 || bytes_per_texel(format) == 0)
            return DeviceResult::InvalidFormat;
        if (width < caps_.min_texture_width || height < caps_.min_texture_height || width > caps_.max_texture_width
            || height > caps_.max_texture_height || width <= 0 || height <= 0)
            return DeviceResult::InvalidSize;
        if (static_cast<std::int64_t>(width) > static_cast<std::int64_t>(height) * caps_.max_texture_aspect
            || static_cast<std::int64_t>(height) > static_cast<std::int64_t>(width) * caps_.max_texture_aspect)
            return DeviceResult::InvalidSize;
        out = std::make_shared<Texture>(width, height, format);
        return DeviceResult::Ok;
    });
}

DeviceResult Device::attach(std::shared_ptr<Surface> target)
{
    if (!target) return DeviceResult::InvalidCall;
    const PixelFormat& f = target->format();
    if (!(f == PixelFormat::rgb565() || f == PixelFormat::xrgb8888())) return DeviceResult::InvalidFormat;
    target_ = std::move(target);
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
        texture_ = std::move(texture);
        return DeviceResult::Ok;
    });
}

namespace {
bool known_blend(std::uint32_t value)
{
    return (value >= 1 && value <= 6) || value == 9 || value == 10;
}
} // namespace

DeviceResult Device::set_render_state(RenderState state, std::uint32_t value)
{
    CallRecord record{Call::SetRenderState};
    record.state = static_cast<int>(state);
    record.value = value;
    return gate(record, [&] {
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
        case RenderState::CullMode: return value == 1 ? DeviceResult::Ok : DeviceResult::Unsupported;
        case RenderState::ZEnable:
        case RenderState::ZWriteEnable:
        case RenderState::DitherEnable:
        case RenderState::SpecularEnable:
        case RenderState::Lighting: return value == 0 ? DeviceResult::Ok : DeviceResult::Unsupported;
        }
        return DeviceResult::Unsupported;
    });
}

DeviceResult Device::set_stage_state(StageState state, std::uint32_t value)
{
    CallRecord record{Call::SetTextureStageState};
    record.state = static_cast<int>(state);
    record.value = value;
    return gate(record, [&] {
        switch (state) {
        case StageState::AlphaOp:
            if (value != 2 && value != 4) return DeviceResult::Unsupported;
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
        case StageState::MipFilter: return value == 1 || value == 2 ? DeviceResult::Ok : DeviceResult::Unsupported;
        }
        return DeviceResult::Unsupported;
    });
}

DeviceResult Device::clear(std::uint32_t argb)
{
    return gate({Call::Clear}, [&] { return clear_now(argb); });
}

DeviceResult Device::clear_now(std::uint32_t argb)
{
    if (!target_) return DeviceResult::InvalidCall;
    SurfaceLock lock;
    if (target_->lock(lock) != SurfaceResult::Ok) return DeviceResult::SurfaceLost;
    bool is565 = lock.format.bits == 16;
    for (int y = viewport_.y; y < viewport_.y + viewport_.height; ++y) {
        std::uint8_t* row = lock.pixels + static_cast<std::size_t>(y) * lock.pitch;
        for (int x = viewport_.x; x < viewport_.x + viewport_.width; ++x) {
            if (is565) {
                auto p = static_cast<std::uint16_t>(pack565(argb));
                std::memcpy(row + x * 2, &p, 2);
            } else {
                std::uint32_t p = argb & 0x00FFFFFFu;
                std::memcpy(row + x * 4, &p, 4);
            }
        }
    }
    target_->unlock();
    return DeviceResult::Ok;
}

DeviceResult Device::draw_primitive(PrimitiveType type, const TLVertex* vertices, int count)
{
    CallRecord record{Call::DrawPrimitive};
    record.primitive = type;
    record.vertex_count = count;
    return gate(record, [&] { return draw_now(type, vertices, count); });
}

DeviceResult Device::draw_now(PrimitiveType type, const TLVertex* vertices, int count)
{
    if (!in_scene_ || !target_ || count < 0 || (count > 0 && vertices == nullptr)) return DeviceResult::InvalidCall;
    Target t;
    if (target_->lock(t.lock) != SurfaceResult::Ok) return DeviceResult::SurfaceLost;
    t.is565 = t.lock.format.bits == 16;
    t.left = viewport_.x;
    t.top = viewport_.y;
    t.right = viewport_.x + viewport_.width;
    t.bottom = viewport_.y + viewport_.height;

    const TLVertex* v = vertices;
    switch (type) {
    case PrimitiveType::TriangleList:
        for (int i = 0; i + 2 < count; i += 3) draw_triangle(t, v[i], v[i + 1], v[i + 2]);
        break;
    case PrimitiveType::TriangleStrip:
        for (int i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0) draw_triangle(t, v[i], v[i + 1], v[i + 2]);
            else draw_triangle(t, v[i + 1], v[i], v[i + 2]);
        }
        break;
    case PrimitiveType::TriangleFan:
        for (int i = 1; i + 1 < count; ++i) draw_triangle(t, v[0], v[i], v[i + 1]);
        break;
    case PrimitiveType::LineStrip:
        for (int i = 0; i + 1 < count; ++i) draw_line(t, v[i], v[i + 1]);
        break;
    }
    target_->unlock();
    return DeviceResult::Ok;
}

std::uint32_t Device::shade(std::uint32_t diffuse, float tu, float tv) const
{
    std::uint32_t tex = 0xFFFFFFFFu;
    if (const Texture* texture = texture_.get()) {
        int w = texture->width(), h = texture->height();
        if (faults_.texel_shift != 0.0f) {
            tu += faults_.texel_shift / static_cast<float>(w);
            tv += faults_.texel_shift / static_cast<float>(h);
        }
        if (current_filter_ == TextureFilter::Point) {
            int x = address(static_cast<int>(std::floor(texel_space(tu, w))), w, states_.address_u);
            int y = address(static_cast<int>(std::floor(texel_space(tv, h))), h, states_.address_v);
            tex = texture->texel(x, y, caps_.alpha_palette);
        } else {
            // Texel centres lie at +0.5; weights are whole 1/256 steps.
            double fx = texel_space(tu, w) - 0.5, fy = texel_space(tv, h) - 0.5;
            double x0 = std::floor(fx), y0 = std::floor(fy);
            auto wx = static_cast<std::uint32_t>(std::floor((fx - x0) * 256));
            auto wy = static_cast<std::uint32_t>(std::floor((fy - y0) * 256));
            int xa = address(static_cast<int>(x0), w, states_.address_u);
            int xb = address(static_cast<int>(x0) + 1, w, states_.address_u);
            int ya = address(static_cast<int>(y0), h, states_.address_v);
            int yb = address(static_cast<int>(y0) + 1, h, states_.address_v);
            std::uint32_t c00 = texture->texel(xa, ya, caps_.alpha_palette), c10 = texture->texel(xb, ya, caps_.alpha_palette);
            std::uint32_t c01 = texture->texel(xa, yb, caps_.alpha_palette), c11 = texture->texel(xb, yb, caps_.alpha_palette);
            tex = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t top = channel(c00, shift) * (256 - wx) + channel(c10, shift) * wx;
                std::uint32_t bottom = channel(c01, shift) * (256 - wx) + channel(c11, shift) * wx;
                std::uint32_t c = (top * (256 - wy) + bottom * wy + 32768) >> 16;
                tex |= c << shift;
            }
        }
    }
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= mul255(channel(tex, shift), channel(diffuse, shift)) << shift;
    std::uint32_t alpha = states_.alpha_op == AlphaOp::Modulate ? mul255(channel(tex, 24), channel(diffuse, 24)) : channel(tex, 24);
    return out | alpha << 24;
}

void Device::put(Target& t, int x, int y, std::uint32_t argb) const
{
    std::uint8_t* p = t.lock.pixels + static_cast<std::size_t>(y) * t.lock.pitch + x * (t.is565 ? 2 : 4);
    if (states_.alpha_blend) {
        std::uint32_t dest;
        if (t.is565) {
            std::uint16_t d;
            std::memcpy(&d, p, 2);
            dest = expand565(d);
        } else {
            std::memcpy(&dest, p, 4);
            dest |= 0xFF000000u; // the target keeps no alpha
        }
        std::uint32_t out = 0;
        bool src_one = (faults_.ignored_blends >> static_cast<int>(states_.src_blend) & 1) != 0;
        bool dest_zero = (faults_.ignored_blends >> static_cast<int>(states_.dest_blend) & 1) != 0;
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t fs = src_one ? 255 : factor(states_.src_blend, argb, dest, shift);
            std::uint32_t fd = dest_zero ? 0 : factor(states_.dest_blend, argb, dest, shift);
            std::uint32_t s = channel(argb, shift) * fs;
            std::uint32_t d = channel(dest, shift) * fd;
            out |= std::min<std::uint32_t>(255, (s + d + 127) / 255) << shift;
        }
        argb = out;
    }
    if (t.is565) {
        std::uint32_t v = pack565(argb);
        if (faults_.noise) v = add_noise(v, (x + y) & 1, 11, 5, 5, 6, 0, 5);
        auto v16 = static_cast<std::uint16_t>(v);
        std::memcpy(p, &v16, 2);
    } else {
        std::uint32_t v = argb & 0x00FFFFFFu;
        if (faults_.noise) v = add_noise(v, (x + y) & 1, 16, 8, 8, 8, 0, 8);
        std::memcpy(p, &v, 4);
    }
}

void Device::draw_triangle(Target& t, const TLVertex& a0, const TLVertex& b0, const TLVertex& c0)
{
    if (!finite_vertex(a0) || !finite_vertex(b0) || !finite_vertex(c0)) return;
    const TLVertex* a = &a0;
    const TLVertex* b = &b0;
    const TLVertex* c = &c0;
    std::int64_t ax = snap(a->sx), ay = snap(a->sy), bx = snap(b->sx), by = snap(b->sy), cx = snap(c->sx), cy = snap(c->sy);
    std::int64_t area = orient(ax, ay, bx, by, cx, cy);
    if (area == 0) return;
    if (area < 0) { // one winding for the fill rule; both windings draw
        std::swap(b, c);
        std::swap(bx, cx);
        std::swap(by, cy);
        area = -area;
    }
    // Top-left rule, screen y downward: a top edge runs right along a row, a left edge
    // runs upward. Pixels exactly on other edges belong to the neighbour.
    auto bias = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) -> std::int64_t {
        std::int64_t dx = x1 - x0, dy = y1 - y0;
        return (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1;
    };
    std::int64_t bias0 = bias(bx, by, cx, cy), bias1 = bias(cx, cy, ax, ay), bias2 = bias(ax, ay, bx, by);

    constexpr std::int64_t one = 1 << kSubBits;
    auto ceil_px = [](std::int64_t v) { return static_cast<int>((v + one - 1) >> kSubBits); };
    auto floor_px = [](std::int64_t v) { return static_cast<int>(v >> kSubBits); };
    int x_min = std::max(t.left, ceil_px(std::min({ax, bx, cx})));
    int x_max = std::min(t.right - 1, floor_px(std::max({ax, bx, cx})));
    int y_min = std::max(t.top, ceil_px(std::min({ay, by, cy})));
    int y_max = std::min(t.bottom - 1, floor_px(std::max({ay, by, cy})));
    if (x_min > x_max || y_min > y_max) return;

    // Shrinking picks the minification filter: more texels than pixels under the triangle.
    current_filter_ = states_.mag_filter;
    if (texture_) {
        double tw = texture_->width(), th = texture_->height();
        double tex_area = std::fabs(((b->tu - a->tu) * (c->tv - a->tv) - (b->tv - a->tv) * (c->tu - a->tu)) * tw * th);
        double px_area = static_cast<double>(area) / (one * one);
        if (tex_area > px_area) current_filter_ = states_.min_filter;
    }

    const double inv_area = 1.0 / static_cast<double>(area);
    // The edge values step exactly from one pixel centre to the next.
    const std::int64_t step0 = (by - cy) * one, step1 = (cy - ay) * one, step2 = (ay - by) * one;
    for (int y = y_min; y <= y_max; ++y) {
        std::int64_t py = static_cast<std::int64_t>(y) << kSubBits;
        std::int64_t px0 = static_cast<std::int64_t>(x_min) << kSubBits;
        std::int64_t w0 = orient(bx, by, cx, cy, px0, py) - step0;
        std::int64_t w1 = orient(cx, cy, ax, ay, px0, py) - step1;
        std::int64_t w2 = orient(ax, ay, bx, by, px0, py) - step2;
        for (int x = x_min; x <= x_max; ++x) {
            w0 += step0;
            w1 += step1;
            w2 += step2;
            if (w0 + bias0 < 0 || w1 + bias1 < 0 || w2 + bias2 < 0) continue;
            double l0 = w0 * inv_area, l1 = w1 * inv_area, l2 = w2 * inv_area;
            std::uint32_t diffuse = lerp_color(a->color, b->color, c->color, l0, l1, l2);
            auto tu = static_cast<float>(l0 * a->tu + l1 * b->tu + l2 * c->tu);
            auto tv = static_cast<float>(l0 * a->tv + l1 * b->tv + l2 * c->tv);
            put(t, x, y, shade(diffuse, tu, tv));
        }
    }
}

void Device::draw_line(Target& t, const TLVertex& a, const TLVertex& b)
{
    if (!finite_vertex(a) || !finite_vertex(b)) return;
    // Both ends go to the nearest pixel centre; the last pixel is left to the next segment.
    auto x0 = static_cast<std::int64_t>(std::floor(static_cast<double>(a.sx) + 0.5));
    auto y0 = static_cast<std::int64_t>(std::floor(static_cast<double>(a.sy) + 0.5));
    auto x1 = static_cast<std::int64_t>(std::floor(static_cast<double>(b.sx) + 0.5));
    auto y1 = static_cast<std::int64_t>(std::floor(static_cast<double>(b.sy) + 0.5));
    std::int64_t dx = x1 - x0, dy = y1 - y0;
    std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    current_filter_ = states_.mag_filter;
    for (std::int64_t i = 0; i < steps; ++i) {
        double f = static_cast<double>(i) / static_cast<double>(steps);
        auto x = static_cast<int>(x0 + static_cast<std::int64_t>(std::floor(f * dx + 0.5)));
        auto y = static_cast<int>(y0 + static_cast<std::int64_t>(std::floor(f * dy + 0.5)));
        if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) continue;
        std::uint32_t diffuse = lerp_color(a.color, b.color, b.color, 1.0 - f, f, 0.0);
        auto tu = static_cast<float>(a.tu + (b.tu - a.tu) * f);
        auto tv = static_cast<float>(a.tv + (b.tv - a.tv) * f);
        put(t, x, y, shade(diffuse, tu, tv));
    }
}

} // namespace platform::d3d
