// The notice of a failed save: told once per run, and its reason is the system's text
// without the file names the file stream adds to it.
#include "game/app/SaveFailureNotice.h"

#include "core/ObjectStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::ErrorInfo;
using quarn::SystemErrorInfo;
using quarn::TextualErrorInfo;

// Each failed save is told: a delete whose list cannot be saved after the player's
// profile could not be saved is news. Only a repeat of the same failure (the same file,
// the same reason) is not told again; each notice is handed out once.
TEST(SaveFailureNotice, EachFailureIsHandedOutOnceAndARepeatOfItIsNotTold)
{
    lx::reset_save_failure_notice();
    EXPECT_FALSE(lx::take_save_failure().has_value());
    lx::report_save_failure("your profile", "No space left on device");
    lx::report_save_failure("your profile", "No space left on device");
    lx::report_save_failure("the list of players", "No space left on device");
    lx::report_save_failure("the high scores", "Permission denied");
    lx::report_save_failure("your profile", "No space left on device");
    lx::report_save_failure("your profile", "Read-only file system");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"your profile", "No space left on device"},
        {"the list of players", "No space left on device"},
        {"the high scores", "Permission denied"},
        {"your profile", "Read-only file system"}};
    for (const auto& [what, reason] : expected) {
        const auto told = lx::take_save_failure();
        ASSERT_TRUE(told.has_value()) << what << ": " << reason;
        EXPECT_EQ(told->what, what);
        EXPECT_EQ(told->reason, reason);
    }
    EXPECT_FALSE(lx::take_save_failure().has_value()) << "a repeat was told";
    lx::report_save_failure("the list of players", "No space left on device");
    EXPECT_FALSE(lx::take_save_failure().has_value()) << "told twice in one run";
    lx::reset_save_failure_notice();
}

// A damaged file is told each time it is found; a file that cannot be read once per run
// for each file; a failed save once per run for each file and reason. They wait oldest
// first, each handed out once.
TEST(SaveFailureNotice, NoticesWaitOldestFirstEachAsOftenAsItsKindIsTold)
{
    using Kind = lx::SaveFailure::Kind;
    lx::reset_save_failure_notice();
    lx::report_damaged_file("the high scores", "highscores.dat.bad", true);
    lx::report_unread_file("the level records", "Permission denied");
    lx::report_save_failure("your profile", "No space left on device");
    lx::report_unread_file("the level records", "Permission denied");
    lx::report_save_failure("the high scores", "No space left on device");
    lx::report_damaged_file("the level records", "level_records.dat.bad", false);

    struct Told {
        Kind kind;
        std::string what;
        std::string reason;
        std::string kept_as;
        bool from_defaults;
    };
    const std::vector<Told> expected{{Kind::damaged, "the high scores", "", "highscores.dat.bad", true},
                                     {Kind::not_read, "the level records", "Permission denied", "", false},
                                     {Kind::not_saved, "your profile", "No space left on device", "", false},
                                     {Kind::not_saved, "the high scores", "No space left on device", "", false},
                                     {Kind::damaged, "the level records", "", "level_records.dat.bad", false}};
    for (const Told& want : expected) {
        const auto told = lx::take_save_failure();
        ASSERT_TRUE(told.has_value()) << want.what;
        EXPECT_EQ(told->kind, want.kind) << want.what;
        EXPECT_EQ(told->what, want.what);
        EXPECT_EQ(told->reason, want.reason) << want.what;
        EXPECT_EQ(told->kept_as, want.kept_as) << want.what;
        EXPECT_EQ(told->from_defaults, want.from_defaults) << want.what;
    }
    EXPECT_FALSE(lx::take_save_failure().has_value());
    lx::reset_save_failure_notice();
}

// The failures as the file stream builds them, for a save of "/p/0.dat".
struct ReasonCase {
    const char* name;
    int code;
    bool final_rename; // the close's rename failed, rather than the open or a write
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveFailureReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SaveFailureReason, IsTheSystemsTextAlone)
{
    const ReasonCase& c = GetParam();
    const SystemErrorInfo system(static_cast<std::uint32_t>(c.code));
    const TextualErrorInfo renamed("Failed to save the file.", "/p/0.dat", &system);
    const ErrorInfo opened("/p/0.dat", &system);
    ErrorInfo outer;
    outer.inner = c.final_rename ? static_cast<const ErrorInfo*>(&renamed) : &opened;
    const quarn::io::Failure failure(outer);
    EXPECT_EQ(lx::save_failure_reason(failure), c.reason) << failure.what();
}

INSTANTIATE_TEST_SUITE_P(
    Notice, SaveFailureReason,
    ::testing::Values(ReasonCase{"OpenOnAReadOnlyFileSystem", EROFS, false, "Read-only file system"},
                      ReasonCase{"OpenOfAReadOnlyFile", EACCES, false, "Permission denied"},
                      ReasonCase{"RenameOnAFullDisk", ENOSPC, true, "No space left on device"},
                      ReasonCase{"RenameOverAFolder", EISDIR, true, "Is a directory"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

} // namespace
