#pragma once
// Keeps the library's log channels away from the program's folder during the tests and
// lets a test read what a channel wrote.
#include "core/Log.h"
#include "support/TestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

// The stream every library channel writes to while the suite runs (a file in a
// temporary folder).
quarn::LogStream& sink_stream();

// A log file of its own in a temporary folder.
class CapturedLog {
public:
    CapturedLog()
        : path_(dir_.file("captured.log")),
          stream_(std::make_unique<quarn::LogStream>(path_.c_str(), quarn::open_out | quarn::open_truncate))
    {
    }
    quarn::LogStream* stream() { return stream_.get(); }
    const std::string& path() const { return path_; }
    const testsupport::TempDir& dir() const { return dir_; }
    // What reached the file so far.
    std::string text()
    {
        stream_->flush();
        return testsupport::read_file(path_);
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    std::unique_ptr<quarn::LogStream> stream_;
};

// Points channels at a stream for the test's lifetime, then back at the sink.
class Redirect {
public:
    Redirect(std::initializer_list<quarn::LogChannel*> channels, quarn::LogStream* stream) : channels_(channels)
    {
        for (auto* c : channels_)
            c->set_stream(stream);
    }
    ~Redirect()
    {
        for (auto* c : channels_)
            c->set_stream(&sink_stream());
    }

private:
    std::vector<quarn::LogChannel*> channels_;
};

// Keeps the stream layer's channels out of the test output for its lifetime.
struct QuietLog {
    CapturedLog log;
    Redirect redirect{{&quarn::io_error_log, &quarn::io_warning_log, &quarn::io_info_log, &quarn::exception_log,
                       &quarn::default_error_log},
                      log.stream()};
};

// Restores the global, default and the named settings given when it goes.
class LevelsSnapshot {
public:
    explicit LevelsSnapshot(std::initializer_list<const char*> names = {})
    {
        for (const char* n : {"!", "*"})
            saved_.emplace_back(n, quarn::find_or_create_log_levels(n));
        for (const char* n : names)
            saved_.emplace_back(n, quarn::find_or_create_log_levels(n));
    }
    ~LevelsSnapshot()
    {
        for (auto& [name, levels] : saved_)
            quarn::find_or_create_log_levels(name) = levels;
    }

private:
    std::vector<std::pair<std::string, quarn::LogLevels>> saved_;
};

} // namespace coretest
