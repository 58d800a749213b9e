/*
 * Tests the platform window layer in two modes and checks that both turn events into the same
 * Windows-style messages. In offscreen mode, `InputEvent`s are injected directly and the resulting
 * `WindowMessage`s are taken from the window's queue with `next_message`. In the other mode, a
 * real SDL window runs on the dummy driver: pushed SDL events only become messages when `pump`
 * runs. `set_offscreen` must be called before `Window::create`, because that is how the window
 * learns its desktop, and the mode is process-wide, so each test puts it back. Key mapping,
 * cursors, the clipboard and holding the screen saver are checked alongside the messages.
 */
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "platform/window/keymap.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace platform;
using K = InputEvent::Kind;

namespace {

// `repeat` marks an auto-repeated press, which the key-data test expects to show up as
// `key_was_down` in the message's lparam.
InputEvent key_down(std::uint32_t key, bool repeat = false)
{
    InputEvent e;
    e.kind = K::KeyDown;
    e.key = key;
    e.repeat = repeat;
    return e;
}

InputEvent key_up(std::uint32_t key)
{
    InputEvent e;
    e.kind = K::KeyUp;
    e.key = key;
    return e;
}

// The text is UTF-8 as a window system delivers it, and the window turns it into `Char` messages
// in its own code page.
InputEvent text(const std::string& t)
{
    InputEvent e;
    e.kind = K::Text;
    e.text = t;
    return e;
}

// `button` and `clicks` are filled even for moves and releases; a press with `clicks` 2 is what
// becomes a double-click message.
InputEvent mouse(K kind, int x, int y, MouseButton b = MouseButton::Left, int clicks = 1)
{
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = b;
    e.clicks = clicks;
    return e;
}

InputEvent simple(K kind)
{
    InputEvent e;
    e.kind = kind;
    return e;
}

// Only `message` and `wparam` are compared here; tests that care about lparam read it from the
// returned messages themselves.
struct Expected {
    std::uint32_t message;
    std::uint32_t wparam;
};

// Empties the queue in posting order, so a second call right after returns nothing; this is also
// how tests throw away messages they don't check.
std::vector<WindowMessage> drain(Window& w)
{
    std::vector<WindowMessage> out;
    WindowMessage m;
    while (w.next_message(m))
        out.push_back(m);
    return out;
}

class OffscreenWindow : public testing::Test {
protected:
    // The work area starts 30 pixels down and is 994 high, so a centred 800x600 window lands at x
    // (1280-800)/2 = 240 and y 30 + (994-600)/2 = 227, as the placement test expects.
    void SetUp() override
    {
        Desktop d;
        d.width = 1280;
        d.height = 1024;
        d.work_area = ScreenRect{0, 30, 1280, 994};
        set_offscreen(true, d);
        WindowOptions o;
        o.title = "Lexorb";
        o.width = 800;
        o.height = 600;
        window = Window::create(o);
        ASSERT_TRUE(window);
    }
    // The fixture's window is destroyed after `TearDown`, and destroying a window that holds the
    // screen saver calls the handler. Clearing the handler first keeps that call away from a
    // lambda whose captured vector has already gone. Turning offscreen mode off lets later tests
    // make real SDL windows.
    void TearDown() override
    {
        set_screen_saver_suspend_handler({});
        set_offscreen(false);
    }

    // All events are injected before any message is read, so the result also contains anything
    // that was already waiting in the queue.
    std::vector<WindowMessage> feed(const std::vector<InputEvent>& events)
    {
        for (const InputEvent& e : events)
            window->inject(e);
        return drain(*window);
    }

    std::unique_ptr<Window> window;
};

// An `ASSERT` inside this void helper only returns from the helper, so on a size mismatch the
// calling test carries on with its remaining checks.
void expect_messages(const std::vector<WindowMessage>& got, const std::vector<Expected>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << what << " #" << i;
        EXPECT_EQ(got[i].wparam, want[i].wparam) << what << " #" << i;
    }
}

} // namespace

TEST_F(OffscreenWindow, KeysBecomeKeyAndCharacterMessages)
{
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        std::vector<Expected> want;
    };
    // The control characters are the letter's place in the alphabet: C gives 3, V gives 22 and Z
    // gives 26, while Ctrl is held. With Alt held, a key's release is also a system message, as
    // the Enter case shows.
    const std::vector<Case> cases = {
        {"plain letter: the character comes from the typed text",
         {key_down('A'), text("a"), key_up('A')},
         {{msg::KeyDown, 'A'}, {msg::Char, 'a'}, {msg::KeyUp, 'A'}}},
        {"Cyrillic text in the code page; a character it lacks is dropped",
         {text("\xD1\x91\xE4\xB8\xAD\xD0\xAF")},
         {{msg::Char, 0xB8}, {msg::Char, 0xDF}}},
        {"Enter, Backspace, Tab and Escape give their characters",
         {key_down(vk::Return), key_down(vk::Back), key_down(vk::Tab), key_down(vk::Escape)},
         {{msg::KeyDown, 13}, {msg::Char, 13}, {msg::KeyDown, 8}, {msg::Char, 8}, {msg::KeyDown, 9}, {msg::Char, 9},
          {msg::KeyDown, 27}, {msg::Char, 27}}},
        {"Alt+F4 is a system key",
         {key_down(vk::Menu), key_down(vk::F4), key_up(vk::F4), key_up(vk::Menu)},
         {{msg::SysKeyDown, vk::Menu}, {msg::SysKeyDown, vk::F4}, {msg::SysKeyUp, vk::F4}, {msg::SysKeyUp, vk::Menu}}},
        {"Alt+Enter is a system key with a system character",
         {key_down(vk::Menu), key_down(vk::Return), key_up(vk::Return), key_up(vk::Menu)},
         {{msg::SysKeyDown, vk::Menu}, {msg::SysKeyDown, 13}, {msg::SysChar, 13}, {msg::SysKeyUp, 13}, {msg::SysKeyUp, vk::Menu}}},
        {"Ctrl+Alt+D is an ordinary key",
         {key_down(vk::Control), key_down(vk::Menu), key_down('D'), key_up('D'), key_up(vk::Menu), key_up(vk::Control)},
         {{msg::KeyDown, vk::Control}, {msg::KeyDown, vk::Menu}, {msg::KeyDown, 'D'}, {msg::KeyUp, 'D'}, {msg::KeyUp, vk::Menu},
          {msg::KeyUp, vk::Control}}},
        {"Ctrl with a letter gives its control character",
         {key_down(vk::Control), key_down('C'), key_up('C'), key_down('V'), key_down('Z'), key_up(vk::Control)},
         {{msg::KeyDown, vk::Control}, {msg::KeyDown, 'C'}, {msg::Char, 3}, {msg::KeyUp, 'C'}, {msg::KeyDown, 'V'}, {msg::Char, 22},
          {msg::KeyDown, 'Z'}, {msg::Char, 26}, {msg::KeyUp, vk::Control}}},
        {"F10 is a system key", {key_down(vk::F10)}, {{msg::SysKeyDown, vk::F10}}},
        {"no code, no message", {key_down(0), text("\x01")}, {}},
    };
    // Each case starts from an empty queue and no held keys, because the previous reset's messages
    // were drained and discarded by `feed`.
    for (const Case& c : cases) {
        expect_messages(feed(c.events), c.want, c.what);
        feed({simple(K::FocusLost), simple(K::FocusGained)}); // forget held keys between cases
    }
}

TEST_F(OffscreenWindow, KeyDataCarriesRepeatReleaseAndAlt)
{
    // `got[3]` is Alt's own `SysKeyDown`; Q then arrives with Alt held, so only that last message
    // must carry `key_alt_down`.
    const auto got = feed({key_down('X'), key_down('X', true), key_up('X'), key_down(vk::Menu), key_down('Q')});
    ASSERT_EQ(got.size(), 5u);
    // The repeat count of 1 sits in lparam's low bits; a repeat adds `key_was_down`, and a release
    // adds both `key_was_down` and `key_released`.
    EXPECT_EQ(got[0].lparam, 1);
    EXPECT_EQ(got[1].lparam, 1 | key_was_down);
    EXPECT_EQ(got[2].lparam, 1 | key_was_down | key_released);
    EXPECT_EQ(got[4].lparam & key_alt_down, key_alt_down);
}

TEST_F(OffscreenWindow, LosingFocusForgetsHeldModifiers)
{
    // Once the focus is lost Alt no longer counts as held, so A comes as a plain `KeyDown`, not a
    // system key, after the `ActivateApp` 0 for losing focus.
    auto got = feed({key_down(vk::Menu), simple(K::FocusLost), key_down('A')});
    expect_messages(got, {{msg::SysKeyDown, vk::Menu}, {msg::ActivateApp, 0}, {msg::KeyDown, 'A'}}, "alt forgotten");
    EXPECT_FALSE(window->is_active());
}

TEST_F(OffscreenWindow, MouseMessagesCarryPointButtonsAndClickCounts)
{
    // The left button is still down from the double click when the right one is pressed, which is
    // why `RButtonDown` reports both buttons.
    const auto got = feed({
        mouse(K::MouseMove, 10, 20),
        mouse(K::ButtonDown, 10, 20, MouseButton::Left, 1),
        mouse(K::ButtonUp, 10, 20),
        mouse(K::ButtonDown, 10, 20, MouseButton::Left, 2),
        mouse(K::ButtonDown, 11, 21, MouseButton::Right, 1),
        mouse(K::ButtonUp, 11, 21, MouseButton::Left),
        mouse(K::ButtonUp, 11, 21, MouseButton::Right),
        mouse(K::ButtonDown, 5, 5, MouseButton::Middle, 3),
        mouse(K::MouseMove, -3, 700),
    });
    // Each wparam gives the buttons held after the event. For example, releasing left while right
    // is held leaves only `mk_rbutton`.
    expect_messages(got,
                    {{msg::MouseMove, 0},
                     {msg::LButtonDown, mk_lbutton},
                     {msg::LButtonUp, 0},
                     {msg::LButtonDoubleClick, mk_lbutton},
                     {msg::RButtonDown, mk_lbutton | mk_rbutton},
                     {msg::LButtonUp, mk_rbutton},
                     {msg::RButtonUp, 0},
                     {msg::MButtonDown, mk_mbutton},
                     {msg::MouseMove, mk_mbutton}},
                    "mouse");
    EXPECT_EQ(lparam_x(got[0].lparam), 10);
    EXPECT_EQ(lparam_y(got[0].lparam), 20);
    // A point outside the 800x600 client area keeps its sign and size, both in lparam and in the
    // stored cursor position.
    EXPECT_EQ(lparam_x(got.back().lparam), -3);
    EXPECT_EQ(lparam_y(got.back().lparam), 700);
    int x = 0, y = 0;
    window->cursor_position(x, y);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 700);
}

TEST_F(OffscreenWindow, WheelNotchesAreWheelDeltaUnits)
{
    InputEvent up;
    up.kind = K::Wheel;
    up.wheel = 1;
    InputEvent down = up;
    down.wheel = -2;
    // Ctrl is injected outside `feed`, but its `KeyDown` stays queued, so `feed`'s drain returns
    // it first and the two wheel messages are entries 1 and 2.
    window->inject(key_down(vk::Control));
    const auto got = feed({up, down});
    ASSERT_EQ(got.size(), 3u);
    // Each notch is `wheel_delta` (120) in wparam's high word, and the low word holds the modifier
    // keys. For example, -2 notches becomes -240.
    EXPECT_EQ(wheel_delta_of(got[1].wparam), 120);
    EXPECT_EQ(got[1].wparam & 0xFFFF, mk_control);
    EXPECT_EQ(wheel_delta_of(got[2].wparam), -240);
    EXPECT_EQ(wheel_delta_of(got[2].wparam) / wheel_delta, -2);
}

TEST_F(OffscreenWindow, WindowNewsBecomeMessages)
{
    InputEvent moved;
    moved.kind = K::Moved;
    moved.x = 40;
    moved.y = 50;
    const auto got = feed({simple(K::FocusGained), simple(K::Minimized), simple(K::Restored), simple(K::Maximized), moved,
                           simple(K::Exposed), simple(K::CloseRequested), simple(K::SessionEnding)});
    expect_messages(got,
                    {{msg::ActivateApp, 1}, {msg::Size, size_minimized}, {msg::Size, size_restored}, {msg::Size, size_maximized},
                     {msg::Move, 0}, {msg::Paint, 0}, {msg::Close, 0}, {msg::EndSession, 1}},
                    "news");
    // The restored `Size` message carries the client size, 800x600, in its lparam.
    EXPECT_EQ(lparam_x(got[2].lparam), 800);
    EXPECT_EQ(lparam_y(got[2].lparam), 600);
    int x = 0, y = 0;
    window->position(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(window->is_maximized());
}

TEST_F(OffscreenWindow, MinimisedWindowIsRestoredAndActivated)
{
    feed({simple(K::FocusGained), simple(K::Minimized), simple(K::FocusLost)});
    EXPECT_TRUE(window->is_minimized());
    // Restoring a minimised window that lacks the focus queues the restore first and the
    // activation after it.
    window->restore_and_raise();
    expect_messages(drain(*window), {{msg::Size, size_restored}, {msg::ActivateApp, 1}}, "restore");
    EXPECT_FALSE(window->is_minimized());
    EXPECT_TRUE(window->is_active());
}

TEST_F(OffscreenWindow, AltF4DefaultActionAsksToClose)
{
    // Only Alt+F4, as a system key, posts `Close`. Alt+Enter as a system key and plain F4 pass
    // through without any message.
    window->default_action(WindowMessage{msg::SysKeyDown, vk::F4, 0});
    window->default_action(WindowMessage{msg::SysKeyDown, vk::Return, 0});
    window->default_action(WindowMessage{msg::KeyDown, vk::F4, 0});
    expect_messages(drain(*window), {{msg::Close, 0}}, "close");
}

TEST_F(OffscreenWindow, TimerPostsAtMostOncePerPump)
{
    // Timer 100 fires every 10 ms. The pump straight after setting it is too early for it to be
    // due.
    window->set_timer(100, 10);
    window->pump();
    EXPECT_EQ(window->pending_messages(), 0u);
    // About three intervals pass during the sleep, yet the two pumps together post a single
    // `Timer` message.
    sleep_ms(35);
    window->pump();
    window->pump();
    expect_messages(drain(*window), {{msg::Timer, 100}}, "timer");
    window->kill_timer(100);
    sleep_ms(15);
    window->pump();
    EXPECT_EQ(window->pending_messages(), 0u);
}

TEST_F(OffscreenWindow, PlacementTitleIconAndCursor)
{
    int x = 0, y = 0;
    window->position(x, y);
    // This is the work-area centring worked out in `SetUp`.
    EXPECT_EQ(x, (1280 - 800) / 2);
    EXPECT_EQ(y, 30 + (994 - 600) / 2);
    EXPECT_FALSE(window->is_active());
    window->show(true);
    expect_messages(drain(*window), {{msg::ActivateApp, 1}}, "shown");

    // The title is kept exactly as the bytes it was given.
    window->set_title("\xC8\xE3\xF0\xE0");
    EXPECT_EQ(window->title(), "\xC8\xE3\xF0\xE0");
    const std::uint32_t icon[4] = {0xFF000000, 0xFFFFFFFF, 0, 0x80FF0000};
    // A 2x2 icon takes four 32-bit pixels, and an icon with a zero width is refused.
    EXPECT_TRUE(window->set_icon(icon, 2, 2));
    EXPECT_EQ(window->icon(), std::vector<std::uint32_t>(icon, icon + 4));
    EXPECT_FALSE(window->set_icon(icon, 0, 2));

    window->set_client_size(960, 600);
    EXPECT_EQ(window->width(), 960);
    // A zero width is ignored, and the previous 960 stays.
    window->set_client_size(0, 600);
    EXPECT_EQ(window->width(), 960);

    auto hand = Cursor::system(SystemCursor::Hand);
    window->set_cursor(hand.get());
    // The window hands back the very cursor it was given, and `nullptr` clears it.
    EXPECT_EQ(window->cursor(), hand.get());
    window->set_cursor(nullptr);
    EXPECT_EQ(window->cursor(), nullptr);

    WindowOptions full;
    full.width = 800;
    full.height = 600;
    full.full_screen = true;
    // A full-screen window sits at the desktop's origin instead of being centred in the work area.
    auto fs = Window::create(full);
    ASSERT_TRUE(fs);
    fs->position(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(fs->full_screen());
}

TEST_F(OffscreenWindow, MouseInsideIsSeenFromAnotherThread)
{
    EXPECT_FALSE(window->mouse_inside());
    // (799, 599) is the last pixel inside the 800x600 client area.
    window->inject(mouse(K::MouseMove, 799, 599));
    bool seen = false;
    // `join` finishes the other thread before `seen` is read, so the flag is read there and its
    // result is checked here.
    std::thread([&] { seen = window->mouse_inside(); }).join();
    EXPECT_TRUE(seen);
    window->inject(simple(K::MouseLeft));
    EXPECT_FALSE(window->mouse_inside());
}

// There is no fixture here, so this test sets the desktop itself and must switch offscreen mode
// off again at its end.
TEST(OffscreenMode, DesktopIsTheOneGivenAndBadSizesAreRefused)
{
    Desktop d;
    d.width = 800;
    d.height = 600;
    d.bits_per_pixel = 24;
    set_offscreen(true, d);
    Desktop got;
    EXPECT_TRUE(query_desktop(got));
    EXPECT_EQ(got.width, 800);
    EXPECT_EQ(got.bits_per_pixel, 24);
    std::string error;
    WindowOptions o;
    o.width = 0;
    EXPECT_FALSE(Window::create(o, &error));
    EXPECT_FALSE(error.empty());
    set_offscreen(false);
}

TEST(Cursor, MonochromeMasksAreChecked)
{
    // A 32x32 mask at one bit per pixel takes 32/8 = 4 bytes per row times 32 rows, which is 128
    // bytes.
    std::vector<std::uint8_t> and_mask(4 * 32, 0xFF), xor_mask(4 * 32, 0);
    auto hand = Cursor::monochrome(32, 32, and_mask.data(), xor_mask.data(), 11, 4);
    ASSERT_TRUE(hand);
    EXPECT_FALSE(hand->is_system());
    EXPECT_EQ(hand->hot_x(), 11);
    EXPECT_FALSE(Cursor::monochrome(30, 32, and_mask.data(), xor_mask.data(), 0, 0)) << "width not a multiple of 8";
    // A hot spot at x 32 lies outside a 32-wide cursor, whose columns run from 0 to 31.
    EXPECT_FALSE(Cursor::monochrome(32, 32, and_mask.data(), xor_mask.data(), 32, 0)) << "hot spot outside";
    EXPECT_FALSE(Cursor::monochrome(32, 32, nullptr, xor_mask.data(), 0, 0));
}

TEST(KeyMap, SdlKeysBecomeVirtualKeys)
{
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scan;
        std::uint32_t vk;
    };
    // Left and right modifier keys map to one shared virtual key, and the keypad's Enter maps to
    // Return.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, vk::Return},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, vk::Return},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, vk::Numpad0 + 7},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, vk::Numpad0},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, vk::Control},
        {SDLK_RALT, SDL_SCANCODE_RALT, vk::Menu},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, vk::Shift},
        {SDLK_F4, SDL_SCANCODE_F4, vk::F4},
        {SDLK_F11, SDL_SCANCODE_F11, vk::F11},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, vk::Left},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, vk::Delete},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, vk::Oem3},
        // A Cyrillic layout's letter key: named by its place on the keyboard.
        {static_cast<SDL_Keycode>(0x0444), SDL_SCANCODE_A, 'A'},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtual_key(c.key, c.scan), c.vk) << SDL_GetScancodeName(c.scan);
}

// A real SDL window on the dummy video driver: no display is needed.
class SdlWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 means an SDL driver already chosen in the environment wins over the
        // dummy one.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        set_offscreen(false);
        WindowOptions o;
        o.title = "Lexorb \xF2\xE5\xF1\xF2";
        o.width = 320;
        o.height = 200;
        std::string error;
        window = Window::create(o, &error);
        ASSERT_TRUE(window) << error;
    }
    std::unique_ptr<Window> window;
};

// The loop's wait ends when the window system has news, which the next pump then takes;
// with none it lasts its time.
TEST_F(SdlWindow, AWaitEndsWithTheWindowSystemsNews)
{
    // Pumping and draining first keeps the window's creation news out of the checks that follow.
    window->pump();
    drain(*window);
    const auto waited_ms = [&](std::uint32_t ms) {
        const auto start = std::chrono::steady_clock::now();
        window->wait(ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    // With no news the wait runs its full time; the margin of 5 ms allows for timer coarseness.
    EXPECT_GE(waited_ms(30), 25);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window->native());
    e.key.keysym.sym = SDLK_a;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&e);
    // The pushed key ends the 20-second wait early, well under the 10-second limit.
    EXPECT_LT(waited_ms(20000), 10000);
    window->pump();
    const std::vector<WindowMessage> messages = drain(*window);
    ASSERT_FALSE(messages.empty()) << "the news stays for the pump";
    EXPECT_EQ(messages[0].message, msg::KeyDown);
    EXPECT_EQ(messages[0].wparam, static_cast<std::uint32_t>('A'));

    // Messages waiting in the queue end it at once.
    window->post_message(WindowMessage{msg::App, 0, 0});
    // Only a pending message, with nothing new from the window system, is enough to end the wait
    // early.
    EXPECT_LT(waited_ms(20000), 10000);
    drain(*window);

    // News that comes after a wait ran out, whether or not the next pump looks, ends the
    // following wait at once and reaches the pump after it.
    EXPECT_GE(waited_ms(30), 25);
    // The same event is reused with a different key, so its type and window id stay as they were.
    e.key.keysym.sym = SDLK_c;
    e.key.keysym.scancode = SDL_SCANCODE_C;
    SDL_PushEvent(&e);
    window->pump();
    std::vector<WindowMessage> seen = drain(*window);
    // This wait must also end early, even though the `pump` before it may already have taken the
    // key.
    EXPECT_LT(waited_ms(20000), 10000);
    window->pump();
    for (const WindowMessage& m : drain(*window))
        seen.push_back(m);
    // Whichever of the two pumps takes it, the C key appears exactly once and first.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, msg::KeyDown);
    EXPECT_EQ(seen[0].wparam, static_cast<std::uint32_t>('C'));
}

TEST_F(SdlWindow, EventsOfTheWindowSystemBecomeMessages)
{
    ASSERT_FALSE(window->offscreen());
    window->pump();
    drain(*window);

    const Uint32 id = SDL_GetWindowID(window->native());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.keysym.sym = SDLK_b;
    e.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    SDL_strlcpy(e.text.text, "\xD0\xB1", sizeof e.text.text);
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;
    e.button.x = 7;
    e.button.y = 9;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id + 1000; // another window's news is not ours
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    // A quit from the window system is expected to become `EndSession` 1, just as the offscreen
    // `SessionEnding` does.
    e.type = SDL_QUIT; // what a SIGTERM becomes
    SDL_PushEvent(&e);

    window->pump();
    const auto got = drain(*window);
    // No button release was pushed, so the wheel message still carries `mk_lbutton` in its low
    // word beneath -120 in the high word. The close addressed to another window's id produces no
    // message at all.
    expect_messages(got, {{msg::KeyDown, 'B'}, {msg::Char, 0xE1}, {msg::LButtonDoubleClick, mk_lbutton},
                          {msg::MouseWheel, (static_cast<std::uint32_t>(static_cast<std::uint16_t>(-120)) << 16) | mk_lbutton},
                          {msg::Close, 0}, {msg::EndSession, 1}},
                    "sdl");
    EXPECT_EQ(lparam_x(got[2].lparam), 7);
    EXPECT_EQ(lparam_y(got[2].lparam), 9);
}

TEST_F(SdlWindow, AltGrTypesCharactersNotSystemCharacters)
{
    window->pump();
    drain(*window);
    const Uint32 id = SDL_GetWindowID(window->native());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    // AltGr is expected to appear as Ctrl followed by Alt, so the typed text must become a plain
    // `Char` and not a `SysChar`.
    e.key.keysym.sym = SDLK_MODE;
    e.key.keysym.scancode = SDL_SCANCODE_MODE;
    SDL_PushEvent(&e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id;
    SDL_strlcpy(t.text.text, "\xE2\x82\xAC", sizeof t.text.text); // the euro sign
    SDL_PushEvent(&t);
    // The same key event, sent again as a release, lets go of both pseudo-modifiers in reverse
    // order.
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    window->pump();
    expect_messages(drain(*window),
                    {{msg::KeyDown, vk::Control}, {msg::KeyDown, vk::Menu}, {msg::Char, 0x88}, {msg::KeyUp, vk::Menu}, {msg::KeyUp, vk::Control}},
                    "altgr");
}

TEST_F(SdlWindow, ClipboardRoundTripsTheCodePage)
{
    // The text is given in the code page and must come back byte for byte after passing through
    // the system clipboard.
    ASSERT_TRUE(set_clipboard_text("\xCF\xF0\xE8\xE2\xE5\xF2 1"));
    EXPECT_EQ(clipboard_text(), "\xCF\xF0\xE8\xE2\xE5\xF2 1");
}

TEST_F(SdlWindow, TitleIconAndCursorReachTheWindowSystem)
{
    window->set_title("\xC8\xE3\xF0\xE0");
    // SDL is given the title as UTF-8, which is a different byte string from the code-page title
    // the window received.
    EXPECT_STREQ(SDL_GetWindowTitle(window->native()), "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
    const std::uint32_t icon[4] = {0xFF000000, 0xFFFFFFFF, 0, 0x80FF0000};
    // From the icon onwards, the test only checks that each of these calls on a real window goes
    // through without failing.
    EXPECT_TRUE(window->set_icon(icon, 2, 2));
    auto beam = Cursor::system(SystemCursor::TextBeam);
    window->set_cursor(beam.get());
    window->show(true);
    window->move(10, 10);
    window->pump();
    window->hide();
}

namespace window_screen_saver {

// Held off exactly while the window is shown, active and not minimised; the system is
// told each change once (the X server counts the holds), and a window that goes away
// lets it start again.
TEST_F(OffscreenWindow, HoldsTheScreenSaverOffOnlyInTheForeground)
{
    std::vector<bool> told;
    // `told` records every call made to the handler, in order.
    set_screen_saver_suspend_handler([&](bool suspend) { told.push_back(suspend); });
    struct Step {
        const char* what;
        InputEvent::Kind kind;
        bool held;
        std::vector<bool> told;
    };
    // Showing an offscreen window with activation makes it active at once, so the hold starts
    // immediately with a single `true`.
    window->show(true);
    EXPECT_TRUE(window->holds_screen_saver());
    EXPECT_EQ(told, std::vector<bool>{true});
    // Each step lists only the calls made by its own event. Restoring without the focus holds
    // nothing, and maximising while the hold is already on reports no change.
    const Step steps[] = {{"minimised", K::Minimized, false, {false}},
                          {"focus lost while minimised", K::FocusLost, false, {}},
                          {"restored without the focus", K::Restored, false, {}},
                          {"focus back", K::FocusGained, true, {true}},
                          {"focus lost", K::FocusLost, false, {false}},
                          {"focus back again", K::FocusGained, true, {true}},
                          {"maximised", K::Maximized, true, {}}};
    for (const Step& step : steps) {
        told.clear();
        InputEvent e;
        e.kind = step.kind;
        window->inject(e);
        EXPECT_EQ(window->holds_screen_saver(), step.held) << step.what;
        EXPECT_EQ(told, step.told) << step.what;
    }
    told.clear();
    window->hide();
    EXPECT_FALSE(window->holds_screen_saver());
    EXPECT_EQ(told, std::vector<bool>{false});
    // Whatever showing without activation reports is discarded; destroying the window afterwards
    // must then release the hold exactly once.
    window->show(false);
    told.clear();
    window.reset();
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(OffscreenWindow, ReportsNoScreenSaverUntilTestsGiveOneAndNoneThatStartsWhileHeld)
{
    ScreenSaverStatus status;
    // Offscreen, there is no screen-saver status until the test supplies one.
    EXPECT_FALSE(window->screen_saver(status));
    ScreenSaverStatus given;
    given.timeout_seconds = 300;
    given.active = true;
    given.idle_ms = 1234;
    window->set_offscreen_screen_saver(given);
    ASSERT_TRUE(window->screen_saver(status));
    EXPECT_TRUE(status.active);
    EXPECT_EQ(status.idle_ms, 1234u);
    // Once the window holds the screen saver, the status reports it as not active, while the
    // supplied timeout is kept.
    window->show(true);
    ASSERT_TRUE(window->screen_saver(status));
    EXPECT_FALSE(status.active);
    EXPECT_EQ(status.timeout_seconds, 300);
}

// SDL's own switch follows the window's focus, and a window that goes away gives the
// screen saver back.
TEST_F(SdlWindow, TheSystemScreenSaverIsOffWhileTheWindowHasTheFocus)
{
    window->show(true);
    // Each change is pushed and then pumped, so the window has acted on it before the global SDL
    // switch is read.
    const auto focus = [&](bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window->native());
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
        window->pump();
    };
    focus(true);
    EXPECT_TRUE(window->holds_screen_saver());
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
    focus(false);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
    focus(true);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
    // Destroying the focused window turns SDL's screen saver back on.
    window.reset();
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
}

TEST_F(SdlWindow, AWindowSystemWithoutTheScreenSaverExtensionReportsNone)
{
    ScreenSaverStatus status;
    EXPECT_FALSE(window->screen_saver(status)); // the dummy driver is no X server
}

} // namespace window_screen_saver
