// The desktop session's screen saver, held off through the session bus.
#include "platform/window/screen_saver.h"

#include "platform/window/session_bus.h"

#include <dbus/dbus.h>

namespace platform::detail {

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kReason = "Playing";
// A service that does not answer a hold within this time (from the request) is taken to
// hold nothing for us, until its answer comes.
constexpr int kAnswerTimeoutMs = 2000;

void uninhibit(SessionBusLink& link, std::uint32_t cookie)
{
    DBusMessage* request = dbus_message_new_method_call(kService, kPath, kInterface, "UnInhibit");
    if (!request)
        return;
    dbus_message_set_no_reply(request, TRUE);
    if (dbus_message_append_args(request, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID))
        link.send(request);
    dbus_message_unref(request);
}

void give_back(SessionBusLink& link, SessionScreenSaverHold::State& state)
{
    state.held = false;
    uninhibit(link, state.cookie);
}

// A hold the service granted, whenever its answer came: kept where the hold is wanted and
// none is held yet, else given back at once.
void take(SessionBusLink& link, SessionScreenSaverHold::State& state, DBusMessage* answer)
{
    std::uint32_t cookie = 0;
    if (!answer || dbus_message_get_type(answer) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(answer, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID))
        return;
    if (state.wanted && !state.held) {
        state.held = true;
        state.cookie = cookie;
    } else {
        uninhibit(link, cookie);
    }
}

void ask(SessionBusLink& link, const std::shared_ptr<SessionScreenSaverHold::State>& state, const std::string& application)
{
    if (state->asking || state->held)
        return;
    DBusMessage* request = dbus_message_new_method_call(kService, kPath, kInterface, "Inhibit");
    if (!request)
        return;
    // The library refuses text that is not UTF-8; the name is only shown to the user.
    const char* name = dbus_validate_utf8(application.c_str(), nullptr) ? application.c_str() : "";
    const char* reason = kReason;
    // The hold is given up on after its time (and may be asked again), but a service that
    // answers later holds the screen saver all the same: that answer is taken as it comes.
    state->asking =
        dbus_message_append_args(request, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID) &&
        link.call(
            request, kAnswerTimeoutMs,
            [state](SessionBusLink& answered, DBusMessage* answer) {
                state->asking = false;
                take(answered, *state, answer);
            },
            [state](SessionBusLink& answered, DBusMessage* answer) { take(answered, *state, answer); });
    dbus_message_unref(request);
}

} // namespace

SessionScreenSaverHold::SessionScreenSaverHold() : state_(std::make_shared<State>()) {}

void SessionScreenSaverHold::hold(const std::string& application)
{
    if (wanted_)
        return;
    wanted_ = true;
    SessionBus* bus = SessionBus::get();
    if (!bus)
        return;
    bus->post([state = state_, application](SessionBusLink& link) {
        state->wanted = true;
        ask(link, state, application);
    });
}

void SessionScreenSaverHold::release()
{
    if (!wanted_)
        return;
    wanted_ = false;
    SessionBus* bus = SessionBus::get();
    if (!bus)
        return;
    bus->post([state = state_](SessionBusLink& link) {
        state->wanted = false;
        if (state->held)
            give_back(link, *state);
    });
}

} // namespace platform::detail
