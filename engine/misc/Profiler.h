#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/system/lock.h"

namespace Zesty {

// Times the run between a start and a stop with the processor's time-stamp counter and
// reports named sections. The state is process-wide; everything runs on the main thread.
class Profiler {
public:
    struct SampleRecord {
        const char* mName = nullptr;
        std::uint64_t mTimeStamp = 0;
        bool mIsBegin = false;
    };
    struct Section {
        std::uint64_t mBeginTicks = 0;
        std::uint64_t mTicks = 0;
        double mTotalMs = 0.0;
        double mLongest = 0.0; // ticks until the stop, then milliseconds
        std::int32_t mDepth = 0;
        std::int32_t mCalls = 0;
    };
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using SectionMap = std::map<std::string, Section, NoCaseLess>;

    static void Start(bool resetOnly);
    static bool IsRunning();
    static void Stop();
    static std::string ResultsText();
    static void FlushSamples();
    static void AddSample(const SampleRecord& sample);
    static std::int64_t MeasureCpuSpeed();

    // Queues a section mark stamped now; applied at the next flush.
    static void Mark(const char* name, bool isBegin);

    static std::uint64_t ReadTimeStamp();
    static const SectionMap& Sections();
    static double TotalMs();
    static std::int64_t TicksPerSecond();
    static std::size_t PendingSamples();
};

// Allocation-leak report. One process-wide tracker, made before main and destroyed at
// exit; nothing in the program records allocations unless it asks.
class LeakTracker {
public:
    struct Record {
        std::size_t mSize = 0;
        std::string mFile;
        int mLine = 0;
    };

    LeakTracker();
    ~LeakTracker();
    LeakTracker(const LeakTracker&) = delete;
    LeakTracker& operator=(const LeakTracker&) = delete;

    static LeakTracker& Instance();

    void AddAllocation(const void* address, std::size_t size, const char* file, int line);
    void RemoveAllocation(const void* address);
    void SetReportAtExit(bool on) { mReportAtExit = on; }
    bool ReportAtExit() const { return mReportAtExit; }
    // Writes "mem_leaks.txt" in the working folder (only while tracking).
    void WriteReport();

private:
    std::map<const void*, Record> mRecords;
    platform::RecursiveLock mLock;
    bool mTracking = false;
    bool mReportAtExit = false;
};

} // namespace Zesty
