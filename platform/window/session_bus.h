#pragma once
// The session bus, talked to only from a thread of its own: a bus that accepts the
// connection and never answers, or a service that never answers a call, costs the
// callers nothing. The main thread hands work over and never waits for the bus, except
// for a short, bounded wait at exit.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct DBusMessage;

namespace platform::detail {

// The session bus address this process may connect to: DBUS_SESSION_BUS_ADDRESS where it
// is set (less its "autolaunch:" entries), else "$XDG_RUNTIME_DIR/bus" where that is a
// socket of this user's; empty where neither. The bus is never started on the game's
// behalf.
std::string session_bus_address();

// What the bus's thread offers a task: the connection, once the bus answered the greeting.
class SessionBusLink {
public:
    // Called on the bus's thread with the answer, or with null when none came within the
    // time (counted from the call) or the bus went away.
    using Answer = std::function<void(SessionBusLink& link, DBusMessage* answer)>;

    // Sends the call and hands its answer over later; false when it cannot be sent (the
    // answer function is then not called). Where late is given, an answer that comes after
    // the time, while the bus lasts, is handed to it: what it brings can then be undone.
    virtual bool call(DBusMessage* message, int timeout_ms, Answer answer, Answer late = nullptr) = 0;
    // Sends a message that expects no answer.
    virtual bool send(DBusMessage* message) = 0;

protected:
    ~SessionBusLink() = default;
};

// The process's one connection of its own to the session bus (SDL keeps another), made,
// greeted and used on a thread of its own, which is left behind at exit.
class SessionBus {
public:
    // The connection to session_bus_address(), started on first use; null where there is
    // no address.
    static SessionBus* get();

    // Runs the task on the bus's thread once the bus answered the greeting, after the
    // tasks handed over before it; never, where it does not answer or goes away.
    void post(std::function<void(SessionBusLink& link)> task);
    // Waits, at most the time given, until every task handed over has run and every call
    // has its answer (or gave up on it) and was sent, not at all where the bus has not
    // answered the greeting; whether that was so.
    bool settle(std::chrono::milliseconds limit);

    struct Shared;
    explicit SessionBus(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

private:
    std::shared_ptr<Shared> shared_;
};

// While it lives, DBUS_SESSION_BUS_ADDRESS names no bus that anything can connect to:
// SDL's video start is made under it. SDL connects to the session bus there, and to the
// system bus after it, on the calling thread, waiting for every answer with no limit (and
// starts a bus where no address is set); a bus that answered the process's own connection
// may still hang on the next. What SDL would use the bus for (an input method's
// composition through the bus, its own screen-saver hold) the game does not need: its text
// is an 8-bit code page that a keyboard layout types, and it holds the screen saver on its
// own connection. The variable is as it was afterwards, for the programs the game starts.
class VideoStartBusAddress {
public:
    VideoStartBusAddress();
    ~VideoStartBusAddress();
    VideoStartBusAddress(const VideoStartBusAddress&) = delete;
    VideoStartBusAddress& operator=(const VideoStartBusAddress&) = delete;

private:
    bool was_set_ = false;
    std::string was_;
};

} // namespace platform::detail
