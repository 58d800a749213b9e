/*
 * Checks the library's exceptions and error texts. It covers Exception's fallback to its type name
 * and its 2047-character cut, FactoryExc wording, ErrorInfo chains formatted into fixed buffers,
 * system error texts and SourceLocation output. It also covers the failure hook, which logs a
 * standard exception on exception_log as the helpers throw it. The FailureHookTest fixture points
 * exception_log at its own file and restores the level settings when each test ends.
 */
#include "core/Exception.h"

#include "CoreTestSupport.h"
#include "core/Log.h"
#include "platform/system/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

using namespace quarn;

namespace {

// A derived type with no text of its own, used to show that the fallback name follows the dynamic
// type.
struct ParseError : Exception {
    using Exception::Exception;
};

TEST(ExceptionTest, EmptyTextGivesTheTypeName)
{
    EXPECT_STREQ(Exception().what(), "quarn::Exception");
    EXPECT_STREQ(Exception(static_cast<const char*>(nullptr)).what(), "quarn::Exception");
    EXPECT_STREQ(Exception("").what(), "quarn::Exception");
    // Bound to a base reference, so the name comes from the object's dynamic type, not the static
    // one.
    const Exception& derived = ParseError("");
    EXPECT_STREQ(derived.what(), "(anonymous namespace)::ParseError");
}

TEST(ExceptionTest, TextIsCutAt2047Characters)
{
    const std::string long_text(3000, 'x');
    Exception e(long_text.c_str());
    // 3000 characters go in and 2047 are kept. The copy constructor carries the cut text over
    // unchanged.
    EXPECT_EQ(std::strlen(e.what()), 2047u);
    Exception copy(e);
    EXPECT_EQ(std::string(copy.what()), std::string(2047, 'x'));
}

TEST(ExceptionTest, FactoryExceptionFormatsItsName)
{
    FactoryExc e("class quarn::lexorb::Cell");
    EXPECT_STREQ(e.what(), "Factory<class quarn::lexorb::Cell> not found");
    FactoryExc copy(e);
    EXPECT_STREQ(copy.what(), e.what());
    EXPECT_EQ(copy.name(), "class quarn::lexorb::Cell");

    // A name that would overflow the text is cut, never written past it.
    const std::string huge(5000, 'n');
    FactoryExc big(huge.c_str());
    EXPECT_EQ(std::strlen(big.what()), 2047u);
}

TEST(ExceptionTest, ThrowFactoryExceptionWrapsTheSentence)
{
    try {
        // The whole sentence lands where FactoryExc normally puts a class name. FactoryTest
        // expects this same text from the default uninitialized_copy.
        throw_factory_exception("q::Factory::uninitialized_copy(): The factory does not support this method.");
        FAIL() << "no throw";
    } catch (const FactoryExc& e) {
        EXPECT_STREQ(e.what(),
                     "Factory<q::Factory::uninitialized_copy(): The factory does not support this method.> not found");
    }
}

TEST(ErrorInfoTest, InnerDetailThenContext)
{
    TextualErrorInfo inner("disk full");
    ErrorInfo outer("save/profile.dat", &inner);
    char out[64];
    // The inner detail comes first, then the outer context in parentheses and quotes. The return
    // value is the length stored, without the terminator.
    const int n = outer.format(out, sizeof out);
    EXPECT_STREQ(out, "disk full ('save/profile.dat')");
    EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
    EXPECT_EQ(Exception(outer).what(), std::string("disk full ('save/profile.dat')"));
}

TEST(ErrorInfoTest, NullBufferOrZeroSizeStoresNothing)
{
    TextualErrorInfo info("text", "ctx");
    char out[4] = {'a', 'b', 'c', 'd'};
    // A null buffer or a zero size returns 0 and writes nothing, for both the textual info and the
    // base info.
    EXPECT_EQ(info.format(nullptr, 10), 0);
    EXPECT_EQ(info.format(out, 0), 0);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(ErrorInfo("ctx").format(out, 0), 0);
}

TEST(ErrorInfoTest, EveryFormatIsCutAndTerminatedInsideTheBuffer)
{
    struct Case {
        const char* text;
        const char* context;
        int size;
        const char* expected;
    };
    // Worked case: "ab" with context "ctx" in 6 bytes gives "ab ('", five characters plus the
    // terminator. In every case the return value equals the stored length, and out[size] keeps its
    // '#'.
    const Case cases[] = {
        {"abcdef", nullptr, 4, "abc"},          // text longer than the buffer, base adds nothing
        {"abcdef", "ctx", 4, "abc"},            // no room left for the context
        {"ab", "ctx", 6, "ab ('"},              // the context is cut
        {"ab", "ctx", 1, ""},                   // room for the terminator only
        {nullptr, "ctx", 32, " ('ctx')"},       // no text at all
        {"ab", "", 32, "ab"},                   // an empty context adds nothing
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        TextualErrorInfo info(c.text, c.context);
        const int n = info.format(out, c.size);
        EXPECT_STREQ(out, c.expected) << c.size;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
        EXPECT_EQ(out[c.size], '#') << "written past the buffer";
    }
}

TEST(ErrorInfoTest, SystemErrorTakesTheLastErrorAndHasNoTrailingBreak)
{
    // set_last_error seeds the code that a default-constructed SystemErrorInfo picks up.
    platform::set_last_error(ENOENT);
    SystemErrorInfo info;
    EXPECT_EQ(info.code(), static_cast<std::uint32_t>(ENOENT));
    char out[256];
    info.format(out, sizeof out);
    EXPECT_EQ(std::string(out), platform::error_text(ENOENT));
    EXPECT_FALSE(std::string(out).empty());
    EXPECT_NE(std::string(out).back(), '\n');

    // set_code returns the code it now holds. Given 0, it takes the current last error instead,
    // here EPERM.
    EXPECT_EQ(info.set_code(EACCES), static_cast<std::uint32_t>(EACCES));
    platform::set_last_error(EPERM);
    EXPECT_EQ(info.set_code(0), static_cast<std::uint32_t>(EPERM));

    // A code with no system text formats as an empty string.
    SystemErrorInfo unknown(987654);
    unknown.format(out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST(ErrorInfoTest, FileOpenDetailReadsSystemTextThenPath)
{
    SystemErrorInfo system(ENOENT);
    ErrorInfo info("data/users.id", &system);
    std::ostringstream out;
    write_error_info(out, info);
    EXPECT_EQ(out.str(), platform::error_text(ENOENT) + " ('data/users.id')");
}

TEST(ErrorInfoTest, WriteErrorInfoCutsAt4095)
{
    const std::string huge(6000, 'z');
    TextualErrorInfo info(huge.c_str());
    std::ostringstream out;
    write_error_info(out, info);
    // write_error_info cuts the 6000 characters to 4095, a larger limit than Exception's 2047.
    EXPECT_EQ(out.str().size(), 4095u);
}

TEST(SourceLocationTest, WritesOnlyTheGivenParts)
{
    struct Case {
        SourceLocation where;
        const char* expected;
    };
    // Each part is written only when present. A null or empty file drops the file(line) part, a
    // null function drops the function part, and all-empty gives nothing.
    const Case cases[] = {
        {{"a.cpp", 12, "quarn::f"}, "a.cpp(12) : quarn::f : "},
        {{"a.cpp", 12, nullptr}, "a.cpp(12) : "},
        {{nullptr, 12, "quarn::f"}, "quarn::f : "},
        {{"", 0, ""}, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << c.where;
        EXPECT_EQ(out.str(), c.expected);
    }
}

class FailureHookTest : public ::testing::Test {
protected:
    coretest::LevelsSnapshot levels{"exception"};
    coretest::CapturedLog log;
    coretest::Redirect redirect{{&exception_log}, log.stream()};
    // The hook's lines stand under the text of the first line.
    const std::string indent = std::string(std::strlen("[exception] error: "), ' ');
};

TEST_F(FailureHookTest, WritesTypeLocationAndText)
{
    read_log_settings("[!] * [exception] *");
    EXPECT_THROW(throw_logic_error(SourceLocation{"Game.cpp", 42, "quarn::lexorb::Game::load"}, "bad level"),
                 std::logic_error);
    // The first line names the exception type. The location and the text follow on their own
    // lines, each indented by the fixture's indent plus four spaces. Every line ends in \r\n.
    EXPECT_EQ(log.text(), "[exception] error: std::logic_error\r\n" + indent +
                              "    Game.cpp(42) : quarn::lexorb::Game::load : \r\n" + indent + "    bad level\r\n");
}

TEST_F(FailureHookTest, EmptyLocationLeavesFourSpaces)
{
    read_log_settings("[!] * [exception] *");
    report_failure(SourceLocation{"", 0, ""}, std::runtime_error("x"));
    // An all-empty location still gets its own line, which holds only the indent and four spaces.
    EXPECT_EQ(log.text(), "[exception] error: std::runtime_error\r\n" + indent + "    \r\n" + indent + "    x\r\n");
}

TEST_F(FailureHookTest, ThrowersKeepTheirTypesAndTexts)
{
    read_log_settings("[!] * [exception] *");
    const SourceLocation here{"f.cpp", 1, "g"};
    try {
        throw_domain_error(here, "domain");
        FAIL();
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "domain");
    }
    try {
        throw_runtime_error(here, "runtime");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "runtime");
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("std::domain_error"), std::string::npos);
    EXPECT_NE(text.find("std::runtime_error"), std::string::npos);
}

TEST_F(FailureHookTest, ThrowExceptionThrowsTheLibraryExceptionWithoutTellingTheHook)
{
    read_log_settings("[!] * [exception] *");
    try {
        // throw_exception throws quarn::Exception without logging, unlike the throw_*_error
        // helpers, which do.
        throw_exception("NOT IMPLEMENTED");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
    EXPECT_EQ(log.text(), "");
}

TEST_F(FailureHookTest, DisabledChannelWritesNothingButStillThrows)
{
    // With the exception channel's levels off, the hook writes nothing, but the helper still
    // throws.
    read_log_settings("[exception] -*");
    EXPECT_THROW(throw_runtime_error(SourceLocation{"f.cpp", 1, "g"}, "quiet"), std::runtime_error);
    EXPECT_EQ(log.text(), "");
}

} // namespace
