/*
 * Records section begin and end marks as time-stamp counter readings, folds them into per-name
 * totals and turns the run into milliseconds; it also holds a process-wide allocation tracker that
 * can write a leak report. Mark only queues stamped samples. FlushSamples feeds them through
 * AddSample into the section map, and Stop flushes, calibrates ticks per second once and converts
 * the totals. All profiler state lives in one function-local static, so Start must come before
 * marks and Stop before ResultsText reports milliseconds. The tracker guards its record map with a
 * recursive lock.
 */
#include "engine/misc/Profiler.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/misc/StringUtils.h"
#include "platform/system/clock.h"
#include "platform/system/debug.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Zesty {

namespace {

// mOverheadTicks collects the time spent inside FlushSamples so Stop can take it out of the total;
// mTicksPerSecond survives Start and is measured only once.
struct ProfilerState {
    bool mRunning = false;
    std::uint64_t mStartTicks = 0;
    std::uint64_t mOverheadTicks = 0;
    std::int64_t mTicksPerSecond = 0;
    double mTotalMs = 0.0;
    std::vector<Profiler::SampleRecord> mSamples;
    Profiler::SectionMap mSections;
};

ProfilerState& State()
{
    // Built on first use, so calls made from other static initialisers still find it ready.
    static ProfilerState state;
    return state;
}

} // namespace

bool Profiler::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Sections are keyed through this, so "Draw" and "draw" fold into one section.
    return LessNoCase(a, b);
}

// Stop calibrates against whichever of the two counters this returns, so ticks from either path
// convert the same way.
std::uint64_t Profiler::ReadTimeStamp()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(platform::performance_counter());
#endif
}

void Profiler::Start(bool resetOnly)
{
    ProfilerState& s = State();
    // Start clears sections and pending samples, so marks queued before it are dropped; with
    // resetOnly the running flag is left as it was.
    if (!s.mSections.empty())
        s.mSections.clear();
    s.mSamples.clear();
    s.mOverheadTicks = 0;
    if (!resetOnly)
        s.mRunning = true;
    // Stamped last so the clearing above is not counted in the run.
    s.mStartTicks = ReadTimeStamp();
}

bool Profiler::IsRunning()
{
    return State().mRunning;
}

void Profiler::Stop()
{
    ProfilerState& s = State();
    // Read before the flush so the final flush's own cost lies outside the measured span.
    const std::uint64_t now = ReadTimeStamp();
    FlushSamples();
    s.mRunning = false;
    // Calibration happens at the first Stop only; a failed measurement falls back to 1 so the
    // divisions below never divide by zero.
    if (s.mTicksPerSecond <= 0) {
        s.mTicksPerSecond = MeasureCpuSpeed();
        if (s.mTicksPerSecond <= 0)
            s.mTicksPerSecond = 1;
    }
    const double perSecond = static_cast<double>(s.mTicksPerSecond);
    // Example: at 3,000,000,000 ticks per second, 6,000,000 ticks between start and now with
    // 300,000 ticks of flush overhead leave 5,700,000 ticks, which is 1.9 ms.
    s.mTotalMs = static_cast<double>(now - s.mOverheadTicks - s.mStartTicks) * 1000.0 / perSecond;
    for (auto& [name, section] : s.mSections) {
        section.mTotalMs = static_cast<double>(section.mTicks) * 1000.0 / perSecond;
        section.mLongest = section.mLongest * 1000.0 / perSecond;
    }
}

std::string Profiler::ResultsText()
{
    const ProfilerState& s = State();
    std::string text = FormatString("Total Time: %.2f\n", s.mTotalMs);
    for (const auto& [name, section] : s.mSections) {
        // Example: a 25 ms section over 4 calls in a 100 ms run prints "%25.00 time" and 6.25 avg;
        // a zero total or zero calls print 0 instead of dividing.
        const double share = s.mTotalMs != 0.0 ? section.mTotalMs / s.mTotalMs * 100.0 : 0.0;
        const double average = section.mCalls != 0 ? section.mTotalMs / section.mCalls : 0.0;
        text += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(),
                             section.mCalls, share, section.mTotalMs, average, section.mLongest);
    }
    return text;
}

void Profiler::FlushSamples()
{
    ProfilerState& s = State();
    // The time spent applying samples is added to the overhead that Stop subtracts from the total.
    const std::uint64_t begin = ReadTimeStamp();
    for (const SampleRecord& sample : s.mSamples)
        AddSample(sample);
    s.mSamples.clear();
    s.mOverheadTicks += ReadTimeStamp() - begin;
}

void Profiler::AddSample(const SampleRecord& sample)
{
    if (!sample.mName)
        return;
    SectionMap& sections = State().mSections;
    if (sample.mIsBegin) {
        // operator[] creates the section on its first begin; an end for a name that was never
        // begun is ignored below.
        Section& section = sections[sample.mName];
        ++section.mCalls;
        // Only the outermost begin of a name starts the clock, while nested begins just count
        // calls. Example: begins at 100 and 150 and ends at 180 and 300 give depth 1, 2, 1, 0, two
        // calls and 200 ticks.
        if (++section.mDepth == 1)
            section.mBeginTicks = sample.mTimeStamp;
        return;
    }
    const auto it = sections.find(sample.mName);
    if (it == sections.end())
        return;
    Section& section = it->second;
    if (--section.mDepth == 0) {
        const std::uint64_t d = sample.mTimeStamp - section.mBeginTicks;
        section.mTicks += d;
        if (static_cast<double>(d) > section.mLongest)
            section.mLongest = static_cast<double>(d);
    }
}

std::int64_t Profiler::MeasureCpuSpeed()
{
    // The thread priority stays as it is: this platform treats priorities as hints only.
    const std::int64_t frequency = platform::performance_frequency();
    if (frequency <= 0)
        return 0;
    // Busy-waits a hundredth of a second of the performance counter and scales the time-stamp
    // ticks counted meanwhile by 100; for example 30,000,000 ticks in the wait means 3,000,000,000
    // per second. Returns 0 when the counter reports no frequency.
    const std::int64_t target = platform::performance_counter() + frequency / 100;
    const std::uint64_t t0 = ReadTimeStamp();
    while (platform::performance_counter() < target) {
    }
    const std::uint64_t d = ReadTimeStamp() - t0;
    return static_cast<std::int64_t>(d) * 100;
}

void Profiler::Mark(const char* name, bool isBegin)
{
    // Only the pointer is stored, so the name must stay valid until the next flush.
    State().mSamples.push_back(SampleRecord{name, ReadTimeStamp(), isBegin});
}

const Profiler::SectionMap& Profiler::Sections()
{
    return State().mSections;
}

double Profiler::TotalMs()
{
    return State().mTotalMs;
}

std::int64_t Profiler::TicksPerSecond()
{
    return State().mTicksPerSecond;
}

std::size_t Profiler::PendingSamples()
{
    return State().mSamples.size();
}

// ---------------------------------------------------------------------------------------

namespace {
// Made before main by static initialisation, destroyed at exit.
LeakTracker gLeakTracker;
} // namespace

// Tracking is on from construction; the destructor turns it off after the optional report, so
// calls made later during exit record nothing.
LeakTracker::LeakTracker() : mTracking(true) {}

LeakTracker::~LeakTracker()
{
    if (mReportAtExit)
        WriteReport();
    mTracking = false;
    mRecords.clear();
}

LeakTracker& LeakTracker::Instance()
{
    return gLeakTracker;
}

void LeakTracker::AddAllocation(const void* address, std::size_t size, const char* file, int line)
{
    platform::LockGuard guard(mLock);
    // A repeated address replaces its record; a null file is kept as the empty text.
    if (mTracking)
        mRecords[address] = Record{size, file ? file : "", line};
}

void LeakTracker::RemoveAllocation(const void* address)
{
    platform::LockGuard guard(mLock);
    // An address that was never recorded is ignored.
    mRecords.erase(address);
}

void LeakTracker::WriteReport()
{
    if (!mTracking)
        return;
    platform::LockGuard guard(mLock);
    // When the file cannot be opened, nothing goes to the debugger output either.
    std::FILE* file = std::fopen("mem_leaks.txt", "wt");
    if (!file)
        return;
    auto both = [file](const std::string& line) {
        std::fputs(line.c_str(), file);
        platform::debug_output(line);
    };
    platform::debug_output("\n");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    // asctime_r ends its text with a newline, so the heading line is followed by an empty line.
    asctime_r(&local, stamp);
    both(FormatString("Memory Leak Report for %s\n", stamp));
    long long total = 0;
    for (const auto& [address, record] : mRecords) {
        both(FormatString("%s(%d) : Leak %d byte%s\n", record.mFile.c_str(), record.mLine,
                          static_cast<int>(record.mSize), record.mSize > 1 ? "s" : ""));
        total += static_cast<long long>(record.mSize);
    }
    both(std::string(59, '-') + "\n");
    // Kilobytes are whole and rounded down: 3000 bytes show as 2KB.
    both(FormatString("Total Unfreed: %d bytes (%dKB)\n\n", static_cast<int>(total), static_cast<int>(total / 1024)));
    std::fclose(file);
}

} // namespace Zesty
