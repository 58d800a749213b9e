#include "game/app/SaveFailureNotice.h"

#include <string_view>
#include <utility>

namespace quarn::lexorb {

namespace {

struct NoticeState {
    bool reported = false;
    std::optional<SaveFailure> pending;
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

void report_save_failure(std::string what, std::string reason)
{
    NoticeState& notice = state();
    if (notice.reported)
        return;
    notice.reported = true;
    notice.pending = SaveFailure{std::move(what), std::move(reason)};
}

std::optional<SaveFailure> take_save_failure()
{
    return std::exchange(state().pending, std::nullopt);
}

void reset_save_failure_notice()
{
    state() = NoticeState{};
}

} // namespace quarn::lexorb
