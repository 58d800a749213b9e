/*
 * Checks the app helpers: trailing_number, format_time, the float point helpers and the random
 * skin texts. The first two are table-driven tests, and each PrintTo gives gtest a readable line
 * for a case. SkinTexts writes a small strings file, points the skin at it and builds the skin
 * before each test, then builds it again without the file afterwards. The random-text tests seed
 * the C runtime generator with 200 seeds and compare the whole set of results.
 */
#include "game/app/Utilities.h"

#include "core/TextArguments.h"
#include "platform/system/crt_random.h"
#include "support/TestSupport.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <ostream>

namespace {

using namespace quarn::lexorb;

// Per the cases below, only digits that follow a non-digit count. A text of digits alone, digits
// in the middle or no digits gives 0, leading zeros drop ("len_007" gives 7), and an overlong run
// stops at 2147483647.
struct NumberCase {
    const char* text;
    int expected;
};

// Without this overload gtest would print the case as raw bytes in failure messages.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "text " << c.text; }

class TrailingNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TrailingNumber, ReadsTheDigitsAtTheEnd)
{
    EXPECT_EQ(trailing_number(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailingNumber,
                         ::testing::Values(NumberCase{"len_12", 12}, NumberCase{"k3", 3}, NumberCase{"abc", 0},
                                           NumberCase{"42", 0}, NumberCase{"len_007", 7}, NumberCase{"007", 0},
                                           NumberCase{"", 0}, NumberCase{"x12y", 0},
                                           NumberCase{"big99999999999999", 2147483647}),
                         [](const auto& info) {
                             // gtest test names may hold only letters, digits and '_', so every
                             // other character becomes '_' ("len_12" gives "text_len_12"); the
                             // empty text would give an empty name, which gtest refuses, so it
                             // becomes "empty".
                             std::string name;
                             for (const char* c = info.param.text; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name.empty() ? std::string("empty") : "text_" + name;
                         });

// name is the gtest case name; expected is the m:ss text.
struct TimeCase {
    float seconds;
    const char* expected;
    const char* name;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class FormatTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTime, WritesMinutesAndTwoDigitSeconds)
{
    EXPECT_EQ(format_time(GetParam().seconds), GetParam().expected);
}

// Fractions are cut, not rounded (9.99 gives "0:09", 75.4 gives 75 s, which is "1:15"), and
// negative times clamp to "0:00".
INSTANTIATE_TEST_SUITE_P(Cases, FormatTime,
                         ::testing::Values(TimeCase{75.4f, "1:15", "one_minute_fifteen"},
                                           TimeCase{9.99f, "0:09", "under_ten_seconds"},
                                           TimeCase{600.0f, "10:00", "ten_minutes"},
                                           TimeCase{59.9f, "0:59", "just_under_a_minute"},
                                           TimeCase{0.0f, "0:00", "nothing"},
                                           TimeCase{-3.0f, "0:00", "negative_shows_nothing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointHelpers, OffsetAddAndConvert)
{
    // offset_point adds the integer point to the float one: {1.5, -2} plus (3, 4) is {4.5, 2}.
    EXPECT_EQ(offset_point({1.5f, -2.0f}, Zesty::Point(3, 4)), (FloatPoint{4.5f, 2.0f}));
    EXPECT_EQ(add_float_points({1.5f, 2.0f}, {0.25f, -1.0f}), (FloatPoint{1.75f, 1.0f}));
    EXPECT_EQ(to_float_point(Zesty::Point(-7, 9)), (FloatPoint{-7.0f, 9.0f}));
}

// A skin with texts only: two numbered variants of "greet" (the third missing, the
// fourth present), a text without variants, and the bare keys.
class SkinTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::write_file(dir.file("en.xml"), R"(<?xml version="1.0" encoding="windows-1251"?>
<root>
  <greet>bare</greet>
  <greet1>Hello %name%</greet1>
  <greet2>Hi %name%</greet2>
  <greet4>never counted</greet4>
  <single>only %name%</single>
</root>
)");
        quarn::tinbox::set_skin_file("");
        // The strings file must be set before create_skin, which reads it; the skin file is
        // emptied so no other skin data comes in.
        quarn::tinbox::set_strings_file(dir.file("en.xml").c_str());
        quarn::tinbox::create_skin(nullptr);
    }
    void TearDown() override
    {
        // Building the skin again without the file keeps these texts out of later tests.
        quarn::tinbox::set_strings_file("");
        quarn::tinbox::create_skin(nullptr);
    }

    testsupport::TempDir dir;
};

TEST_F(SkinTexts, RandomTextComesFromTheNumberedVariantsNeverTheBareKey)
{
    std::set<std::string> seen;
    // 200 seeds are enough to draw both variants; the set must equal exactly the two, so neither
    // the bare "greet" nor "greet4" ever comes out, because numbering stops at the missing greet3.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        platform::crt_srand(seed);
        seen.insert(random_skin_text("root/greet"));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Hello %name%", "Hi %name%"}));
}

TEST_F(SkinTexts, RandomTextWithParametersSubstitutesThemInTheChosenVariant)
{
    quarn::TextArguments arguments;
    arguments.add("%name%", "Ann");
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        platform::crt_srand(seed);
        seen.insert(random_skin_text_with_params("root/greet", arguments));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Hello Ann", "Hi Ann"}));
    // A key without variants gives its own text, with the argument substituted.
    EXPECT_EQ(random_skin_text_with_params("root/single", arguments), "only Ann");
}

TEST_F(SkinTexts, WithoutVariantsTheKeysOwnTextOrTheKeyItself)
{
    EXPECT_EQ(random_skin_text("root/single"), "only %name%");
    // A key absent from the file comes back as the key path itself.
    EXPECT_EQ(random_skin_text("root/missing"), "root/missing");
}

} // namespace
