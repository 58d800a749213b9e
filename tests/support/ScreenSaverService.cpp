// A desktop's screen-saver service as a test needs it: on the session bus at the given
// address it owns "org.freedesktop.ScreenSaver", answers Inhibit with a new cookie and
// UnInhibit with nothing, and appends each call the service is asked for to the record
// file, one line each:
//   Inhibit <cookie> <sender> <application>
//   UnInhibit <cookie> <sender>
//   <method> <sender>             any other method, answered as unknown
// The record file is made once the name is owned. It ends with the bus. With "silent",
// it records Inhibit and never answers it, as a hung service does. With "late", it answers
// Inhibit 2.5 s after the call, and records the answer as it goes:
//   Answered <cookie> <sender>
//
// Usage: screen_saver_service <bus address> <record file> [silent|late]
#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";

using Clock = std::chrono::steady_clock;

// How much later than it is asked a late service answers Inhibit: past the 2 s a caller
// may wait.
constexpr auto kLateBy = std::chrono::milliseconds(2500);

enum class Mode { answering, silent, late };

// An answer of a late service, with the time it goes out.
struct Late {
    DBusMessage* answer;
    dbus_uint32_t cookie;
    std::string sender;
    Clock::time_point due;
};

void record(std::FILE* out, const std::string& line)
{
    std::fputs((line + "\n").c_str(), out);
    std::fflush(out);
}

// Answers one method call and records it.
void serve(DBusConnection* connection, DBusMessage* call, std::FILE* out, dbus_uint32_t& next_cookie, Mode mode,
           std::deque<Late>& late)
{
    const char* member = dbus_message_get_member(call);
    const char* interface = dbus_message_get_interface(call);
    const std::string sender = dbus_message_get_sender(call) ? dbus_message_get_sender(call) : "?";
    const bool ours = interface && std::strcmp(interface, kName) == 0 && member;
    DBusMessage* answer = nullptr;
    if (ours && std::strcmp(member, "Inhibit") == 0) {
        const char* application = nullptr;
        const char* reason = nullptr;
        if (dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                                  DBUS_TYPE_INVALID)) {
            const dbus_uint32_t cookie = next_cookie++;
            answer = dbus_message_new_method_return(call);
            dbus_message_append_args(answer, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
            record(out, "Inhibit " + std::to_string(cookie) + " " + sender + " " + application);
            if (mode == Mode::silent) {
                dbus_message_unref(answer);
                return;
            }
            if (mode == Mode::late) {
                late.push_back({answer, cookie, sender, Clock::now() + kLateBy});
                return;
            }
        }
    } else if (ours && std::strcmp(member, "UnInhibit") == 0) {
        dbus_uint32_t cookie = 0;
        if (dbus_message_get_args(call, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
            answer = dbus_message_new_method_return(call);
            record(out, "UnInhibit " + std::to_string(cookie) + " " + sender);
        }
    }
    if (!answer) {
        record(out, std::string(member ? member : "?") + " " + sender);
        answer = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not served here");
    }
    if (!dbus_message_get_no_reply(call))
        dbus_connection_send(connection, answer, nullptr);
    dbus_message_unref(answer);
}

} // namespace

// Sends the late answers that are due; how long until the next one is (-1 for none).
int answer_due(DBusConnection* connection, std::FILE* out, std::deque<Late>& late)
{
    const auto now = Clock::now();
    while (!late.empty() && late.front().due <= now) {
        dbus_connection_send(connection, late.front().answer, nullptr);
        dbus_connection_flush(connection);
        dbus_message_unref(late.front().answer);
        record(out, "Answered " + std::to_string(late.front().cookie) + " " + late.front().sender);
        late.pop_front();
    }
    if (late.empty())
        return -1;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(late.front().due - now).count()) + 1;
}

int main(int argc, char** argv)
{
    const Mode mode = argc != 4 ? Mode::answering : std::strcmp(argv[3], "silent") == 0 ? Mode::silent
                                                : std::strcmp(argv[3], "late") == 0     ? Mode::late
                                                                                        : Mode::answering;
    if (argc != 3 && mode == Mode::answering) {
        std::fprintf(stderr, "usage: %s <bus address> <record file> [silent|late]\n", argv[0]);
        return 2;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(argv[1], &error);
    if (!connection || !dbus_bus_register(connection, &error) ||
        dbus_bus_request_name(connection, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "cannot serve %s: %s\n", kName, error.message ? error.message : "name taken");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "a");
    if (!out)
        return 1;
    dbus_uint32_t next_cookie = 1;
    std::deque<Late> late;
    while (dbus_connection_read_write(connection, answer_due(connection, out, late))) {
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL)
                serve(connection, message, out, next_cookie, mode, late);
            dbus_message_unref(message);
        }
        answer_due(connection, out, late);
    }
    std::fclose(out);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return 0;
}
