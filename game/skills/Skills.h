#pragma once
#include "game/skills/Skill.h"

#include <string>
#include <vector>

namespace quarn::lexorb {

// What every skill shares: its level, its icon path with the icon cached per level, and
// a description of the current level's value and name.
class LeveledSkill : public Skill {
public:
    void level_up() override;
    void level_down() override;
    bool is_owned() const override { return level_ > 0; }
    bool is_max_level() const override { return level_ == value_count(); }
    Zesty::Image* icon() override;
    std::string description() override;

    int level() const { return level_; }
    const std::string& icon_path() const { return icon_path_; }

protected:
    LeveledSkill() = default;
    explicit LeveledSkill(std::string icon_path) : icon_path_(std::move(icon_path)) {}

    virtual int value_count() const = 0;
    virtual std::string description_key() const = 0;
    virtual void add_arguments(TextArguments& arguments) const = 0;
    // The current level's entry, when the level is within the table.
    bool has_value() const { return level_ > 0 && level_ <= value_count(); }
    std::size_t value_index() const { return static_cast<std::size_t>(level_ - 1); }

    std::string icon_path_;
    int level_ = 0;

private:
    Zesty::Image* icon_ = nullptr;
};

// Skills that change one setting of the game whenever their level changes; the effect
// lands at the first playing step after the change.
class LevelChangeSkill : public LeveledSkill {
public:
    void attach(SkillsManager& manager) override { game_ = manager.game(); }
    void apply(float seconds) override;

protected:
    LevelChangeSkill() = default;
    LevelChangeSkill(GameLink game, std::string icon_path) : LeveledSkill(std::move(icon_path)), game_(std::move(game)) {}
    virtual void set_effect(Game& game) = 0;

    GameLink game_;
    int applied_level_ = 0;
};

// Float table, saved as the game link, the values, the icon path, the level and the
// applied level.
class FloatSettingSkill : public LevelChangeSkill {
public:
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    const std::vector<float>& values() const { return values_; }

    FloatSettingSkill() = default;
    FloatSettingSkill(GameLink game, std::vector<float> values, std::string icon_path)
        : LevelChangeSkill(std::move(game), std::move(icon_path)), values_(std::move(values))
    {
    }

protected:
    int value_count() const override { return static_cast<int>(values_.size()); }
    float value() const { return values_[value_index()]; }

    std::vector<float> values_;
};

// Word points multiplied by the value.
class PointsKSkill : public FloatSettingSkill {
public:
    using FloatSettingSkill::FloatSettingSkill;

protected:
    void set_effect(Game& game) override;
    std::string description_key() const override { return "root/skills_descriptions/points_k/@desc"; }
    void add_arguments(TextArguments& arguments) const override;
};

// The bottle drains by the value's factor.
class BottleKSkill : public FloatSettingSkill {
public:
    using FloatSettingSkill::FloatSettingSkill;

protected:
    void set_effect(Game& game) override;
    std::string description_key() const override { return "root/skills_descriptions/bottle_k/@desc"; }
    void add_arguments(TextArguments& arguments) const override;
};

// A freeze bonus lasts the value's seconds.
class FreezeTimeSkill : public FloatSettingSkill {
public:
    using FloatSettingSkill::FloatSettingSkill;

protected:
    void set_effect(Game& game) override;
    std::string description_key() const override { return "root/skills_descriptions/freeze_time/@desc"; }
    void add_arguments(TextArguments& arguments) const override;
};

// An extra life needs the value's points fewer than when the skill was made.
class EasyLifeSkill : public LevelChangeSkill {
public:
    EasyLifeSkill() = default;
    // Reads the points per extra life of the game's lives.
    EasyLifeSkill(GameLink game, std::vector<int> values, std::string icon_path);
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    int base() const { return base_; }

protected:
    void set_effect(Game& game) override;
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override { return "root/skills_descriptions/easy_life/@desc"; }
    void add_arguments(TextArguments& arguments) const override;

private:
    std::vector<int> values_;
    int base_ = -1;
};

// The star letter's weight becomes the weight it had when the skill was made times the
// value.
class StarProbSkill : public LevelChangeSkill {
public:
    StarProbSkill() = default;
    // Reads the star's weight of the game's letter generator.
    StarProbSkill(GameLink game, std::vector<float> values, std::string icon_path);
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    float base() const { return base_; }

protected:
    void set_effect(Game& game) override;
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override { return "root/skills_descriptions/star_prob/@desc"; }
    void add_arguments(TextArguments& arguments) const override;

private:
    std::vector<float> values_;
    float base_ = 0.0f;
};

// Skills that act once per level, at the first playing step of the level; the marker is
// the level number at which they last acted.
class LevelStartSkill : public LeveledSkill {
public:
    void attach(SkillsManager& manager) override { game_ = manager.game(); }
    void apply(float seconds) override;
    void reset() override { marker_ = -1; }
    int marker() const { return marker_; }

protected:
    LevelStartSkill() = default;
    LevelStartSkill(GameLink game, std::string icon_path) : LeveledSkill(std::move(icon_path)), game_(std::move(game)) {}
    virtual void act(Game& game) = 0;

    GameLink game_;
    int marker_ = -1;
};

// More time for every level.
class TimeBonusSkill : public LevelStartSkill {
public:
    TimeBonusSkill() = default;
    TimeBonusSkill(GameLink game, std::vector<float> values, std::string icon_path)
        : LevelStartSkill(std::move(game), std::move(icon_path)), values_(std::move(values))
    {
    }
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

protected:
    void act(Game& game) override;
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override { return "root/skills_descriptions/time_bonus/@desc"; }
    void add_arguments(TextArguments& arguments) const override;

private:
    std::vector<float> values_;
};

// Star cells in the top line at every level start.
class StarsAtStartSkill : public LevelStartSkill {
public:
    StarsAtStartSkill() = default;
    StarsAtStartSkill(GameLink game, std::vector<int> values, std::string icon_path)
        : LevelStartSkill(std::move(game), std::move(icon_path)), values_(std::move(values))
    {
    }
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

protected:
    void act(Game& game) override;
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override { return "root/skills_descriptions/stars_at_start/@desc"; }
    void add_arguments(TextArguments& arguments) const override;

private:
    std::vector<int> values_;
};

// Bonuses of one kind on the board at every level start.
class BonusAtStartSkill : public LevelStartSkill {
public:
    BonusAtStartSkill() = default;
    BonusAtStartSkill(GameLink game, std::weak_ptr<BonusManager> bonuses, std::weak_ptr<BonusGenerator> generator,
                      std::string bonus_name, std::vector<int> values, std::string icon_path);
    void attach(SkillsManager& manager) override;
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    const std::string& bonus_name() const { return bonus_name_; }

protected:
    void act(Game& game) override;
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override
    {
        return "root/skills_descriptions/bonus_at_start/@" + bonus_name_;
    }
    void add_arguments(TextArguments& arguments) const override;

private:
    std::weak_ptr<BonusManager> bonuses_;
    std::weak_ptr<BonusGenerator> generator_;
    std::string bonus_name_;
    std::vector<int> values_;
};

// A bonus of one kind arrives every so many seconds of play; the first one period after
// the skill starts running.
class SuddenBonusArriveSkill : public LeveledSkill {
public:
    SuddenBonusArriveSkill() = default;
    SuddenBonusArriveSkill(std::weak_ptr<GameBoard> board, std::weak_ptr<BonusManager> bonuses,
                           std::weak_ptr<BonusGenerator> generator, std::string bonus_name, std::vector<float> values,
                           std::string icon_path);
    void attach(SkillsManager& manager) override;
    void apply(float seconds) override;
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    const std::string& bonus_name() const { return bonus_name_; }
    float countdown() const { return countdown_; }
    bool armed() const { return armed_; }

protected:
    int value_count() const override { return static_cast<int>(values_.size()); }
    std::string description_key() const override
    {
        return "root/skills_descriptions/sudden_bonus_arrive/@" + bonus_name_;
    }
    void add_arguments(TextArguments& arguments) const override;

private:
    void place_bonus();

    std::weak_ptr<GameBoard> board_;
    std::weak_ptr<BonusManager> bonuses_;
    std::weak_ptr<BonusGenerator> generator_;
    std::string bonus_name_;
    std::vector<float> values_;
    float countdown_ = 0.0f;
    bool armed_ = false;
};

} // namespace quarn::lexorb
