#include "platform/window/window.h"

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/message_box.h"
#include "platform/system/utf8.h"
#include "platform/window/keymap.h"
#include "platform/window/screen_saver.h"
#include "platform/window/session_bus.h"
#include "platform/window/x11_window.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex mode_mutex;
bool offscreen_mode = false;
Desktop offscreen_desktop;
std::function<void(bool)> screen_saver_suspend_handler;

// The video subsystem stays up once started: cursors and windows may be released in
// any order, and SDL must not be shut down under them.
bool ensure_video(std::string* error)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    // SDL leaves the screen saver alone; a window holds it off only while the game is
    // played in the foreground (Window::update_screen_saver_hold).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Closing the window only asks the program to close; SDL_QUIT then means a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL's video start connects to the session bus and waits for its answers with no
    // limit on this thread, and starts a bus where no address is set: it is shown none.
    // The game's own calls go through its own connection, on a thread of its own.
    const detail::VideoStartBusAddress bus;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = std::string("No window system is available: ") + SDL_GetError();
        return false;
    }
    return true;
}

InputEvent event_of(InputEvent::Kind kind)
{
    InputEvent e;
    e.kind = kind;
    return e;
}

std::uint32_t button_bit(MouseButton b)
{
    return b == MouseButton::Left ? mk_lbutton : b == MouseButton::Right ? mk_rbutton : mk_mbutton;
}

} // namespace

void set_offscreen(bool on, const Desktop& desktop)
{
    {
        std::lock_guard<std::mutex> guard(mode_mutex);
        offscreen_mode = on;
        offscreen_desktop = desktop;
    }
    // Off screen there is nobody to click a box away.
    detail::set_message_box_headless(on);
}

void set_screen_saver_suspend_handler(std::function<void(bool suspend)> handler)
{
    std::lock_guard<std::mutex> guard(mode_mutex);
    screen_saver_suspend_handler = std::move(handler);
}

bool is_offscreen()
{
    std::lock_guard<std::mutex> guard(mode_mutex);
    return offscreen_mode;
}

bool query_desktop(Desktop& out, std::string* error)
{
    {
        std::lock_guard<std::mutex> guard(mode_mutex);
        if (offscreen_mode) {
            out = offscreen_desktop;
            return true;
        }
    }
    if (!ensure_video(error))
        return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        if (error)
            *error = std::string("The desktop cannot be read: ") + SDL_GetError();
        return false;
    }
    out.width = mode.w;
    out.height = mode.h;
    out.bits_per_pixel = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
    out.refresh_rate = mode.refresh_rate;
    SDL_Rect usable{0, 0, mode.w, mode.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{0, 0, mode.w, mode.h};
    out.work_area = ScreenRect{usable.x, usable.y, usable.w, usable.h};
    return true;
}

std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error)
{
    if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
        if (error)
            *error = "Invalid window size";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    w->offscreen_ = is_offscreen();
    w->full_screen_ = options.full_screen;
    w->width_ = options.width;
    w->height_ = options.height;
    w->title_ = options.title;

    if (w->offscreen_) {
        Desktop d;
        query_desktop(d);
        w->x_ = options.full_screen ? 0 : options.x != -1 ? options.x : d.work_area.x + (d.work_area.width - options.width) / 2;
        w->y_ = options.full_screen ? 0 : options.y != -1 ? options.y : d.work_area.y + (d.work_area.height - options.height) / 2;
        if (options.visible)
            w->show(true);
        return w;
    }

    if (!ensure_video(error))
        return nullptr;
    Uint32 flags = options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.full_screen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    const int x = options.x == -1 || options.full_screen ? SDL_WINDOWPOS_CENTERED : options.x;
    const int y = options.y == -1 || options.full_screen ? SDL_WINDOWPOS_CENTERED : options.y;
    w->window_ = SDL_CreateWindow(utf8_from_8bit(options.title).c_str(), x, y, options.width, options.height, flags);
    if (!w->window_) {
        if (error)
            *error = std::string("The window cannot be created: ") + SDL_GetError();
        return nullptr;
    }
    w->window_id_ = SDL_GetWindowID(w->window_);
    w->cover_screen();
    SDL_GetWindowPosition(w->window_, &w->x_, &w->y_);
    const Uint32 state = SDL_GetWindowFlags(w->window_);
    w->visible_ = (state & SDL_WINDOW_SHOWN) != 0;
    w->active_ = (state & SDL_WINDOW_INPUT_FOCUS) != 0;
    w->minimized_ = (state & SDL_WINDOW_MINIMIZED) != 0;
    // Where the mouse is now, so that the first move that reports the same point is no move.
    int mouse_x = 0, mouse_y = 0;
    SDL_GetGlobalMouseState(&mouse_x, &mouse_y);
    w->set_mouse(mouse_x - w->x_, mouse_y - w->y_);
    w->update_screen_saver_hold();
    detail::set_message_box_owner(w->window_);
    detail::watch_x11_connection(w->window_);
    return w;
}

Window::~Window()
{
    if (close_hook_)
        close_hook_();
    visible_ = false;
    update_screen_saver_hold();
    if (window_) {
        detail::forget_message_box_owner(window_);
        if (captured_)
            SDL_CaptureMouse(SDL_FALSE);
        // SDL hides the window first and waits for the server to say so, which a lost
        // connection, or a window already gone, never does: the window then goes with the process.
        if (!x11_lost())
            SDL_DestroyWindow(window_);
    }
}

void Window::position(int& x, int& y) const
{
    if (window_)
        SDL_GetWindowPosition(window_, &x, &y);
    else
        x = x_, y = y_;
}

void Window::move(int x, int y)
{
    if (window_) {
        SDL_SetWindowPosition(window_, x, y);
        x_ = x, y_ = y;
        return;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Moved;
    e.x = x;
    e.y = y;
    translate(e);
}

void Window::set_client_size(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    width_ = width;
    height_ = height;
    if (window_)
        SDL_SetWindowSize(window_, width, height);
}

bool Window::x11_lost() const
{
    return detail::x11_connection_lost() || detail::x11_window_gone(window_);
}

bool Window::system_client_size(int& width, int& height) const
{
    if (!window_)
        return false;
    if (detail::x11_client_size(window_, width, height))
        return true;
    SDL_GetWindowSize(window_, &width, &height);
    return width > 0 && height > 0;
}

void Window::cover_screen()
{
    // Full screen is a state that a window manager grants; with none to grant it, the
    // window would keep its windowed size and place (a kiosk, a bare X session).
    if (!window_ || !full_screen_)
        return;
    SDL_Rect screen{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index >= 0 && SDL_GetDisplayBounds(index, &screen) == 0)
        detail::x11_cover_unmanaged(window_, screen.x, screen.y, screen.w, screen.h);
}

bool Window::hardware_rendering_possible() const
{
    if (!window_)
        return false;
    bool hardware = true;
    detail::x11_direct_rendering(window_, hardware);
    return hardware;
}

void Window::set_title(const std::string& title)
{
    title_ = title;
    if (window_)
        SDL_SetWindowTitle(window_, utf8_from_8bit(title).c_str());
}

bool Window::set_icon(const std::uint32_t* argb, int width, int height)
{
    if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return false;
    icon_.assign(argb, argb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!window_)
        return true;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return false;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
    return true;
}

void Window::show(bool activate)
{
    visible_ = true;
    update_screen_saver_hold();
    if (window_) {
        // Showing, hiding and restoring wait for the server's answer, which a lost
        // connection, or a window gone, never gives.
        if (x11_lost())
            return;
        SDL_ShowWindow(window_);
        cover_screen();
        if (activate)
            SDL_RaiseWindow(window_);
        return;
    }
    if (activate && !active_)
        translate(event_of(InputEvent::Kind::FocusGained));
}

void Window::hide()
{
    visible_ = false;
    update_screen_saver_hold();
    if (window_ && !x11_lost())
        SDL_HideWindow(window_);
}

void Window::restore_and_raise()
{
    if (window_) {
        if (x11_lost())
            return;
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
        return;
    }
    if (minimized_)
        translate(event_of(InputEvent::Kind::Restored));
    if (!active_)
        translate(event_of(InputEvent::Kind::FocusGained));
}

void Window::update_screen_saver_hold()
{
    const bool hold = visible_ && active_ && !minimized_;
    if (hold == holds_screen_saver_)
        return;
    holds_screen_saver_ = hold;
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> guard(mode_mutex);
        handler = screen_saver_suspend_handler;
    }
    if (handler) {
        handler(hold);
        return;
    }
    if (!window_)
        return;
    // Desktops blank and lock the screen from their own idle timers, which only the
    // session bus holds off.
    if (!session_screen_saver_)
        session_screen_saver_ = std::make_unique<detail::SessionScreenSaverHold>();
    if (hold)
        session_screen_saver_->hold(utf8_from_8bit(title_));
    else
        session_screen_saver_->release();
    // One that started while the game was away ends as it comes back, not at the next move
    // of the mouse.
    if (hold)
        detail::reset_x11_screen_saver(window_);
    // The X server is told directly: SDL's switch, once it held the screen saver off, did
    // not let it start again on every system (a minimised game kept it off until it quit).
    resets_screen_saver_ = false;
    if (detail::suspend_x11_screen_saver(window_, hold))
        return;
    // A server without the suspend request has its screen saver started again, as SDL
    // would, but here: SDL's switch would also ask the desktop's service through SDL's own
    // connection to the session bus, and wait for its answer.
    if (detail::is_x11_window(window_)) {
        resets_screen_saver_ = hold;
        screen_saver_reset_at_ = milliseconds();
        return;
    }
    if (hold)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool Window::screen_saver(ScreenSaverStatus& out) const
{
    if (window_) {
        if (!detail::query_x11_screen_saver(window_, out))
            return false;
    } else {
        if (!has_offscreen_screen_saver_)
            return false;
        out = offscreen_screen_saver_;
    }
    // Held off by this window, it does not start.
    if (holds_screen_saver_)
        out.active = false;
    return true;
}

void Window::set_offscreen_screen_saver(const ScreenSaverStatus& status)
{
    has_offscreen_screen_saver_ = true;
    offscreen_screen_saver_ = status;
}

void Window::post(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam)
{
    queue_.push_back(WindowMessage{message, wparam, lparam});
}

void Window::post_message(const WindowMessage& message)
{
    queue_.push_back(message);
}

bool Window::next_message(WindowMessage& out)
{
    if (queue_.empty())
        return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

void Window::default_action(const WindowMessage& message)
{
    // Alt+F4 asks to close, as the system's own handling of the key does.
    if (message.message == msg::SysKeyDown && message.wparam == vk::F4)
        post(msg::Close, 0, 0);
}

void Window::set_timer(std::uint32_t id, std::uint32_t period_ms)
{
    kill_timer(id);
    timers_.push_back(Timer{id, std::max<std::uint32_t>(period_ms, 1), milliseconds()});
}

void Window::kill_timer(std::uint32_t id)
{
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }), timers_.end());
}

void Window::cursor_position(int& x, int& y) const
{
    const std::uint64_t xy = mouse_xy_.load();
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(xy >> 32));
    y = static_cast<std::int32_t>(static_cast<std::uint32_t>(xy));
}

void Window::map_pointer(const ScreenRect& area, int picture_width, int picture_height)
{
    picture_area_ = area;
    picture_width_ = picture_width;
    picture_height_ = picture_height;
}

void Window::to_picture(int& x, int& y) const
{
    if (picture_area_.width <= 0 || picture_area_.height <= 0)
        return;
    const auto map = [](int v, int origin, int extent, int picture) {
        const long long d = static_cast<long long>(v - origin) * picture;
        // Rounded down, also left of the picture.
        return static_cast<int>(d >= 0 ? d / extent : -((-d + extent - 1) / extent));
    };
    x = map(x, picture_area_.x, picture_area_.width, picture_width_);
    y = map(y, picture_area_.y, picture_area_.height, picture_height_);
}

void Window::set_mouse(int x, int y)
{
    mouse_xy_.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 | static_cast<std::uint32_t>(y));
}

void Window::capture_mouse(bool capture)
{
    if (capture == captured_)
        return;
    captured_ = capture;
    if (window_)
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); // unsupported drivers simply do without
}

void Window::set_cursor(Cursor* cursor)
{
    cursor_ = cursor;
    if (!window_)
        return;
    SDL_Cursor* native = cursor ? cursor->native() : nullptr;
    if (native) {
        SDL_SetCursor(native);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

std::uint32_t Window::mouse_keys() const
{
    return buttons_ | (shift_ ? mk_shift : 0) | (control_ ? mk_control : 0);
}

void Window::inject(const InputEvent& event)
{
    translate(event);
}

void Window::translate(const InputEvent& e)
{
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::KeyDown: {
        const std::uint32_t key = e.key & 0xFF;
        if (key == 0)
            return;
        if (key == vk::Control)
            control_ = true;
        else if (key == vk::Menu)
            alt_ = true;
        else if (key == vk::Shift)
            shift_ = true;
        const bool sys = (alt_ && !control_) || key == vk::F10;
        const std::int32_t lparam = 1 | (alt_ ? key_alt_down : 0) | (e.repeat || keys_down_[key] ? key_was_down : 0);
        keys_down_[key] = true;
        post(sys ? msg::SysKeyDown : msg::KeyDown, key, lparam);

        // The characters that the system makes of keys rather than of typed text.
        std::uint32_t ch = 0;
        if (key == vk::Back || key == vk::Tab || key == vk::Escape || key == vk::Return)
            ch = key;
        else if (control_ && !alt_ && key >= 'A' && key <= 'Z')
            ch = key - 'A' + 1;
        if (ch != 0)
            post(alt_ && !control_ ? msg::SysChar : msg::Char, ch, lparam);
        break;
    }
    case K::KeyUp: {
        const std::uint32_t key = e.key & 0xFF;
        if (key == 0)
            return;
        const bool sys = (alt_ && !control_) || key == vk::F10;
        const std::int32_t lparam = 1 | (alt_ && key != vk::Menu ? key_alt_down : 0) | key_was_down | key_released;
        if (key == vk::Control)
            control_ = false;
        else if (key == vk::Menu)
            alt_ = false;
        else if (key == vk::Shift)
            shift_ = false;
        keys_down_[key] = false;
        post(sys ? msg::SysKeyUp : msg::KeyUp, key, lparam);
        break;
    }
    case K::Text: {
        std::size_t pos = 0;
        while (pos < e.text.size()) {
            const char32_t c = decode_utf8(e.text, pos);
            char b = 0;
            // Control characters come from keys (above); typed text never repeats them.
            if (c < 0x20 || c == 0x7F || !from_unicode(c, b))
                continue;
            post(alt_ && !control_ ? msg::SysChar : msg::Char, static_cast<unsigned char>(b), 1);
        }
        break;
    }
    case K::MouseMove:
        set_mouse(e.x, e.y);
        if (e.x >= 0 && e.y >= 0 && e.x < width_ && e.y < height_)
            mouse_inside_ = true;
        post(msg::MouseMove, mouse_keys(), make_point_lparam(e.x, e.y));
        break;
    case K::ButtonDown: {
        set_mouse(e.x, e.y);
        buttons_ |= button_bit(e.button);
        const bool dbl = e.clicks >= 2 && e.clicks % 2 == 0;
        const std::uint32_t m = e.button == MouseButton::Left ? (dbl ? msg::LButtonDoubleClick : msg::LButtonDown)
            : e.button == MouseButton::Right                  ? (dbl ? msg::RButtonDoubleClick : msg::RButtonDown)
                                                              : (dbl ? msg::MButtonDoubleClick : msg::MButtonDown);
        post(m, mouse_keys(), make_point_lparam(e.x, e.y));
        break;
    }
    case K::ButtonUp: {
        set_mouse(e.x, e.y);
        buttons_ &= ~button_bit(e.button);
        const std::uint32_t m = e.button == MouseButton::Left ? msg::LButtonUp
            : e.button == MouseButton::Right                  ? msg::RButtonUp
                                                              : msg::MButtonUp;
        post(m, mouse_keys(), make_point_lparam(e.x, e.y));
        break;
    }
    case K::Wheel: {
        if (e.wheel == 0)
            return;
        const int delta = std::clamp(e.wheel, -273, 273) * wheel_delta; // stays within 16 bits
        int mx = 0, my = 0;
        cursor_position(mx, my);
        const std::uint32_t wparam = static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(delta))) << 16 | mouse_keys();
        // The wheel's point is on the screen, as the system reports it.
        post(msg::MouseWheel, wparam, make_point_lparam(x_ + mx, y_ + my));
        break;
    }
    case K::FocusGained:
        active_ = true;
        update_screen_saver_hold();
        post(msg::ActivateApp, 1, 0);
        break;
    case K::FocusLost:
        active_ = false;
        // Keys released elsewhere never report here: start from nothing held.
        control_ = alt_ = shift_ = false;
        std::fill(keys_down_.begin(), keys_down_.end(), false);
        update_screen_saver_hold();
        post(msg::ActivateApp, 0, 0);
        break;
    case K::Minimized:
        minimized_ = true;
        maximized_ = false;
        update_screen_saver_hold();
        post(msg::Size, size_minimized, 0);
        break;
    case K::Restored:
        minimized_ = false;
        maximized_ = false;
        update_screen_saver_hold();
        post(msg::Size, size_restored, make_point_lparam(width_, height_));
        break;
    case K::Maximized:
        minimized_ = false;
        maximized_ = true;
        update_screen_saver_hold();
        post(msg::Size, size_maximized, make_point_lparam(width_, height_));
        break;
    case K::Moved:
        x_ = e.x;
        y_ = e.y;
        post(msg::Move, 0, make_point_lparam(e.x, e.y));
        break;
    case K::Exposed:
        post(msg::Paint, 0, 0);
        break;
    case K::CloseRequested:
        post(msg::Close, 0, 0);
        break;
    case K::SessionEnding:
        post(msg::EndSession, 1, 0);
        break;
    case K::MouseEntered:
        mouse_inside_ = true;
        break;
    case K::MouseLeft:
        mouse_inside_ = false;
        break;
    }
}

void Window::wait(std::uint32_t ms)
{
    if (!queue_.empty() || ms == 0)
        return;
    if (!window_) {
        sleep_ms(ms);
        return;
    }
    if (pending_event_ || (!connection_lost_reported_ && x11_lost()))
        return;
    // The event that ends the wait is taken out of SDL's queue: it is the first one the next
    // pump translates.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::uint32_t>(ms, 1u << 30))) == 1)
        pending_event_ = std::make_unique<SDL_Event>(event);
    waited_out_ = !pending_event_;
}

void Window::pump()
{
    if (resets_screen_saver_ && milliseconds() - screen_saver_reset_at_ >= screen_saver_reset_ms) {
        detail::reset_x11_screen_saver(window_);
        screen_saver_reset_at_ = milliseconds();
    }
    // A wait that ran out asked the window system just now, and it had nothing: the next
    // pump does not ask again (what comes meanwhile ends the next wait at once).
    const bool asked = waited_out_;
    waited_out_ = false;
    // The window system is gone, or the window with it: the program ends as at the end of
    // the session.
    if (window_ && !connection_lost_reported_ && x11_lost()) {
        connection_lost_reported_ = true;
        translate(event_of(InputEvent::Kind::SessionEnding));
    }
    if (window_) {
        SDL_Event ev;
        for (;;) {
            if (pending_event_) {
                ev = *pending_event_;
                pending_event_.reset();
            } else if (asked || !SDL_PollEvent(&ev)) {
                break;
            }
            InputEvent e;
            using K = InputEvent::Kind;
            bool mine = true;
            switch (ev.type) {
            case SDL_QUIT: // a signal or the session ending
                e.kind = K::SessionEnding;
                break;
            case SDL_WINDOWEVENT:
                mine = ev.window.windowID == window_id_;
                switch (ev.window.event) {
                case SDL_WINDOWEVENT_SHOWN: // also a window that SDL made anew (for OpenGL)
                    if (mine)
                        cover_screen();
                    mine = false;
                    break;
                case SDL_WINDOWEVENT_EXPOSED: e.kind = K::Exposed; break;
                case SDL_WINDOWEVENT_MOVED:
                    e.kind = K::Moved;
                    e.x = ev.window.data1;
                    e.y = ev.window.data2;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED: e.kind = K::Minimized; break;
                case SDL_WINDOWEVENT_MAXIMIZED: e.kind = K::Maximized; break;
                case SDL_WINDOWEVENT_RESTORED: e.kind = K::Restored; break;
                case SDL_WINDOWEVENT_ENTER: e.kind = K::MouseEntered; break;
                case SDL_WINDOWEVENT_LEAVE: e.kind = K::MouseLeft; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = K::FocusGained; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = K::FocusLost; break;
                case SDL_WINDOWEVENT_CLOSE: e.kind = K::CloseRequested; break;
                default: mine = false; break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                mine = ev.key.windowID == window_id_ || ev.key.windowID == 0;
                if (mine && ev.key.keysym.sym == SDLK_MODE && ev.key.repeat == 0) {
                    // AltGr reports as Control with Alt, as on the system the engine was
                    // written for, so that the characters it types stay characters.
                    InputEvent m;
                    const bool down = ev.type == SDL_KEYDOWN;
                    m.kind = down ? K::KeyDown : K::KeyUp;
                    m.key = down ? vk::Control : vk::Menu;
                    translate(m);
                    m.key = down ? vk::Menu : vk::Control;
                    translate(m);
                    mine = false;
                    break;
                }
                e.kind = ev.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
                e.key = virtual_key(ev.key.keysym.sym, ev.key.keysym.scancode);
                e.repeat = ev.key.repeat != 0;
                break;
            case SDL_TEXTINPUT:
                mine = ev.text.windowID == window_id_ || ev.text.windowID == 0;
                e.kind = K::Text;
                e.text = ev.text.text;
                break;
            case SDL_MOUSEMOTION:
                mine = ev.motion.windowID == window_id_;
                e.kind = K::MouseMove;
                e.x = ev.motion.x;
                e.y = ev.motion.y;
                to_picture(e.x, e.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                mine = ev.button.windowID == window_id_
                    && (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT || ev.button.button == SDL_BUTTON_MIDDLE);
                e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? K::ButtonDown : K::ButtonUp;
                e.button = ev.button.button == SDL_BUTTON_LEFT ? MouseButton::Left
                    : ev.button.button == SDL_BUTTON_RIGHT     ? MouseButton::Right
                                                               : MouseButton::Middle;
                e.x = ev.button.x;
                e.y = ev.button.y;
                to_picture(e.x, e.y);
                e.clicks = ev.button.clicks;
                break;
            case SDL_MOUSEWHEEL:
                mine = ev.wheel.windowID == window_id_;
                e.kind = K::Wheel;
                e.wheel = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                render_resets_.fetch_add(1);
                mine = false;
                break;
            default:
                mine = false;
                break;
            }
            if (mine)
                translate(e);
        }
    }
    const std::uint64_t now = milliseconds();
    for (Timer& t : timers_) {
        if (now - t.last >= t.period) {
            t.last = now;
            post(msg::Timer, t.id, 0);
        }
    }
}

} // namespace platform
