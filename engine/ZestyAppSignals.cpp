// The signals that ask the program to end, and the time an end may take.
#include "engine/ZestyAppBase.h"

#include "platform/system/end_signals.h"

namespace Zesty {

namespace {

ZestyAppBase* gSignalApp = nullptr;

// A signal that the main loop has not taken up in this time ends the program at once. The
// loop takes one up at its next pass: within tens of milliseconds, and within a second on
// a loaded machine in the sanitizer build; a loop that has not in five is stuck (in a call
// that waits for good, say) and would never end the program.
constexpr std::uint32_t kUntakenMs = 5000;

// An orderly end, however it began, ends within this time. A healthy end on a slow disk
// fits: each save is a file's write, fsync, rename and the folder's fsync; with each fsync
// slowed to 1 s, an end asked for by a signal takes 6.2 s (6 fsyncs), and took 43 s while
// every setting was a save of its own (40 fsyncs), which fits too. And it
// ends well inside what a session manager waits before it kills (systemd: 90 s after its
// SIGTERM), the time the loop takes to take a signal up included. An end that blocks (an X
// server that stalls, a save that never returns) would otherwise hold the player files'
// lock for good, with or without a signal. Ending it then loses no save: the player's game
// is saved first, and every save is written whole to a file of its own and only then
// renamed into place.
constexpr std::uint32_t kEndMs = 45000;

// A session manager sends SIGTERM and SIGHUP at once (systemd, to every session scope);
// signals this close to the first are one request, and only a later one means "now".
constexpr std::uint32_t kTogetherMs = 1000;

} // namespace

void ZestyAppBase::InstallShutdownSignals()
{
    gSignalApp = this;
    platform::end_signals::install({kUntakenMs, kEndMs, kTogetherMs}, mProductName.c_str());
}

bool ZestyAppBase::ShutdownSignalled() const
{
    return gSignalApp == this && platform::end_signals::requested();
}

void ZestyAppBase::ShutdownUnderWay()
{
    // However the end began (a quit ends the loop without Shutdown), a later start waits
    // for it rather than take this copy for stuck.
    if (mMutex)
        mMutex->mark_ending();
    if (gSignalApp == this)
        platform::end_signals::end_under_way();
}

void ZestyAppBase::RemoveShutdownSignals()
{
    if (gSignalApp != this)
        return;
    platform::end_signals::remove();
    gSignalApp = nullptr;
}

} // namespace Zesty
