#pragma once
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Error, Warning, Information, Question };

// The answers, numbered as the engine's callers compare them.
constexpr int message_ok = 1;
constexpr int message_cancel = 2;
constexpr int message_yes = 6;
constexpr int message_no = 7;

struct MessageBoxRequest {
    std::string text;    // 8-bit code page text
    std::string caption; // 8-bit code page text
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// Shows a modal message box and answers the button chosen. With a window system it is
// SDL's box, owned by the main window when one is set; without one (no display, SDL's
// dummy video driver, or the window layer's off-screen mode) the caption and text go to
// standard error and the answer is the first button's (Ok or Yes), the default button
// of a box.
int show_message_box(const MessageBoxRequest& request);

// Tells the player what the program waits for, for as long as it waits: the text goes to
// standard error, and a box (as show_message_box shows it, from a thread of its own)
// stays on the screen until the object goes, unless the player closes it first. Nothing
// waits for an answer, and the player counts as asked nothing.
class WaitNotice {
public:
    explicit WaitNotice(const MessageBoxRequest& request);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    struct Shown;

private:
    std::shared_ptr<Shown> shown_;
};

// The program is going, though it may not end at once (a crash, whose report it waits for):
// the box of every wait notice goes now. A box goes with its program however it ends.
// Async-signal-safe.
void end_wait_notices() noexcept;

// The session is ending (a signal, or the system ending the session): nobody will answer.
// The box on the screen closes with its default answer (Ok or Yes), and every later
// request is answered so at once, its caption and text going to standard error (a test's
// handler still gets them).
// Async-signal-safe; it lasts for the rest of the process.
void end_message_boxes() noexcept;
// Whether that has happened: a box then waits for nobody.
bool message_boxes_ended() noexcept;

// Replaces the box for tests: every request goes to the handler instead. An empty
// handler restores the real box.
void set_message_box_handler(std::function<int(const MessageBoxRequest&)> handler);

namespace detail {
// For the window layer: the window that owns boxes (null for none), and whether there is
// no window system to show them on.
void set_message_box_owner(SDL_Window* window);
// Clears the owner when it is this window (which is going away).
void forget_message_box_owner(SDL_Window* window);
void set_message_box_headless(bool headless);
} // namespace detail

} // namespace platform
