/*
 * Exercises the logging layer through its public calls. read_log_settings and load_log_settings
 * parse sections of error, warning and info thresholds, and restrict_log_levels lowers them. A
 * LogChannel compares a line's level and value with its section and the hold counters to decide
 * whether a LogLine is enabled. Enabled entries get a "[name] level: " prefix, indented
 * continuation lines and CRLF ends, and go to a captured stream or a file. Sections are found by
 * name and outlive a single call, so tests that change them first take a coretest::LevelsSnapshot,
 * and table cases reset the section with "=0".
 */
#include "core/Log.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <thread>

using namespace quarn;

namespace {

// Creates the section if it is absent and joins its three thresholds into one string, so a whole
// table is checked with one comparison; after "[t.set] =0 w +3" it gives "0 3 0".
std::string thresholds(const char* name)
{
    const LogLevels& l = find_or_create_log_levels(name);
    std::ostringstream out;
    out << l.threshold[0].load() << ' ' << l.threshold[1].load() << ' ' << l.threshold[2].load();
    return out.str();
}

TEST(LogChannelTest, LevelFlagsLowestBitWins)
{
    struct Case {
        int flags;
        int level;
    };
    // The flags form a bit set and the lowest set bit picks the level. For 6 (binary 110) that is
    // bit value 2, so level 1. With no known bit, as for 0 or 8, the channel falls back to level
    // 2.
    const Case cases[] = {{1, 0}, {2, 1}, {4, 2}, {3, 0}, {7, 0}, {6, 1}, {0, 2}, {8, 2}};
    for (const Case& c : cases) {
        // A null stream is enough here, because only level() is read.
        LogChannel channel(static_cast<LogStream*>(nullptr), c.flags, 0);
        EXPECT_EQ(channel.level(), c.level) << c.flags;
    }
}

// Each case starts from a section whose thresholds are all 0.
TEST(LogSettingsTest, NumbersAndLevelWords)
{
    struct Case {
        const char* text;
        const char* expected; // error, warning, info thresholds of section "t.set"
    };
    const Case cases[] = {
        {"e +5", "5 0 0"},                        // a level word selects one level
        {"error =5", "5 0 0"},
        {"warn +5", "0 5 0"},
        {"info +5", "0 0 5"},
        {"e: +5", "5 5 5"},                       // the colon stands between word and number
        {"e ; comment\n +5", "5 0 0"},            // comments keep the selection
        {"w // comment\n +5", "0 5 0"},
        {"e +5 +6", "6 6 6"},                     // the selection serves one number only
        {"+5 +3", "5 5 5"},                       // a number never raises less
        {"+10 -3", "2 2 2"},                      // a negative number lowers to -N-1
        {"+10 -*", "-1 -1 -1"},
        {"+10 - x", "-1 -1 -1"},                  // a sign alone stands for '*'
        {"*", "2147483647 2147483647 2147483647"},
        {"e = 5", "5 0 0"},
        {"+10 e = - 4", "3 10 10"},               // blanks after '=' and after the sign
        {"i=*", "0 0 2147483647"},
        {"+7 = x", "0 0 0"},                      // '=' with nothing numeric gives 0
        {"+99999999999", "2147483647 2147483647 2147483647"},
        {"#define\n+5", "0 0 0"},                 // a lone directive word takes the next line
        {"e #pragma once\n+5", "5 5 5"},          // a directive is no level word
        {"E +5", "5 5 5"},                        // upper case is an other-token
        {"x +5", "5 5 5"},
        {"12", "0 0 0"},                          // digits without '=', '+' or '-' are other-tokens
        {"e 12", "0 0 0"},
    };
    for (const Case& c : cases) {
        // Every case shares section "t.set", so the leading "=0" zeroes all three thresholds first
        // and keeps each case independent of the one before.
        read_log_settings(std::string("[t.set] =0 ") + c.text);
        EXPECT_EQ(thresholds("t.set"), c.expected) << c.text;
    }
}

TEST(LogSettingsTest, SectionNames)
{
    // Bare names end at ']' unless it is escaped, as in 't.esc\]'. Inside quotes a backslash
    // escape such as '\t' becomes the character itself, so the section is named with a real tab.
    read_log_settings("[t.plain] =0 e +1 ['t.quoted \\t x'] =0 e +2 [\"t.dq x\"] =0 e +3 ['t.sq] =0 e +5 [t.esc\\]] =0 e +4");
    EXPECT_EQ(thresholds("t.plain"), "1 0 0");
    EXPECT_EQ(thresholds("t.quoted \t x"), "2 0 0");
    EXPECT_EQ(thresholds("t.dq x"), "3 0 0");
    EXPECT_EQ(thresholds("t.sq"), "5 0 0"); // a quoted name also ends at ']'
    EXPECT_EQ(thresholds("t.esc]"), "4 0 0");
}

TEST(LogSettingsTest, UnsupportedOperatorSkipsTheLineWithAWarning)
{
    std::string warnings;
    const int skipped = read_log_settings("[t.op] =0\n += 9 e +4\n w +6\n -= 1", &warnings);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(thresholds("t.op"), "0 6 0");
    EXPECT_EQ(warnings, "line 2: '+=' is not implemented, line skipped\n"
                        "line 4: '-=' is not implemented, line skipped\n");
}

TEST(LogSettingsTest, DefaultSectionOverridesNamedSettings)
{
    coretest::LevelsSnapshot snapshot{"t.over"};
    // "+7" cannot lower a default that is already INT_MAX, since a number never raises less, so
    // the named section ends at INT_MAX too.
    read_log_settings("[t.over] =0 [*] +7");
    // The default settings are still wide open in the tests, and the named copy follows.
    EXPECT_EQ(thresholds("t.over"), thresholds("*"));
    EXPECT_EQ(thresholds("*"), "2147483647 2147483647 2147483647");
}

TEST(LogSettingsTest, RestrictionAndGlobalSettings)
{
    coretest::LevelsSnapshot snapshot{"t.named"};
    coretest::CapturedLog log;
    LogChannel named("t.named", log_info, 0);
    LogChannel unnamed(log.stream(), log_info, 0);
    named.set_stream(log.stream());

    // Restricting to N sets the threshold to N-1, as the next test shows with 10 giving 9, so
    // INT_MIN + 1 drives every global threshold to INT_MIN.
    restrict_log_levels(log_all, INT_MIN + 1);
    EXPECT_EQ(thresholds("!"), "-2147483648 -2147483648 -2147483648");
    EXPECT_FALSE(named.line().enabled());
    EXPECT_FALSE(unnamed.line().enabled());

    // Opening the global settings lets named channels through (their settings were
    // copied before the restriction); unnamed ones follow the lowered default.
    read_log_settings("[!] *");
    EXPECT_TRUE(named.line().enabled());
    EXPECT_FALSE(unnamed.line().enabled());
}

TEST(LogSettingsTest, RestrictTouchesOnlyFlaggedLevels)
{
    coretest::LevelsSnapshot snapshot;
    // log_warning only touches the warning slot, in both the global "!" section and the default
    // "*" section. Error and info keep INT_MAX.
    restrict_log_levels(log_warning, 10);
    EXPECT_EQ(thresholds("!"), "2147483647 9 2147483647");
    EXPECT_EQ(thresholds("*"), "2147483647 9 2147483647");
    restrict_log_levels(log_warning, 20); // only ever lowers
    EXPECT_EQ(thresholds("*"), "2147483647 9 2147483647");
}

TEST(LogSettingsTest, ValueAgainstThresholdAndHold)
{
    coretest::LevelsSnapshot snapshot{"t.value"};
    // Level 1 is warning and the channel's default value is 3. After "w +3", value 3 passes and 4
    // does not. Level 0 (error) has threshold 0, so it refuses value 1, and the out-of-range level
    // 7 is refused as well.
    LogChannel channel("t.value", log_warning, 3);
    read_log_settings("[t.value] =0 w +3");
    EXPECT_TRUE(channel.is_enabled(1, 3));
    EXPECT_FALSE(channel.is_enabled(1, 4));
    EXPECT_FALSE(channel.is_enabled(0, 1));
    EXPECT_FALSE(channel.is_enabled(7, 0));
    // A nonzero hold, either on the channel's own section or on the global levels, turns off even
    // value 0, which otherwise passes every threshold here.
    ++find_or_create_log_levels("t.value").hold;
    EXPECT_FALSE(channel.is_enabled(1, 0));
    --find_or_create_log_levels("t.value").hold;
    ++global_log_levels().hold;
    EXPECT_FALSE(channel.is_enabled(1, 0));
    --global_log_levels().hold;
}

TEST(LogSettingsTest, SettingsFile)
{
    coretest::LevelsSnapshot snapshot{"t.file"};
    coretest::CapturedLog log;
    coretest::Redirect redirect({&io_warning_log}, log.stream());
    testsupport::TempDir dir;
    const std::string path = dir.file("game.log.ini");
    testsupport::write_file(path, "; developer settings\r\n[t.file]\r\n=0 info +5\r\nw += 2\r\n");
    EXPECT_TRUE(load_log_settings(path.c_str()));
    EXPECT_EQ(thresholds("t.file"), "0 0 5");
    EXPECT_EQ(log.text(), "[quarn.io] warning: '" + path + "' line 4: '+=' is not implemented, line skipped\r\n");
    // The global hold is back at 0 once loading has finished.
    EXPECT_EQ(global_log_levels().hold.load(), 0);

    // A missing file returns false and leaves the thresholds from the earlier load in place.
    EXPECT_FALSE(load_log_settings(dir.file("missing.ini").c_str()));
    EXPECT_EQ(thresholds("t.file"), "0 0 5");
}

TEST(LogSettingsTest, FileNamesFollowTheProgram)
{
    // Both names come from the test program's own name with ".log" or ".log.ini" appended.
    EXPECT_STREQ(log_file_path().c_str(), "test_core.log");
    EXPECT_STREQ(log_settings_path().c_str(), "test_core.log.ini");
}

class LogLineTest : public ::testing::Test {
protected:
    // Every test in this fixture may change sections "t.a" and "t.b", because the snapshot covers
    // them. Output goes to the captured log.
    coretest::LevelsSnapshot snapshot{"t.a", "t.b"};
    coretest::CapturedLog log;
};

TEST_F(LogLineTest, PrefixesByNameAndLevel)
{
    LogChannel info(log.stream(), log_info, 0);
    LogChannel named_error("t.a", log_error, 0);
    LogChannel named_warning("t.b", log_warning, 0);
    named_error.set_stream(log.stream());
    named_warning.set_stream(log.stream());
    // An unnamed channel prints "[]". The info level adds no level word, while error and warning
    // add "error: " or "warning: " after the name. std::endl closes the entry with "\r\n".
    info.line() << "plain " << 42 << std::endl;
    named_error.line() << "broken" << std::endl;
    log_text(named_warning, "careful") << std::endl;
    EXPECT_EQ(log.text(), "[] plain 42\r\n[t.a] error: broken\r\n[t.b] warning: careful\r\n");
}

TEST_F(LogLineTest, LaterLinesOfAnEntryAreIndented)
{
    LogChannel channel("t.a", log_warning, 0);
    channel.set_stream(log.stream());
    channel.line() << "first\nsecond\n\nthird" << std::endl;
    // Each later line, the empty one included, is padded with as many spaces as the prefix has
    // characters, which is 15 for "[t.a] warning: ".
    const std::string pad(std::string("[t.a] warning: ").size(), ' ');
    EXPECT_EQ(log.text(), "[t.a] warning: first\r\n" + pad + "second\r\n" + pad + "\r\n" + pad + "third\r\n");
}

TEST_F(LogLineTest, SameChannelAndLevelContinueOneLine)
{
    LogChannel channel(log.stream(), log_info, 0);
    // Without std::endl the text stays pending, and the next line from the same channel at the
    // same level appends to it without a new prefix.
    channel.line() << "a";
    channel.line() << "b" << std::endl;
    EXPECT_EQ(log.text(), "[] ab\r\n");
}

TEST_F(LogLineTest, OtherChannelWritesWaitingTextFirst)
{
    LogChannel info(log.stream(), log_info, 0);
    LogChannel warning(log.stream(), log_warning, 0);
    // A line at another level flushes the pending "a" as it stands, with no line end, before
    // writing its own prefix.
    info.line() << "a";
    warning.line() << "b" << std::endl;
    EXPECT_EQ(log.text(), "[] a[] warning: b\r\n");
}

TEST_F(LogLineTest, CopiesShareTheLine)
{
    LogChannel channel(log.stream(), log_info, 0);
    {
        // Both copies feed one pending entry, so their text joins on one line and the std::endl
        // from either copy ends it.
        LogLine first = channel.line();
        LogLine second = first;
        first << "one ";
        second << "two" << std::endl;
    }
    EXPECT_EQ(log.text(), "[] one two\r\n");
}

TEST_F(LogLineTest, DisabledLineWritesNothing)
{
    LogChannel channel("t.a", log_info, 2);
    channel.set_stream(log.stream());
    // "i +1" sets the info threshold to 1 while the channel's default value is 2, so line() is off
    // and line(1) passes.
    read_log_settings("[t.a] =0 i +1");
    LogLine line = channel.line();
    EXPECT_FALSE(line.enabled());
    line << "hidden" << std::endl;
    channel.line(1) << "shown" << std::endl;
    EXPECT_EQ(log.text(), "[t.a] shown\r\n");
}

TEST_F(LogLineTest, LongEntriesCrossThePageIntact)
{
    LogChannel channel(log.stream(), log_info, 0);
    std::string text;
    // Two 3000-letter lines joined by '\n' make a 6001-character entry. The check is that it
    // arrives whole, with the second half indented by three spaces, the width of "[] ".
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>('a' + i % 26);
    text += '\n';
    text += text;
    channel.line() << text.substr(0, text.size() - 1) << std::endl;
    const std::string half = text.substr(0, 3001);
    EXPECT_EQ(log.text(), "[] " + half.substr(0, 3000) + "\r\n   " + half.substr(0, 3000) + "\r\n");
}

TEST_F(LogLineTest, StreamWithoutFileDiscards)
{
    // A default LogStream has no file. Writes are dropped and the stream stops being good.
    LogStream nowhere;
    LogChannel channel(&nowhere, log_error, 0);
    channel.line() << "lost" << std::endl;
    channel.line() << "lost again" << std::endl;
    EXPECT_FALSE(nowhere.good());
}

TEST_F(LogLineTest, ChannelWithoutStreamIsDisabled)
{
    LogChannel channel(static_cast<LogStream*>(nullptr), log_error, 0);
    EXPECT_FALSE(channel.line().enabled());
    // A provider that yields no stream disables the channel just as a null pointer does.
    LogChannel provided([]() -> LogStream* { return nullptr; }, log_error, 0);
    EXPECT_FALSE(provided.line().enabled());
}

TEST_F(LogLineTest, FileIsCreatedAtTheFirstLineAndThePreviousRunKept)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("game.log");
    {
        LogStream stream(path.c_str(), open_truncate);
        LogChannel channel(&stream, log_info, 0);
        EXPECT_FALSE(file_exists(path.c_str())); // nothing written, nothing created
        channel.line() << "first run" << std::endl;
        EXPECT_TRUE(file_exists(path.c_str()));
    }
    {
        // Opening the same path again keeps the first run's file as "game.prev.log" and starts a
        // new "game.log".
        LogStream stream(path.c_str(), open_truncate);
        LogChannel channel(&stream, log_info, 0);
        channel.line() << "second run" << std::endl;
    }
    EXPECT_EQ(testsupport::read_file(path), "[] second run\r\n");
    EXPECT_EQ(testsupport::read_file(dir.file("game.prev.log")), "[] first run\r\n");
}

TEST_F(LogLineTest, TextWithoutEndOfLineIsWrittenWhenTheStreamGoes)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("tail.log");
    {
        LogStream stream(path.c_str(), open_truncate);
        LogChannel channel(&stream, log_warning, 0);
        // The pending text is written when the stream is destroyed, with no line end added.
        channel.line() << "unfinished";
    }
    EXPECT_EQ(testsupport::read_file(path), "[] warning: unfinished");
}

TEST_F(LogLineTest, ThreadsNeverInterleaveLines)
{
    LogChannel a("t.a", log_info, 0);
    LogChannel b("t.b", log_info, 0);
    a.set_stream(log.stream());
    b.set_stream(log.stream());
    // Two threads write 200 entries each through separate channels that share one stream. Every
    // line read back must start with a single prefix and end with " end\r", because getline leaves
    // the '\r' of "\r\n". The total must be 400.
    auto writer = [](LogChannel& channel, const char* word) {
        for (int i = 0; i < 200; ++i)
            channel.line() << word << ' ' << i << " end" << std::endl;
    };
    std::thread ta(writer, std::ref(a), "alpha");
    std::thread tb(writer, std::ref(b), "beta");
    ta.join();
    tb.join();
    std::istringstream lines(log.text());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        const bool ok = line.rfind("[t.a] alpha ", 0) == 0 || line.rfind("[t.b] beta ", 0) == 0;
        EXPECT_TRUE(ok) << line;
        EXPECT_EQ(line.substr(line.size() - 5), " end\r") << line;
    }
    EXPECT_EQ(count, 400);
}

} // namespace
