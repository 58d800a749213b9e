/*
 * Shows a fixed-size primary surface in a window, or keeps its frames in memory when the window is
 * offscreen. Display::open picks a 16- or 32-bit layout and creates the primary, plus an optional
 * back buffer. It then chooses how frames reach the window: a streaming texture on an SDL
 * renderer, or, when drawing is on the processor anyway, the window's own surface, whose memory
 * the primary may use directly. present takes the primary's dirty rectangle and uploads it, or
 * converts and scales it into the window surface, while an event watch flags window changes for
 * the next present to handle. surfaces_ keeps weak pointers to every surface so that a renderer
 * reset can mark them all lost, and last_frame, window_frame and save_png read the picture back as
 * ARGB for a PNG.
 */
#include "platform/display/display.h"

#include "platform/window/window.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Together with max_bytes this bounds a surface: 8192 x 8192 at 4 bytes is exactly 256 MiB and
// passes, while 16384 x 16384 at 4 bytes is 1 GiB and fails although each side is allowed.
constexpr int max_side = 16384;
// The window's data under this name is the display that draws into it.
constexpr const char* display_key = "platform.display";
// 256 MiB, the most bytes one surface's pixels may take.
constexpr std::uint64_t max_bytes = 256u << 20;

// Zero or negative sides fail, and the product is taken in 64 bits so that 16384 x 16384 x 4
// cannot overflow an int.
bool sane_size(int width, int height, int bytes_per_pixel)
{
    return width > 0 && height > 0 && width <= max_side && height <= max_side
        && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bytes_per_pixel) <= max_bytes;
}

// Whether the renderer draws on the processor: SDL's own software renderer, or OpenGL
// on a software driver (its renderer string names the rasteriser).
bool software_renderer(SDL_Renderer* renderer)
{
    // A failed query counts as not software, so the caller keeps the renderer it has.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    // Either SDL marks the renderer as software or it is SDL's backend named "software".
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0)
        return true;
    // Only OpenGL backends (any name starting with "opengl") are probed further; every other
    // backend is taken as drawing on hardware.
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    // The renderer's context is current once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    // The OpenGL enum that asks glGetString for the name of the rasteriser.
    constexpr unsigned int gl_renderer = 0x1F01;
    // Looked up at run time, so nothing links against OpenGL; when the lookup fails the renderer
    // is taken as hardware.
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
    if (!name)
        return false;
    // Copied so that the driver's string can be searched for the rasteriser names below.
    const std::string text(reinterpret_cast<const char*>(name));
    // A substring match is enough: a renderer string such as "llvmpipe (LLVM ...)" contains
    // "llvmpipe".
    for (const char* word : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SwiftShader"})
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

// Same bit depth, byte size and colour masks, so the window surface's bytes can serve as the
// primary's; alpha is not compared, and a null format never matches.
bool same_layout(const SDL_PixelFormat* f, const PixelFormat& format)
{
    return f && f->BitsPerPixel == format.bits && f->BytesPerPixel == format.bytes_per_pixel() && f->Rmask == format.red_mask
        && f->Gmask == format.green_mask && f->Bmask == format.blue_mask;
}

// A texture in the picture's own layout where the renderer keeps one without converting,
// else one it has of 32 bits.
std::uint32_t texture_format_for(SDL_Renderer* renderer, int bits)
{
    // The info is zeroed first, so if the query fails no formats are listed and RGB888 is
    // returned.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const auto offered = [&](Uint32 format) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == format)
                return true;
        return false;
    };
    // A 16-bit picture gets a 5-6-5 texture when one is offered, so convert_row copies its rows
    // with memcpy.
    if (bits == 16 && offered(SDL_PIXELFORMAT_RGB565))
        return SDL_PIXELFORMAT_RGB565;
    // RGB888 matches the 32-bit primary byte for byte; ARGB8888 is chosen only when it is offered
    // and RGB888 is not, and when neither is listed RGB888 is asked for anyway.
    if (offered(SDL_PIXELFORMAT_RGB888) || !offered(SDL_PIXELFORMAT_ARGB8888))
        return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
}

// Row conversions between the primary's layouts and a window's, each a loop the compiler
// turns into vector instructions. 5-6-5 widens as the display reads it back: each channel
// at the top of its byte. The loops are compiled for the wider vector units too (the one
// the processor has is picked when the program loads): the shifts and masks, not the
// memory, limit them on the baseline's 128-bit vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LEXORB_ROW_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LEXORB_ROW_CLONES
#endif

// Each 16-bit pixel is read with memcpy so unaligned rows are fine; alpha is 0xFF000000 for an
// ARGB8888 target and 0 for RGB888.
LEXORB_ROW_CLONES void widen_565(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::size_t n, std::uint32_t alpha)
{
    for (std::size_t x = 0; x < n; ++x) {
        std::uint16_t v;
        std::memcpy(&v, from + x * 2, 2);
        // Channels move to the top of their bytes with the low bits left zero: 0xFFFF becomes
        // 0xF8FCF8 plus alpha, which is also how last_frame and window_frame read 5-6-5 back.
        const std::uint32_t out = alpha | (v & 0xF800u) << 8 | (v & 0x07E0u) << 5 | (v & 0x001Fu) << 3;
        std::memcpy(to + x * 4, &out, 4);
    }
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops the top byte: 0x00FF8040 becomes
// 0xFC08 (red 31, green 32, blue 8).
LEXORB_ROW_CLONES void narrow_to_565(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::size_t n)
{
    for (std::size_t x = 0; x < n; ++x) {
        std::uint32_t v;
        std::memcpy(&v, from + x * 4, 4);
        const auto out = static_cast<std::uint16_t>((v >> 8 & 0xF800u) | (v >> 5 & 0x07E0u) | (v >> 3 & 0x001Fu));
        std::memcpy(to + x * 2, &out, 2);
    }
}

// Copies 32-bit pixels but forces the top byte to 0xFF, so whatever the XRGB primary holds there
// never reaches an ARGB8888 target as alpha.
LEXORB_ROW_CLONES void opaque_8888(const std::uint8_t* __restrict from, std::uint8_t* __restrict to, std::size_t n)
{
    for (std::size_t x = 0; x < n; ++x) {
        std::uint32_t v;
        std::memcpy(&v, from + x * 4, 4);
        v |= 0xFF000000u;
        std::memcpy(to + x * 4, &v, 4);
    }
}

// One row of n pixels of the primary's layout into the SDL layout.
bool convert_row(const std::uint8_t* from, std::uint8_t* to, std::size_t n, const PixelFormat& format,
                 std::uint32_t to_format)
{
    // The primary's layout is 5-6-5 at 16 bits and XRGB8888 otherwise, matching the two layouts
    // open chooses from.
    const bool is_565 = format.bits == 16;
    const Uint32 from_format = is_565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    // Identical layouts need no conversion, only a byte copy of n pixels.
    if (to_format == from_format)
        std::memcpy(to, from, n * static_cast<std::size_t>(format.bytes_per_pixel()));
    else if (is_565 && (to_format == SDL_PIXELFORMAT_RGB888 || to_format == SDL_PIXELFORMAT_ARGB8888))
        widen_565(from, to, n, to_format == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u);
    else if (!is_565 && to_format == SDL_PIXELFORMAT_RGB565)
        narrow_to_565(from, to, n);
    else if (!is_565 && to_format == SDL_PIXELFORMAT_ARGB8888)
        opaque_8888(from, to, n);
    else
        return SDL_ConvertPixels(static_cast<int>(n), 1, from_format, from, static_cast<int>(n) * format.bytes_per_pixel(),
                                 to_format, to, static_cast<int>(n) * SDL_BYTESPERPIXEL(to_format)) == 0;
    // Only the SDL_ConvertPixels fallback can fail; each hand-written loop above always succeeds.
    return true;
}

// Writes the area of the primary into memory of the given SDL layout whose top-left
// pixel stands for the primary's (0, 0).
bool write_rows(const Surface& primary, const SurfaceRect& area, const PixelFormat& format, std::uint8_t* to, int to_pitch,
                std::uint32_t to_format)
{
    // Source and destination are both addressed by the primary's (x, y), so callers pass a
    // destination pointer already shifted to stand for the primary's origin.
    const std::size_t n = static_cast<std::size_t>(area.width());
    const std::size_t from_bytes = static_cast<std::size_t>(format.bytes_per_pixel());
    const std::size_t to_bytes = static_cast<std::size_t>(SDL_BYTESPERPIXEL(to_format));
    for (int y = area.top; y < area.bottom; ++y) {
        const std::uint8_t* from = primary.bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(primary.pitch())
            + static_cast<std::size_t>(area.left) * from_bytes;
        std::uint8_t* row = to + static_cast<std::size_t>(y) * static_cast<std::size_t>(to_pitch)
            + static_cast<std::size_t>(area.left) * to_bytes;
        // Rows before a failing one stay written; the caller only learns that the whole area
        // failed.
        if (!convert_row(from, row, n, format, to_format))
            return false;
    }
    return true;
}

// Writes the area of the primary scaled (nearest pixel) into its place in the window
// surface: window column X shows picture column X x width / place width, whatever the
// area, so that parts and whole frames give the same pixels. out is what was written.
bool scale_rows(const Surface& primary, const SurfaceRect& area, const PixelFormat& format, SDL_Surface* target,
                const SDL_Rect& place, SDL_Rect& out)
{
    // first gives the smallest window column or row whose picture position is at least v, a
    // rounded-up quotient: with width 320 shown as 640, area columns 10 to 11 give window columns
    // 20 to 22, and both 20 and 21 map back to 10.
    const int w = primary.width(), h = primary.height();
    const auto first = [](int v, int to, int from) {
        return static_cast<int>((static_cast<long long>(v) * to + from - 1) / from);
    };
    const int x0 = first(area.left, place.w, w), x1 = first(area.right, place.w, w);
    const int y0 = first(area.top, place.h, h), y1 = first(area.bottom, place.h, h);
    // out is exactly the window rectangle whose pixels come from the area, so the caller can
    // update just that part; a one-pixel area of a shrunk picture may map to no column at all.
    out = SDL_Rect{place.x + x0, place.y + y0, x1 - x0, y1 - y0};
    if (x0 >= x1 || y0 >= y1)
        return true;
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    const std::size_t bpp = static_cast<std::size_t>(format.bytes_per_pixel());
    const std::size_t to_bytes = static_cast<std::size_t>(target->format->BytesPerPixel);
    // Kept per thread so each present reuses the buffers' allocations; columns holds byte offsets
    // into a picture row.
    thread_local std::vector<std::size_t> columns;
    thread_local std::vector<std::uint8_t> gathered;
    columns.resize(n);
    gathered.resize(n * bpp);
    for (std::size_t i = 0; i < n; ++i)
        columns[i] = static_cast<std::size_t>((static_cast<long long>(x0) + static_cast<long long>(i)) * w / place.w) * bpp;
    int previous_y = -1;
    const std::uint8_t* previous = nullptr;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = static_cast<std::uint8_t*>(target->pixels)
            + static_cast<std::size_t>(place.y + y) * static_cast<std::size_t>(target->pitch)
            + static_cast<std::size_t>(place.x + x0) * to_bytes;
        // The same rounded-down mapping as the columns, so parts and whole frames select the same
        // source pixels.
        const int source_y = static_cast<int>(static_cast<long long>(y) * h / place.h);
        // When the picture is enlarged, adjacent window rows share a picture row; that row is
        // already converted in the target, so it is copied instead of gathered again.
        if (source_y == previous_y) {
            // A picture row shown again is the row just written.
            std::memcpy(row, previous, n * to_bytes);
            continue;
        }
        const std::uint8_t* from = primary.bits() + static_cast<std::size_t>(source_y) * static_cast<std::size_t>(primary.pitch());
        // The chosen pixels are packed into one contiguous row so that convert_row's loops run
        // over plain memory.
        if (bpp == 4)
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&gathered[i * 4], from + columns[i], 4);
        else
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&gathered[i * 2], from + columns[i], 2);
        if (!convert_row(gathered.data(), row, n, format, target->format->format))
            return false;
        // previous_y starts at -1, so the first row of each call is always gathered.
        previous_y = source_y;
        previous = row;
    }
    return true;
}

// The picture's place in a window of the given size: as large as fits with its aspect
// kept, centred.
SDL_Rect place_picture(int window_width, int window_height, int width, int height)
{
    // The aspect ratios are compared by cross-multiplying in 64 bits: a 640 x 480 picture in a
    // 1920 x 1080 window fails the test (921600 > 691200), so its width becomes 640 x 1080 / 480 =
    // 1440, centred at x 240.
    SDL_Rect r{0, 0, window_width, window_height};
    if (static_cast<long long>(window_width) * height <= static_cast<long long>(window_height) * width)
        r.h = static_cast<int>(static_cast<long long>(height) * window_width / width);
    else
        r.w = static_cast<int>(static_cast<long long>(width) * window_height / height);
    r.x = (window_width - r.w) / 2;
    r.y = (window_height - r.h) / 2;
    return r;
}

} // namespace

std::unique_ptr<Display> Display::open(Window& window, const DisplayOptions& options, SurfaceResult& result, std::string* error)
{
    // Every failure stores the result and the reason and returns null; a partly built display is
    // then destroyed, and its destructor releases what was made.
    const auto fail = [&](SurfaceResult r, const std::string& why) {
        result = r;
        if (error)
            *error = why;
        return std::unique_ptr<Display>();
    };

    // A windowed display takes the desktop's depth and a full screen the requested one; 16 and 32
    // are the only depths with a layout here.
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
    // The desktop's refresh rate is a default; the window's own display mode below overrides it
    // when it can be read.
    Desktop desktop;
    if (query_desktop(desktop))
        d->refresh_rate_ = desktop.refresh_rate;

    d->primary_ = std::make_shared<Surface>(options.width, options.height, format, SurfaceMemory::Video);
    d->primary_->primary_ = true;
    // In memory only, the primary is linked to last_, which last_frame reads whenever the primary
    // no longer keeps the presented frame in place.
    if (d->offscreen_)
        d->primary_->keeper_ = &d->last_;
    d->surfaces_.push_back(d->primary_);
    // The back buffer shares the primary's size and layout and is tracked too, so a reset can mark
    // it lost.
    if (options.back_buffer) {
        d->primary_->back_ = std::make_shared<Surface>(options.width, options.height, format, SurfaceMemory::Video);
        d->surfaces_.push_back(d->primary_->back_);
    }

    if (!d->offscreen_) {
        SDL_Window* w = window.native();
        if (!w)
            return fail(SurfaceResult::NotAvailable, "The window has no window-system window");
        // The window's data under display_key allows one display per window; it is set further
        // down and cleared by release_window.
        if (SDL_GetWindowData(w, display_key))
            return fail(SurfaceResult::NotAvailable, "The window has a display already");
        // present compares the window's reset count against this to notice that uploaded textures
        // were lost.
        d->resets_seen_ = window.render_resets();
        d->window_id_ = SDL_GetWindowID(w);
        // Without graphics hardware to draw with, OpenGL rasterises on the processor: the
        // window surface does the same without loading a GL driver (tens of megabytes).
        if (window.hardware_rendering_possible()) {
            // An accelerated renderer is tried first and SDL's software renderer second.
            d->renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
            if (!d->renderer_)
                d->renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
            if (!d->renderer_)
                return fail(SurfaceResult::NotAvailable, std::string("No renderer for the window: ") + SDL_GetError());
        }
        SDL_DisplayMode mode{};
        const int index = SDL_GetWindowDisplayIndex(w);
        if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0)
            d->refresh_rate_ = mode.refresh_rate;

        // With no renderer, or one found to rasterise on the processor, the window surface is used
        // instead.
        if (!d->renderer_ || software_renderer(d->renderer_)) {
            // Drawing on the processor anyway: the window's own surface, without a
            // renderer between (the two cannot share a window), and kept off OpenGL.
            if (d->renderer_)
                SDL_DestroyRenderer(d->renderer_);
            d->renderer_ = nullptr;
            // Set before the window surface is first requested, so SDL does not create that
            // surface on top of a renderer of its own.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            // Success installs the event watch that flags resizes and exposures; if the window has
            // no surface, SDL's software renderer is the last choice.
            if (d->place_in_window_surface()) {
                SDL_AddEventWatch(&Display::watch_window, d.get());
                d->watching_ = true;
            } else {
                d->renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
                if (!d->renderer_)
                    return fail(SurfaceResult::NotAvailable, std::string("No renderer for the window: ") + SDL_GetError());
            }
        }
        if (d->renderer_) {
            // The picture keeps its aspect in any window size; the window system also maps
            // the mouse back into picture coordinates.
            SDL_RenderSetLogicalSize(d->renderer_, options.width, options.height);
            // The texture covers the whole picture; upload later locks only the dirty part of it.
            d->texture_format_ = texture_format_for(d->renderer_, bits);
            d->texture_ = SDL_CreateTexture(d->renderer_, d->texture_format_, SDL_TEXTUREACCESS_STREAMING, options.width,
                                            options.height);
            if (!d->texture_)
                return fail(SurfaceResult::NotAvailable, std::string("No texture for the picture: ") + SDL_GetError());
        }
        // The close hook captures a raw pointer, so the destructor removes it while the window is
        // still known; after a close, present finds no window and returns NotAvailable.
        Display* self = d.get();
        SDL_SetWindowData(w, display_key, self);
        window.set_close_hook([self] {
            LockGuard guard(self->lock_);
            self->release_window();
            self->window_ = nullptr;
        });
        d->hooked_ = true;
    }
    result = SurfaceResult::Ok;
    return d;
}

bool Display::place_in_window_surface()
{
    // window_surface_ is stored even when null, and present takes the texture path when it is.
    SDL_Surface* surface = SDL_GetWindowSurface(window_->native());
    window_surface_ = surface;
    if (!surface)
        return false;
    // SDL's surface has the size SDL gives the window; only the part that the window
    // really has shows (a full screen that no window manager granted, or not yet).
    int visible_width = surface->w, visible_height = surface->h;
    int width = 0, height = 0;
    // The window system's client size, when known, trims SDL's surface size to what actually
    // shows.
    if (window_->system_client_size(width, height)) {
        visible_width = std::min(visible_width, width);
        visible_height = std::min(visible_height, height);
    }
    visible_width_ = visible_width;
    visible_height_ = visible_height;
    const SDL_Rect place = place_picture(visible_width, visible_height, options_.width, options_.height);
    place_ = {place.x, place.y, place.w, place.h};
    const bool whole = place_.x == 0 && place_.y == 0 && place_.w == visible_width && place_.h == visible_height;
    const bool unscaled = place_.w == options_.width && place_.h == options_.height;
    // Bars around a picture that does not fill the window.
    if (whole && unscaled && !SDL_MUSTLOCK(surface) && same_layout(surface->format, format_) && !options_.back_buffer)
        primary_->use_memory(static_cast<std::uint8_t*>(surface->pixels), surface->pitch);
    // A scaled or barred picture makes the window map pointer positions from its place back to
    // picture coordinates; otherwise the mapping is cleared.
    if (!whole || !unscaled)
        window_->map_pointer(ScreenRect{place_.x, place_.y, place_.w, place_.h}, options_.width, options_.height);
    else
        window_->map_pointer(ScreenRect{}, 0, 0);
    // bars_ makes the next write clear the window and redraw the whole picture.
    bars_ = true;
    return true;
}

// Runs from present after the event watch flagged a change; it places the picture again only when
// the surface or the visible size really changed.
bool Display::follow_window()
{
    int sdl_width = 0, sdl_height = 0, width = 0, height = 0;
    SDL_GetWindowSize(window_->native(), &sdl_width, &sdl_height);
    if (!window_->system_client_size(width, height)) {
        width = sdl_width;
        height = sdl_height;
    }
    // SDL makes a new surface when its size of the window changed.
    const bool same_surface = sdl_width == window_surface_->w && sdl_height == window_surface_->h;
    // Unchanged surface and unchanged visible size: the current placement still holds.
    if (same_surface && std::min(width, window_surface_->w) == visible_width_
        && std::min(height, window_surface_->h) == visible_height_)
        return true;
    // The flag is set again so that the next present retries.
    if (primary_->lock_count() > 0) {
        // Someone holds the primary's pixels: they stay where they are until the next present.
        window_changed_ = true;
        return true;
    }
    // The primary leaves the old surface's memory before the new surface is fetched.
    primary_->release_memory();
    return place_in_window_surface();
}

// SDL may call this on whichever thread queues the event; it only sets the atomic window_changed_,
// which present consumes with exchange.
int Display::watch_window(void* display, SDL_Event* event)
{
    auto* self = static_cast<Display*>(display);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == self->window_id_) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            self->window_changed_ = true;
            break;
        default:
            break;
        }
    }
    // SDL ignores an event watch's return value; the event stays queued either way.
    return 1;
}

Display::~Display()
{
    // Taken so that no present runs while the window resources go.
    LockGuard guard(lock_);
    release_window();
    // The primary may outlive its display in someone's hands.
    if (primary_) {
        primary_->keeper_ = nullptr;
        primary_->kept_in_place_ = false;
    }
    // Nothing to unhook when the close hook already ran and cleared window_.
    if (window_ && hooked_)
        window_->set_close_hook({});
}

// Called from the destructor and from the close hook, possibly both; each step clears or checks
// its own member, so a second call does nothing.
void Display::release_window()
{
    // The primary gives up any window surface memory before the surface pointer is forgotten
    // below.
    if (primary_)
        primary_->release_memory();
    if (watching_)
        SDL_DelEventWatch(&Display::watch_window, this);
    watching_ = false;
    if (window_ && window_surface_)
        window_->map_pointer(ScreenRect{}, 0, 0);
    // Cleared only if the window data still names this display.
    if (window_ && hooked_ && window_->native() && SDL_GetWindowData(window_->native(), display_key) == this)
        SDL_SetWindowData(window_->native(), display_key, nullptr);
    // The window owns its surface.
    window_surface_ = nullptr;
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
}

// Positive sides that are too large report OutOfMemory (20000 x 10 exceeds max_side), while zero
// or negative sides report InvalidParams.
std::shared_ptr<Surface> Display::create_surface(int width, int height, SurfaceMemory memory, SurfaceResult* result)
{
    if (!sane_size(width, height, format_.bytes_per_pixel())) {
        if (result)
            *result = width > 0 && height > 0 ? SurfaceResult::OutOfMemory : SurfaceResult::InvalidParams;
        return nullptr;
    }
    auto s = std::make_shared<Surface>(width, height, format_, memory);
    LockGuard guard(lock_);
    // Expired entries are pruned on every creation, so the list does not grow with surfaces that
    // are gone.
    surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(), [](const std::weak_ptr<Surface>& w) { return w.expired(); }),
                    surfaces_.end());
    surfaces_.push_back(s);
    if (result)
        *result = SurfaceResult::Ok;
    return s;
}

// Marks every surface still alive; expired weak pointers are skipped.
void Display::lose_surfaces()
{
    LockGuard guard(lock_);
    for (const auto& weak : surfaces_)
        if (auto s = weak.lock())
            s->lost_ = true;
}

// The back buffer counts only when one was made.
bool Display::lost() const
{
    return primary_->is_lost() || (primary_->back_ && primary_->back_->is_lost());
}

SurfaceResult Display::present()
{
    LockGuard guard(lock_);
    // A reset count that moved since the last present means the renderer lost its resources, so
    // every surface is marked lost and this and later presents return SurfaceLost.
    if (!offscreen_ && window_ && window_->render_resets() != resets_seen_) {
        // What was uploaded is gone: the surfaces go with it, and the owner opens anew.
        resets_seen_ = window_->render_resets();
        lose_surfaces();
    }
    if (lost())
        return SurfaceResult::SurfaceLost;
    Surface& p = *primary_;
    // Recorded before the dirty rectangle is taken, so present_if_changed compares against the
    // frame actually shown.
    presented_changes_ = p.changes();
    const SurfaceRect area = p.take_dirty();
    if (offscreen_) {
        // The frame stays in the primary until the primary is written again.
        primary_->kept_in_place_ = true;
        ++frames_;
        return SurfaceResult::Ok;
    }
    if (!window_)
        return SurfaceResult::NotAvailable;
    if (window_surface_) {
        // A flagged window change is handled under the lock before any pixels are written, so they
        // go into the current surface.
        if (window_changed_.exchange(false) && !follow_window())
            return SurfaceResult::NotAvailable;
        if (!write_window_surface(p, area))
            return SurfaceResult::NotAvailable;
        ++frames_;
        return SurfaceResult::Ok;
    }
    if (!renderer_ || !texture_)
        return SurfaceResult::NotAvailable;
    if (!upload(p, area))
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
    // The whole texture is copied; the logical size set in open scales and centres it.
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0)
        return SurfaceResult::NotAvailable;
    SDL_RenderPresent(renderer_);
    ++frames_;
    return SurfaceResult::Ok;
}

// The rectangle passed in is in picture coordinates and already taken from the primary.
bool Display::write_window_surface(const Surface& p, SurfaceRect area)
{
    // What a hidden window was given is lost: the first present it shows takes all.
    const bool visible = window_->visible() && !window_->is_minimized();
    // While hidden or minimised nothing is drawn, and shown_ going false makes the first visible
    // present redraw everything with its bars.
    if (!visible) {
        shown_ = false;
        return true;
    }
    if (!shown_) {
        shown_ = true;
        bars_ = true;
    }
    // Nothing dirty and no full redraw pending: the window already shows this frame.
    if ((area.width() <= 0 || area.height() <= 0) && !bars_)
        return true;
    SDL_Surface* target = window_surface_;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    // The update rectangle for the 1:1 path; the scaled path replaces it with what scale_rows
    // wrote.
    SDL_Rect written{place_.x + area.left, place_.y + area.top, area.width(), area.height()};
    bool ok = true;
    const bool covered = place_.x == 0 && place_.y == 0 && place_.w == visible_width_ && place_.h == visible_height_;
    // The surface is cleared to black only when the picture leaves bars.
    if (bars_ && !covered)
        SDL_FillRect(target, nullptr, 0);
    const SurfaceRect all{0, 0, p.width(), p.height()};
    const SurfaceRect& part = bars_ ? all : area;
    // Scaled pictures go through scale_rows; 1:1 pictures copy rows unless the primary already
    // lives in the window's memory, when only the update remains.
    if (place_.w != p.width() || place_.h != p.height()) {
        ok = scale_rows(p, part, format_, target, SDL_Rect{place_.x, place_.y, place_.w, place_.h}, written);
    } else if (!p.external()) {
        // Shifted by the picture's place in the window so that write_rows can address by picture
        // coordinates.
        auto* origin = static_cast<std::uint8_t*>(target->pixels) + static_cast<std::size_t>(place_.y) * static_cast<std::size_t>(target->pitch)
            + static_cast<std::size_t>(place_.x) * static_cast<std::size_t>(target->format->BytesPerPixel);
        ok = write_rows(p, part, format_, origin, target->pitch, target->format->format);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    if (!ok)
        return false;
    // A full redraw updates the whole window, bars included.
    if (bars_) {
        bars_ = false;
        return SDL_UpdateWindowSurface(window_->native()) == 0;
    }
    // Otherwise only the written rectangle is updated, and an empty one needs no update.
    return written.w <= 0 || written.h <= 0 || SDL_UpdateWindowSurfaceRects(window_->native(), &written, 1) == 0;
}

// Only the dirty rectangle of the texture is locked and written; an empty area leaves the texture
// as it is.
bool Display::upload(const Surface& p, const SurfaceRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return true;
    const SDL_Rect rect{area.left, area.top, area.width(), area.height()};
    void* locked = nullptr;
    int locked_pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &locked, &locked_pitch) != 0)
        return false;
    // The lock hands out the rectangle's top-left pixel.
    auto* origin = static_cast<std::uint8_t*>(locked) - static_cast<std::ptrdiff_t>(area.top) * locked_pitch
        - static_cast<std::ptrdiff_t>(area.left) * SDL_BYTESPERPIXEL(texture_format_);
    const bool written = write_rows(p, area, format_, origin, locked_pitch, texture_format_);
    SDL_UnlockTexture(texture_);
    return written;
}

// Presents only when the primary changed since the last present, or is lost, so that present
// reports SurfaceLost.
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
    // In memory, no frame exists before the first present, so an empty frame is returned.
    if (offscreen_ && frames_ == 0)
        return f;
    const std::uint8_t* bits = offscreen_ && !p.kept_in_place_ ? last_.data() : p.bits();
    f.width = p.width();
    f.height = p.height();
    f.argb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    const int bpp = format_.bytes_per_pixel();
    // Pixels are assembled from bytes in little-endian order and then expanded by the format: the
    // 16-bit bytes 0x1F, 0x00 give 0x001F, pure blue in 5-6-5.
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

// Reads what the window shows, falling back to last_frame when there is no window; an empty frame
// means it could not be read.
Frame Display::window_frame() const
{
    LockGuard guard(lock_);
    if (offscreen_)
        return last_frame();
    Frame f;
    f.width = primary_->width();
    f.height = primary_->height();
    f.argb.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    const int pitch = f.width * 4;
    bool read = false;
    if (window_surface_) {
        // The whole window as ARGB, then the window pixel that first shows each picture
        // pixel (a picture shrunk to its window is not read back).
        const SDL_Surface* s = window_surface_;
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
        // 5-6-5 window surfaces are expanded with the primary's own rule, so the pixels compare
        // with last_frame's.
        if (s->format->format == SDL_PIXELFORMAT_RGB565) {
            // Read as the display reads 5-6-5 back.
            const PixelFormat layout = PixelFormat::rgb565();
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) {
                    std::uint16_t v;
                    std::memcpy(&v, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 2, 2);
                    shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w) + static_cast<std::size_t>(x)] =
                        layout.to_argb(v);
                }
            read = true;
        } else {
            read = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                                     shown.data(), s->w * 4) == 0;
        }
        // A picture shown smaller than its size would lose pixels, so it is not read.
        read = read && place_.w >= f.width && place_.h >= f.height;
        for (int y = 0; read && y < f.height; ++y) {
            // The same rounded-up mapping as scale_rows: picture row 1 in a 480-row picture placed
            // 960 rows high is read from window row 2, the first one showing it.
            const long long wy = place_.y + (static_cast<long long>(y) * place_.h + f.height - 1) / f.height;
            for (int x = 0; x < f.width; ++x) {
                const long long wx = place_.x + (static_cast<long long>(x) * place_.w + f.width - 1) / f.width;
                f.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)] =
                    shown[static_cast<std::size_t>(wy) * static_cast<std::size_t>(s->w) + static_cast<std::size_t>(wx)];
            }
        }
    } else if (renderer_) {
        // The renderer reads back in window pixels; the picture fills it when unscaled.
        int output_width = 0, output_height = 0;
        SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
        // Read only when the output is exactly the picture size, so window pixels equal picture
        // pixels.
        if (output_width == f.width && output_height == f.height) {
            const SDL_Rect all{0, 0, f.width, f.height};
            // The logical size would map the rectangle: read in window pixels.
            int logical_width = 0, logical_height = 0;
            SDL_RenderGetLogicalSize(renderer_, &logical_width, &logical_height);
            // The logical size is cleared for the read and restored afterwards.
            SDL_RenderSetLogicalSize(renderer_, 0, 0);
            read = SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, f.argb.data(), pitch) == 0;
            SDL_RenderSetLogicalSize(renderer_, logical_width, logical_height);
        }
    }
    if (!read)
        return Frame{};
    // Alpha is forced opaque in every path, whatever the window surface or renderer returned
    // there.
    for (std::uint32_t& v : f.argb)
        v |= 0xFF000000u;
    return f;
}

// Names the path present takes: memory only, the window surface used directly or copied into, or a
// texture.
std::string Display::presenter() const
{
    LockGuard guard(lock_);
    if (offscreen_)
        return "memory";
    if (window_surface_)
        return primary_->external() ? "window surface" : "window surface copy";
    return "texture";
}

bool save_png(const std::string& path, const Frame& frame, std::string* error)
{
    // An empty frame, or pixels that do not fill width x height, is refused before libpng is
    // called.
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
    // libpng's simplified API needs a zeroed png_image with its version set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 lets libpng take rows as packed at width x 4 bytes; on failure its message
    // is passed on and the image's state freed.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        if (error)
            *error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace platform
