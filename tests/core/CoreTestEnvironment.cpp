#include "CoreTestSupport.h"

#include <gtest/gtest.h>

namespace coretest {

namespace {

struct Sink {
    testsupport::TempDir dir;
    quarn::LogStream stream{dir.file("sink.log").c_str(), quarn::open_out | quarn::open_truncate};
};

std::unique_ptr<Sink> sink;

const std::initializer_list<quarn::LogChannel*>& library_channels()
{
    static const std::initializer_list<quarn::LogChannel*> channels = {
        &quarn::default_error_log, &quarn::default_warning_log, &quarn::default_info_log, &quarn::exception_log,
        &quarn::io_info_log,       &quarn::io_warning_log,      &quarn::io_error_log};
    return channels;
}

// Binds every library channel to a file in a temporary folder while the tests run, so
// that nothing is written beside the test program.
class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        sink = std::make_unique<Sink>();
        for (quarn::LogChannel* c : library_channels())
            c->set_stream(&sink->stream);
    }
    void TearDown() override
    {
        // Whatever logs during exit goes nowhere.
        static quarn::LogStream* discard = new quarn::LogStream();
        for (quarn::LogChannel* c : library_channels())
            c->set_stream(discard);
        sink.reset();
    }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

} // namespace

quarn::LogStream& sink_stream()
{
    return sink->stream;
}

} // namespace coretest
