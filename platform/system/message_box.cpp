#include "platform/system/message_box.h"

#include "platform/system/end_signals.h"
#include "platform/system/single_instance.h"
#include "platform/system/utf8.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::mutex box_mutex;
std::function<int(const MessageBoxRequest&)> box_handler;
SDL_Window* box_owner = nullptr;
bool box_headless = false;

// The system's box may run in a child process of the thread that shows it, which waits
// for it whatever signal comes. Ending the boxes ends that child: the children the
// thread had before the box are noted, so that only the box's own is ended.
constexpr int kMaxChildren = 64;
std::atomic<bool> boxes_ended{false};
std::atomic<long> box_thread{0};
long children_before[kMaxChildren];
int children_before_count = 0;

// Set while this thread shows a box: a child it forks meanwhile is the box.
thread_local bool showing_box = false;
std::atomic<pid_t> box_process{0};

// The threads of the wait notices on the screen, each showing its box.
constexpr int kMaxNotices = 8;
std::atomic<long> notice_threads[kMaxNotices];

// In a child made by fork() as a box is shown: the box goes with the thread that waits for
// it, however the program ends (a signal, a kill), rather than stay on the screen for a
// program that is gone.
void box_child_starts()
{
    if (!showing_box)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program went before that took.
    if (::getppid() != box_process.load())
        ::_exit(0);
}

// While one lives, this thread shows a box.
struct ShowingBox {
    ShowingBox()
    {
        static const bool registered = pthread_atfork(nullptr, nullptr, &box_child_starts) == 0;
        (void)registered;
        box_process = ::getpid();
        showing_box = true;
    }
    ~ShowingBox() { showing_box = false; }
    ShowingBox(const ShowingBox&) = delete;
    ShowingBox& operator=(const ShowingBox&) = delete;
};

// The children of a thread, as the kernel lists them; async-signal-safe. Returns the count.
int thread_children(long thread, long* out, int capacity)
{
    char path[64] = "/proc/self/task/";
    std::size_t n = std::strlen(path);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + thread % 10);
        thread /= 10;
    } while (thread > 0 && count < 20);
    while (count > 0)
        path[n++] = digits[--count];
    std::memcpy(path + n, "/children", 10);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[1024];
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text + length, sizeof text - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
        if (length == sizeof text - 1)
            break;
    }
    ::close(fd);
    int found = 0;
    long pid = 0;
    bool digit_seen = false;
    for (std::size_t i = 0; i <= length; ++i) {
        const char c = i < length ? text[i] : ' ';
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
            digit_seen = true;
        } else {
            if (digit_seen && found < capacity)
                out[found++] = pid;
            pid = 0;
            digit_seen = false;
        }
    }
    return found;
}

bool window_system_missing()
{
    if (box_headless)
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

int first_button(MessageButtons buttons)
{
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? message_ok : message_yes;
}

int to_stderr(const MessageBoxRequest& r)
{
    std::fprintf(stderr, "%s: %s\n", utf8_from_8bit(r.caption).c_str(), utf8_from_8bit(r.text).c_str());
    std::fflush(stderr);
    return first_button(r.buttons);
}

// show_message_box; a box whose wait is over (gone set) goes unshown and unsaid.
int show_box(const MessageBoxRequest& request, const std::atomic<bool>* gone);

} // namespace

int show_message_box(const MessageBoxRequest& request)
{
    return show_box(request, nullptr);
}

namespace {

int show_box(const MessageBoxRequest& request, const std::atomic<bool>* gone)
{
    std::function<int(const MessageBoxRequest&)> handler;
    SDL_Window* owner = nullptr;
    bool headless = false;
    {
        std::lock_guard<std::mutex> guard(box_mutex);
        handler = box_handler;
        owner = box_owner;
        headless = window_system_missing();
    }
    // A box that waits for nobody (a wait's notice) asks the player nothing.
    if (handler) {
        std::optional<SingleInstance::PlayerAsked> player_asked;
        if (!gone)
            player_asked.emplace();
        const ShowingBox showing;
        return handler(request);
    }
    if (gone && (headless || gone->load()))
        return first_button(request.buttons);
    if (headless || boxes_ended.load())
        return to_stderr(request);

    std::vector<SDL_MessageBoxButtonData> buttons;
    const auto add = [&](int id, const char* text) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = id;
        b.text = text;
        buttons.push_back(b);
    };
    switch (request.buttons) {
    case MessageButtons::Ok:
        add(message_ok, "OK");
        break;
    case MessageButtons::OkCancel:
        add(message_ok, "OK");
        add(message_cancel, "Cancel");
        break;
    case MessageButtons::YesNo:
        add(message_yes, "Yes");
        add(message_no, "No");
        break;
    case MessageButtons::YesNoCancel:
        add(message_yes, "Yes");
        add(message_no, "No");
        add(message_cancel, "Cancel");
        break;
    }
    // Enter picks the first button; Escape the last, which is the "no" answer of a question.
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons.size() > 1)
        buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    const std::string text = utf8_from_8bit(request.text);
    const std::string caption = utf8_from_8bit(request.caption);
    SDL_MessageBoxData data{};
    data.flags = request.icon == MessageIcon::Error ? SDL_MESSAGEBOX_ERROR
        : request.icon == MessageIcon::Warning      ? SDL_MESSAGEBOX_WARNING
                                                    : SDL_MESSAGEBOX_INFORMATION;
    data.window = owner;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    const long thread = ::syscall(SYS_gettid);
    children_before_count = thread_children(thread, children_before, kMaxChildren);
    box_thread = thread;
    int shown = -1;
    {
        // The time a person takes to answer is not the program's: an end does not run out on it.
        const end_signals::PersonAsked person_asked;
        std::optional<SingleInstance::PlayerAsked> player_asked;
        if (!gone)
            player_asked.emplace();
        const ShowingBox showing;
        // An end that came while the box was being prepared found nothing to close.
        shown = boxes_ended.load() ? -1 : SDL_ShowMessageBox(&data, &chosen);
    }
    box_thread = 0;
    if (gone && gone->load())
        return first_button(request.buttons);
    if (boxes_ended.load())
        return to_stderr(request);
    if (shown != 0)
        return to_stderr(request);
    // Closing the box without a button counts as its escape answer.
    if (chosen < 0)
        return buttons.size() > 1 ? buttons.back().buttonid : buttons.front().buttonid;
    return chosen;
}

} // namespace

// The box's thread is the notice's own: every child it has is the box's.
struct WaitNotice::Shown {
    std::atomic<bool> gone{false};
    std::atomic<bool> done{false};
    std::atomic<long> thread{0};
};

WaitNotice::WaitNotice(const MessageBoxRequest& request) : shown_(std::make_shared<Shown>())
{
    std::fprintf(stderr, "%s: %s\n", utf8_from_8bit(request.caption).c_str(), utf8_from_8bit(request.text).c_str());
    std::fflush(stderr);
    try {
        std::thread([shown = shown_, request] {
            const long thread = ::syscall(SYS_gettid);
            shown->thread = thread;
            std::atomic<long>* listed = nullptr;
            for (std::atomic<long>& slot : notice_threads) {
                long free_slot = 0;
                if (slot.compare_exchange_strong(free_slot, thread)) {
                    listed = &slot;
                    break;
                }
            }
            show_box(request, &shown->gone);
            if (listed)
                listed->store(0);
            shown->done = true;
        }).detach();
    } catch (const std::system_error&) {
        shown_->done = true; // said on standard error all the same
    }
}

WaitNotice::~WaitNotice()
{
    shown_->gone = true;
    // The box is ended with its process (the system's box runs in a child of the thread
    // that shows it), also one that comes up only now. A box shown in the thread itself
    // cannot be ended so: it is left to the player after a while.
    for (int tries = 0; tries < 200 && !shown_->done.load(); ++tries) {
        if (const long thread = shown_->thread.load()) {
            long children[kMaxChildren];
            const int count = thread_children(thread, children, kMaxChildren);
            for (int i = 0; i < count; ++i)
                ::kill(static_cast<pid_t>(children[i]), SIGKILL);
        }
        ::usleep(10000);
    }
}

void end_wait_notices() noexcept
{
    for (std::atomic<long>& slot : notice_threads) {
        if (const long thread = slot.load()) {
            long children[kMaxChildren];
            const int count = thread_children(thread, children, kMaxChildren);
            for (int i = 0; i < count; ++i)
                ::kill(static_cast<pid_t>(children[i]), SIGKILL);
        }
    }
}

void end_message_boxes() noexcept
{
    boxes_ended = true;
    const long thread = box_thread.load();
    if (thread == 0)
        return;
    long children[kMaxChildren];
    const int count = thread_children(thread, children, kMaxChildren);
    for (int i = 0; i < count; ++i) {
        bool earlier = false;
        for (int j = 0; j < children_before_count && !earlier; ++j)
            earlier = children_before[j] == children[i];
        if (!earlier)
            ::kill(static_cast<pid_t>(children[i]), SIGKILL);
    }
}

bool message_boxes_ended() noexcept
{
    return boxes_ended.load();
}

void set_message_box_handler(std::function<int(const MessageBoxRequest&)> handler)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_handler = std::move(handler);
}

namespace detail {

void set_message_box_owner(SDL_Window* window)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_owner = window;
}

void forget_message_box_owner(SDL_Window* window)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    if (box_owner == window)
        box_owner = nullptr;
}

void set_message_box_headless(bool headless)
{
    std::lock_guard<std::mutex> guard(box_mutex);
    box_headless = headless;
}

} // namespace detail

} // namespace platform
