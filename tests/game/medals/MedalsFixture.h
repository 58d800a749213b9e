#pragma once
// What the medal tests share: a skin holding every catalogue medal (8 x 8) and two short
// flight paths, a recording medals row, a game with the parts the medals read, and a
// profile of the test's choosing.
#include "game/core/ActiveProfile.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/medals/MedalsRow.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/medals/Medal.h"
#include "support/GameDoubles.h"
#include "support/PictureSkin.h"
#include "tinbox/gui/ControlsFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace medalstest {

namespace lx = quarn::lexorb;

// The 70 catalogue ids below the medals root.
inline std::vector<std::string> catalogue_ids()
{
    std::vector<std::string> ids;
    for (int length = 3; length <= 8; ++length)
        for (int level = 1; level <= 3; ++level)
            ids.push_back("word_len_count_" + std::to_string(length) + "_" + std::to_string(level));
    for (const char* kind : {"unique_word", "total_points", "new_row", "word_len", "points_at_once", "non_dot",
                             "one_dot", "two_dot", "word_hard_letters", "max_word_low_group", "levels_completed",
                             "high_score_place", "submit_speed", "half_level_time", "freeze_master",
                             "bonuses_count", "jewels_count"})
        for (int level = 1; level <= 3; ++level)
            ids.push_back(std::string(kind) + "_" + std::to_string(level));
    ids.push_back("level_record");
    return ids;
}

// A path picture: the points in order, as the path tool writes them.
inline std::string path_tga(int width, int height, const std::vector<Zesty::Point>& points)
{
    return controls_test::tga(width, height, [&](int x, int y) -> controls_test::Pixel {
        for (std::size_t n = 0; n < points.size(); ++n)
            if (points[n].mX == x && points[n].mY == y)
                return 0xFF000000u + static_cast<controls_test::Pixel>(n);
        return 0;
    });
}

// Every medal 8 x 8; the show path runs from (0, 0) to (10, 0), the away path on from
// (10, 0) down to (10, 5).
inline std::vector<testsupport::SkinPicture> medal_pictures()
{
    std::vector<testsupport::SkinPicture> pictures;
    const std::string medal = controls_test::tga(8, 8, [](int, int) { return 0xFFC07A3Eu; });
    for (const std::string& id : catalogue_ids())
        pictures.push_back({std::string(lx::medals_root) + "/" + id, medal});
    std::vector<Zesty::Point> show, away;
    for (int x = 0; x <= 10; ++x)
        show.emplace_back(x, 0);
    for (int y = 0; y <= 5; ++y)
        away.emplace_back(10, y);
    pictures.push_back({"root/medals/medal_show_path", path_tga(16, 8, show)});
    pictures.push_back({"root/medals/medal_away_path", path_tga(16, 8, away)});
    return pictures;
}

// The shared flight paths are made again from this skin by the next visualizer.
struct MedalSkin : testsupport::PictureSkin {
    MedalSkin() : PictureSkin(medal_pictures(), {}, "", "") { lx::MedalsVisualizer::reset_paths(); }
    ~MedalSkin() { lx::MedalsVisualizer::reset_paths(); }
};

// The medals row, writing down every call.
class RecordingControl : public lx::MedalsRow {
public:
    void add_medal(const lx::Medal& medal) override { calls.push_back("add " + medal.phrase); }
    Zesty::Point next_medal_position() override
    {
        calls.push_back("next");
        return next;
    }
    void show_flying_medal_tooltip(const lx::Medal& medal, Zesty::Point at, Zesty::Point size) override
    {
        calls.push_back("tooltip " + medal.phrase + " " + std::to_string(at.mX) + "," + std::to_string(at.mY) +
                        " " + std::to_string(size.mX) + "x" + std::to_string(size.mY));
    }
    void remove_flying_medal_tooltip() override { calls.push_back("remove"); }
    void clear() override { calls.push_back("clear"); }
    Zesty::Point size() const override { return row_size; }

    std::vector<std::string> calls;
    Zesty::Point next{100, 5};
    Zesty::Point row_size{40, 4};
};

// A clock whose numbers the test sets.
class FakeTime : public lx::LevelTime {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    float limit() const override { return limit_seconds; }
    float elapsed() const override { return elapsed_seconds; }
    float frozen_total() const override { return frozen; }
    void set_speed(float) override {}
    void set(float) override {}
    void update(float) override {}
    void add_freeze(float) override {}
    void unfreeze() override {}
    bool is_over() const override { return false; }
    bool is_frozen() const override { return false; }
    void draw(Zesty::Graphics&, int, int) override {}
    void draw_frost(Zesty::Graphics&, int, int) override {}

    float limit_seconds = 100.0f;
    float elapsed_seconds = 0.0f;
    float frozen = 0.0f;
};

// A game with the score, the clock, the letter statistics and a medals visualizer.
class MedalGame : public gametest::StubGame {
public:
    MedalGame() { set_high_score_place(1000); }
    lx::GameStat* game_stat() override { return &stat; }
    const lx::GameStat* game_stat() const override { return &stat; }
    lx::LevelTime* level_time() override { return &time; }
    const lx::LevelTime* level_time() const override { return &time; }
    lx::VocabularySymbolStat* symbol_stat() override { return stats.get(); }
    lx::MedalsVisualizer* medals_visualizer() override { return &visualizer; }
    bool is_level_record_beaten() override { return record_beaten; }
    void mark_level_record_medal() override { record_medal = true; }
    bool level_record_medal_given() override { return record_medal; }

    // The phrases of the medals in flight, in order.
    std::vector<std::string> flying() const
    {
        std::vector<std::string> phrases;
        for (const auto& flight : visualizer.flights())
            phrases.push_back(flight->medal.phrase);
        return phrases;
    }

    lx::GameStat stat;
    FakeTime time;
    std::shared_ptr<lx::VocabularySymbolStat> stats;
    lx::MedalsVisualizer visualizer;
    bool record_beaten = false;
    bool record_medal = false;
};

// The phrase a medal carries when the texts lack it: its id and "/@chameleon".
inline std::string phrase_of(const std::string& id) { return std::string(lx::medals_root) + "/" + id + "/@chameleon"; }

class FakeProfile : public lx::ActiveProfile {
public:
    int used_word_count() const override { return used_words; }
    std::string name() const override { return "Ann"; }
    bool in_tutorial() const override { return tutorial; }

    int used_words = 0;
    bool tutorial = false;
};

// Installs a profile while it lives.
struct ProfileScope {
    explicit ProfileScope(FakeProfile* profile)
    {
        lx::set_active_profile_source([profile] { return profile; });
    }
    ~ProfileScope() { lx::set_active_profile_source({}); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};

} // namespace medalstest
