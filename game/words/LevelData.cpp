/*
 * Reads the levels file into a numbered table of level records and gives typed, persistable access
 * to one level. LevelTable::load finds the first levels section under the document's first node
 * and walks its children in order. A default element resets and fills a template record. Every
 * other child becomes the next level: it is copied from the latest template, takes its own
 * settings, and is then checked for faults. XmlParseLevelData keeps only a level number and a
 * table link and looks the record up again on each accessor call, so a restored level reads its
 * values from whichever table is loaded. is_playable and line_geometry work on any LevelData.
 */
#include "game/words/LevelData.h"

#include "core/Factory.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/app/Utilities.h"
#include "tinbox/ConfigAttribute.h"
#include "tinbox/XmlDocument.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::XmlParseLevelData, "class quarn::lexorb::XmlParseLevelData");

namespace {

constexpr std::uint32_t record_version = 0;

const std::map<std::string, float> no_bonuses;
const std::vector<LevelLine> no_lines;

// Level values are read leniently: text without a number gives 0.
std::int32_t lenient_int(const std::string& text)
{
    // strtol stops at the first character that is not part of a number, so "12px" gives 12 and
    // "abc" gives 0. A long beyond the 32-bit range is clamped to INT_MAX or INT_MIN instead of
    // wrapping.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

float lenient_float(const std::string& text)
{
    // As with lenient_int, only the leading number counts: "2.5s" gives 2.5 and "abc" gives 0.
    return std::strtof(text.c_str(), nullptr);
}

// Children are placed by the number trailing_number takes from each element name, whatever the
// rest of the name is. A number may rewrite an existing line or add exactly the next one. With
// three lines already copied from a default, <line2> rewrites the second line, <line4> appends a
// fourth, and <line6> is logged and skipped.
void apply_lines(const tinbox::xml::Node& lines, LevelEntry& record, const std::string& name)
{
    for (const tinbox::xml::NodePtr& child : lines.children) {
        const int number = trailing_number(child->name);
        if (number < 1 || static_cast<std::size_t>(number) > record.lines.size() + 1) {
            log_text(game_log(), "Levels file, ")
                << name << ": line element <" << child->name
                << "> is ignored: lines are numbered from 1 without gaps\n";
            continue;
        }
        // Only a number one past the end grows the vector, so after this step number - 1 is always
        // a valid index.
        if (static_cast<std::size_t>(number) == record.lines.size() + 1)
            record.lines.emplace_back();
        LevelLine& line = record.lines[number - 1];
        // An absent attribute leaves the value the line already had, so a level can change just
        // the speed of a line it took from its default.
        if (const std::string* length = child->attribute("length"))
            line.length = lenient_int(*length);
        if (const std::string* speed = child->attribute("speed"))
            line.speed = lenient_int(*speed);
    }
}

// Bonus weights must be numbers: a weight that is not is logged with its level and key,
// then its conversion error is thrown.
float bonus_weight(const tinbox::xml::Attribute& bonus, const std::string& name)
{
    try {
        return static_cast<float>(tinbox::ConfigAttribute(bonus.value));
    } catch (const std::domain_error& error) {
        log_text(game_log(), "Levels file, ")
            << name << ": bonuses/@" << bonus.name << " = \"" << bonus.value << "\": " << error.what() << '\n';
        throw;
    }
}

// Applies the settings of a level or default element to the record.
void apply_settings(const tinbox::xml::Node& element, LevelEntry& record, const std::string& name)
{
    // Only attributes that are present overwrite, so a level keeps every value of its default that
    // it does not name.
    if (const std::string* time = element.attribute("time"))
        record.time = lenient_float(*time);
    if (const std::string* rows = element.attribute("need_rows"))
        record.need_rows = lenient_int(*rows);
    // Children other than board, bonuses and lines are ignored. Repeated ones apply in order, and
    // the later values win.
    for (const tinbox::xml::NodePtr& child : element.children) {
        if (child->name == "board") {
            if (const std::string* position = child->attribute("position")) {
                std::vector<int> values;
                tinbox::xml::parse_int_list(*position, values, 2);
                // resize pads a shorter list with 0, so a single number puts the board at that x
                // with y 0.
                values.resize(2, 0);
                record.position = Zesty::Point(values[0], values[1]);
            }
            if (const std::string* width = child->attribute("width"))
                record.width = lenient_int(*width);
        } else if (child->name == "bonuses") {
            // Each attribute name is a bonus key. Keys taken from the default stay, and a level's
            // own key replaces the default's weight for that key.
            for (const tinbox::xml::Attribute& bonus : child->attributes)
                record.bonuses[bonus.name] = bonus_weight(bonus, name);
        } else if (child->name == "lines") {
            apply_lines(*child, record, name);
        }
    }
}

// What keeps a level from being played; empty when nothing does.
std::vector<const char*> faults_of(float time, std::int32_t need_rows, const std::vector<LevelLine>& lines)
{
    std::vector<const char*> faults;
    // The negated comparison also catches NaN, which fails every comparison; isfinite rejects
    // infinity.
    if (!(time > 0.0f) || !std::isfinite(time))
        faults.push_back("has no time limit above 0");
    if (need_rows < 1)
        faults.push_back("needs no rows to be cleared");
    // Only the top line is checked; lower lines may be empty.
    if (lines.empty() || lines.front().length <= 0)
        faults.push_back("has an empty top line");
    return faults;
}

void warn_about(const LevelEntry& record, std::int32_t number)
{
    for (const char* fault : faults_of(record.time, record.need_rows, record.lines))
        log_text(game_log(), "Level ") << number << ' ' << fault << '\n';
}

} // namespace

bool LevelTable::load(const std::string& path)
{
    // Clearing first means a failed load leaves no levels from an earlier load.
    levels_.clear();
    tinbox::xml::Document document;
    if (!document.load(path) || document.nodes().empty()) {
        log_text(game_log(), "Can't read the levels file ") << path << '\n';
        return false;
    }
    tinbox::xml::NodePtr section;
    // Only the first top-level node is searched, and only its first levels child is used.
    for (const tinbox::xml::NodePtr& child : document.nodes().front()->children) {
        if (child->name == "levels") {
            section = child;
            break;
        }
    }
    if (!section) {
        log_text(game_log(), "The levels file has no levels: ") << path << '\n';
        return false;
    }
    // Levels that come before any default start from a LevelEntry with time 0, no rows and no
    // lines, so they are logged as faulty unless they set those values.
    LevelEntry current_default;
    std::int32_t number = 1;
    for (const tinbox::xml::NodePtr& child : section->children) {
        if (child->name == "default") {
            // A default replaces the previous one instead of building on it, so any value it does
            // not name goes back to its initial value.
            current_default = LevelEntry();
            apply_settings(*child, current_default, "default");
            continue;
        }
        // Every other child is a level, whatever its element name. Numbers count only levels, so
        // the third level is level 3 even when two defaults come before it.
        auto level = std::make_shared<LevelEntry>(current_default);
        apply_settings(*child, *level, "level " + std::to_string(number));
        // Faulty levels are logged but still stored; is_playable decides whether the game treats
        // them as missing.
        warn_about(*level, number);
        levels_[number] = std::move(level);
        ++number;
    }
    return true;
}

const LevelEntry* LevelTable::level(std::int32_t number) const
{
    const auto it = levels_.find(number);
    return it == levels_.end() ? nullptr : it->second.get();
}

const LevelTable& LevelTable::game()
{
    // These are function-local statics, so the file is read once, on the first call. A failed load
    // leaves an empty table for the rest of the run, in which every level is missing.
    static LevelTable table;
    static const bool loaded = table.load(levels_file_path());
    (void)loaded;
    return table;
}

// exists_ records whether the level was in the table at construction; record() checks the table
// again on each access.
XmlParseLevelData::XmlParseLevelData(std::int32_t number)
    : exists_(LevelTable::game().level(number) != nullptr), number_(number)
{
}

XmlParseLevelData::XmlParseLevelData(std::int32_t number, const LevelTable& table)
    : exists_(table.level(number) != nullptr), number_(number), table_(&table)
{
}

void XmlParseLevelData::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write(exists_);
    out.write(number_);
}

void XmlParseLevelData::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(exists_);
    in.read(number_);
    exists_ = exists_ && table().level(number_) != nullptr;
}

float XmlParseLevelData::time() const
{
    // Each accessor looks the level up again instead of caching a pointer, so it follows the
    // current contents of the table.
    const LevelEntry* level = record();
    return level ? level->time : 0.0f;
}

std::int32_t XmlParseLevelData::need_rows() const
{
    const LevelEntry* level = record();
    return level ? level->need_rows : 0;
}

Zesty::Point XmlParseLevelData::position() const
{
    const LevelEntry* level = record();
    return level ? level->position : Zesty::Point();
}

std::int32_t XmlParseLevelData::width() const
{
    const LevelEntry* level = record();
    return level ? level->width : 0;
}

const std::map<std::string, float>& XmlParseLevelData::bonuses() const
{
    const LevelEntry* level = record();
    // A missing level gets references to the namespace-scope empty containers, which live for the
    // whole program.
    return level ? level->bonuses : no_bonuses;
}

const std::vector<LevelLine>& XmlParseLevelData::lines() const
{
    const LevelEntry* level = record();
    return level ? level->lines : no_lines;
}

bool is_playable(const LevelData& level)
{
    // This applies the same fault checks that load logs, through the virtual accessors, so any
    // LevelData implementation can be checked.
    return level.exists() && faults_of(level.time(), level.need_rows(), level.lines()).empty();
}

LineGeometry line_geometry(const LevelData& level, std::size_t line_index, int cell_width, int cell_height)
{
    const std::vector<LevelLine>& lines = level.lines();
    // An index past the last line gives length 0, which puts the line's start at the middle of the
    // width.
    const int length = line_index < lines.size() ? lines[line_index].length : 0;
    const Zesty::Point origin = level.position();
    LineGeometry geometry;
    // The extra pixel in step is the gap between cells.
    geometry.step = cell_width + 1;
    // Integer division truncating toward zero, as the cells are placed.
    geometry.first_x = origin.mX + (level.width() - length * geometry.step) / 2;
    geometry.y = origin.mY + (cell_height - 1) * static_cast<int>(line_index);
    return geometry;
}

} // namespace quarn::lexorb
