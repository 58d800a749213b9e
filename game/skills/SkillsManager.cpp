/*
 * Builds the game's skills from an XML file once, then drives them and streams them. Loading reads
 * two groups of numbered bonus skills and then a fixed set of seven single skills, each given its
 * per-level values from the element's levels attribute. After loading, apply passes elapsed
 * seconds to every skill, and choose_level_up draws random candidates for a level up. Ownership
 * and level state live in the skills themselves: the manager only counts and filters them. save
 * and load must keep the same field order.
 */
#include "game/skills/Skill.h"

#include "core/ContainerStream.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "core/Random.h"
#include "core/SharedStream.h"
#include "core/TextArguments.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/core/Bottle.h"
#include "game/skills/Skills.h"
#include "platform/system/crt_random.h"
#include "tinbox/FlatXmlDocument.h"

namespace quarn::lexorb {

namespace {

// Once eight skills are owned only they can grow.
constexpr int most_owned = 8;
// How many candidates a level up offers at most.
constexpr std::size_t most_offered = 4;

// The element's levels attribute as a list of floats, one value per skill level.
std::vector<float> float_table(const tinbox::FlatXmlDocument& file, const std::string& element)
{
    std::vector<float> values;
    parse_float_list(file.get_string(element + "/@levels"), values);
    return values;
}

std::vector<int> int_table(const tinbox::FlatXmlDocument& file, const std::string& element)
{
    std::vector<int> values;
    read_int_list(values, file.get_string(element + "/@levels"));
    return values;
}

} // namespace

void SkillsManager::load_skills()
{
    // Skills are read from the same file as the task pool.
    load_skills(tasks_file_path());
}

void SkillsManager::load_skills(const std::string& file_name)
{
    // Loading is one-shot: once any skill exists a second call adds nothing. A failed load leaves
    // the list empty, so a later call tries again.
    if (!skills_.empty())
        return;
    tinbox::FlatXmlDocument file;
    if (!file.load(file_name.c_str())) {
        log_text(game_log(), "No skills: cannot read ") << file_name << '\n';
        return;
    }
    // The bonus skills, one per named bonus, numbered from 1 to the first gap.
    const auto each_bonus = [&](const std::string& group, const auto& make) {
        // Numbering stops at the first missing name: with b1, b2 and b4 present only two skills
        // are made.
        for (int i = 1;; ++i) {
            const std::string element = "skills/" + group + "/b" + std::to_string(i);
            if (!file.has_key(element + "/@name"))
                break;
            const std::string name = file.get_string(element + "/@name");
            // The third argument is the icon key, such as root/skills/<group>/<name>.
            skills_.push_back(make(name, element, "root/skills/" + group + "/" + name));
        }
    };
    each_bonus("sudden_bonus_arrive", [&](const std::string& name, const std::string& element, std::string icon) {
        return std::make_shared<SuddenBonusArriveSkill>(board_, bonus_manager_, generator_, name,
                                                        float_table(file, element), std::move(icon));
    });
    // Unlike the group above, these get the game rather than the board, and int levels.
    each_bonus("bonus_at_start", [&](const std::string& name, const std::string& element, std::string icon) {
        return std::make_shared<BonusAtStartSkill>(game_, bonus_manager_, generator_, name,
                                                   int_table(file, element), std::move(icon));
    });
    // The order of pushes fixes the order of skills_, which save writes out as it is.
    skills_.push_back(
        std::make_shared<PointsKSkill>(game_, float_table(file, "skills/points_k"), "root/skills/points_k"));
    skills_.push_back(std::make_shared<FreezeTimeSkill>(game_, float_table(file, "skills/freeze_time"),
                                                        "root/skills/freeze_time"));
    skills_.push_back(std::make_shared<TimeBonusSkill>(game_, float_table(file, "skills/time_bonus"),
                                                       "root/skills/time_bonus"));
    skills_.push_back(
        std::make_shared<EasyLifeSkill>(game_, int_table(file, "skills/easy_life"), "root/skills/easy_life"));
    skills_.push_back(
        std::make_shared<StarProbSkill>(game_, float_table(file, "skills/star_prob"), "root/skills/star_prob"));
    skills_.push_back(std::make_shared<StarsAtStartSkill>(game_, int_table(file, "skills/stars_at_start"),
                                                          "root/skills/stars_at_start"));
    skills_.push_back(
        std::make_shared<BottleKSkill>(game_, float_table(file, "skills/bottle_k"), "root/skills/bottle_k"));
}

void SkillsManager::apply(float seconds)
{
    // Every skill gets the same seconds, owned or not.
    for (const SkillRef& skill : skills_)
        skill->apply(seconds);
}

void SkillsManager::reset_owned()
{
    for (const SkillRef& skill : skills_) {
        if (skill->is_owned())
            skill->reset();
    }
}

int SkillsManager::count_owned() const
{
    int owned = 0;
    for (const SkillRef& skill : skills_)
        owned += skill->is_owned() ? 1 : 0;
    return owned;
}

void SkillsManager::owned_skills(SkillList& out) const
{
    out.clear();
    for (const SkillRef& skill : skills_) {
        if (skill->is_owned())
            out.push_back(skill);
    }
}

// Draws candidates at random without replacement from a copy of all skills. Skills at max level
// are never offered. Once most_owned skills are owned, only owned ones are. Each draw removes the
// skill from the copy whether or not it is taken, so the loop ends after at most skills_.size()
// draws and may offer fewer than four. With ten skills, eight owned and two of those at max level,
// six qualify and four are offered.
void SkillsManager::choose_level_up(SkillList& out) const
{
    out.clear();
    SkillList copy = skills_;
    const bool only_owned = count_owned() == most_owned;
    while (!copy.empty() && out.size() < most_offered) {
        const int index = random_index_of(platform::crt_rand(), static_cast<int>(copy.size()));
        const auto it = copy.begin() + index;
        const Skill& skill = **it;
        if (!skill.is_max_level() && (skill.is_owned() || !only_owned))
            out.push_back(*it);
        copy.erase(it);
    }
}

void SkillsManager::save(io::OStream& out) const
{
    // Version word 0; load reads it into a local and does not check it.
    out.write_u32(0);
    io::write_vector(out, skills_);
    io::write_weak(out, game_);
    io::write_weak(out, generator_);
    io::write_weak(out, board_);
    io::write_weak(out, bonus_manager_);
    // Written last; load reads the fields in this same order.
    out.write(points_multiplier_);
}

void SkillsManager::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, skills_);
    io::read_weak(in, game_);
    io::read_weak(in, generator_);
    io::read_weak(in, board_);
    io::read_weak(in, bonus_manager_);
    in.read(points_multiplier_);
}

} // namespace quarn::lexorb
