/*
 * Keeps one process-wide record behind a mutex: the installed error handler and the set of texts
 * already reported. ReportSoundErrorOnce records the text and copies the handler while holding the
 * lock. It then shows the text outside the lock, so a handler that reports again or installs a new
 * handler does not block on it.
 */
#include "engine/sound/SoundErrors.h"

#include "platform/system/message_box.h"

#include <mutex>
#include <set>

namespace Zesty {

namespace {

struct ErrorState {
    std::mutex lock;
    SoundErrorHandler handler;
    std::set<std::string> shown;
};

// Built on first use, so reports made from any thread or during startup find the state ready.
ErrorState& State() {
    static ErrorState state;
    return state;
}

} // namespace

void SetSoundErrorHandler(SoundErrorHandler handler) {
    std::lock_guard guard(State().lock);
    State().handler = std::move(handler);
}

void ReportSoundErrorOnce(const std::string& text, const std::string& caption) {
    SoundErrorHandler handler;
    {
        std::lock_guard guard(State().lock);
        // insert's second is false when the text is already in the set, so a repeated text is
        // dropped here.
        if (!State().shown.insert(text).second)
            return;
        handler = State().handler;
    }
    if (handler)
        handler(text, caption);
    else
        platform::show_message_box({text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Error});
}

void ResetSoundErrors() {
    std::lock_guard guard(State().lock);
    State().shown.clear();
}

} // namespace Zesty
