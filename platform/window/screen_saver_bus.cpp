// The desktop session's screen saver, held off through the session bus.
#include "platform/window/screen_saver.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <mutex>

namespace platform::detail {

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kReason = "Playing";
// A service that does not answer a hold within this time holds nothing for us.
constexpr int kAnswerTimeoutMs = 2000;

// The process's one connection to the session bus, opened on first use. SDL keeps a
// connection of its own, and the library's shared one is left to whoever else uses it.
class SessionBus {
public:
    SessionBus()
    {
        // SDL calls the same library from its own threads.
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        dbus_error_free(&error);
        // The end of the session is not the end of the game: it gets its own word for that.
        if (connection_)
            dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    }
    ~SessionBus()
    {
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The connection while it is up, with nothing left queued: the bus's own signals to it
    // (its name, ...) are of no use here.
    DBusConnection* connection()
    {
        if (!connection_ || !dbus_connection_get_is_connected(connection_))
            return nullptr;
        while (DBusMessage* message = dbus_connection_pop_message(connection_))
            dbus_message_unref(message);
        return connection_;
    }

    std::mutex mutex;

private:
    DBusConnection* connection_ = nullptr;
};

SessionBus& session_bus()
{
    static SessionBus bus;
    return bus;
}

} // namespace

void SessionScreenSaverHold::hold(const std::string& application)
{
    if (answer_)
        return;
    SessionBus& bus = session_bus();
    std::lock_guard<std::mutex> guard(bus.mutex);
    DBusConnection* connection = bus.connection();
    if (!connection)
        return;
    DBusMessage* request = dbus_message_new_method_call(kService, kPath, kInterface, "Inhibit");
    if (!request)
        return;
    // The library refuses text that is not UTF-8; the name is only shown to the user.
    const char* name = dbus_validate_utf8(application.c_str(), nullptr) ? application.c_str() : "";
    const char* reason = kReason;
    if (dbus_message_append_args(request, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID) &&
        dbus_connection_send_with_reply(connection, request, &answer_, kAnswerTimeoutMs))
        dbus_connection_flush(connection);
    dbus_message_unref(request);
}

void SessionScreenSaverHold::release()
{
    if (!answer_)
        return;
    SessionBus& bus = session_bus();
    std::lock_guard<std::mutex> guard(bus.mutex);
    dbus_pending_call_block(answer_);
    DBusMessage* reply = dbus_pending_call_steal_reply(answer_);
    dbus_pending_call_unref(answer_);
    answer_ = nullptr;
    if (!reply)
        return;
    dbus_uint32_t cookie = 0;
    const bool held = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                      dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
    DBusConnection* connection = held ? bus.connection() : nullptr;
    if (!connection)
        return;
    DBusMessage* request = dbus_message_new_method_call(kService, kPath, kInterface, "UnInhibit");
    if (!request)
        return;
    dbus_message_set_no_reply(request, TRUE);
    if (dbus_message_append_args(request, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID) &&
        dbus_connection_send(connection, request, nullptr))
        dbus_connection_flush(connection);
    dbus_message_unref(request);
}

} // namespace platform::detail
