#pragma once
#include "engine/graphics/Point.h"
#include "game/board/Bonus.h"
#include "game/core/Game.h"

#include <functional>
#include <memory>
#include <string>

namespace quarn::tinbox {
class AnimationSpot;
}

namespace quarn::lexorb {

class CellBonusApplier;
class FloatingPointsList;
class PointsCalculator;

using ApplierLink = std::weak_ptr<CellBonusApplier>;

// What the bonuses take from the application: their sounds, the levels file and the
// flying points of a jewel. By default the skin's sounds (a random numbered variant),
// the game's levels file and the digit pictures of the flying points; tests install
// their own.
struct BonusServices {
    std::function<void(const std::string& sound_skin_path)> play_sound;
    // Empty: the game's "xml/levels.xml".
    std::string levels_file;
    // Shows the points in the style at the position on the list (which may be null).
    std::function<void(FloatingPointsList* list, const std::string& style, int points, Zesty::Point position)>
        show_points;
};

BonusServices& bonus_services();
void reset_bonus_services();
// The levels file the bonuses read.
std::string bonus_levels_file();

// The parts every kind shares: an animated icon from its skin path that follows its
// cell, the sound it plays when it fires and the description tooltip.
class IconBonus : public Bonus {
public:
    ~IconBonus() override;

    tinbox::AnimationSpot* icon() override { return icon_.get(); }
    void update(float seconds) override;
    void attach(const CellRef& cell) override;
    // Kinds whose effect reads the cell keep it.
    void detach() override;
    std::shared_ptr<tinbox::Control> tooltip() override;
    CellRef cell() override { return cell_; }
    Zesty::Point icon_offset() override { return offset_; }

    const std::string& icon_path() const { return icon_path_; }

protected:
    // The icon is built from the skin path at once unless the path is empty.
    IconBonus(std::string kind, std::string icon_path, std::string sound_path, bool keeps_cell);
    // Icon and offset from the skin path; a missing picture throws the skin's error.
    void build_icon(const std::string& icon_path);
    void play_sound() const;
    void write_cell_and_offset(io::OStream& out) const;
    void read_cell_and_offset(io::IStream& in);

    std::shared_ptr<tinbox::AnimationSpot> icon_;
    CellRef cell_;
    Zesty::Point offset_;

private:
    std::string icon_path_;
    std::string sound_path_;
    bool keeps_cell_;
};

// A kind that takes further cells into the submit through the applier.
class TakingBonus : public IconBonus {
public:
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    const GameLink& game() const { return game_; }
    const ApplierLink& applier() const { return applier_; }

protected:
    TakingBonus(std::string kind, std::string icon_path, std::string sound_path, GameLink game,
                ApplierLink applier);
    // Passes the cell to the applier.
    void take(const CellRef& cell) const;

    GameLink game_;
    ApplierLink applier_;
};

// Takes every visible cell with the letter of its own cell.
class BombBonus : public TakingBonus {
public:
    BombBonus(GameLink game = {}, ApplierLink applier = {});
    void apply() override;
    BonusRef clone() override;
};

// Takes the line that holds its cell, with a flash across the line.
class LightningBallBonus : public TakingBonus {
public:
    LightningBallBonus(GameLink game = {}, ApplierLink applier = {});
    void apply() override;
    BonusRef clone() override;
};

// Takes the board's first line, wherever it lies itself.
class NewRowArriveBonus : public TakingBonus {
public:
    NewRowArriveBonus(GameLink game = {}, ApplierLink applier = {});
    void apply() override;
    BonusRef clone() override;
};

// Takes the cells whose centres lie within two thirds of its cell's width plus height.
class SotaBonus : public TakingBonus {
public:
    SotaBonus(GameLink game = {}, ApplierLink applier = {});
    void apply() override;
    BonusRef clone() override;
    // The radius for a cell of this size: (w + h) * 2/3, rounded.
    static int radius(Zesty::Point size);
};

// Freezes the level clock for the game's freeze seconds.
class FreezeTimeBonus : public IconBonus {
public:
    explicit FreezeTimeBonus(GameLink game = {});
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void apply() override;
    BonusRef clone() override;

private:
    GameLink game_;
};

// Doubles the points multiplier of the word being submitted.
class X2Bonus : public IconBonus {
public:
    explicit X2Bonus(std::shared_ptr<PointsCalculator> calculator = {});
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void apply() override;
    BonusRef clone() override;

private:
    std::shared_ptr<PointsCalculator> calculator_;
};

// Adds its points to the game's scores and shows them flying from its cell. The style
// is the last part of the skin path ("jewel_2"); it names the points' look and the key
// jewel_points/@<style> of the levels file.
class JewelBonus : public IconBonus {
public:
    // For loading: no icon until the skin path is read.
    JewelBonus();
    JewelBonus(GameLink game, std::string skin_path);
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void apply() override;
    BonusRef clone() override;

    const std::string& skin_path() const { return skin_path_; }
    const std::string& style() const { return style_; }
    int points() const { return points_; }

private:
    // Icon, offset, style and points from the skin path and the levels file.
    void set_up();

    GameLink game_;
    std::string skin_path_;
    std::string style_;
    int points_ = 10;
};

} // namespace quarn::lexorb
