#pragma once
#include "core/StreamObject.h"
#include "game/board/Bonus.h"
#include "game/bonuses/BonusKinds.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarn::lexorb {

class LevelData;
class PointsCalculator;

// A weighted table of bonus prototypes; an entry without a prototype stands for drawing
// no bonus.
class BonusGenerator : public io::Object {
public:
    struct Entry {
        BonusRef prototype;
        float weight = 0.0f;
    };

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // A clone of the prototype of that data-file name; empty when there is none.
    virtual BonusRef bonus_by_name(const std::string& name) = 0;
    void clear_entries() { entries_.clear(); }
    void add_entry(BonusRef prototype, float weight) { entries_.push_back({std::move(prototype), weight}); }
    const std::vector<Entry>& entries() const { return entries_; }

protected:
    std::vector<Entry> entries_;
};

// One prototype of every kind by its data-file name ("freeze", "x2", "sota",
// "lightning_ball", "bomb", "new_row", "jewel_1", "jewel_2", "jewel_3").
class SimpleBonusGenerator : public BonusGenerator {
public:
    // For loading: no prototypes until they are read.
    SimpleBonusGenerator() = default;
    SimpleBonusGenerator(std::shared_ptr<PointsCalculator> calculator, GameLink game, ApplierLink applier);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    BonusRef bonus_by_name(const std::string& name) override;
    // A new bonus drawn by the weights, the real bonuses' weights scaled by k; empty for
    // none and whenever k is not above 0.
    BonusRef pick(float k);

    const std::map<std::string, BonusRef>& prototypes() const { return prototypes_; }

private:
    std::map<std::string, BonusRef> prototypes_;
};

// The global factor k of the i-th placement after a submit that removed N cells, from
// global_bonus_prob/len_<N>/@k<i> of the levels file.
class GlobalBonusProbability {
public:
    // An empty table: every factor is 0.
    GlobalBonusProbability() = default;
    // A file that cannot be read gives the empty table; a factor that is not a number
    // throws the conversion error, logged with its key.
    explicit GlobalBonusProbability(const std::string& levels_file);

    float factor(int removed, int index) const;

    int lowest_length() const { return lowest_; }
    int highest_length() const { return highest_; }
    const std::map<int, std::map<int, float>>& lengths() const { return lengths_; }

private:
    std::map<int, std::map<int, float>> lengths_;
    int lowest_ = 0;
    int highest_ = 0;
};

class BonusGeneratorIniter : public io::Object {
public:
    virtual void init(SimpleBonusGenerator& generator) = 0;
};

// Fills the table from a level's bonus weights; names without a prototype become
// nothing entries.
class LevelDataBonusGeneratorIniter : public BonusGeneratorIniter {
public:
    explicit LevelDataBonusGeneratorIniter(const LevelData* level = nullptr) : level_(level) {}

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void init(SimpleBonusGenerator& generator) override;
    void set_level(const LevelData* level) { level_ = level; }

private:
    const LevelData* level_;
};

} // namespace quarn::lexorb
