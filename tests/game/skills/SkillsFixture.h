#pragma once
// A game for the skills: a real board of a few cells in one line, a level band, lives,
// a bottle, a clock, statistics and a skills manager, with a bonus generator that deals
// counting bonuses of the names it knows.
#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/core/Bottle.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/skills/Skill.h"
#include "game/skills/Skills.h"
#include "support/BoardDoubles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace skilltest {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

// Counting bonuses for the names it knows, nothing for the others.
class NamedGenerator : public lx::BonusGenerator {
public:
    lx::BonusRef bonus_by_name(const std::string& name) override
    {
        asked.push_back(name);
        if (!known.count(name))
            return nullptr;
        return std::make_shared<boardtest::CountingBonus>();
    }
    std::set<std::string> known{"bomb", "x2"};
    std::vector<std::string> asked;
};

// Letter weights that can be set and read back; deals no letters.
class WeightGenerator : public lx::ValueGenerator {
public:
    void save(io::OStream& out) const override { out.write_u32(0); }
    void load(io::IStream& in) override
    {
        std::uint32_t version = 0;
        in.read_u32(version);
    }
    void set_probability(char letter, float weight) override { weights[letter] = weight; }
    float probability(char letter) const override
    {
        const auto it = weights.find(letter);
        return it == weights.end() ? 0.0f : it->second;
    }
    char generate() override { return 0; }
    std::map<char, float> weights{{'*', 2.0f}};
};

inline quarn::Factory<NamedGenerator> named_generator_factory{"class skilltest::NamedGenerator"};

class SkillGame : public boardtest::BoardGame {
public:
    // cells: the number of cells of the one line, all inside the level's band.
    explicit SkillGame(int cells = 6)
    {
        level = std::make_shared<boardtest::FixedLevel>();
        lives_ = std::make_shared<lx::SimpleLives>();
        lives_->set_inc_points(10000);
        generator_ = std::make_shared<NamedGenerator>();
        auto line = std::make_shared<lx::CellLine>();
        for (int i = 0; i < cells; ++i) {
            auto cell = std::make_shared<lx::Cell>();
            cell->set_size(60, 60);
            cell->set_position({level->origin.mX + 60 * i, level->origin.mY});
            cell->set_letter(static_cast<char>('a' + i));
            line->add_cell(cell);
            grid->add_cell(cell);
        }
        grid->add_line(line);
        clock.set(100.0f);
        stat.start_level("level_1", 1);
        manager.set_bonus_generator(generator_);
        manager.set_bonus_manager(bonuses);
        manager.set_board(grid);
        manager.set_game(link());
    }

    lx::SkillsManager* skills() override { return &manager; }
    lx::Lives* lives() override { return lives_.get(); }
    lx::Bottle* bottle() override { return &glass; }
    lx::LevelTime* level_time() override { return &clock; }
    lx::LevelData* level_data() override { return level.get(); }
    lx::ValueGenerator* letter_generator() override { return &weights; }

    const lx::CellList& cells() const { return grid->cells(); }
    int bonus_count() const { return static_cast<int>(bonuses->size()); }

    std::shared_ptr<boardtest::FixedLevel> level;
    std::shared_ptr<lx::SimpleLives> lives_;
    std::shared_ptr<NamedGenerator> generator_;
    // Neither draws: the tests install skins of their own pictures.
    lx::Bottle glass{"", nullptr};
    WeightGenerator weights;
    lx::SimpleLevelTime clock{nullptr};
    lx::SkillsManager manager;
};

// A tasks file holding these skills elements.
inline std::string tasks_file(const testsupport::TempDir& dir, const std::string& skills)
{
    const std::string path = dir.file("tasks.xml");
    testsupport::write_file(path, "<root>\n<common_tasks/>\n<skills>\n" + skills + "</skills>\n</root>\n");
    return path;
}

// Raises the skill n levels.
inline void raise(lx::Skill& skill, int levels)
{
    for (int i = 0; i < levels; ++i)
        skill.level_up();
}

// The saved form of a skill or a manager, alone in a stream.
template <class T>
std::string saved(const T& object)
{
    std::ostringstream bytes;
    {
        io::OStream out(bytes.rdbuf());
        object.save(out);
    }
    return bytes.str();
}

// Reads a saved form; objects behind its links live only while the read goes on.
template <class T>
void load_bytes(T& object, const std::string& bytes)
{
    std::istringstream in_bytes(bytes);
    io::IStream in(in_bytes.rdbuf());
    object.load(in);
    ASSERT_FALSE(in.failed());
}

// The bytes of a little-endian u32.
inline std::string u32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}
inline std::string f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return u32(bits);
}
// A null link: the null object handle, then the null reference block.
inline std::string null_link() { return u32(0) + u32(0); }
inline std::string text(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }

} // namespace skilltest
