#pragma once
#include "platform/display/surface.h"
#include "platform/system/lock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class Window;

struct DisplayOptions {
    bool windowed = true;
    int width = 640;           // the picture: primary, back buffer and draw surfaces
    int height = 480;
    int full_screen_bits = 16; // depth in full screen; a window takes the desktop's
    bool back_buffer = false;  // give the primary a back buffer to flip (full screen)
};

// A presented picture as opaque ARGB, rows of width pixels.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// What a window shows. The primary surface is the window's client area: its (0, 0) is
// the client's top-left corner, so rectangles on it never add the window's position.
// Whatever is blitted or flipped onto the primary is shown by present(), and only the
// part of the primary written since the last present (Surface::dirty) travels.
//
// Where the window system's renderer draws on the processor anyway (SDL's software
// renderer, or OpenGL on a software driver) and the picture fills the window unscaled,
// the display writes into the window's own surface: a primary in the window surface's
// layout without back buffer keeps its pixels there, so that a blt onto the primary is
// the one pass into the window; otherwise present() converts the written rows into it.
// Elsewhere present() writes the rows into one locked streaming texture in the
// texture's own layout (a 16-bit texture for a 16-bit picture where the renderer has
// one) and the renderer scales it to the window with its aspect kept (full screen fills
// the desktop with bars where the aspects differ).
// Off screen nothing is shown; present() keeps the primary's picture as the last frame,
// so tests compare pixels and save pictures (a later write onto the primary does not
// change it).
//
// The display's lock is the one lock that guards its surfaces against the cursor thread;
// present() takes it, and callers hold it around every other use of shared surfaces.
class Display {
public:
    // Opens the display for the window; a window has one display at a time. A window takes the desktop's depth: one other
    // than 16 or 32 bits gives InvalidPixelFormat. Full screen takes
    // options.full_screen_bits: other than 16 or 32 gives DisplayModeFailed. No window
    // system, or no way to draw into the window, gives NotAvailable with a reason in error.
    static std::unique_ptr<Display> open(Window& window, const DisplayOptions& options, SurfaceResult& result,
                                         std::string* error = nullptr);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool offscreen() const { return offscreen_; }
    bool windowed() const { return options_.windowed; }
    // 16-bit displays are 5-6-5; 32-bit displays are 8-8-8 with an unused top byte.
    const PixelFormat& format() const { return format_; }
    // The screen's refresh rate in hertz; 0 when the system does not report it.
    int refresh_rate() const { return refresh_rate_; }

    const std::shared_ptr<Surface>& primary() const { return primary_; }
    Surface* back_buffer() const { return primary_->back_buffer(); }

    // A new surface in the display's layout. Null, with the result, when the size is not
    // positive or too large.
    std::shared_ptr<Surface> create_surface(int width, int height, SurfaceMemory memory, SurfaceResult* result = nullptr);

    RecursiveLock& lock() { return lock_; }

    // Shows the primary; call it on the window's thread. SurfaceLost when the surfaces
    // were lost (the caller opens the display again), NotAvailable when drawing into the
    // window failed.
    SurfaceResult present();
    // present() only when the primary changed since the last present: the main loop
    // calls it after taking the window's messages, so that the software cursor that
    // another thread moved on the primary shows without a new frame.
    SurfaceResult present_if_changed();
    std::uint64_t frames_presented() const { return frames_; }

    // Marks every live surface of the display lost, as a reset of the window system does.
    void lose_surfaces();

    // The last frame present() showed (empty before the first).
    Frame last_frame() const;
    // What reached the window, read back from the window surface or the renderer (off
    // screen the last frame), at the picture's size.
    Frame window_frame() const;
    // How frames reach the window: "memory" off screen, "window surface" (primary kept in
    // it), "window surface copy" or "texture".
    std::string presenter() const;

private:
    Display() = default;
    bool lost() const;
    // Writes the rectangle of the primary into the locked streaming texture, or into the
    // window surface, in its layout.
    bool upload(const Surface& primary, const SurfaceRect& area);
    bool write_window_surface(const Surface& primary, SurfaceRect area);
    // Drops what the display draws with in the window system (the primary keeps its
    // picture in memory of its own).
    void release_window();
    // Takes the window's surface and places the picture in the part of it that the window
    // really has. False when the window has no surface.
    bool place_in_window_surface();
    // Places the picture again when the window's size changed since (a full screen
    // granted late). False when the window has no surface any more.
    bool follow_window();
    // Told of every event: notes the window's changes of place, size and visibility.
    static int watch_window(void* display, SDL_Event* event);

    Window* window_ = nullptr;
    bool offscreen_ = true;
    DisplayOptions options_;
    PixelFormat format_;
    int refresh_rate_ = 0;
    mutable RecursiveLock lock_;
    std::shared_ptr<Surface> primary_;
    std::vector<std::weak_ptr<Surface>> surfaces_;
    std::uint32_t resets_seen_ = 0;
    bool hooked_ = false; // the window tells this display when it goes away
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t texture_format_ = 0;
    SDL_Surface* window_surface_ = nullptr;
    struct Place {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Place place_;       // the picture's place in the window surface
    int visible_width_ = 0, visible_height_ = 0; // the part of the window surface that the window shows
    std::uint32_t window_id_ = 0;
    std::atomic<bool> window_changed_{false};
    bool watching_ = false;
    bool bars_ = false;  // the whole window is still to be written (the bars around the picture too)
    bool shown_ = false; // the window has been visible since the last present
    std::uint64_t frames_ = 0;
    std::uint64_t presented_changes_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> last_;
};

// Writes a frame as an 8-bit RGBA PNG file. False, with a reason in error, on failure.
bool save_png(const std::string& path, const Frame& frame, std::string* error = nullptr);

} // namespace platform
