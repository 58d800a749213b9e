#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What the first instance is doing, as a later one sees it.
enum class FirstState {
    running,  // its loop takes notifications (or it says nothing: another machine's, say)
    starting, // it holds the name and has not yet come to its loop
    ending,   // its orderly end has begun
};

// How a later instance's hand-over went (SingleInstance::hand_over).
enum class HandOver {
    first,          // the name was free, or became free once the first had ended: it is this one's now
    handed_over,    // the first took the notification
    unreachable,    // nobody takes notifications for the first here (another machine's, say)
    not_answering,  // the first's loop ran and has stopped taking notifications (or its end overran)
    still_starting, // the first has not come to its loop within the time
};

// How long a later instance waits in a hand-over.
struct HandOverLimits {
    // For a running first to take the notification. It takes them at each pass of its
    // loop, tens of milliseconds apart; one that has not in five seconds is stuck.
    std::chrono::milliseconds answer{5000};
    // For a first to come to its loop. A start takes about a second (a few on a loaded
    // machine in the sanitizer build); on a disk that takes a second over each fsync, 18 s
    // were measured, and a loaded machine with two cores adds to that. One that has not
    // come to its loop in a minute is stuck.
    std::chrono::milliseconds start{60000};
    // For an ending first to go. The game ends its own orderly end within 45 s of its
    // start (the engine's end limit, well under the 90 s a session manager waits before
    // it kills); this covers that limit, with room for the process to go after it. As that
    // limit, it does not count the time the first waits for its player's answer.
    std::chrono::milliseconds end{90000};
    // After this long waiting for an ending first, the player is told (the callback of
    // hand_over): a moment passes unsaid.
    std::chrono::milliseconds notice{1000};
};

// One running instance per name. The first process to take the name holds a lock on a
// file ("<name>.lock") until it ends; a later process sees that it is not first and can
// send the first one a notification (two numbers) through a pipe beside the lock
// ("<name>.notify"), which the first instance reads in its message loop with poll(). A
// first instance whose loop is stuck never takes it: the later one can tell
// (notification_taken), and name it (holder).
// The first instance also says whether it is still starting (from taking the name until
// it first looks for notifications) or ending (from mark_ending until it goes), and
// whether it waits for its player's answer (PlayerAsked), with locks of its own on bytes
// past the end of the lock file, which stays empty. A later instance waits for either
// (hand_over) instead of taking the first for stuck; the system drops the locks with the
// process, however it ends.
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
    // From a later instance: what the first one is doing; running when nothing says
    // otherwise (also when there is no first any more).
    FirstState first_state() const;
    // From a later instance: whether the first waits for its player's answer.
    bool first_asks_player() const;
    // From a later instance: hands over to the first, waiting while it is starting (for
    // it to take the notification once it comes to its loop) or ending (for the name to
    // be free, which this instance then takes), each within its limit. waiting, when
    // given, is called once the wait for an ending first takes longer than a moment,
    // with its process id (0 when unknown) and whether it waits for its player; again
    // when it begins to wait for its player after that. The wait goes on meanwhile.
    HandOver hand_over(const std::function<void(long holder, bool player_asked)>& waiting = {},
                       const HandOverLimits& limits = {});

    // From a later instance: the process id of the one that holds the lock, as the system
    // lists it (/proc/locks); 0 when it is not to be had (another machine's, say).
    long holder() const;

    // In the first instance: takes the next waiting notification; false when none waits.
    // The first call ends the instance's start: a later one then waits for answers.
    bool poll(std::uint32_t& wparam, std::uint32_t& lparam);
    // In the first instance: its orderly end has begun. A later instance then waits for it
    // to go rather than hand over to it or take it for stuck.
    void mark_ending();

    // While one lives, this process waits for its player's answer (a question in a box):
    // every name it holds says so, and a later instance does not count that time against
    // an ending first. They may nest.
    class PlayerAsked {
    public:
        PlayerAsked();
        ~PlayerAsked();
        PlayerAsked(const PlayerAsked&) = delete;
        PlayerAsked& operator=(const PlayerAsked&) = delete;
    };

    // $XDG_RUNTIME_DIR, else a folder of the user's own under the temporary folder.
    static std::string default_folder();

    // Gives up every name this process holds: closes each instance's lock and both ends
    // of its pipe, so that a later process is the first one and none hands over here.
    // For a process that will run none of its own code again (one stopped by a crash):
    // the instances stay as they are, and none may be used or destroyed afterwards.
    // Async-signal-safe.
    static void give_up_all();

private:
    // Takes the name when it is free: the lock, the start's mark and the pipe.
    bool take();
    // Whether the first has taken what this instance sent it.
    bool taken() const;

    std::string lock_path_;
    std::string pipe_path_;
    int lock_fd_ = -1;
    int read_fd_ = -1;
    int keep_fd_ = -1; // a writer of our own, so the pipe never reads end-of-file
    int notify_fd_ = -1; // a later instance's end of the pipe, once it notified
    int waiting_after_notify_ = 0; // the bytes in the pipe just after the notification
    bool first_ = true;
    bool starting_ = false; // the start's mark is held
};

} // namespace platform
