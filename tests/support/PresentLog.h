#pragma once
// The built program's frames, as support/PresentLog.cpp records them when it is loaded
// into the program (LD_PRELOAD), and the holds of the program's main thread that it makes
// where a test asks.
#include "support/RealDisplay.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace realdisplay {

class PresentLog {
public:
    // The recorder, beside this test program.
    static std::string library()
    {
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return {};
        const std::string path = self;
        return path.substr(0, path.rfind('/') + 1) + "libpresent_log.so";
    }
    // What the program needs to record them, and to hold its main thread when asked:
    // from the moment hold_at_next_frame is called, or in the save that would put a
    // written file in place of the one named (a file name without its folder).
    std::vector<std::pair<std::string, std::string>> variables(const std::string& hold_in_save_of = {}) const
    {
        // The recorder is loaded before the sanitizer's run-time, which is then told so.
        std::vector<std::pair<std::string, std::string>> set{
            {"LD_PRELOAD", library()}, {"LEXORB_PRESENT_LOG", dir_.file("presents.txt")},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"}, {"LEXORB_HOLD_PRESENT", dir_.file("hold")},
            {"LEXORB_HOLD_NOTE", dir_.file("held")}};
        if (!hold_in_save_of.empty())
            set.emplace_back("LEXORB_HOLD_RENAME", hold_in_save_of);
        set.emplace_back("LEXORB_FILE_CALLS", dir_.file("file_calls.txt"));
        set.emplace_back("LEXORB_SLOW_FSYNC_FILE", dir_.file("slow_fsync_ms"));
        if (slow_fsync_ms_ > 0)
            set.emplace_back("LEXORB_SLOW_FSYNC_MS", std::to_string(slow_fsync_ms_));
        if (!opens_under_.empty())
            set.emplace_back("LEXORB_OPENS_UNDER", opens_under_);
        return set;
    }
    // The program's opens of files below the folder are listed too (file_calls, "open");
    // set before variables() is asked.
    void record_opens_under(const std::string& folder) { opens_under_ = folder; }
    // Every fsync and fdatasync of the program sleeps this long first (a slow disk); set
    // before variables() is asked.
    void slow_fsyncs(int milliseconds) { slow_fsync_ms_ = milliseconds; }
    // From now on every fsync and fdatasync of the running program sleeps this long first
    // (a disk that turns slow as the program's end begins, say).
    void slow_fsyncs_from_now(int milliseconds) const
    {
        testsupport::write_file(dir_.file("slow_fsync_ms"), std::to_string(milliseconds));
    }

    // The renames, fsyncs and fdatasyncs the program made so far, in order, and the opens
    // where they are recorded.
    struct FileCall {
        Clock::time_point at;
        // "rename", "failed-rename" (after its "rename"), "fsync", "fdatasync" or "open"
        std::string what;
        std::string target; // the rename's new path, the synced file's path, the opened path
    };
    std::vector<FileCall> file_calls() const
    {
        std::vector<FileCall> result;
        std::istringstream lines(testsupport::read_file(dir_.file("file_calls.txt")));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            long long microseconds = 0;
            FileCall call;
            if (!(fields >> microseconds >> call.what))
                continue;
            std::getline(fields >> std::ws, call.target);
            call.at = Clock::time_point(std::chrono::microseconds(microseconds));
            result.push_back(std::move(call));
        }
        return result;
    }
    std::vector<Clock::time_point> presents() const
    {
        std::vector<Clock::time_point> result;
        std::istringstream lines(testsupport::read_file(dir_.file("presents.txt")));
        long long microseconds = 0;
        while (lines >> microseconds)
            result.emplace_back(std::chrono::microseconds(microseconds));
        return result;
    }
    // The first present at or after the moment; false when there was none within the time.
    bool first_after(Clock::time_point moment, double seconds, Clock::time_point& out) const
    {
        return wait_until(seconds, [&] {
            for (const Clock::time_point at : presents())
                if (at >= moment) {
                    out = at;
                    return true;
                }
            return false;
        }, 10);
    }

    // The next frame the program presents holds its main thread for good.
    void hold_at_next_frame() const { testsupport::write_file(dir_.file("hold"), ""); }
    // Whether the main thread is held now.
    bool held() const { return ::access(dir_.file("held").c_str(), F_OK) == 0; }

private:
    testsupport::TempDir dir_;
    int slow_fsync_ms_ = 0;
    std::string opens_under_;
};

inline double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace realdisplay
