#pragma once
#include "core/StreamObject.h"
#include "engine/graphics/Point.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarn::lexorb {

// One line of cells: its number of cells and its strafe speed in pixels per second.
struct LevelLine {
    std::int32_t length = 0;
    std::int32_t speed = 0;

    bool operator==(const LevelLine&) const = default;
};

// The values of one level (or of a default that levels start from).
struct LevelEntry {
    float time = 0.0f;
    std::int32_t need_rows = 0;
    Zesty::Point position;
    std::int32_t width = 0;
    std::map<std::string, float> bonuses;
    std::vector<LevelLine> lines; // the top line first
};

// The levels of a levels file by number, from 1.
class LevelTable {
public:
    using Levels = std::map<std::int32_t, std::shared_ptr<const LevelEntry>>;

    LevelTable() = default;
    LevelTable(const LevelTable&) = delete;
    LevelTable& operator=(const LevelTable&) = delete;

    // Replaces the levels with those of the file's first `levels` section. False, with
    // no level, when the file cannot be read or has no such section. Levels with no
    // time, no rows to clear or an empty top line are logged by number.
    bool load(const std::string& path);

    const Levels& levels() const { return levels_; }
    // Null when there is no such level.
    const LevelEntry* level(std::int32_t number) const;

    // The game's levels, read from "xml/levels.xml" at the first call.
    static const LevelTable& game();

private:
    Levels levels_;
};

// One level of the levels file by number.
class LevelData : public io::Object {
public:
    virtual bool exists() const = 0;
    virtual std::int32_t number() const = 0;
    // Each gives 0 or empty when the level does not exist.
    virtual float time() const = 0;
    virtual std::int32_t need_rows() const = 0;
    virtual Zesty::Point position() const = 0;
    virtual std::int32_t width() const = 0;
    virtual const std::map<std::string, float>& bonuses() const = 0;
    virtual const std::vector<LevelLine>& lines() const = 0;
};

class XmlParseLevelData : public LevelData {
public:
    // Number -1, no level (before loading).
    XmlParseLevelData() = default;
    // A level of the game's table.
    explicit XmlParseLevelData(std::int32_t number);
    // A level of a table of the caller's, which must outlive this object.
    XmlParseLevelData(std::int32_t number, const LevelTable& table);

    // Record version 0; exists (1 byte); the number. A loaded level takes its values
    // from the table again and exists only when the table still holds it.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    bool exists() const override { return record() != nullptr; }
    std::int32_t number() const override { return number_; }
    float time() const override;
    std::int32_t need_rows() const override;
    Zesty::Point position() const override;
    std::int32_t width() const override;
    const std::map<std::string, float>& bonuses() const override;
    const std::vector<LevelLine>& lines() const override;

private:
    const LevelTable& table() const { return table_ ? *table_ : LevelTable::game(); }
    const LevelEntry* record() const { return exists_ ? table().level(number_) : nullptr; }

    bool exists_ = false;
    std::int32_t number_ = -1;
    const LevelTable* table_ = nullptr; // null: the game's table
};

// The level exists and can be played: a time limit above 0, at least one row to clear
// and cells in its top line. The game treats any other level as missing.
bool is_playable(const LevelData& level);

// Where the cells of one line of a level stand, for cells of the given size: lines are
// centred in the board's width with one pixel between cells, and rows overlap by one
// pixel.
struct LineGeometry {
    int first_x = 0; // x of the leftmost cell
    int y = 0;       // y of every cell of the line
    int step = 0;    // from one cell's x to the next
};

LineGeometry line_geometry(const LevelData& level, std::size_t line_index, int cell_width, int cell_height);

} // namespace quarn::lexorb
