#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// One running instance per name. The first process to take the name holds a lock on a
// file ("<name>.lock") until it ends; a later process sees that it is not first and can
// send the first one a notification (two numbers) through a pipe beside the lock
// ("<name>.notify"), which the first instance reads in its message loop with poll(). A
// first instance whose loop is stuck never takes it: the later one can tell
// (notification_taken), and name it (holder).
// A child made by fork() (the system's message box runs in one) holds neither: it closes
// its copies as it starts, so that it never passes for the first instance once the
// parent has gone. A crashed process gives up all of them (give_up_all) before it waits
// for its crash report, so that a later start runs.
class SingleInstance {
public:
    // folder: where the lock and the pipe live; by default default_folder(). Characters
    // of name that cannot stand in a file name are replaced by '_'.
    explicit SingleInstance(const std::string& name, const std::string& folder = default_folder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the name. Also true when the lock could not be taken
    // for another reason than a running instance (no folder, no file): the program then
    // runs rather than refuse to start.
    bool is_first() const { return first_; }

    // From a later instance: hands the two numbers to the first one. False when this is
    // the first instance or the first one cannot be reached.
    bool notify_first(std::uint32_t wparam, std::uint32_t lparam);
    // From a later instance, after notify_first: waits, at most the time given, until the
    // first one has taken what waits for it in the pipe; whether it did.
    bool notification_taken(std::chrono::milliseconds limit);
    // How long a later instance waits for that. A running program takes notifications at
    // each pass of its loop, tens of milliseconds apart; one that has just started takes
    // them once its loop begins, about a second after it took the name (two on a loaded
    // machine in the sanitizer build). One that has not in five seconds is stuck.
    static constexpr std::chrono::milliseconds answer_limit{5000};
    // From a later instance: the process id of the one that holds the lock, as the system
    // lists it (/proc/locks); 0 when it is not to be had (another machine's, say).
    long holder() const;

    // In the first instance: takes the next waiting notification; false when none waits.
    bool poll(std::uint32_t& wparam, std::uint32_t& lparam);

    // $XDG_RUNTIME_DIR, else a folder of the user's own under the temporary folder.
    static std::string default_folder();

    // Gives up every name this process holds: closes each instance's lock and both ends
    // of its pipe, so that a later process is the first one and none hands over here.
    // For a process that will run none of its own code again (one stopped by a crash):
    // the instances stay as they are, and none may be used or destroyed afterwards.
    // Async-signal-safe.
    static void give_up_all();

private:
    std::string lock_path_;
    std::string pipe_path_;
    int lock_fd_ = -1;
    int read_fd_ = -1;
    int keep_fd_ = -1; // a writer of our own, so the pipe never reads end-of-file
    int notify_fd_ = -1; // a later instance's end of the pipe, once it notified
    bool first_ = true;
};

} // namespace platform
