#pragma once
#include "platform/window/cursor.h"
#include "platform/window/messages.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

namespace detail {
class SessionScreenSaverHold;
}

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the engine asks of the screen the window lives on.
struct Desktop {
    int width = 1024;
    int height = 768;
    int bits_per_pixel = 32;
    ScreenRect work_area{0, 0, 1024, 768}; // the desktop less task bars and panels
    int refresh_rate = 60;                 // Hz; 0 when the system does not say
};

// Off-screen mode: windows are made without any window system, take their input only
// from Window::inject and post_message, and their displays keep frames in memory.
// Tests switch it on before the engine makes its window; desktop is the screen they
// pretend to have.
void set_offscreen(bool on, const Desktop& desktop = Desktop{});
bool is_offscreen();

// The desktop of the first screen (the off-screen one in off-screen mode). False, with
// a reason in error when there is no window system.
bool query_desktop(Desktop& out, std::string* error = nullptr);

// Tests watch the screen-saver hold: while a handler is set, every change of a window's
// hold goes to it (true: the system screen saver is held off; false: it may start again)
// instead of to the window system, off-screen windows' too. An empty function removes it.
void set_screen_saver_suspend_handler(std::function<void(bool suspend)> handler);

enum class MouseButton { Left, Right, Middle };

// One piece of input or window news as the window system reports it. Window turns these
// into window messages in the order the engine expects; off-screen tests inject them.
struct InputEvent {
    enum class Kind {
        KeyDown,        // key: virtual-key code; repeat: held down and repeating
        KeyUp,          // key
        Text,           // text: UTF-8 typed characters
        MouseMove,      // x, y: client point
        ButtonDown,     // button, x, y, clicks: 1 for a press, 2 for the second of a double click, ...
        ButtonUp,       // button, x, y
        Wheel,          // wheel: notches, positive away from the user
        FocusGained,
        FocusLost,
        Minimized,
        Restored,
        Maximized,
        Moved,          // x, y: new client top-left on the screen
        Exposed,        // the window needs painting
        CloseRequested, // the close box, or Alt+F4 handled by the window manager
        SessionEnding,  // the process is told to end (the session ends, or a signal)
        MouseEntered,
        MouseLeft,
    };
    Kind kind = Kind::MouseMove;
    std::uint32_t key = 0;
    bool repeat = false;
    std::string text;
    int x = 0, y = 0;
    MouseButton button = MouseButton::Left;
    int clicks = 1;
    int wheel = 0;
};

// The system screen saver as the window system reports it.
struct ScreenSaverStatus {
    int timeout_seconds = 0;   // the user's idle time before it starts
    bool active = false;       // it starts after the timeout (on, and not held off)
    bool running = false;      // it runs now
    std::uint32_t idle_ms = 0; // time since the user's last input, anywhere on the screen
};

struct WindowOptions {
    std::string title;     // 8-bit code page text
    int width = 640;       // client size; in full screen the picture the display scales up
    int height = 480;
    bool full_screen = false;
    int x = -1, y = -1;    // client top-left on the screen; -1 leaves it to the system
    bool visible = false;  // shown at once; otherwise show() shows it
    bool resizable = false;
};

// The program's main window. Everything here runs on the thread that made the window,
// except mouse_inside and cursor_position, which the cursor thread may call.
//
// Messages: pump() takes what the window system reports and turns it into window
// messages at the end of the queue, with a msg::Timer for every timer that is due;
// next_message() takes them out one by one. What the engine does not handle itself goes
// to default_action(), which does what the system would (Alt+F4 asks to close).
//
// Translation: keys give msg::KeyDown / KeyUp with virtual-key codes, or SysKeyDown /
// SysKeyUp while Alt is down without Control (and for F10); typed text gives one
// msg::Char per character in the program's code page (SysChar while Alt is down without
// Control); Backspace, Tab, Enter and Escape give their characters 8, 9, 13 and 27, and
// Control with a letter gives 1 to 26, as the engine's text entry expects. The second
// press of a double click gives the button's double-click message. The wheel gives
// msg::MouseWheel with wheel_delta per notch. Focus gives msg::ActivateApp, minimising,
// restoring and maximising msg::Size, moving msg::Move, exposing msg::Paint, the close
// request msg::Close and the end of the session (SIGTERM, SIGINT, or the X server gone)
// msg::EndSession.
class Window {
public:
    // A new window (an off-screen one in off-screen mode). Null, with the reason in
    // error, when no window system can be had or the window cannot be made.
    static std::unique_ptr<Window> create(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool offscreen() const { return offscreen_; }
    bool full_screen() const { return full_screen_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Client top-left on the screen; moving is for windowed mode.
    void position(int& x, int& y) const;
    void move(int x, int y);
    // A new client size (windowed mode), for a picture widened to another aspect. Sizes
    // that are not positive are ignored.
    void set_client_size(int width, int height);

    void set_title(const std::string& title);
    const std::string& title() const { return title_; }
    // 32-bit ARGB pixels, rows of width pixels. False when the size is not positive.
    bool set_icon(const std::uint32_t* argb, int width, int height);
    // The icon last set (off-screen windows keep it for tests).
    const std::vector<std::uint32_t>& icon() const { return icon_; }

    void show(bool activate);
    void hide();
    bool visible() const { return visible_; }
    // Restores a minimised window and brings it to the front with the input focus.
    void restore_and_raise();

    bool is_active() const { return active_; }
    bool is_minimized() const { return minimized_; }
    bool is_maximized() const { return maximized_; }

    // The screen saver of the window's screen: false when the window system reports none
    // (no X server, or one without the screen-saver extension). Off-screen windows report
    // what set_offscreen_screen_saver gave, none until then.
    bool screen_saver(ScreenSaverStatus& out) const;
    void set_offscreen_screen_saver(const ScreenSaverStatus& status);
    // While the window is shown, active and not minimised, the system screen saver is held
    // off (the X server's and the desktop session's): nobody is idle who plays in the
    // foreground. One that runs when the window comes to the front ends.
    bool holds_screen_saver() const { return holds_screen_saver_; }

    void pump();
    // Waits until the window system has news (input, a window event) or ms have passed;
    // returns at once while messages wait in the queue. The news stays for pump().
    // Off-screen windows, whose input comes from the same thread, only sleep.
    void wait(std::uint32_t ms);
    bool next_message(WindowMessage& out);
    std::size_t pending_messages() const { return queue_.size(); }
    void post_message(const WindowMessage& message);
    void inject(const InputEvent& event);
    void default_action(const WindowMessage& message);

    // A timer posts msg::Timer with its id at most once per pump when its period has
    // passed. Setting an existing id restarts it.
    void set_timer(std::uint32_t id, std::uint32_t period_ms);
    void kill_timer(std::uint32_t id);

    // Whether the mouse is over the client area, and its last client position.
    bool mouse_inside() const { return mouse_inside_.load(); }
    void cursor_position(int& x, int& y) const;
    // While captured, the window keeps getting mouse input outside its area.
    void capture_mouse(bool capture);
    bool mouse_captured() const { return captured_; }
    // The cursor shown over the window; null hides it. The window does not own it.
    void set_cursor(Cursor* cursor);
    Cursor* cursor() const { return cursor_; }

    // The client size the window system gives the window now, which is where a picture
    // shows: on X the server's, since SDL gives a full-screen window the desktop's size
    // before a window manager grants it. (Where no window manager runs, a full-screen
    // window sizes itself to the screen.) Elsewhere SDL's size. False off screen.
    bool system_client_size(int& width, int& height) const;
    // Whether OpenGL could draw with graphics hardware here: false where the window system
    // offers no direct rendering (on X none of DRI3, DRI2 and NV-GLX), so that OpenGL would
    // only rasterise on the processor. True where it cannot tell; false off screen.
    bool hardware_rendering_possible() const;

    // For the display layer: the SDL window (null off screen), and a count that grows
    // whenever the window system threw away what was uploaded for drawing.
    SDL_Window* native() const { return window_; }
    std::uint32_t render_resets() const { return render_resets_.load(); }
    // Run once when the window goes away, before the window system's window does: the
    // display releases what it drew with. An empty function removes it.
    void set_close_hook(std::function<void()> hook) { close_hook_ = std::move(hook); }
    // Where a display that scales the picture itself placed it in the window: pointer
    // positions are then reported in picture coordinates (a renderer maps them on its
    // own). An empty area maps nothing.
    void map_pointer(const ScreenRect& area, int picture_width, int picture_height);

private:
    Window() = default;
    void translate(const InputEvent& event);
    void post(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam);
    std::uint32_t mouse_keys() const;
    void set_mouse(int x, int y);
    void to_picture(int& x, int& y) const;
    void update_screen_saver_hold();
    void cover_screen();
    // The X server is gone, or the window is gone from it.
    bool x11_lost() const;

    bool offscreen_ = true;
    SDL_Window* window_ = nullptr;
    std::uint32_t window_id_ = 0;
    bool full_screen_ = false;
    int width_ = 0, height_ = 0;
    int x_ = 0, y_ = 0;
    std::string title_;
    std::vector<std::uint32_t> icon_;
    bool visible_ = false;
    bool active_ = false;
    bool minimized_ = false;
    bool maximized_ = false;
    bool captured_ = false;
    Cursor* cursor_ = nullptr;
    bool holds_screen_saver_ = false;
    // Where the X server cannot suspend its screen saver, the hold starts it again this often.
    static constexpr std::uint64_t screen_saver_reset_ms = 30000;
    bool resets_screen_saver_ = false;
    std::uint64_t screen_saver_reset_at_ = 0;
    std::unique_ptr<detail::SessionScreenSaverHold> session_screen_saver_;
    bool has_offscreen_screen_saver_ = false;
    ScreenSaverStatus offscreen_screen_saver_;

    // Key and button state as the messages so far leave it.
    bool control_ = false, alt_ = false, shift_ = false;
    std::uint32_t buttons_ = 0; // mk_lbutton, mk_rbutton, mk_mbutton
    std::vector<bool> keys_down_ = std::vector<bool>(256, false);

    std::deque<WindowMessage> queue_;
    std::unique_ptr<SDL_Event> pending_event_; // the one that ended the last wait
    bool waited_out_ = false;                  // the last wait ran out without news
    bool connection_lost_reported_ = false;    // the X server or the window went away, and it was said
    struct Timer {
        std::uint32_t id;
        std::uint32_t period;
        std::uint64_t last;
    };
    std::vector<Timer> timers_;

    std::atomic<bool> mouse_inside_{false};
    std::atomic<std::uint64_t> mouse_xy_{0};
    std::atomic<std::uint32_t> render_resets_{0};
    std::function<void()> close_hook_;
    ScreenRect picture_area_;
    int picture_width_ = 0, picture_height_ = 0;
};

} // namespace platform
