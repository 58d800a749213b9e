#pragma once
#include <cstdint>

// The signals that ask the program to end (SIGTERM, and SIGINT and SIGHUP unless the
// program was started to ignore them: a shell's background job, nohup), and the time
// limits that keep an end from hanging for good.
//
// The first signal is a request: the main loop takes it up (requested()) and ends the run
// in order. Signals that come together with it, within `together_ms` (a session manager
// sends SIGTERM and SIGHUP at once), are the same request; one that comes later means
// "now" and ends the process at once, as the signal does by default.
//
// A request that the main loop has not taken up within `untaken_ms` finds it stuck, and
// the process ends at once. Once an end is under way, however it began (a request, quit
// from the menu, the window closed), one limit covers it: `end_ms` from its start, a
// signal during it changing nothing; the time a person takes to answer a question before
// any signal came is not counted. An end out of time ends the process at once: as the
// first signal does by default, or, without one, with status 1 and a line on standard
// error. Ending at once loses no save that is written whole and only then renamed into
// place.
//
// The limits are kept by a thread of the facility's own, so nothing arms a timer whose
// signal could outlive the handlers: removal stops the thread first and restores the
// signals' earlier actions, and no signal of this facility's is left to end the process
// on its default action. A child made by fork() (the system's message box runs in one)
// takes the signals' default actions as it starts.
namespace platform::end_signals {

struct Limits {
    std::uint32_t untaken_ms;
    std::uint32_t end_ms;
    std::uint32_t together_ms;
};

// Installs the handlers and starts the limits' thread; a request already made is
// forgotten. `name` opens the line an end out of time writes. Installing again replaces
// the earlier installation.
void install(const Limits& limits, const char* name);
// Whether a signal asked the program to end.
bool requested();
// The end is under way (also when no signal asked for it); later calls change nothing.
void end_under_way();
// The run is over: the limits' thread stops, then the signals' earlier actions are back.
void remove();

// While one lives, a person is asked a question: during an end, the time until the answer
// (or until a signal, which ends every question) is not counted.
class PersonAsked {
public:
    PersonAsked();
    ~PersonAsked();
    PersonAsked(const PersonAsked&) = delete;
    PersonAsked& operator=(const PersonAsked&) = delete;
};

} // namespace platform::end_signals
