/*
 * Tests the static Profiler and the LeakTracker. Profiler collects begin and end records per named
 * section, either at once through AddSample or queued by Mark and applied at Stop. Stop turns tick
 * counts into milliseconds, and ResultsText prints them. The leak tests run in a fixture that
 * makes a TempDir the working folder, because WriteReport writes mem_leaks.txt there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/misc/Profiler.h"
#include "engine/misc/StringUtils.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "support/TestSupport.h"

namespace Zesty {
namespace {

// Builds a begin record at a chosen tick, so section times are set exactly rather than read from
// the clock.
Profiler::SampleRecord Begin(const char* name, std::uint64_t at)
{
    return Profiler::SampleRecord{name, at, true};
}

Profiler::SampleRecord End(const char* name, std::uint64_t at)
{
    return Profiler::SampleRecord{name, at, false};
}

TEST(ProfilerTest, StartThenStopWithoutSamplesGivesTheTotalTimeOnly)
{
    Profiler::Start(false);
    EXPECT_TRUE(Profiler::IsRunning());
    Profiler::Stop();
    EXPECT_FALSE(Profiler::IsRunning());
    EXPECT_GT(Profiler::TicksPerSecond(), 0);
    EXPECT_GE(Profiler::TotalMs(), 0.0);
    // With no sections the results hold only the total line, with two decimals.
    EXPECT_EQ(Profiler::ResultsText(), FormatString("Total Time: %.2f\n", Profiler::TotalMs()));
}

TEST(ProfilerTest, ResetOnlyClearsWithoutRunning)
{
    Profiler::Start(true);
    Profiler::AddSample(Begin("draw", 10));
    ASSERT_EQ(Profiler::Sections().size(), 1u);
    // Start(true) clears the sections and leaves the profiler stopped, even just after a run had
    // begun.
    Profiler::Start(true);
    EXPECT_FALSE(Profiler::IsRunning());
    EXPECT_TRUE(Profiler::Sections().empty());
}

TEST(ProfilerTest, NestedMarksCountEveryCallAndTimeTheOutermostRun)
{
    Profiler::Start(true);
    Profiler::AddSample(Begin("Board", 100));
    // The open depth rises to 2 here, so this begin and the next end only add to the call count.
    Profiler::AddSample(Begin("board", 120)); // same section: names compare without case
    Profiler::AddSample(End("BOARD", 150));
    // Depth is back to zero here, so the timed run is 100 to 400; mLongest is still in ticks
    // because Stop was never called.
    Profiler::AddSample(End("board", 400));
    Profiler::AddSample(Begin("board", 1000));
    Profiler::AddSample(End("board", 1100));
    Profiler::AddSample(End("nowhere", 2000)); // no record: ignored

    ASSERT_EQ(Profiler::Sections().size(), 1u);
    const Profiler::Section& s = Profiler::Sections().begin()->second;
    // The section keeps the spelling of its first begin record, "Board", not the later lower-case
    // ones.
    EXPECT_EQ(Profiler::Sections().begin()->first, "Board");
    EXPECT_EQ(s.mCalls, 3);
    EXPECT_EQ(s.mDepth, 0);
    EXPECT_EQ(s.mTicks, 400u); // 300 + 100, the inner run not added
    EXPECT_DOUBLE_EQ(s.mLongest, 300.0);
}

TEST(ProfilerTest, StopTurnsTicksIntoMillisecondsAndTheResultsListSectionsByName)
{
    Profiler::Start(false);
    // The sample ticks are offsets from the current counter reading, the same clock Stop divides
    // by TicksPerSecond.
    const std::uint64_t base = Profiler::ReadTimeStamp();
    Profiler::AddSample(Begin("zeta", base));
    Profiler::AddSample(End("zeta", base + 2000));
    Profiler::AddSample(Begin("Alpha", base));
    Profiler::AddSample(End("Alpha", base + 500));
    Profiler::AddSample(Begin("Alpha", base + 600));
    Profiler::AddSample(End("Alpha", base + 1600));
    Profiler::Stop();

    const double perSecond = static_cast<double>(Profiler::TicksPerSecond());
    const double total = Profiler::TotalMs();
    const double alphaMs = 1500 * 1000.0 / perSecond;
    const double zetaMs = 2000 * 1000.0 / perSecond;
    // Sections print in name order, and each line gives calls, share of the total, total ms, mean
    // per call and the longest run; for Alpha the longest is its second run of 1000 ticks.
    const std::string expected =
        FormatString("Total Time: %.2f\n", total) +
        FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", "Alpha", 2,
                     alphaMs / total * 100.0, alphaMs, alphaMs / 2, 1000 * 1000.0 / perSecond) +
        FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", "zeta", 1,
                     zetaMs / total * 100.0, zetaMs, zetaMs, zetaMs);
    EXPECT_EQ(Profiler::ResultsText(), expected);
}

TEST(ProfilerTest, PendingMarksAreAppliedAtTheStop)
{
    Profiler::Start(false);
    // Mark only queues records, so Sections stays empty until Stop applies them.
    Profiler::Mark("update", true);
    Profiler::Mark("update", false);
    EXPECT_EQ(Profiler::PendingSamples(), 2u);
    EXPECT_TRUE(Profiler::Sections().empty());
    Profiler::Stop();
    EXPECT_EQ(Profiler::PendingSamples(), 0u);
    // "UPDATE" and "update" find the same entry because the section map compares names without
    // case.
    ASSERT_EQ(Profiler::Sections().count("UPDATE"), 1u);
    EXPECT_EQ(Profiler::Sections().at("update").mCalls, 1);
}

TEST(ProfilerTest, CpuSpeedIsMeasuredFromTheTimeStampCounter)
{
    // Any processor of the last decades counts well above 100 MHz.
    EXPECT_GT(Profiler::MeasureCpuSpeed(), 100'000'000);
}

// The leak report is written in the working folder.
class LeakReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the working folder so TearDown can restore it for later tests.
        cwd = platform::current_folder();
        platform::set_current_folder(dir.path());
    }
    void TearDown() override { platform::set_current_folder(cwd); }

    static std::string ReadReport()
    {
        // Reads the report from the working folder, which SetUp made the TempDir.
        std::ifstream in("mem_leaks.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::TempDir dir;
    std::string cwd;
};

TEST_F(LeakReportTest, ReportListsRecordsByAddressAndTheirSum)
{
    LeakTracker tracker;
    char block[4] = {};
    // Four addresses in one array give a fixed address order; the report lists live records by
    // address, so cell, word, board, whatever the order they were added, and block[3] is removed
    // first.
    tracker.AddAllocation(&block[2], 2048, "board.cpp", 12);
    tracker.AddAllocation(&block[0], 1, "cell.cpp", 7);
    tracker.AddAllocation(&block[1], 5, "word.cpp", 30);
    tracker.AddAllocation(&block[3], 9, "gone.cpp", 1);
    tracker.RemoveAllocation(&block[3]);
    tracker.WriteReport();

    const std::string report = ReadReport();
    ASSERT_EQ(report.rfind("Memory Leak Report for ", 0), 0u) << report;
    // The header line carries a time stamp, so only the text after the first blank line is
    // compared.
    const std::size_t afterStamp = report.find("\n\n");
    ASSERT_NE(afterStamp, std::string::npos);
    // The total of 2054 is 1 + 5 + 2048, shown as whole kilobytes (2KB), and a single byte is
    // written as "byte".
    EXPECT_EQ(report.substr(afterStamp + 2), "cell.cpp(7) : Leak 1 byte\n"
                                             "word.cpp(30) : Leak 5 bytes\n"
                                             "board.cpp(12) : Leak 2048 bytes\n" +
                                                 std::string(59, '-') +
                                                 "\n"
                                                 "Total Unfreed: 2054 bytes (2KB)\n\n");
}

TEST_F(LeakReportTest, EndingWritesTheReportOnlyWhenAskedAtExit)
{
    { LeakTracker tracker; }
    EXPECT_FALSE(platform::path_exists("mem_leaks.txt"));
    EXPECT_FALSE(LeakTracker::Instance().ReportAtExit());
    {
        // With the flag set the destructor writes a report; it holds no records here, so the total
        // is 0 bytes.
        LeakTracker tracker;
        tracker.SetReportAtExit(true);
    }
    EXPECT_NE(ReadReport().find("Total Unfreed: 0 bytes (0KB)"), std::string::npos);
}

} // namespace
} // namespace Zesty
