#pragma once
// The game's log ("Lexorb") collected in a file of its own while the sink lives.
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "support/TestSupport.h"

#include <string>

namespace gametest {

struct GameLogSink {
    GameLogSink() { quarn::lexorb::game_log().set_stream(&stream); }
    ~GameLogSink() { quarn::lexorb::game_log().set_stream(nullptr); }
    GameLogSink(const GameLogSink&) = delete;
    GameLogSink& operator=(const GameLogSink&) = delete;
    std::string text()
    {
        stream.flush();
        return testsupport::read_file(path);
    }
    testsupport::TempDir dir;
    std::string path = dir.file("log.txt");
    quarn::LogStream stream{path.c_str(), quarn::open_out | quarn::open_truncate};
};

} // namespace gametest
