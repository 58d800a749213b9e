#pragma once
#include <exception>
#include <optional>
#include <string>

namespace quarn::lexorb {

// A save of the player's progress that failed (a full disk, a read-only folder): what
// could not be saved, in words for the player ("your profile", "the high scores"), and
// the system's reason.
struct SaveFailure {
    std::string what;
    std::string reason;
};

// Tells the player, once per run, that progress is not being kept. The first failure
// waits here until the application can show it; later ones are only logged by their
// savers. Main thread only.
void report_save_failure(std::string what, std::string reason);
// The same with the reason taken from a failed save's exception: the system's text,
// without the file names the library adds to it.
void report_save_failure(std::string what, const std::exception& error);
// That reason alone.
std::string save_failure_reason(const std::exception& error);
// The failure still to be shown, handed out once; empty when none waits.
std::optional<SaveFailure> take_save_failure();
// Forgets what was reported and told, as a new run starts (for tests).
void reset_save_failure_notice();

} // namespace quarn::lexorb
