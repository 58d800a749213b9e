#pragma once
// A game for the bonus suites: the board's stub game with a level band, a clock that
// records its freezes, the applier and a skin whose bonus pictures are small solid
// sheets. Sounds, shown points and the events of the game go to one log, so a test sees
// their order.
#include "engine/resources/ResourceManager.h"
#include "game/board/BonusManager.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/BonusKinds.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/core/EventsManager.h"
#include "game/core/LevelTime.h"
#include "support/BoardDoubles.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/Skin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bonustest {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

// Every bonus picture id with its cel count; the sheets are 8 x 8 cels.
inline const std::vector<std::pair<std::string, int>>& bonus_pictures()
{
    static const std::vector<std::pair<std::string, int>> pictures = {
        {"bomb", 2}, {"freeze", 2}, {"jewel_1", 2}, {"jewel_2", 2}, {"jewel_3", 2}, {"lightning_ball", 2},
        {"new_row", 2}, {"sota", 2}, {"x2", 2}};
    return pictures;
}

// The process-wide skin made from the pictures (all but `missing`), with the offsets
// below and descriptions for every kind except "sota".
class BonusSkin {
public:
    explicit BonusSkin(const std::string& missing = "")
    {
        std::string manifest = "<ResourceManifest>\n  <Resources id=\"bonuses\">\n    <SetDefaults path=\"" +
                               dir.path() + "\"/>\n";
        for (const auto& [name, cels] : bonus_pictures()) {
            if (name == missing)
                continue;
            testsupport::write_file(dir.file(name + ".tga"), controls_test::solid(8 * cels, 8, 0xFF00A000));
            manifest += "    <Image id=\"root/bonuses/" + name + "\" path=\"" + name + ".tga\" cols=\"" +
                        std::to_string(cels) + "\"/>\n";
        }
        testsupport::write_file(dir.file("flash.tga"), controls_test::solid(2 * 40, 10, 0xFFFFFF00));
        testsupport::write_file(dir.file("tip.tga"), controls_test::solid(20, 20, 0xFF303030));
        manifest += "    <Image id=\"root/bonuses/lightning_ball_effect\" path=\"flash.tga\" cols=\"2\"/>\n"
                    "    <Image id=\"root/tooltip\" path=\"tip.tga\"/>\n"
                    "  </Resources>\n</ResourceManifest>\n";
        testsupport::write_file(dir.file("resources.xml"), manifest);
        testsupport::write_file(dir.file("skin.xml"),
            "<root>\n  <bonuses>\n"
            "    <bomb offset=\"-2;-3\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <freeze offset=\"1;2\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <jewel_1 offset=\"3;4\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <jewel_2 offset=\"3;4\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <jewel_3 offset=\"3;4\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <lightning_ball offset=\"5;6\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <lightning_ball_effect offset=\"-7;-8\" play_time=\"0.2\"/>\n"
            "    <new_row offset=\"0;-1\" play_time=\"0.4\" loop=\"true\"/>\n"
            "    <sota play_time=\"0.4\" loop=\"true\"/>\n"
            "    <x2 offset=\"9;10\" play_time=\"0.4\" loop=\"true\"/>\n"
            "  </bonuses>\n</root>\n");
        testsupport::write_file(dir.file("strings.xml"),
            "<root>\n  <bonus_description bomb=\"Bomb text\" freeze=\"Freeze text\" jewel=\"Jewel text\""
            " lightning_bolt=\"Lightning text\" new_row=\"New row text\" x2=\"X2 text\"/>\n</root>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        const std::string skin = dir.file("skin.xml"), strings = dir.file("strings.xml");
        quarn::tinbox::set_skin_file(skin.c_str());
        quarn::tinbox::set_strings_file(strings.c_str());
        quarn::tinbox::create_skin(&manager);
        quarn::tinbox::Skin::instance()->load_resources("bonuses");
    }
    ~BonusSkin()
    {
        quarn::tinbox::set_resources_file("properties/resources.xml");
        quarn::tinbox::set_skin_file("");
        quarn::tinbox::set_strings_file("");
        quarn::tinbox::create_skin(nullptr);
    }
    BonusSkin(const BonusSkin&) = delete;
    BonusSkin& operator=(const BonusSkin&) = delete;

    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    Zesty::ResourceManager manager{&app};
};

// Records the freezes it is given.
class FreezeLog : public lx::LevelTime {
public:
    void save(io::OStream& out) const override { out.write_u32(0); }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
    }
    float limit() const override { return 100.0f; }
    float elapsed() const override { return 0.0f; }
    float frozen_total() const override { return frozen; }
    void set_speed(float) override {}
    void set(float) override {}
    void update(float) override {}
    void add_freeze(float seconds) override
    {
        frozen += seconds;
        freezes.push_back(seconds);
    }
    void unfreeze() override {}
    bool is_over() const override { return false; }
    bool is_frozen() const override { return frozen > 0.0f; }
    void draw(Zesty::Graphics&, int, int) override {}
    void draw_frost(Zesty::Graphics&, int, int) override {}

    float frozen = 0.0f;
    std::vector<float> freezes;
};

// The board's stub game with a level band of 100..600 from y 50, the freeze log, the
// applier and the generator; the bonus events go to the log as "removed x2@c".
class BonusGame : public boardtest::BoardGame, public lx::GameEventListener {
public:
    BonusGame()
    {
        applier = std::make_shared<lx::CellBonusApplier>(bonuses, link());
        calculator = std::make_shared<lx::SimplePointsCalculator>();
        events()->add_listener(this);
        level.origin = {100, 50};
        level.board_width = 500;
        auto& services = lx::bonus_services();
        services.play_sound = [this](const std::string& path) { log.push_back("sound " + path); };
        services.show_points = [this](lx::FloatingPointsList*, const std::string& style, int points,
                                      Zesty::Point at) {
            log.push_back("points " + style + " " + std::to_string(points) + " at " + std::to_string(at.mX) + ";" +
                          std::to_string(at.mY));
        };
    }
    ~BonusGame() override
    {
        events()->remove_listener(this);
        lx::reset_bonus_services();
    }

    lx::LevelData* level_data() override { return &level; }
    lx::LevelTime* level_time() override { return &clock; }
    const lx::LevelTime* level_time() const override { return &clock; }

    // Lines of cells side by side, `side` square and `step` apart, from the level's origin;
    // every cell joins the board and its line.
    void build(const std::vector<std::string>& rows, int side = 60, int step = 61)
    {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto line = std::make_shared<lx::CellLine>();
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                auto cell = std::make_shared<lx::Cell>(skin);
                cell->set_size(side, side);
                cell->set_letter(rows[r][c]);
                cell->set_position({level.origin.mX + static_cast<int>(c) * step,
                                    level.origin.mY + static_cast<int>(r) * step});
                line->add_cell(cell);
                grid->add_cell(cell);
            }
            grid->add_line(line);
        }
    }
    lx::CellRef cell(std::size_t index) const { return grid->cells().at(index); }
    // The index of a board cell, -1 for another cell.
    int index_of(const lx::CellRef& cell) const
    {
        for (std::size_t i = 0; i < grid->cells().size(); ++i)
            if (grid->cells()[i] == cell)
                return static_cast<int>(i);
        return -1;
    }
    // Attaches a bonus, named in the log by its kind and the cell's letter and index.
    void put(std::size_t index, const lx::BonusRef& bonus)
    {
        names[bonus.get()] = bonus->kind() + "@" + std::to_string(index);
        bonuses->attach(cell(index), bonus);
    }
    // The submit's chain for these board cells; the removed cells by index.
    std::vector<int> submit(const std::vector<std::size_t>& word)
    {
        for (std::size_t index : word)
            applier->add_cell(cell(index));
        applier->apply_all();
        lx::CellList removed;
        applier->take_removed(removed);
        std::vector<int> indices;
        for (const lx::CellRef& cell : removed)
            indices.push_back(index_of(cell));
        return indices;
    }

    void on_bonus_appeared(lx::Bonus* bonus) override { log.push_back("appeared " + name(bonus)); }
    void on_bonus_used(lx::Bonus* bonus) override { log.push_back("used " + name(bonus)); }
    void on_bonus_removed(lx::Bonus* bonus) override { log.push_back("removed " + name(bonus)); }
    std::string name(lx::Bonus* bonus) const
    {
        const auto it = names.find(bonus);
        return it == names.end() ? bonus->kind() : it->second;
    }

    boardtest::FixedLevel level;
    FreezeLog clock;
    std::shared_ptr<lx::CellBonusApplier> applier;
    std::shared_ptr<lx::SimplePointsCalculator> calculator;
    std::map<lx::Bonus*, std::string> names;
    std::vector<std::string> log;
};

} // namespace bonustest
