/*
 * Bonus tables. BonusGenerator streams a list of weighted entries. SimpleBonusGenerator owns one
 * named prototype per kind and hands out clones, either by name or drawn by weight.
 * GlobalBonusProbability reads per-length factor tables from the levels file.
 * LevelDataBonusGeneratorIniter rebuilds a generator's entries from a level's named weights
 * through bonus_by_name. Because of that, the generator's prototypes must exist before init runs,
 * or every name becomes a nothing entry.
 */
#include "game/bonuses/BonusGenerator.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/Random.h"
#include "core/SharedStream.h"
#include "game/core/LevelsFile.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/words/LevelData.h"
#include "tinbox/FlatXmlDocument.h"

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleBonusGenerator, "class quarn::lexorb::SimpleBonusGenerator");
QUARN_STREAM_FACTORY(quarn::lexorb::LevelDataBonusGeneratorIniter,
                     "class quarn::lexorb::LevelDataBonusGeneratorIniter");

namespace quarn::lexorb {

void BonusGenerator::save(io::OStream& out) const
{
    // A version tag is written for the table and another for each entry; load reads both and
    // ignores them.
    out.write_u32(0);
    out.write_u32(static_cast<std::uint32_t>(entries_.size()));
    for (const Entry& entry : entries_) {
        if (out.failed())
            break;
        out.write_u32(0);
        io::write_shared(out, entry.prototype);
        out.write(entry.weight);
    }
}

void BonusGenerator::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    entries_.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    // Reading stops at the first failure, and an entry that was read only in part is dropped
    // rather than added.
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        std::uint32_t entry_version = 0;
        Entry entry;
        in.read_u32(entry_version);
        io::read_shared(in, entry.prototype);
        in.read(entry.weight);
        if (!in.failed())
            entries_.push_back(std::move(entry));
    }
}

SimpleBonusGenerator::SimpleBonusGenerator(std::shared_ptr<PointsCalculator> calculator, GameLink game,
                                           ApplierLink applier)
{
    // bonus_by_name and pick return clones, so the bonuses placed in play are separate objects
    // from these prototypes.
    prototypes_["freeze"] = std::make_shared<FreezeTimeBonus>(game);
    prototypes_["x2"] = std::make_shared<X2Bonus>(std::move(calculator));
    prototypes_["sota"] = std::make_shared<SotaBonus>(game, applier);
    prototypes_["lightning_ball"] = std::make_shared<LightningBallBonus>(game, applier);
    prototypes_["bomb"] = std::make_shared<BombBonus>(game, applier);
    prototypes_["new_row"] = std::make_shared<NewRowArriveBonus>(game, applier);
    for (const char* name : {"jewel_1", "jewel_2", "jewel_3"})
        prototypes_[name] = std::make_shared<JewelBonus>(game, std::string("root/bonuses/") + name);
}

void SimpleBonusGenerator::save(io::OStream& out) const
{
    out.write_u32(0);
    // The derived tag comes first, then the base table, then the name/prototype map; load reads
    // them in that order.
    BonusGenerator::save(out);
    out.write_u32(static_cast<std::uint32_t>(prototypes_.size()));
    for (const auto& [name, prototype] : prototypes_) {
        if (out.failed())
            break;
        out.write_string(name);
        io::write_shared(out, prototype);
    }
}

void SimpleBonusGenerator::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    BonusGenerator::load(in);
    prototypes_.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        std::string name;
        BonusRef prototype;
        in.read_string(name);
        io::read_shared(in, prototype);
        if (!in.failed())
            prototypes_[name] = std::move(prototype);
    }
}

BonusRef SimpleBonusGenerator::bonus_by_name(const std::string& name)
{
    const auto it = prototypes_.find(name);
    // A name whose stored prototype is null is treated like an unknown name.
    return it == prototypes_.end() || !it->second ? nullptr : it->second->clone();
}

BonusRef SimpleBonusGenerator::pick(float k)
{
    // Writing !(k > 0) also turns away a NaN k.
    if (entries_.empty() || !(k > 0.0f))
        return nullptr;
    // Nothing entries keep their raw weight while real entries are scaled by k, so k moves the
    // odds between a bonus and none. With bomb 2, none 6 and k 0.5, the spans are 1 and 6 out of a
    // total of 7.
    const auto span = [k](const Entry& entry) { return entry.prototype ? k * entry.weight : entry.weight; };
    float total = 0.0f;
    for (const Entry& entry : entries_)
        total += span(entry);
    // Each entry owns the half-open range [start, end) of the running total; the draw is scaled to
    // that total.
    const float drawn = random_chance() * total;
    float start = 0.0f;
    for (const Entry& entry : entries_) {
        const float end = start + span(entry);
        if (start <= drawn && drawn < end)
            return entry.prototype ? entry.prototype->clone() : nullptr;
        start = end;
    }
    // This is reached when the draw falls at or beyond the last end, for example when the total is
    // 0.
    return nullptr;
}

// ---------------------------------------------------------------------------

GlobalBonusProbability::GlobalBonusProbability(const std::string& levels_file)
{
    tinbox::FlatXmlDocument document;
    if (!document.load(levels_file.c_str()))
        return;
    // Length 4 and index 2 give "global_bonus_prob/len_4/@k2".
    const auto key = [](int length, int index) {
        return "global_bonus_prob/len_" + std::to_string(length) + "/@k" + std::to_string(index);
    };
    int missing = 0;
    // Lengths are scanned upward. Before the first present length, up to 11 absent ones are
    // tolerated; after it, the first gap ends the scan. With len_3 to len_6 present, lowest_ is 3
    // and highest_ is 6.
    for (int length = 1;; ++length) {
        if (!document.has_key(key(length, 1))) {
            if (lowest_ != 0) {
                highest_ = length - 1;
                break;
            }
            if (++missing >= 11)
                break;
            continue;
        }
        if (lowest_ == 0)
            lowest_ = length;
        std::map<int, float>& factors = lengths_[length];
        // Factors are read from k1 upward and stop at the first missing index.
        for (int index = 1; document.has_key(key(length, index)); ++index)
            factors[index] = levels_float(document, levels_file, key(length, index), 0.0f);
    }
}

float GlobalBonusProbability::factor(int removed, int index) const
{
    if (removed < lowest_)
        return 0.0f;
    // Counts above the table reuse the highest length; with highest_ 6, removing 9 cells uses
    // len_6.
    if (removed > highest_)
        removed = highest_;
    const auto length = lengths_.find(removed);
    if (length == lengths_.end())
        return 0.0f;
    const auto it = length->second.find(index);
    return it == length->second.end() ? 0.0f : it->second;
}

// ---------------------------------------------------------------------------

void LevelDataBonusGeneratorIniter::save(io::OStream& out) const
{
    // level_ is not streamed, so after loading it keeps whatever the constructor set, and
    // set_level must supply a level before init can fill anything.
    out.write_u32(0);
}

void LevelDataBonusGeneratorIniter::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
}

void LevelDataBonusGeneratorIniter::init(SimpleBonusGenerator& generator)
{
    // The table is cleared even when there is no level, so init without a level leaves the table
    // empty.
    generator.clear_entries();
    if (!level_)
        return;
    // An unknown name clones to null, which adds a nothing entry carrying that weight.
    for (const auto& [name, weight] : level_->bonuses())
        generator.add_entry(generator.bonus_by_name(name), weight);
}

} // namespace quarn::lexorb
