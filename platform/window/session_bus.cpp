// The session bus on a thread of its own, and the address SDL's video start may use.
#include "platform/window/session_bus.h"

#include <dbus/dbus.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address no transport takes: the library refuses it at once, and starts no bus.
constexpr const char* kNoBus = "disabled:";
// The bus's thread gives up on a bus that does not answer the greeting in this time.
constexpr int kGreetingLimitMs = 5000;
// What the program's end waits for the last calls (the holds given back) to go out.
constexpr auto kExitLimit = std::chrono::milliseconds(300);
// The bus's thread looks for new tasks this often while it waits for an answer.
constexpr int kSliceMs = 20;

using Task = std::function<void(SessionBusLink&)>;

// The bus's thread's side: the connection, and the calls whose answers it waits for.
class Connection final : public SessionBusLink {
public:
    explicit Connection(DBusConnection* connection) : connection_(connection) {}
    ~Connection()
    {
        answer_all(true);
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool call(DBusMessage* message, int timeout_ms, Answer answer, Answer late) override
    {
        DBusPendingCall* pending = nullptr;
        // The library's own time limit needs a main loop to run it; this thread keeps its own.
        if (!dbus_connection_send_with_reply(connection_, message, &pending, DBUS_TIMEOUT_INFINITE) || !pending)
            return false;
        outstanding_.push_back(
            {pending, Clock::now() + std::chrono::milliseconds(timeout_ms), std::move(answer), std::move(late)});
        return true;
    }

    bool send(DBusMessage* message) override { return dbus_connection_send(connection_, message, nullptr) != FALSE; }

    // One round of reading and writing, waiting at most the time given for either;
    // false once the bus has gone.
    bool exchange(int wait_ms)
    {
        const bool up = dbus_connection_read_write_dispatch(connection_, wait_ms) != FALSE;
        // Messages nobody asked for (the bus's signals) are let go; the answers complete
        // their calls.
        while (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS)
            dbus_connection_dispatch(connection_);
        answer_all(!up);
        return up;
    }

    // Nothing to wait for: no call without its answer within its time, nothing left to send.
    bool idle() const { return outstanding_.empty() && !dbus_connection_has_messages_to_send(connection_); }
    // Calls past their time whose late answers are still looked for.
    bool listening() const { return !late_.empty(); }

    // How long the next round may wait: until the nearest call gives up, at most the limit.
    int wait_ms(int limit) const
    {
        const auto now = Clock::now();
        int wait = limit;
        for (const Outstanding& o : outstanding_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(o.deadline - now).count();
            wait = std::min(wait, static_cast<int>(std::max<decltype(left)>(left, 0)));
        }
        return wait;
    }

    DBusConnection* get() const { return connection_; }

private:
    struct Outstanding {
        DBusPendingCall* pending;
        Clock::time_point deadline;
        Answer answer;
        Answer late;
    };

    // Hands each call that has its answer, or is out of time, or whose bus has gone, its
    // answer (null for none); a call out of time that looks for a late answer waits on for
    // it. An answer may make new calls.
    void answer_all(bool gone)
    {
        std::vector<Outstanding> waiting;
        waiting.swap(outstanding_);
        const auto now = Clock::now();
        for (Outstanding& o : waiting) {
            DBusMessage* reply = nullptr;
            if (dbus_pending_call_get_completed(o.pending)) {
                reply = dbus_pending_call_steal_reply(o.pending);
                dbus_pending_call_unref(o.pending);
            } else if (!gone && now < o.deadline) {
                outstanding_.push_back(std::move(o));
                continue;
            } else if (!gone && o.late) {
                // Given up on: the caller hears of no answer now, and of one that comes later.
                late_.push_back({o.pending, o.deadline, std::move(o.late), nullptr});
            } else {
                dbus_pending_call_cancel(o.pending);
                dbus_pending_call_unref(o.pending);
            }
            o.answer(*this, reply);
            if (reply)
                dbus_message_unref(reply);
        }
        // The late answers that came; a bus that has gone brings none.
        std::vector<Outstanding> late;
        late.swap(late_);
        for (Outstanding& o : late) {
            if (!gone && !dbus_pending_call_get_completed(o.pending)) {
                late_.push_back(std::move(o));
                continue;
            }
            DBusMessage* reply = gone ? nullptr : dbus_pending_call_steal_reply(o.pending);
            if (gone)
                dbus_pending_call_cancel(o.pending);
            dbus_pending_call_unref(o.pending);
            if (reply) {
                o.answer(*this, reply);
                dbus_message_unref(reply);
            }
        }
    }

    DBusConnection* connection_;
    std::vector<Outstanding> outstanding_;
    std::vector<Outstanding> late_; // each with its late answer's function as its answer
};

} // namespace

struct SessionBus::Shared {
    enum class State { Connecting, Up, Down };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Connecting;
    std::deque<Task> tasks;
    // The thread runs tasks, waits for answers or has messages to send.
    bool busy = false;
    // Wakes the thread where it waits on the bus itself, for late answers (-1 for none).
    int wake[2] = {-1, -1};

    Shared()
    {
        if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
            wake[0] = wake[1] = -1;
    }
    ~Shared()
    {
        for (const int fd : wake)
            if (fd >= 0)
                ::close(fd);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    void set(State now)
    {
        std::lock_guard<std::mutex> guard(mutex);
        state = now;
        if (now == State::Down) {
            tasks.clear();
            busy = false;
        }
        changed.notify_all();
    }

    // The bus's thread: connects, greets the bus, then runs the tasks as they come.
    static void run(const std::shared_ptr<Shared>& shared, const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* opened = dbus_connection_open_private(address.c_str(), &error);
        dbus_error_free(&error);
        if (!opened) {
            shared->set(State::Down);
            return;
        }
        // The end of the session is not the end of the game: it gets its own word for that.
        dbus_connection_set_exit_on_disconnect(opened, FALSE);
        Connection connection(opened);
        if (!greet(connection)) {
            shared->set(State::Down);
            return;
        }
        shared->set(State::Up);
        for (;;) {
            std::deque<Task> tasks;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                if (connection.idle() && shared->tasks.empty()) {
                    shared->busy = false;
                    shared->changed.notify_all();
                    if (!connection.listening())
                        shared->changed.wait(lock, [&] { return !shared->tasks.empty(); });
                }
                shared->busy = !shared->tasks.empty() || !connection.idle();
                tasks.swap(shared->tasks);
            }
            if (tasks.empty() && connection.idle())
                shared->wait_for_news(connection);
            for (Task& task : tasks)
                task(connection);
            if (!connection.exchange(connection.idle() ? 0 : connection.wait_ms(kSliceMs)))
                break;
        }
        shared->set(State::Down);
    }

    // Waits until the bus has something to read (a late answer) or a task is handed over.
    void wait_for_news(Connection& connection)
    {
        int bus = -1;
        if (!dbus_connection_get_socket(connection.get(), &bus))
            bus = -1;
        // A pipe or a socket that cannot be had is passed over, and looked at again soon.
        pollfd news[2] = {{bus, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(news, 2, bus >= 0 && wake[0] >= 0 ? -1 : kSliceMs) > 0 && news[1].revents) {
            char drained[64];
            while (::read(wake[0], drained, sizeof drained) > 0) {
            }
        }
    }

    // Says Hello, as the bus expects first, and waits for the answer: whether it came.
    static bool greet(Connection& connection)
    {
        DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
        if (!hello)
            return false;
        bool answered = false;
        bool greeted = false;
        const auto greeting = [&](SessionBusLink&, DBusMessage* answer) {
            answered = true;
            const char* name = nullptr;
            greeted = answer && dbus_message_get_type(answer) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                      dbus_message_get_args(answer, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
                      dbus_bus_set_unique_name(connection.get(), name);
        };
        const bool sent = connection.call(hello, kGreetingLimitMs, greeting, nullptr);
        dbus_message_unref(hello);
        while (sent && !answered)
            connection.exchange(connection.wait_ms(kGreetingLimitMs));
        return greeted;
    }
};

namespace {

// The process's bus, made once. At exit, the calls handed over last (the holds given back
// as the window goes) are given a short time to go out; the thread is then left behind.
struct Registry {
    std::mutex mutex;
    bool made = false;
    std::unique_ptr<SessionBus> bus;

    ~Registry()
    {
        if (bus)
            bus->settle(kExitLimit);
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

std::string session_bus_address()
{
    const char* set = std::getenv(kAddressVariable);
    if (set && *set) {
        // Entries are separated by ';', which a value cannot hold unescaped.
        std::string kept;
        const std::string address = set;
        std::size_t start = 0;
        while (start <= address.size()) {
            const std::size_t end = std::min(address.find(';', start), address.size());
            const std::string entry = address.substr(start, end - start);
            if (!entry.empty() && entry.rfind("autolaunch:", 0) != 0)
                kept += (kept.empty() ? "" : ";") + entry;
            start = end + 1;
        }
        return kept;
    }
    // Where the variable is not set, the library looks for the user's bus in the run-time
    // folder: a socket of the user's own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return {};
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped)
        return {};
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

SessionBus* SessionBus::get()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    if (r.made)
        return r.bus.get();
    r.made = true;
    const std::string address = session_bus_address();
    if (address.empty())
        return nullptr;
    // SDL calls the same library from its own threads.
    dbus_threads_init_default();
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, address] { Shared::run(shared, address); }).detach();
    } catch (const std::system_error&) {
        shared->set(Shared::State::Down);
    }
    r.bus = std::make_unique<SessionBus>(shared);
    return r.bus.get();
}

void SessionBus::post(std::function<void(SessionBusLink& link)> task)
{
    std::lock_guard<std::mutex> guard(shared_->mutex);
    if (shared_->state == Shared::State::Down)
        return;
    shared_->tasks.push_back(std::move(task));
    shared_->changed.notify_all();
    // A full pipe wakes the thread all the same.
    if (shared_->wake[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t woken = ::write(shared_->wake[1], &wake, 1);
    }
}

bool SessionBus::settle(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // A bus that never answered the greeting holds nothing to give back.
    return shared_->changed.wait_for(lock, limit, [&] {
        return shared_->state != Shared::State::Up || (shared_->tasks.empty() && !shared_->busy);
    });
}

VideoStartBusAddress::VideoStartBusAddress()
{
    const char* set = std::getenv(kAddressVariable);
    was_set_ = set != nullptr;
    was_ = set ? set : "";
    ::setenv(kAddressVariable, kNoBus, 1);
}

VideoStartBusAddress::~VideoStartBusAddress()
{
    if (was_set_)
        ::setenv(kAddressVariable, was_.c_str(), 1);
    else
        ::unsetenv(kAddressVariable);
}

} // namespace platform::detail
