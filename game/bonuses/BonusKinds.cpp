/*
 * Bonus kinds that sit on cells. IconBonus draws an animated icon that follows its cell, plays a
 * sound and builds a tooltip. The TakingBonus kinds hand cells to the applier: bomb takes cells of
 * the same letter, lightning the bonus cell's line, new row the front line, and sota the cells
 * within a radius. Freeze adds frozen time, x2 doubles the points calculator, and a jewel adds
 * points and shows them. Shared bonus_services supply the sound and points callbacks and a
 * levels-file override. Each clone builds a fresh object from the same links.
 */
#include "game/bonuses/BonusKinds.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "game/board/GameBoard.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/core/LevelsFile.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/effects/BonusTooltipControl.h"
#include "game/effects/FloatingPoints.h"
#include "game/words/LevelData.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextTooltip.h"

#include <algorithm>
#include <cmath>

QUARN_STREAM_FACTORY(quarn::lexorb::BombBonus, "class quarn::lexorb::BombBonus");
QUARN_STREAM_FACTORY(quarn::lexorb::LightningBallBonus, "class quarn::lexorb::LightningBallBonus");
QUARN_STREAM_FACTORY(quarn::lexorb::NewRowArriveBonus, "class quarn::lexorb::NewRowArriveBonus");
QUARN_STREAM_FACTORY(quarn::lexorb::SotaBonus, "class quarn::lexorb::SotaBonus");
QUARN_STREAM_FACTORY(quarn::lexorb::FreezeTimeBonus, "class quarn::lexorb::FreezeTimeBonus");
QUARN_STREAM_FACTORY(quarn::lexorb::X2Bonus, "class quarn::lexorb::X2Bonus");
QUARN_STREAM_FACTORY(quarn::lexorb::JewelBonus, "class quarn::lexorb::JewelBonus");

namespace quarn::lexorb {

namespace {

BonusServices default_services()
{
    BonusServices services;
    // Callers can replace these callbacks through bonus_services(); when a callback is empty,
    // play_sound and JewelBonus::apply skip that step.
    services.play_sound = [](const std::string& skin_path) { play_skin_sound(tinbox::Skin::instance(), skin_path); };
    services.show_points = show_floating_points;
    return services;
}

} // namespace

BonusServices& bonus_services()
{
    // This is a function-local static, built on the first call and then shared by every bonus.
    static BonusServices services = default_services();
    return services;
}

void reset_bonus_services()
{
    // The whole struct is replaced, so any levels_file override is dropped as well.
    bonus_services() = default_services();
}

std::string bonus_levels_file()
{
    const std::string& file = bonus_services().levels_file;
    // An empty override falls back to levels_file_path().
    return file.empty() ? levels_file_path() : file;
}

// ---------------------------------------------------------------------------

IconBonus::IconBonus(std::string kind, std::string icon_path, std::string sound_path, bool keeps_cell)
    : Bonus(std::move(kind)), icon_(std::make_shared<tinbox::AnimationSpot>()), sound_path_(std::move(sound_path)),
      keeps_cell_(keeps_cell)
{
    // With an empty path the icon stays a bare AnimationSpot; JewelBonus passes "" and builds its
    // icon later in set_up.
    if (!icon_path.empty())
        build_icon(icon_path);
}

IconBonus::~IconBonus() = default;

void IconBonus::build_icon(const std::string& icon_path)
{
    icon_path_ = icon_path;
    auto icon = std::make_shared<tinbox::AnimationSpot>();
    tinbox::apply_animation_skin(*icon, icon_path);
    icon_ = std::move(icon);
    // The skin offset for the same path is added to the cell position in attach and in update.
    offset_ = tinbox::Skin::instance()->offset(icon_path);
}

void IconBonus::update(float seconds)
{
    icon_->update(seconds);
    // Each frame the icon follows the cell's exact position; without a cell it stays where attach
    // put it.
    if (cell_) {
        const PointF at = cell_->exact_position();
        icon_->set_exact_position(at.x + static_cast<float>(offset_.mX), at.y + static_cast<float>(offset_.mY));
    }
}

void IconBonus::attach(const CellRef& cell)
{
    cell_ = cell;
    if (cell_) {
        const Zesty::Point at = cell_->position();
        // The icon is placed at once, so it is in the right spot before the first update.
        icon_->set_position(Zesty::Point(at.mX + offset_.mX, at.mY + offset_.mY));
    }
    icon_->play();
}

void IconBonus::detach()
{
    // Bonuses built with keeps_cell true (the taking kinds and jewels) keep cell_ after detach,
    // because their apply reads it; freeze and x2 release it.
    if (!keeps_cell_)
        cell_.reset();
}

std::shared_ptr<tinbox::Control> IconBonus::tooltip()
{
    auto text = std::make_shared<tinbox::TextTooltip>("root/tooltip");
    // The key is built from the kind, so a bomb reads "root/bonus_description/@bomb"; without a
    // skin the key text itself is shown.
    const std::string key = "root/bonus_description/@" + kind();
    tinbox::Skin* skin = tinbox::Skin::instance();
    text->set_text(skin ? skin->text(key) : key);
    auto control = std::make_shared<BonusTooltipControl>(text);
    const Zesty::Point size = icon_->frame_size();
    control->set_size(size);
    return control;
}

void IconBonus::play_sound() const
{
    if (const auto& play = bonus_services().play_sound)
        play(sound_path_);
}

void IconBonus::write_cell_and_offset(io::OStream& out) const
{
    io::write_shared(out, cell_);
    out.write(offset_.mX);
    out.write(offset_.mY);
}

void IconBonus::read_cell_and_offset(io::IStream& in)
{
    io::read_shared(in, cell_);
    in.read(offset_.mX);
    in.read(offset_.mY);
}

// ---------------------------------------------------------------------------

TakingBonus::TakingBonus(std::string kind, std::string icon_path, std::string sound_path, GameLink game,
                         ApplierLink applier)
    : IconBonus(std::move(kind), std::move(icon_path), std::move(sound_path), true), game_(std::move(game)),
      applier_(std::move(applier))
{
}

void TakingBonus::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, game_);
    io::write_weak(out, applier_);
    write_cell_and_offset(out);
}

void TakingBonus::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, game_);
    io::read_weak(in, applier_);
    read_cell_and_offset(in);
}

void TakingBonus::take(const CellRef& cell) const
{
    // When the applier no longer exists, the cell is not taken.
    if (const auto applier = applier_.lock())
        applier->add_cell(cell);
}

namespace {

GameBoard* board_of(const GameLink& link)
{
    Game* game = linked_game(link);
    return game ? game->board() : nullptr;
}

} // namespace

BombBonus::BombBonus(GameLink game, ApplierLink applier)
    : TakingBonus("bomb", "root/bonuses/bomb", "root/sounds/bomb", std::move(game), std::move(applier))
{
}

void BombBonus::apply()
{
    play_sound();
    GameBoard* board = board_of(game_);
    if (!board || !cell_)
        return;
    // Every visible board cell with the bonus cell's letter is taken, including the bonus cell
    // itself when it is visible.
    const char letter = cell_->letter();
    // A copy: taking a cell may not change the list, but the walk should not depend on it.
    const CellList cells = board->cells();
    for (const CellRef& cell : cells)
        if (!cell->is_hidden() && cell->letter() == letter)
            take(cell);
}

BonusRef BombBonus::clone()
{
    return std::make_shared<BombBonus>(game_, applier_);
}

LightningBallBonus::LightningBallBonus(GameLink game, ApplierLink applier)
    : TakingBonus("lightning_bolt", "root/bonuses/lightning_ball", "root/sounds/lightning", std::move(game),
                  std::move(applier))
{
}

void LightningBallBonus::apply()
{
    play_sound();
    Game* game = linked_game(game_);
    GameBoard* board = game ? game->board() : nullptr;
    if (!board || !cell_)
        return;
    // Only the first line that holds the bonus cell is used: its visible cells are taken, a flash
    // is played on its row, and the return stops the search.
    for (const auto& line : board->lines()) {
        const CellList& cells = line->cells();
        if (std::find(cells.begin(), cells.end(), cell_) == cells.end())
            continue;
        for (const CellRef& cell : CellList(cells))
            if (!cell->is_hidden())
                take(cell);
        const std::string path = "root/bonuses/lightning_ball_effect";
        auto flash = std::make_shared<tinbox::AnimationSpot>();
        tinbox::apply_animation_skin(*flash, path);
        const Zesty::Point offset = tinbox::Skin::instance()->offset(path);
        const LevelData* level = game->level_data();
        // The flash x is the level's left edge (0 without level data) plus the skin offset; its y
        // is the line's row.
        const int left = level ? level->position().mX : 0;
        flash->set_position(Zesty::Point(left + offset.mX, line->row_y() + offset.mY));
        flash->play();
        board->effects().push_back(std::move(flash));
        return;
    }
}

BonusRef LightningBallBonus::clone()
{
    return std::make_shared<LightningBallBonus>(game_, applier_);
}

NewRowArriveBonus::NewRowArriveBonus(GameLink game, ApplierLink applier)
    : TakingBonus("new_row", "root/bonuses/new_row", "root/sounds/new_row", std::move(game), std::move(applier))
{
}

void NewRowArriveBonus::apply()
{
    play_sound();
    GameBoard* board = board_of(game_);
    if (!board || board->lines().empty())
        return;
    // The front line is the first in lines(); a copy of its cell list is walked while its cells
    // are taken.
    for (const CellRef& cell : CellList(board->lines().front()->cells()))
        if (!cell->is_hidden())
            take(cell);
}

BonusRef NewRowArriveBonus::clone()
{
    return std::make_shared<NewRowArriveBonus>(game_, applier_);
}

SotaBonus::SotaBonus(GameLink game, ApplierLink applier)
    : TakingBonus("sota", "root/bonuses/sota", "root/sounds/sota", std::move(game), std::move(applier))
{
}

int SotaBonus::radius(Zesty::Point size)
{
    // The reach is two-thirds of width plus height, rounded. A 60x60 cell gives 80, so a centre 60
    // away is taken and a diagonal one 84.8 away is not.
    return static_cast<int>(static_cast<float>(size.mX + size.mY) * 0.6666667f + 0.5f);
}

void SotaBonus::apply()
{
    play_sound();
    GameBoard* board = board_of(game_);
    if (!board || !cell_)
        return;
    const int reach = radius(cell_->size());
    const auto centre = [](const Cell& cell) {
        // Centres use integer halves of the cell size.
        return Zesty::Point(cell.position().mX + cell.width() / 2, cell.position().mY + cell.height() / 2);
    };
    const Zesty::Point middle = centre(*cell_);
    for (const CellRef& cell : CellList(board->cells())) {
        if (cell->is_hidden())
            continue;
        const Zesty::Point other = centre(*cell);
        const double dx = other.mX - middle.mX;
        const double dy = other.mY - middle.mY;
        // The distance is truncated to an int before it is compared with the reach.
        if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) <= reach)
            take(cell);
    }
}

BonusRef SotaBonus::clone()
{
    return std::make_shared<SotaBonus>(game_, applier_);
}

// ---------------------------------------------------------------------------

FreezeTimeBonus::FreezeTimeBonus(GameLink game)
    : IconBonus("freeze", "root/bonuses/freeze", "root/sounds/freeze", false), game_(std::move(game))
{
}

void FreezeTimeBonus::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, game_);
    write_cell_and_offset(out);
}

void FreezeTimeBonus::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, game_);
    read_cell_and_offset(in);
}

void FreezeTimeBonus::apply()
{
    play_sound();
    Game* game = linked_game(game_);
    if (!game || !game->level_time())
        return;
    const FreezeSetting* setting = game->freeze_setting();
    // The seconds come from the game's freeze setting, or the default when there is none.
    game->level_time()->add_freeze(setting ? setting->seconds() : FreezeSetting::default_seconds);
}

BonusRef FreezeTimeBonus::clone()
{
    return std::make_shared<FreezeTimeBonus>(game_);
}

X2Bonus::X2Bonus(std::shared_ptr<PointsCalculator> calculator)
    : IconBonus("x2", "root/bonuses/x2", "root/sounds/x2", false), calculator_(std::move(calculator))
{
}

void X2Bonus::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_shared(out, calculator_);
    write_cell_and_offset(out);
}

void X2Bonus::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_shared(in, calculator_);
    read_cell_and_offset(in);
}

void X2Bonus::apply()
{
    play_sound();
    // clone passes on the same calculator, so every x2 made from this prototype acts on one shared
    // calculator.
    if (calculator_)
        calculator_->multiply(2.0f);
}

BonusRef X2Bonus::clone()
{
    return std::make_shared<X2Bonus>(calculator_);
}

// ---------------------------------------------------------------------------

JewelBonus::JewelBonus() : IconBonus("jewel", "", "root/sounds/jewel", true) {}

JewelBonus::JewelBonus(GameLink game, std::string skin_path)
    : IconBonus("jewel", "", "root/sounds/jewel", true), game_(std::move(game)), skin_path_(std::move(skin_path))
{
    set_up();
}

void JewelBonus::set_up()
{
    build_icon(skin_path_);
    // Points default to 10 when the path has no slash or the file cannot be read. Otherwise style_
    // is the last path segment: "root/bonuses/jewel_2" gives the key "jewel_points/@jewel_2", read
    // with fallback 0.
    points_ = 10;
    style_.clear();
    const std::size_t slash = skin_path_.rfind('/');
    if (slash == std::string::npos)
        return;
    style_ = skin_path_.substr(slash + 1);
    const std::string file = bonus_levels_file();
    tinbox::FlatXmlDocument document;
    if (!document.load(file.c_str()))
        return;
    points_ = levels_int(document, file, "jewel_points/@" + style_, 0);
}

void JewelBonus::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, game_);
    out.write_string(skin_path_);
    // Points, style and icon are not saved; after loading, set_up rebuilds them from skin_path_
    // and rereads the levels file.
    io::write_shared(out, cell_);
}

void JewelBonus::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, game_);
    in.read_string(skin_path_);
    io::read_shared(in, cell_);
    if (!in.failed())
        set_up();
}

void JewelBonus::apply()
{
    play_sound();
    Game* game = linked_game(game_);
    if (!game)
        return;
    // Points are added before the cell check, so a jewel without a cell still scores but shows no
    // number.
    if (GameStat* stat = game->game_stat())
        stat->add_points(points_);
    if (!cell_)
        return;
    Zesty::Point at = cell_->position();
    const LevelData* level = game->level_data();
    const int left = level ? level->position().mX : 0;
    const int right = level ? left + level->width() : 0;
    // A cell outside the level's horizontal span shows the number 30 px above its linked cell
    // instead, and nothing is shown when there is no link. Without level data both bounds are 0,
    // so any cell of positive width counts as outside.
    if (at.mX < left || at.mX + cell_->width() > right) {
        const CellRef pair = cell_->linked();
        if (!pair)
            return;
        at = pair->position();
        at.mY -= 30;
    }
    if (const auto& show = bonus_services().show_points)
        show(game->floating_points(), style_, points_, at);
}

BonusRef JewelBonus::clone()
{
    // The clone rebuilds from the skin path, which reads the levels file again.
    return std::make_shared<JewelBonus>(game_, skin_path_);
}

} // namespace quarn::lexorb
