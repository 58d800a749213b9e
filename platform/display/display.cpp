#include "platform/display/display.h"

#include "platform/window/window.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

constexpr int max_side = 16384;
constexpr std::uint64_t max_bytes = 256u << 20;

bool sane_size(int width, int height, int bytes_per_pixel)
{
    return width > 0 && height > 0 && width <= max_side && height <= max_side
        && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bytes_per_pixel) <= max_bytes;
}

} // namespace

std::unique_ptr<Display> Display::open(Window& window, const DisplayOptions& options, SurfaceResult& result, std::string* error)
{
    const auto fail = [&](SurfaceResult r, const std::string& why) {
        result = r;
        if (error)
            *error = why;
        return std::unique_ptr<Display>();
    };

    int bits = options.full_screen_bits;
    if (options.windowed) {
        Desktop desktop;
        std::string why;
        if (!query_desktop(desktop, &why))
            return fail(SurfaceResult::NotAvailable, why);
        bits = desktop.bits_per_pixel;
        if (bits != 16 && bits != 32)
            return fail(SurfaceResult::InvalidPixelFormat, "The desktop's colour depth of " + std::to_string(bits) + " bits cannot be used");
    } else if (bits != 16 && bits != 32) {
        return fail(SurfaceResult::DisplayModeFailed, "A full-screen depth of " + std::to_string(bits) + " bits cannot be set");
    }
    const PixelFormat format = bits == 16 ? PixelFormat::rgb565() : PixelFormat::xrgb8888();
    if (!sane_size(options.width, options.height, format.bytes_per_pixel()))
        return fail(SurfaceResult::InvalidParams, "Invalid display size");

    std::unique_ptr<Display> d(new Display);
    d->window_ = &window;
    d->offscreen_ = window.offscreen();
    d->options_ = options;
    d->format_ = format;
    Desktop desktop;
    if (query_desktop(desktop))
        d->refresh_rate_ = desktop.refresh_rate;

    d->primary_ = std::make_shared<Surface>(options.width, options.height, format, SurfaceMemory::Video);
    d->primary_->primary_ = true;
    if (d->offscreen_)
        d->primary_->keeper_ = &d->last_;
    d->surfaces_.push_back(d->primary_);
    if (options.back_buffer) {
        d->primary_->back_ = std::make_shared<Surface>(options.width, options.height, format, SurfaceMemory::Video);
        d->surfaces_.push_back(d->primary_->back_);
    }

    if (!d->offscreen_) {
        SDL_Window* w = window.native();
        if (!w)
            return fail(SurfaceResult::NotAvailable, "The window has no window-system window");
        d->renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
        if (!d->renderer_)
            d->renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
        if (!d->renderer_)
            return fail(SurfaceResult::NotAvailable, std::string("No renderer for the window: ") + SDL_GetError());
        // The picture keeps its aspect in any window size; the window system also maps the
        // mouse back into picture coordinates.
        SDL_RenderSetLogicalSize(d->renderer_, options.width, options.height);
        // The texture takes the window's own layout where it is one the upload can write,
        // so that the renderer's copy to the window converts nothing.
        const Uint32 window_format = SDL_GetWindowPixelFormat(w);
        d->texture_format_ = window_format == SDL_PIXELFORMAT_RGB565 || window_format == SDL_PIXELFORMAT_RGB888
                || window_format == SDL_PIXELFORMAT_ARGB8888
            ? window_format
            : static_cast<Uint32>(bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888);
        d->texture_ = SDL_CreateTexture(d->renderer_, d->texture_format_, SDL_TEXTUREACCESS_STREAMING, options.width,
                                        options.height);
        if (!d->texture_)
            return fail(SurfaceResult::NotAvailable, std::string("No texture for the picture: ") + SDL_GetError());
        SDL_DisplayMode mode{};
        const int index = SDL_GetWindowDisplayIndex(w);
        if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0)
            d->refresh_rate_ = mode.refresh_rate;
        d->resets_seen_ = window.render_resets();
        Display* self = d.get();
        window.set_close_hook([self] {
            LockGuard guard(self->lock_);
            if (self->texture_)
                SDL_DestroyTexture(self->texture_);
            if (self->renderer_)
                SDL_DestroyRenderer(self->renderer_);
            self->texture_ = nullptr;
            self->renderer_ = nullptr;
            self->window_ = nullptr;
        });
        d->hooked_ = true;
    }
    result = SurfaceResult::Ok;
    return d;
}

Display::~Display()
{
    LockGuard guard(lock_);
    // The primary may outlive its display in someone's hands.
    if (primary_) {
        primary_->keeper_ = nullptr;
        primary_->kept_in_place_ = false;
    }
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_ && hooked_)
        window_->set_close_hook({});
}

std::shared_ptr<Surface> Display::create_surface(int width, int height, SurfaceMemory memory, SurfaceResult* result)
{
    if (!sane_size(width, height, format_.bytes_per_pixel())) {
        if (result)
            *result = width > 0 && height > 0 ? SurfaceResult::OutOfMemory : SurfaceResult::InvalidParams;
        return nullptr;
    }
    auto s = std::make_shared<Surface>(width, height, format_, memory);
    LockGuard guard(lock_);
    surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(), [](const std::weak_ptr<Surface>& w) { return w.expired(); }),
                    surfaces_.end());
    surfaces_.push_back(s);
    if (result)
        *result = SurfaceResult::Ok;
    return s;
}

void Display::lose_surfaces()
{
    LockGuard guard(lock_);
    for (const auto& weak : surfaces_)
        if (auto s = weak.lock())
            s->lost_ = true;
}

bool Display::lost() const
{
    return primary_->is_lost() || (primary_->back_ && primary_->back_->is_lost());
}

SurfaceResult Display::present()
{
    LockGuard guard(lock_);
    if (!offscreen_ && window_ && window_->render_resets() != resets_seen_) {
        // What was uploaded is gone: the surfaces go with it, and the owner opens anew.
        resets_seen_ = window_->render_resets();
        lose_surfaces();
    }
    if (lost())
        return SurfaceResult::SurfaceLost;
    const Surface& p = *primary_;
    presented_changes_ = p.changes();
    if (offscreen_) {
        // The frame stays in the primary until the primary is written again.
        primary_->kept_in_place_ = true;
        ++frames_;
        return SurfaceResult::Ok;
    }
    if (!window_ || !renderer_ || !texture_)
        return SurfaceResult::NotAvailable;
    if (!upload(p))
        return SurfaceResult::NotAvailable;
    // Bars where the window's aspect differs; a picture that covers the window needs none.
    SDL_Rect viewport{};
    int output_width = 0, output_height = 0;
    SDL_RenderGetViewport(renderer_, &viewport);
    float scale_x = 1, scale_y = 1;
    SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
    const bool covered = SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) == 0 && viewport.x == 0
        && viewport.y == 0 && static_cast<int>(viewport.w * scale_x + 0.5f) >= output_width
        && static_cast<int>(viewport.h * scale_y + 0.5f) >= output_height;
    if (!covered) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0)
        return SurfaceResult::NotAvailable;
    SDL_RenderPresent(renderer_);
    ++frames_;
    return SurfaceResult::Ok;
}

bool Display::upload(const Surface& p)
{
    void* locked = nullptr;
    int locked_pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &locked_pitch) != 0)
        return false;
    const std::size_t w = static_cast<std::size_t>(p.width());
    for (int y = 0; y < p.height(); ++y) {
        const std::uint8_t* from = p.bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.pitch());
        std::uint8_t* to = static_cast<std::uint8_t*>(locked) + static_cast<std::size_t>(y) * static_cast<std::size_t>(locked_pitch);
        if (format_.bits == 16 && texture_format_ == SDL_PIXELFORMAT_RGB565) {
            std::memcpy(to, from, w * 2);
        } else if (format_.bits == 16) {
            // 5-6-5 widened as the display reads it back: each channel at the top of its byte.
            const std::uint32_t alpha = texture_format_ == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
            for (std::size_t x = 0; x < w; ++x) {
                std::uint16_t v;
                std::memcpy(&v, from + x * 2, 2);
                const std::uint32_t out = alpha | (v & 0xF800u) << 8 | (v & 0x07E0u) << 5 | (v & 0x001Fu) << 3;
                std::memcpy(to + x * 4, &out, 4);
            }
        } else if (texture_format_ == SDL_PIXELFORMAT_RGB565) {
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t v;
                std::memcpy(&v, from + x * 4, 4);
                const std::uint16_t out = static_cast<std::uint16_t>((v >> 8 & 0xF800u) | (v >> 5 & 0x07E0u) | (v >> 3 & 0x001Fu));
                std::memcpy(to + x * 2, &out, 2);
            }
        } else if (texture_format_ == SDL_PIXELFORMAT_ARGB8888) {
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t v;
                std::memcpy(&v, from + x * 4, 4);
                v |= 0xFF000000u;
                std::memcpy(to + x * 4, &v, 4);
            }
        } else {
            std::memcpy(to, from, w * 4);
        }
    }
    SDL_UnlockTexture(texture_);
    return true;
}

SurfaceResult Display::present_if_changed()
{
    LockGuard guard(lock_);
    if (primary_->changes() == presented_changes_ && !primary_->is_lost())
        return SurfaceResult::Ok;
    return present();
}

Frame Display::last_frame() const
{
    LockGuard guard(lock_);
    Frame f;
    const Surface& p = *primary_;
    if (offscreen_ && frames_ == 0)
        return f;
    const std::uint8_t* bits = offscreen_ && !p.kept_in_place_ ? last_.data() : p.bits();
    f.width = p.width();
    f.height = p.height();
    f.argb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    const int bpp = format_.bytes_per_pixel();
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.pitch());
        for (int x = 0; x < f.width; ++x) {
            std::uint32_t v = 0;
            if (bpp == 2)
                v = static_cast<std::uint32_t>(row[x * 2]) | static_cast<std::uint32_t>(row[x * 2 + 1]) << 8;
            else
                v = static_cast<std::uint32_t>(row[x * 4]) | static_cast<std::uint32_t>(row[x * 4 + 1]) << 8
                    | static_cast<std::uint32_t>(row[x * 4 + 2]) << 16 | static_cast<std::uint32_t>(row[x * 4 + 3]) << 24;
            f.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)] = format_.to_argb(v);
        }
    }
    return f;
}

bool save_png(const std::string& path, const Frame& frame, std::string* error)
{
    if (frame.width <= 0 || frame.height <= 0
        || frame.argb.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
        if (error)
            *error = "The frame is empty";
        return false;
    }
    // Rows of red, green, blue and alpha bytes.
    std::vector<png_byte> rgba(frame.argb.size() * 4);
    for (std::size_t i = 0; i < frame.argb.size(); ++i) {
        const std::uint32_t p = frame.argb[i];
        rgba[i * 4] = static_cast<png_byte>(p >> 16);
        rgba[i * 4 + 1] = static_cast<png_byte>(p >> 8);
        rgba[i * 4 + 2] = static_cast<png_byte>(p);
        rgba[i * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        if (error)
            *error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace platform
