/*
 * Implements the skill kinds and registers each one with the stream factory under a fixed class
 * name. Level-change skills push one setting into the game whenever their level differs from the
 * level they last applied. Level-start skills act once per level number. The timed-bonus skill
 * counts down seconds of play and places a bonus each period. Every kind takes its table entry at
 * index level − 1, and each save writes a u32 0 and then its fields in its own order, which its
 * load reads back in exactly the same sequence.
 */
#include "game/skills/Skills.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/Random.h"
#include "core/SharedStream.h"
#include "core/TextArguments.h"
#include "game/board/BonusManager.h"
#include "game/board/Cell.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/core/Bottle.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/words/LevelData.h"
#include "game/words/ValueGenerator.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/Skin.h"

#include <locale>
#include <sstream>

// Keep these name strings stable for as long as streams written under them must still load.
QUARN_STREAM_FACTORY(quarn::lexorb::PointsKSkill, "class quarn::lexorb::PointsKSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::BottleKSkill, "class quarn::lexorb::BottleKSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::FreezeTimeSkill, "class quarn::lexorb::FreezeTimeSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::EasyLifeSkill, "class quarn::lexorb::EasyLifeSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::StarProbSkill, "class quarn::lexorb::StarProbSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::TimeBonusSkill, "class quarn::lexorb::TimeBonusSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::StarsAtStartSkill, "class quarn::lexorb::StarsAtStartSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::BonusAtStartSkill, "class quarn::lexorb::BonusAtStartSkill");
QUARN_STREAM_FACTORY(quarn::lexorb::SuddenBonusArriveSkill, "class quarn::lexorb::SuddenBonusArriveSkill");

namespace quarn::lexorb {

namespace {

// Random draws tried per placement before the code falls back to a front-to-back sweep (stars,
// timed bonus) or gives up (bonus at start).
constexpr int placement_tries = 20;

// The index of one draw among n entries, rounded to the nearest entry.
int draw_index(std::size_t n)
{
    return random_index_of(platform::crt_rand(), static_cast<int>(n));
}

std::uint32_t read_version(io::IStream& in)
{
    // The version is read only to step past it; every loader ignores its value.
    std::uint32_t version = 0;
    in.read_u32(version);
    return version;
}

// Whole percent of a factor above 1.
int percent_above_one(float k)
{
    // 1.25 gives 125 − 100 + 0.5 = 25.5, truncated to 25. The added 0.5 also absorbs float error,
    // as in 1.1f, which gives 10.
    return static_cast<int>(k * 100.0f - 100.0f + 0.5f);
}

// The form most skills share: u32 0, the game link, the values, the icon path, the level
// and one more int (the applied level or the marker).
template <class V>
void save_common(io::OStream& out, const GameLink& game, const std::vector<V>& values, const std::string& icon_path,
                 int level, int last)
{
    // Every save in this file begins with the same u32 0.
    out.write_u32(0);
    io::write_weak(out, game);
    io::write_vector(out, values);
    out.write_string(icon_path);
    out.write(level);
    out.write(last);
}

template <class V>
void load_common(io::IStream& in, GameLink& game, std::vector<V>& values, std::string& icon_path, int& level,
                 int& last)
{
    // Reads the fields in exactly the order save_common writes them.
    read_version(in);
    io::read_weak(in, game);
    io::read_vector(in, values);
    in.read_string(icon_path);
    in.read(level);
    in.read(last);
}

} // namespace

// ---------------------------------------------------------------- LeveledSkill

void LeveledSkill::level_up()
{
    // Dropping the cached icon makes the next icon() call load the image of the new level.
    ++level_;
    icon_ = nullptr;
}

void LeveledSkill::level_down()
{
    --level_;
    icon_ = nullptr;
}

Zesty::Image* LeveledSkill::icon()
{
    // A missing skin or image leaves the cache null, so every later call tries again.
    if (!icon_) {
        if (tinbox::Skin* skin = tinbox::Skin::instance())
            icon_ = skin->image(icon_path_ + "/level_" + std::to_string(level_));
    }
    return icon_;
}

std::string LeveledSkill::description()
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    // Without a skin, the raw description key is returned.
    if (!skin)
        return description_key();
    TextArguments arguments;
    arguments.add("%level%",
                  skin->text("root/skills_descriptions/level_names/@l" + std::to_string(level_)).c_str());
    // The value arguments index values_[level − 1], so they are added only for a level inside the
    // table; level 0 fills in %level% alone.
    if (has_value())
        add_arguments(arguments);
    return skin->text_with_args(description_key(), arguments);
}

// ---------------------------------------------------------------- level-change skills

void LevelChangeSkill::apply(float)
{
    // The game is changed once per level change. A missing game leaves applied_level_ behind, so
    // the next step tries again.
    if (level_ == applied_level_)
        return;
    Game* game = linked_game(game_);
    if (!game)
        return;
    // A level outside the table is recorded as applied without calling set_effect, which reads the
    // table entry.
    if (has_value())
        set_effect(*game);
    applied_level_ = level_;
}

void FloatSettingSkill::save(io::OStream& out) const
{
    // applied_level_ is stored in the trailing int slot.
    save_common(out, game_, values_, icon_path_, level_, applied_level_);
}

void FloatSettingSkill::load(io::IStream& in)
{
    load_common(in, game_, values_, icon_path_, level_, applied_level_);
}

void PointsKSkill::set_effect(Game& game)
{
    if (SkillsManager* skills = game.skills())
        skills->set_points_multiplier(value());
}

void PointsKSkill::add_arguments(TextArguments& arguments) const
{
    // A value of 1.5 gives 50.
    arguments.add_int("%k%", percent_above_one(value()));
}

void BottleKSkill::set_effect(Game& game)
{
    if (Bottle* bottle = game.bottle())
        bottle->set_drain_k(value());
}

void BottleKSkill::add_arguments(TextArguments& arguments) const
{
    // A factor below 1 is shown as a percent saved: 0.8 gives (1 − 0.8) × 100 + 0.5, truncated to
    // 20.
    arguments.add_int("%k%", static_cast<int>((1.0f - value()) * 100.0f + 0.5f));
}

void FreezeTimeSkill::set_effect(Game& game)
{
    if (FreezeSetting* freeze = game.freeze_setting())
        freeze->set_seconds(value());
}

void FreezeTimeSkill::add_arguments(TextArguments& arguments) const
{
    // Seconds are truncated: 2.5 shows as 2.
    arguments.add_int("%time%", static_cast<int>(value()));
}

EasyLifeSkill::EasyLifeSkill(GameLink game, std::vector<int> values, std::string icon_path)
    : LevelChangeSkill(std::move(game), std::move(icon_path)), values_(std::move(values))
{
    // The base is read only here, from the game's lives; without a game or lives it stays -1. A
    // loaded skill takes its base from the stream instead.
    if (Game* running = linked_game(game_); running && running->lives())
        base_ = running->lives()->inc_points();
}

void EasyLifeSkill::set_effect(Game& game)
{
    if (Lives* lives = game.lives())
        lives->set_inc_points(base_ - values_[value_index()]);
}

void EasyLifeSkill::add_arguments(TextArguments& arguments) const
{
    arguments.add_int("%points%", base_ - values_[value_index()]);
}

void EasyLifeSkill::save(io::OStream& out) const
{
    save_common(out, game_, values_, icon_path_, level_, applied_level_);
    out.write(base_);
}

void EasyLifeSkill::load(io::IStream& in)
{
    load_common(in, game_, values_, icon_path_, level_, applied_level_);
    in.read(base_);
}

StarProbSkill::StarProbSkill(GameLink game, std::vector<float> values, std::string icon_path)
    : LevelChangeSkill(std::move(game), std::move(icon_path)), values_(std::move(values))
{
    // The star's weight is taken once, at construction; load restores it from the stream.
    if (Game* running = linked_game(game_); running && running->letter_generator())
        base_ = running->letter_generator()->probability('*');
}

void StarProbSkill::set_effect(Game& game)
{
    if (ValueGenerator* generator = game.letter_generator())
        generator->set_probability('*', base_ * values_[value_index()]);
}

void StarProbSkill::add_arguments(TextArguments& arguments) const
{
    arguments.add_int("%k%", percent_above_one(values_[value_index()]));
}

void StarProbSkill::save(io::OStream& out) const
{
    // The base sits between the values and the icon path here, unlike the shared layout.
    out.write_u32(0);
    io::write_weak(out, game_);
    io::write_vector(out, values_);
    out.write(base_);
    out.write_string(icon_path_);
    out.write(level_);
    out.write(applied_level_);
}

void StarProbSkill::load(io::IStream& in)
{
    read_version(in);
    io::read_weak(in, game_);
    io::read_vector(in, values_);
    in.read(base_);
    in.read_string(icon_path_);
    in.read(level_);
    in.read(applied_level_);
}

// ---------------------------------------------------------------- level-start skills

void LevelStartSkill::apply(float)
{
    // Only an owned skill whose level lies inside the table acts.
    if (!is_owned() || !has_value())
        return;
    Game* game = linked_game(game_);
    if (!game || !game->game_stat())
        return;
    const int number = game->game_stat()->level_number();
    // The skill acts only when the level number has grown past the marker: with marker 3, level 3
    // is skipped and level 4 acts. reset() puts the marker at -1, so level 1 acts again.
    if (marker_ >= number)
        return;
    // The marker is set before act, so a level counts as handled even when act can place nothing.
    marker_ = number;
    act(*game);
}

void TimeBonusSkill::act(Game& game)
{
    if (LevelTime* time = game.level_time())
        time->set(time->limit() + values_[value_index()]);
}

void TimeBonusSkill::add_arguments(TextArguments& arguments) const
{
    arguments.add_int("%time%", static_cast<int>(values_[value_index()]));
}

void TimeBonusSkill::save(io::OStream& out) const
{
    save_common(out, game_, values_, icon_path_, level_, marker_);
}

void TimeBonusSkill::load(io::IStream& in)
{
    load_common(in, game_, values_, icon_path_, level_, marker_);
}

void StarsAtStartSkill::act(Game& game)
{
    GameBoard* board = game.board();
    // Stars go only into the first line, and only when that line exists and has cells.
    if (!board || board->lines().empty() || !board->lines().front())
        return;
    const CellList& cells = board->lines().front()->cells();
    if (cells.empty())
        return;
    const auto make_star = [&](Cell& cell) {
        cell.set_letter('*');
        // The price group is recalculated from the game's symbol statistics so that it follows the
        // new letter.
        cell.update_price_group(game.symbol_stat());
    };
    // missing counts the stars still to place after the random draws, for the sweep below.
    int missing = values_[value_index()];
    // Each star gets up to placement_tries random draws and takes the first cell that is not
    // already a star.
    for (int star = values_[value_index()]; star > 0; --star) {
        for (int tries = 0; tries < placement_tries; ++tries) {
            Cell& cell = *cells[static_cast<std::size_t>(draw_index(cells.size()))];
            if (cell.letter() != '*') {
                make_star(cell);
                --missing;
                break;
            }
        }
    }
    // The sweep fills the remaining stars front to back; a line with too few non-star cells ends
    // with fewer stars than the value.
    for (std::size_t i = 0; i < cells.size() && missing > 0; ++i) {
        if (cells[i]->letter() != '*') {
            make_star(*cells[i]);
            --missing;
        }
    }
}

void StarsAtStartSkill::add_arguments(TextArguments& arguments) const
{
    arguments.add_int("%count%", values_[value_index()]);
}

void StarsAtStartSkill::save(io::OStream& out) const
{
    // The icon path and level come before the values here, which differs from save_common.
    out.write_u32(0);
    io::write_weak(out, game_);
    out.write_string(icon_path_);
    out.write(level_);
    io::write_vector(out, values_);
    out.write(marker_);
}

void StarsAtStartSkill::load(io::IStream& in)
{
    read_version(in);
    io::read_weak(in, game_);
    in.read_string(icon_path_);
    in.read(level_);
    io::read_vector(in, values_);
    in.read(marker_);
}

BonusAtStartSkill::BonusAtStartSkill(GameLink game, std::weak_ptr<BonusManager> bonuses,
                                     std::weak_ptr<BonusGenerator> generator, std::string bonus_name,
                                     std::vector<int> values, std::string icon_path)
    : LevelStartSkill(std::move(game), std::move(icon_path)), bonuses_(std::move(bonuses)),
      generator_(std::move(generator)), bonus_name_(std::move(bonus_name)), values_(std::move(values))
{
}

void BonusAtStartSkill::attach(SkillsManager& manager)
{
    // The base class takes the game link; the bonus manager and generator links are replaced after
    // it.
    LevelStartSkill::attach(manager);
    bonuses_ = manager.bonus_manager();
    generator_ = manager.bonus_generator();
}

void BonusAtStartSkill::act(Game& game)
{
    const auto bonuses = bonuses_.lock();
    const auto generator = generator_.lock();
    GameBoard* board = game.board();
    LevelData* level = game.level_data();
    if (!bonuses || !generator || !board || !level)
        return;
    // The draws come from a rectangle that starts at the level's position, spans the level's width
    // and extends a fixed 600 down.
    const Zesty::Point origin = level->position();
    const int x2 = origin.mX + level->width();
    const int y2 = origin.mY + 600;
    // There is no sweep here: a bonus whose draws all fail is not placed.
    for (int count = values_[value_index()]; count > 0; --count) {
        for (int tries = 0; tries < placement_tries; ++tries) {
            const CellRef cell = random_cell_in_rect(board->cells(), origin.mX, origin.mY, x2, y2);
            // A hidden cell waits for its line's refill; a bonus there would be lost.
            if (cell && !cell->is_hidden() && !bonuses->bonus_at(cell)) {
                bonuses->attach(cell, generator->bonus_by_name(bonus_name_));
                break;
            }
        }
    }
}

void BonusAtStartSkill::add_arguments(TextArguments& arguments) const
{
    arguments.add_int("%count%", values_[value_index()]);
}

void BonusAtStartSkill::save(io::OStream& out) const
{
    // Saved as the three links, the bonus name, the icon path, the level, the values and the
    // marker.
    out.write_u32(0);
    io::write_weak(out, game_);
    io::write_weak(out, bonuses_);
    io::write_weak(out, generator_);
    out.write_string(bonus_name_);
    out.write_string(icon_path_);
    out.write(level_);
    io::write_vector(out, values_);
    out.write(marker_);
}

void BonusAtStartSkill::load(io::IStream& in)
{
    read_version(in);
    io::read_weak(in, game_);
    io::read_weak(in, bonuses_);
    io::read_weak(in, generator_);
    in.read_string(bonus_name_);
    in.read_string(icon_path_);
    in.read(level_);
    io::read_vector(in, values_);
    in.read(marker_);
}

// ---------------------------------------------------------------- timed bonuses

SuddenBonusArriveSkill::SuddenBonusArriveSkill(std::weak_ptr<GameBoard> board, std::weak_ptr<BonusManager> bonuses,
                                               std::weak_ptr<BonusGenerator> generator, std::string bonus_name,
                                               std::vector<float> values, std::string icon_path)
    : LeveledSkill(std::move(icon_path)), board_(std::move(board)), bonuses_(std::move(bonuses)),
      generator_(std::move(generator)), bonus_name_(std::move(bonus_name)), values_(std::move(values))
{
}

void SuddenBonusArriveSkill::attach(SkillsManager& manager)
{
    // Clearing the countdown and armed_ restarts the first full period at every attach.
    board_ = manager.board();
    bonuses_ = manager.bonus_manager();
    generator_ = manager.bonus_generator();
    countdown_ = 0.0f;
    armed_ = false;
}

void SuddenBonusArriveSkill::apply(float seconds)
{
    if (!is_owned() || !has_value())
        return;
    // From armed_ false, the first step arms the skill and starts a period; a bonus comes only
    // when that period runs out. With a 10 s period and 1 s steps, the first step arms and the
    // eleventh places. The countdown is reset to the period and not reduced by the overshoot.
    countdown_ -= seconds;
    if (countdown_ > 0.0f)
        return;
    countdown_ = values_[value_index()];
    if (!armed_) {
        armed_ = true;
        return;
    }
    place_bonus();
}

void SuddenBonusArriveSkill::place_bonus()
{
    const auto board = board_.lock();
    const auto bonuses = bonuses_.lock();
    const auto generator = generator_.lock();
    if (!board || !bonuses || !generator)
        return;
    const CellList& cells = board->cells();
    if (cells.empty())
        return;
    const auto is_free = [&](const CellRef& cell) {
        // A free cell is present, not hidden, without a bonus and not linked.
        return cell && !cell->is_hidden() && !bonuses->bonus_at(cell) && !cell->linked();
    };
    CellRef target;
    // Random draws come first and the sweep second; a board with no free cell gets no bonus this
    // period.
    for (int tries = 0; tries < placement_tries && !target; ++tries) {
        const CellRef& cell = cells[static_cast<std::size_t>(draw_index(cells.size()))];
        if (is_free(cell))
            target = cell;
    }
    for (std::size_t i = 0; i < cells.size() && !target; ++i) {
        if (is_free(cells[i]))
            target = cells[i];
    }
    if (target)
        bonuses->attach(target, generator->bonus_by_name(bonus_name_));
}

void SuddenBonusArriveSkill::add_arguments(TextArguments& arguments) const
{
    std::ostringstream text;
    // The classic locale keeps '.' as the decimal mark whatever the global locale: 7.5 prints as
    // "7.5".
    text.imbue(std::locale::classic());
    text << values_[value_index()];
    arguments.add("%time%", text.str().c_str());
}

void SuddenBonusArriveSkill::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, board_);
    io::write_weak(out, bonuses_);
    io::write_weak(out, generator_);
    out.write_string(bonus_name_);
    io::write_vector(out, values_);
    out.write_string(icon_path_);
    out.write(level_);
    out.write(countdown_);
    // The countdown and armed_ are saved, so a loaded game continues the current period.
    out.write(armed_);
}

void SuddenBonusArriveSkill::load(io::IStream& in)
{
    read_version(in);
    io::read_weak(in, board_);
    io::read_weak(in, bonuses_);
    io::read_weak(in, generator_);
    in.read_string(bonus_name_);
    io::read_vector(in, values_);
    in.read_string(icon_path_);
    in.read(level_);
    in.read(countdown_);
    in.read(armed_);
}

} // namespace quarn::lexorb
