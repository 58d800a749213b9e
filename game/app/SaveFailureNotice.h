#pragma once
#include <exception>
#include <optional>
#include <string>

namespace quarn::lexorb {

// What the player is told about a file of their progress, in words for the player ("your
// profile", "the high scores").
struct SaveFailure {
    enum class Kind {
        // A save failed (a full disk, a read-only folder): `reason` is the system's.
        not_saved,
        // A score table's file could not be read at all (`reason`): it is left as it is and
        // not written in this run.
        not_read,
        // A score table's file was read and failed its checks: it is kept beside as
        // `kept_as`, and the table goes on from what could be read (and, with
        // `from_defaults`, from the game's default table). With `kept_as` empty no copy
        // could be made (`reason`): the file is left as it is and not written in this run.
        damaged,
        // The player's options could not be saved (`reason`): they hold until the end.
        options_not_saved,
        // There is no folder to keep the player files in (`reason`: no home folder): the
        // game is played, and nothing of it is kept.
        nothing_kept,
    };
    std::string what;
    std::string reason;
    Kind kind = Kind::not_saved;
    // For damaged: the name the file is kept under in the profiles folder.
    std::string kept_as;
    bool from_defaults = false;
};

// Tells the player that `what` could not be saved, once per run for each file and reason:
// a repeat of the same failure is only logged by its saver, another one is told too. The
// notices wait here, oldest first, until the application can show them. Main thread only.
void report_save_failure(std::string what, std::string reason);
// The same with the reason taken from a failed save's exception: the system's text,
// without the file names the library adds to it.
void report_save_failure(std::string what, const std::exception& error);
// That reason alone.
std::string save_failure_reason(const std::exception& error);
// Tells the player that their options could not be saved, once per run for each reason.
void report_options_not_saved(std::string reason);

// What the player can do about options that could not be saved, by the reason given.
enum class OptionsAdvice {
    // There is no folder for settings at all (no home folder).
    name_a_home_folder,
    // A folder stands where the file of options belongs.
    move_the_folder_away,
    // A file stands where a folder on the way to it belongs.
    move_the_file_away,
    // The disk, or the account's share of it, is full.
    free_space,
    // The folder of settings may not be written.
    make_the_folder_writable,
    // Another reason: the usual remedies.
    free_space_or_make_writable,
};
OptionsAdvice options_advice(const std::string& reason);

// Tells the player, once per run, that nothing can be kept (`reason`).
void report_nothing_kept(std::string reason);
// Tells the player, once per run for each file, that the file of `what` cannot be read and
// is left alone.
void report_unread_file(std::string what, std::string reason);
// Tells the player that the damaged file of `what` was kept as `kept_as`, or, with
// `kept_as` empty, left in place because no copy of it could be made (`reason`).
void report_damaged_file(std::string what, std::string kept_as, bool from_defaults, std::string reason = {});
// The oldest notice still to be shown, handed out once; empty when none waits.
std::optional<SaveFailure> take_save_failure();
// Forgets what was reported and told, as a new run starts (for tests).
void reset_save_failure_notice();

} // namespace quarn::lexorb
