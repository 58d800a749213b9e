#pragma once
// Pools written to a temporary tasks file, a small dictionary for the '*' words, a game
// with scores and a spy on its points events, and byte helpers for the saved forms.
#include "core/ObjectStream.h"
#include "game/core/GameStat.h"
#include "game/tasks/RPGLevel.h"
#include "game/words/Dictionary.h"
#include "support/GameDoubles.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"
#include "support/WordDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace taskstest {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

// A tasks file whose common_tasks hold the given entries.
inline std::string pool_file(const testsupport::TempDir& dir, const std::string& entries,
                             const std::string& difficult_inc = "0.25")
{
    const std::string path = dir.file("tasks.xml");
    testsupport::write_file(path, "<root>\n  <common_tasks difficult_inc=\"" + difficult_inc + "\">\n" + entries +
                                      "  </common_tasks>\n  <skills/>\n</root>\n");
    return path;
}

// The process-wide dictionary holds these words (and only these) while it lives.
struct SmallDictionary {
    explicit SmallDictionary(const std::vector<std::string>& words)
    {
        std::string bytes;
        for (const std::string& word : words)
            bytes += word + "\n";
        const std::string path = dir.file("diction.lx");
        testsupport::write_file(path, bytes);
        lx::Dictionary::shared().load(path);
    }
    ~SmallDictionary()
    {
        const std::string path = dir.file("empty.lx");
        testsupport::write_file(path, "");
        lx::Dictionary::shared().load(path);
    }
    testsupport::TempDir dir;
};

// Counts the points events the game raises.
struct PointsSpy : lx::GameEventListener {
    void on_points(int, bool) override { ++events; }
    int events = 0;
};

// A game with scores; everything else is absent.
class ScoringGame : public gametest::StubGame {
public:
    ScoringGame() { events()->add_listener(&spy); }
    lx::GameStat* game_stat() override { return &stat; }
    const lx::GameStat* game_stat() const override { return &stat; }
    lx::GameStat stat;
    PointsSpy spy;
};

// The bytes of a sequence of 32-bit values.
inline std::string words(const std::vector<std::int32_t>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline std::string text(const std::string& value)
{
    return words({static_cast<std::int32_t>(value.size())}) + value;
}

// An object's body written without a stream header.
inline std::string body_of(const io::Object& object)
{
    std::stringstream buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    io::OStream out(buffer.rdbuf());
    object.save(out);
    return buffer.str();
}

inline void load_body(io::Object& object, const std::string& bytes)
{
    std::stringstream buffer(bytes, std::ios_base::in | std::ios_base::binary);
    io::IStream in(buffer.rdbuf());
    object.load(in);
    ASSERT_FALSE(in.failed());
}

// A level whose tasks sit in it, each with the given count and price.
inline std::shared_ptr<lx::RPGLevel> level_of(const std::vector<lx::PricedTask>& tasks, lx::GameLink game = {})
{
    auto level = std::make_shared<lx::RPGLevel>(std::move(game));
    for (const lx::PricedTask& task : tasks) {
        task.task->set_level(level);
        level->add_task(task);
    }
    return level;
}

} // namespace taskstest
