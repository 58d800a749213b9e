// The bonus kinds one by one: icons over their cells, clones, jewels and their points,
// descriptions, saved forms and a skin without a picture.
#include "BonusFixture.h"

#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/GameLog.h"
#include "game/core/GameStat.h"
#include "game/effects/BonusTooltipControl.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/TextTooltip.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace {

using namespace bonustest;
using Log = std::vector<std::string>;

// Writes points for jewel_1 (25) and jewel_3 (100) only, so jewel_2 is absent from an existing
// file. The bonus services read their levels file from this path.
class Kinds : public ::testing::Test {
protected:
    Kinds()
    {
        levels = dir.file("levels.xml");
        testsupport::write_file(levels, "<levels_file><jewel_points jewel_1=\"25\" jewel_3=\"100\"/></levels_file>");
        lx::bonus_services().levels_file = levels;
    }

    BonusSkin skin;
    BonusGame game;
    testsupport::TempDir dir;
    std::string levels;
};

TEST_F(Kinds, AnAttachedIconSitsOnItsCellPlusTheOffsetPlaysAndFollowsTheCell)
{
    // Cell 1 is placed at 100 + 61 = 161 and y 50.
    game.build({"ab"});
    auto bomb = std::make_shared<lx::BombBonus>(game.link(), game.applier);
    // The offset comes from the skin's bomb entry, "-2;-3", before the bonus is attached.
    EXPECT_EQ(bomb->icon_offset(), Zesty::Point(-2, -3));
    EXPECT_FALSE(bomb->icon()->is_playing());
    game.put(1, bomb);
    EXPECT_EQ(bomb->cell(), game.cell(1));
    // Attaching places the icon at 161 - 2, 50 - 3 and starts its looping animation.
    EXPECT_EQ(bomb->icon()->position(), Zesty::Point(161 - 2, 50 - 3));
    EXPECT_TRUE(bomb->icon()->is_playing());

    game.cell(1)->set_exact_position({170.5f, 60.25f});
    // update re-reads the cell's exact position: 170.5 - 2 = 168.5 and 60.25 - 3 = 57.25.
    bomb->update(0.01f);
    float x = 0, y = 0;
    bomb->icon()->exact_position(x, y);
    EXPECT_FLOAT_EQ(x, 168.5f);
    EXPECT_FLOAT_EQ(y, 57.25f);
}

TEST_F(Kinds, AClonedPlacedBonusIsUnplacedWithAFreshIconAndTheOriginalStays)
{
    game.build({"ab"});
    auto jewel = std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_3");
    game.put(0, jewel);
    // The source is placed on cell 0, yet the clone comes out unplaced.
    const lx::BonusRef copy = jewel->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(lx::JewelBonus));
    EXPECT_FALSE(copy->cell());
    EXPECT_NE(copy->icon(), jewel->icon());
    EXPECT_FALSE(copy->icon()->is_playing());
    EXPECT_EQ(jewel->cell(), game.cell(0));
    // The points are read for jewel_3's style, 100 from the levels file.
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*copy).points(), 100);
}

TEST_F(Kinds, FreezeAndX2ForgetTheirCellOnDetachTheOthersKeepIt)
{
    game.build({"abcdefg"});
    const std::vector<lx::BonusRef> kinds = {
        std::make_shared<lx::FreezeTimeBonus>(game.link()),
        std::make_shared<lx::X2Bonus>(game.calculator),
        std::make_shared<lx::BombBonus>(game.link(), game.applier),
        std::make_shared<lx::LightningBallBonus>(game.link(), game.applier),
        std::make_shared<lx::NewRowArriveBonus>(game.link(), game.applier),
        std::make_shared<lx::SotaBonus>(game.link(), game.applier),
        std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_1"),
    };
    std::string kept;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        game.put(i, kinds[i]);
        game.bonuses->detach(game.cell(i));
        kept += kinds[i]->cell() ? '1' : '0';
    }
    // Each character is one kind in list order: freeze and x2 lose their cell on detach, and the
    // five others keep it.
    EXPECT_EQ(kept, "0011111");
}

struct JewelCase {
    const char* name;
    const char* path;
    bool with_levels_file;
    int points;
    const char* style;
};

void PrintTo(const JewelCase& c, std::ostream* os) { *os << c.name; }

class JewelPoints : public Kinds, public ::testing::WithParamInterface<JewelCase> {};

TEST_P(JewelPoints, PointsComeFromTheLevelsFileByStyle)
{
    const JewelCase& c = GetParam();
    // Points the services at a file that does not exist, which gives the default of 10 rather than
    // 0.
    if (!c.with_levels_file)
        lx::bonus_services().levels_file = dir.file("absent.xml");
    lx::JewelBonus jewel(game.link(), c.path);
    EXPECT_EQ(jewel.points(), c.points);
    // The style is the last part of the skin path.
    EXPECT_EQ(jewel.style(), c.style);
}

// jewel_2 shows the difference: missing from an existing file it gives 0, while with no file at
// all it gives 10.
INSTANTIATE_TEST_SUITE_P(
    Styles, JewelPoints,
    ::testing::Values(JewelCase{"jewel_1_from_the_file", "root/bonuses/jewel_1", true, 25, "jewel_1"},
                      JewelCase{"jewel_3_from_the_file", "root/bonuses/jewel_3", true, 100, "jewel_3"},
                      JewelCase{"jewel_2_absent_from_the_file_gives_0", "root/bonuses/jewel_2", true, 0, "jewel_2"},
                      JewelCase{"no_levels_file_gives_10", "root/bonuses/jewel_2", false, 10, "jewel_2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kinds, AJewelAddsItsPointsWithoutAPointsEventAndShowsThemOverItsCell)
{
    struct PointsEvents : lx::GameEventListener {
        // Counts points events, which the jewel must not raise.
        void on_points(int, bool) override { ++count; }
        int count = 0;
    } points_events;
    game.events()->add_listener(&points_events);
    game.build({"ab"});
    game.put(1, std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_1"));
    game.log.clear();
    game.submit({1});
    game.events()->remove_listener(&points_events);
    EXPECT_EQ(game.stat.total(), 25);
    EXPECT_EQ(game.stat.level_points(), 25);
    EXPECT_EQ(points_events.count, 0);
    // Order: the cell's removal, then use, then the jewel sound, then the shown points at the
    // cell's own position 161;50.
    EXPECT_EQ(game.log, (Log{"removed jewel@1", "used jewel@1", "sound root/sounds/jewel", "points jewel_1 25 at 161;50"}));
}

TEST_F(Kinds, AJewelOutsideTheBandShowsItsPointsAboveItsPairedCellOrNotAtAll)
{
    game.build({"ab"});
    // The board cell sticks out to the right of the band 100..600.
    game.cell(1)->set_position({560, 50});
    auto word_copy = std::make_shared<lx::Cell>(game.skin);
    word_copy->set_position({300, 462});
    game.cell(1)->set_linked(word_copy);
    game.put(1, std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_3"));
    game.submit({1});
    // The points show 30 above the linked cell: 462 - 30 = 432.
    EXPECT_EQ(game.log.back(), "points jewel_3 100 at 300;432");

    // Taken by a bomb from the left edge, with no paired cell: points but no number.
    game.log.clear();
    // x 99 is left of the band's start at 100, and the cell has no linked cell.
    game.cell(0)->set_position({99, 50});
    game.cell(0)->set_letter('q');
    game.put(0, std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_1"));
    game.log.clear();
    game.submit({0});
    EXPECT_EQ(game.log, (Log{"removed jewel@0", "used jewel@0", "sound root/sounds/jewel"}));
    // 100 from the first jewel plus 25 from this one.
    EXPECT_EQ(game.stat.total(), 125);
}

TEST_F(Kinds, AJewelPointsValueThatIsNotANumberThrowsTheConversionErrorLoggedWithItsKey)
{
    // Overwrites the file the services already point at, so the jewel reads the bad value.
    testsupport::write_file(levels, "<levels_file><jewel_points jewel_2=\"many\"/></levels_file>");
    const std::string log_path = dir.file("log.txt");
    {
        quarn::LogStream stream{log_path.c_str(), quarn::open_out | quarn::open_truncate};
        lx::game_log().set_stream(&stream);
        try {
            lx::JewelBonus jewel(game.link(), "root/bonuses/jewel_2");
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error& error) {
            // The exception carries only the conversion message; the key appears only in the log.
            EXPECT_STREQ(error.what(), "Cannot convert value to Int");
        }
        stream.flush();
        lx::game_log().set_stream(nullptr);
    }
    const std::string text = testsupport::read_file(log_path);
    // The log line gives the attribute's path and the raw value.
    EXPECT_NE(text.find("jewel_points/@jewel_2 = \"many\""), std::string::npos) << text;
}

TEST_F(Kinds, TheTooltipShowsTheKindsDescriptionOrItsKeyAtTheIconsFrameSize)
{
    for (const auto& [bonus, text] : std::vector<std::pair<lx::BonusRef, std::string>>{
             {std::make_shared<lx::LightningBallBonus>(game.link(), game.applier), "Lightning text"},
             {std::make_shared<lx::JewelBonus>(game.link(), "root/bonuses/jewel_2"), "Jewel text"},
             {std::make_shared<lx::SotaBonus>(game.link(), game.applier), "root/bonus_description/@sota"}}) {
        const auto control = std::dynamic_pointer_cast<lx::BonusTooltipControl>(bonus->tooltip());
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->text_tooltip());
        // The tooltip takes the icon's frame size, one 8 x 8 cel of the sheet.
        EXPECT_EQ(control->size(), Zesty::Point(8, 8));
        EXPECT_EQ(control->text_tooltip()->text_control().spot().text(), text);
    }
}

TEST(KindsSkin, AMissingPictureFailsTheGeneratorWithTheSkinsErrorNamingTheId)
{
    // The skin is built without the sota picture and without its manifest entry.
    BonusSkin skin("sota");
    BonusGame game;
    try {
        lx::SimpleBonusGenerator generator(game.calculator, game.link(), game.applier);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        // The error only has to contain the missing picture's id.
        EXPECT_NE(std::string(error.what()).find("root/bonuses/sota"), std::string::npos) << error.what();
    }
}

// ---------------------------------------------------------------------------
// Saved forms.

class SavedKinds : public Kinds {
protected:
    // The buffer is opened for reading and writing, so one test can write it and then read it
    // back.
    SavedKinds() : buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary) {}

    // The game's holder, the applier, the calculator and the bonus, as the game's graph
    // would hold them.
    void save(const lx::BonusRef& bonus)
    {
        // load reads these objects back in the same order; any change here must be matched there.
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, game.holder());
        io::write_shared(out, game.applier);
        io::write_shared(out, game.calculator);
        // The cell and its links are written before the bonus, so the loaded bonus's links can be
        // compared with the loaded objects.
        io::write_shared(out, game.grid->cells().front());
        io::write_shared(out, bonus);
        ASSERT_FALSE(out.failed());
    }
    struct Loaded {
        std::shared_ptr<lx::GameHolder> holder;
        std::shared_ptr<lx::CellBonusApplier> applier;
        std::shared_ptr<lx::SimplePointsCalculator> calculator;
        lx::CellRef cell;
        lx::BonusRef bonus;
    };
    Loaded load()
    {
        Loaded loaded;
        io::IStream in(&buffer);
        in.read_header();
        io::read_shared(in, loaded.holder);
        io::read_shared(in, loaded.applier);
        io::read_shared(in, loaded.calculator);
        io::read_shared(in, loaded.cell);
        io::read_shared(in, loaded.bonus);
        EXPECT_FALSE(in.failed());
        return loaded;
    }

    std::stringbuf buffer;
};

TEST_F(SavedKinds, EveryKindReadsBackWithItsLinksCellAndOffset)
{
    game.build({"ab"});
    // A multiplier of 2 lets the x2 check below tell the loaded calculator from a fresh one.
    game.calculator->multiply(2.0f);
    using Make = std::function<lx::BonusRef(BonusGame&)>;
    const std::vector<std::pair<std::string, Make>> kinds = {
        {"bomb", [](BonusGame& g) { return std::make_shared<lx::BombBonus>(g.link(), g.applier); }},
        {"lightning_ball", [](BonusGame& g) { return std::make_shared<lx::LightningBallBonus>(g.link(), g.applier); }},
        {"new_row", [](BonusGame& g) { return std::make_shared<lx::NewRowArriveBonus>(g.link(), g.applier); }},
        {"sota", [](BonusGame& g) { return std::make_shared<lx::SotaBonus>(g.link(), g.applier); }},
        {"freeze", [](BonusGame& g) { return std::make_shared<lx::FreezeTimeBonus>(g.link()); }},
        {"x2", [](BonusGame& g) { return std::make_shared<lx::X2Bonus>(g.calculator); }},
        {"jewel_3", [](BonusGame& g) { return std::make_shared<lx::JewelBonus>(g.link(), "root/bonuses/jewel_3"); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        // Empties the buffer so each kind is read from its own stream.
        buffer.str("");
        const lx::BonusRef bonus = make(game);
        // Attaches directly, without the manager, so no event reaches the log.
        bonus->attach(game.cell(0));
        save(bonus);
        const Loaded loaded = load();
        ASSERT_TRUE(loaded.bonus);
        lx::Bonus& copy = *loaded.bonus;
        EXPECT_EQ(typeid(copy), typeid(*bonus));
        EXPECT_EQ(copy.kind(), bonus->kind());
        EXPECT_EQ(copy.cell(), loaded.cell);
        EXPECT_EQ(copy.icon_offset(), bonus->icon_offset());
        EXPECT_EQ(copy.icon()->frame_size(), Zesty::Point(8, 8));
        // A loaded icon is not playing, unlike an icon attached through the manager.
        EXPECT_FALSE(copy.icon()->is_playing());
        if (auto* taking = dynamic_cast<lx::TakingBonus*>(&copy)) {
            EXPECT_EQ(taking->game().lock(), loaded.holder);
            EXPECT_EQ(taking->applier().lock(), loaded.applier);
        }
        if (auto* jewel = dynamic_cast<lx::JewelBonus*>(&copy)) {
            EXPECT_EQ(jewel->skin_path(), "root/bonuses/jewel_3");
            EXPECT_EQ(jewel->style(), "jewel_3");
            EXPECT_EQ(jewel->points(), 100);
        }
        if (dynamic_cast<lx::X2Bonus*>(&copy)) {
            copy.apply();
            // The saved multiplier 2 doubled by the x2 gives 4, so the copy links to the loaded
            // calculator.
            EXPECT_FLOAT_EQ(loaded.calculator->multiplier(), 4.0f);
        }
    }
}

TEST_F(SavedKinds, TheManagerReloadRemovesWhatItHeldAndAttachesTheSavedBonuses)
{
    // Kinds that link to the game and the calculator only: a taking kind's applier link
    // would bring a second manager into this small graph.
    game.build({"abcd"});
    game.put(1, std::make_shared<lx::FreezeTimeBonus>(game.link()));
    game.put(3, std::make_shared<lx::X2Bonus>(game.calculator));
    {
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, game.holder());
        game.bonuses->save(out);
        ASSERT_FALSE(out.failed());
    }
    // The manager now holds one other bonus, then reads the saved ones back.
    game.bonuses->clear();
    game.put(2, std::make_shared<lx::BombBonus>(game.link(), game.applier));
    game.log.clear();
    // The saved holder comes back as a new one; the game points it at itself, as a
    // loaded game does.
    std::shared_ptr<lx::GameHolder> holder;
    {
        io::IStream in(&buffer);
        in.read_header();
        io::read_shared(in, holder);
        ASSERT_TRUE(holder);
        holder->set_game(&game);
        game.bonuses->load(in);
        ASSERT_FALSE(in.failed());
    }
    // The bomb held before loading is removed first. The loaded bonuses are new objects missing
    // from names, so they are logged by kind alone.
    EXPECT_EQ(game.log, (Log{"removed bomb@2", "appeared freeze", "appeared x2"}));
    ASSERT_EQ(game.bonuses->size(), 2u);
    const auto& [cell, bonus] = game.bonuses->entries()[0];
    EXPECT_EQ(bonus->kind(), "freeze");
    EXPECT_EQ(bonus->cell(), cell);
    // The loaded cell is a new object, so only its position matches cell 1.
    EXPECT_EQ(cell->position(), game.cell(1)->position());
    EXPECT_TRUE(bonus->icon()->is_playing());
    // The freeze offset "1;2" is applied to the loaded cell's position.
    EXPECT_EQ(bonus->icon()->position(), Zesty::Point(cell->position().mX + 1, cell->position().mY + 2));
}

TEST_F(SavedKinds, TheGeneratorAndTheApplierReadBackTheirTablesAndCellsInOrder)
{
    game.build({"abcd"});
    auto generator = std::make_shared<lx::SimpleBonusGenerator>(game.calculator, game.link(), game.applier);
    generator->add_entry(generator->bonus_by_name("sota"), 0.5f);
    generator->add_entry(nullptr, 12.0f);
    generator->add_entry(generator->bonus_by_name("jewel_2"), 0.25f);
    // A chain caught half way: two cells handled, two still pending.
    game.applier->add_cell(game.cell(3));
    game.applier->add_cell(game.cell(1));
    game.applier->apply_all();
    game.applier->add_cell(game.cell(2));
    game.applier->add_cell(game.cell(0));
    {
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, game.holder());
        io::write_shared(out, game.grid);
        io::write_shared(out, game.applier);
        io::write_shared(out, generator);
        ASSERT_FALSE(out.failed());
    }
    std::shared_ptr<lx::GameHolder> holder;
    std::shared_ptr<lx::SimpleGameBoard> board;
    std::shared_ptr<lx::CellBonusApplier> applier;
    std::shared_ptr<lx::SimpleBonusGenerator> loaded;
    {
        io::IStream in(&buffer);
        in.read_header();
        io::read_shared(in, holder);
        io::read_shared(in, board);
        io::read_shared(in, applier);
        io::read_shared(in, loaded);
        ASSERT_FALSE(in.failed());
    }
    ASSERT_TRUE(board && applier && loaded);
    const lx::CellList& cells = board->cells();
    // Both lists keep their order after loading and point to the loaded board's cells.
    EXPECT_EQ(applier->processed(), (lx::CellList{cells[3], cells[1]}));
    EXPECT_EQ(applier->pending(), (lx::CellList{cells[2], cells[0]}));

    // All nine prototypes come back along with the table.
    ASSERT_EQ(loaded->prototypes().size(), 9u);
    ASSERT_EQ(loaded->entries().size(), 3u);
    EXPECT_EQ(loaded->entries()[0].prototype->kind(), "sota");
    EXPECT_FLOAT_EQ(loaded->entries()[0].weight, 0.5f);
    EXPECT_FALSE(loaded->entries()[1].prototype);
    EXPECT_FLOAT_EQ(loaded->entries()[1].weight, 12.0f);
    EXPECT_EQ(static_cast<lx::JewelBonus&>(*loaded->entries()[2].prototype).skin_path(), "root/bonuses/jewel_2");
    // The prototypes link to the loaded applier and holder.
    auto& sota = static_cast<lx::TakingBonus&>(*loaded->prototypes().at("sota"));
    EXPECT_EQ(sota.applier().lock(), applier);
    EXPECT_EQ(sota.game().lock(), holder);
    // A name lookup on the loaded generator still maps data file names to kinds.
    EXPECT_EQ(loaded->bonus_by_name("lightning_ball")->kind(), "lightning_bolt");
}

} // namespace
