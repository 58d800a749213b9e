#include "game/app/SaveFailureNotice.h"

#include "platform/system/error.h"
#include "tinbox/ConfigFile.h"

#include <cerrno>
#include <deque>
#include <set>
#include <string_view>
#include <utility>

namespace quarn::lexorb {

namespace {

struct NoticeState {
    // The failed saves told in this run, by what was not saved and why: a repeat of the
    // same failure is told once, another file or another reason again.
    std::set<std::pair<std::string, std::string>> save_failures;
    // The files told unreadable in this run.
    std::set<std::string> unread;
    std::deque<SaveFailure> pending;
};

NoticeState& state()
{
    static NoticeState notice;
    return notice;
}

} // namespace

std::string save_failure_reason(const std::exception& error)
{
    std::string text = error.what();
    // The file stream names the file after the system's text, as " ('<path>')", and
    // states a failed final rename before it.
    if (const std::size_t context = text.find(" ('"); context != std::string::npos)
        text.erase(context);
    constexpr std::string_view rename_failed = "Failed to save the file.";
    if (text.starts_with(rename_failed) && text.size() > rename_failed.size())
        text.erase(0, rename_failed.size());
    return text.empty() ? std::string(error.what()) : text;
}

void report_save_failure(std::string what, const std::exception& error)
{
    report_save_failure(std::move(what), save_failure_reason(error));
}

namespace {

// Once per file and reason in a run.
void report_not_saved(std::string what, std::string reason, SaveFailure::Kind kind)
{
    NoticeState& notice = state();
    if (!notice.save_failures.emplace(what, reason).second)
        return;
    notice.pending.push_back(SaveFailure{std::move(what), std::move(reason), kind, {}, false});
}

} // namespace

void report_save_failure(std::string what, std::string reason)
{
    report_not_saved(std::move(what), std::move(reason), SaveFailure::Kind::not_saved);
}

void report_options_not_saved(std::string reason)
{
    report_not_saved("your options", std::move(reason), SaveFailure::Kind::options_not_saved);
}

OptionsAdvice options_advice(const std::string& reason)
{
    // The reasons are the system's texts for its codes, or the settings' own for no folder.
    const auto is = [&](int code) { return reason == platform::error_text(static_cast<std::uint32_t>(code)); };
    if (reason == tinbox::no_settings_folder_reason)
        return OptionsAdvice::name_a_home_folder;
    if (is(EISDIR))
        return OptionsAdvice::move_the_folder_away;
    if (is(ENOTDIR))
        return OptionsAdvice::move_the_file_away;
    if (is(ENOSPC) || is(EDQUOT))
        return OptionsAdvice::free_space;
    if (is(EACCES) || is(EPERM) || is(EROFS))
        return OptionsAdvice::make_the_folder_writable;
    return OptionsAdvice::free_space_or_make_writable;
}

void report_nothing_kept(std::string reason)
{
    report_not_saved("your players, scores and options", std::move(reason), SaveFailure::Kind::nothing_kept);
}

void report_unread_file(std::string what, std::string reason)
{
    NoticeState& notice = state();
    if (!notice.unread.insert(what).second)
        return;
    notice.pending.push_back(SaveFailure{std::move(what), std::move(reason), SaveFailure::Kind::not_read, {}, false});
}

void report_damaged_file(std::string what, std::string kept_as, bool from_defaults, std::string reason)
{
    state().pending.push_back(
        SaveFailure{std::move(what), std::move(reason), SaveFailure::Kind::damaged, std::move(kept_as), from_defaults});
}

std::optional<SaveFailure> take_save_failure()
{
    std::deque<SaveFailure>& pending = state().pending;
    if (pending.empty())
        return std::nullopt;
    SaveFailure first = std::move(pending.front());
    pending.pop_front();
    return first;
}

void reset_save_failure_notice()
{
    state() = NoticeState{};
}

} // namespace quarn::lexorb
