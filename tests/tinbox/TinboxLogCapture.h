#pragma once
// Keeps the log channels the application layer writes to away from the test program's
// folder, and lets a test read what was logged.
#include "core/Log.h"
#include "support/TestSupport.h"
#include "tinbox/PathManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tinboxlog {

inline std::vector<quarn::LogChannel*> channels()
{
    return {&quarn::default_error_log, &quarn::default_warning_log, &quarn::default_info_log,
            &quarn::exception_log,     &quarn::io_info_log,         &quarn::io_warning_log,
            &quarn::io_error_log,      &quarn::tinbox::path_manager_log()};
}

struct Sink {
    testsupport::TempDir dir;
    std::string path = dir.file("sink.log");
    quarn::LogStream stream{path.c_str(), quarn::open_out | quarn::open_truncate};
};

inline std::unique_ptr<Sink>& sink()
{
    static std::unique_ptr<Sink> instance;
    return instance;
}

// Everything logged since the suite started.
inline std::string logged()
{
    if (!sink())
        return {};
    sink()->stream.flush();
    return testsupport::read_file(sink()->path);
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        sink() = std::make_unique<Sink>();
        for (quarn::LogChannel* c : channels())
            c->set_stream(&sink()->stream);
    }
    void TearDown() override
    {
        // Whatever logs during exit goes nowhere.
        static quarn::LogStream* discard = new quarn::LogStream();
        for (quarn::LogChannel* c : channels())
            c->set_stream(discard);
        sink().reset();
    }
};

} // namespace tinboxlog
