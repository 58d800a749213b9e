/*
 * Implements letter cells with their saved form and a cached composed picture, cell rows with
 * their home slots, and lookups over cell lists. Each setter that changes the letter, price group
 * or state marks the picture stale, and Cell::image composes it again through the installed
 * CellPictures on its next call. CellLine keeps cells and slots as parallel lists, matched by
 * index.
 */
#include "game/board/Cell.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/Random.h"
#include "core/SharedStream.h"
#include "game/board/BoardServices.h"
#include "game/board/CellSkin.h"
#include "game/words/PointsSettings.h"
#include "game/words/SymbolStat.h"
#include "platform/system/crt_random.h"

#include <stdexcept>
#include <utility>

QUARN_STREAM_FACTORY(quarn::lexorb::Cell, "class quarn::lexorb::Cell");
QUARN_STREAM_FACTORY(quarn::lexorb::CellLine, "class quarn::lexorb::CellLine");

namespace quarn::lexorb {

namespace {

constexpr std::uint32_t record_version = 0;

} // namespace

Cell::Cell(std::shared_ptr<CellSkin> skin) : skin_(std::move(skin)) {}

void Cell::save(io::OStream& out) const
{
    // Fields are written in exactly the order load reads them; a change to one side needs the same
    // change to the other.
    out.write_u32(record_version);
    out.write(x_);
    out.write(y_);
    out.write(exact_x_);
    out.write(exact_y_);
    out.write(width_);
    out.write(height_);
    out.write(letter_);
    out.write(price_group_);
    out.write(state_);
    out.write(hidden_);
    io::write_weak(out, linked_);
    io::write_shared(out, skin_);
}

void Cell::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(x_);
    in.read(y_);
    in.read(exact_x_);
    in.read(exact_y_);
    in.read(width_);
    in.read(height_);
    in.read(letter_);
    in.read(price_group_);
    in.read(state_);
    in.read(hidden_);
    io::read_weak(in, linked_);
    io::read_shared(in, skin_);
    // The cached picture is not saved, so a loaded cell composes its picture again on first use.
    image_valid_ = false;
}

void Cell::set_letter(char letter)
{
    if (letter_ != letter) {
        letter_ = letter;
        image_valid_ = false;
    }
}

void Cell::set_price_group(int group)
{
    if (price_group_ != group) {
        price_group_ = group;
        image_valid_ = false;
    }
}

void Cell::set_state(std::uint32_t state)
{
    if (state_ != state) {
        state_ = state;
        image_valid_ = false;
    }
}

void Cell::set_flags(std::uint32_t bits)
{
    // Goes through set_state, so the picture is marked stale only when a bit actually changes.
    set_state(state_ | bits);
}

void Cell::clear_flags(std::uint32_t bits)
{
    set_state(state_ & ~bits);
}

void Cell::set_size(int width, int height)
{
    width_ = width;
    height_ = height;
}

void Cell::set_position(Zesty::Point point)
{
    x_ = point.mX;
    y_ = point.mY;
    exact_x_ = static_cast<float>(point.mX);
    exact_y_ = static_cast<float>(point.mY);
}

void Cell::set_exact_position(PointF point)
{
    exact_x_ = point.x;
    exact_y_ = point.y;
    // Truncation toward zero: 12.7 gives 12 and -0.5 gives 0.
    x_ = static_cast<int>(point.x);
    y_ = static_cast<int>(point.y);
}

void Cell::update_price_group(const VocabularySymbolStat* stats)
{
    set_price_group(letter_price_group(stats, letter_, board_points_settings()));
}

Zesty::Image* Cell::image()
{
    if (!image_valid_) {
        CellPictures* pictures = board_services().pictures;
        // Returns without marking the cache valid, so the picture is composed once pictures are
        // installed.
        if (!pictures)
            return nullptr;
        image_ = pictures->compose(*this);
        image_valid_ = true;
    }
    return image_;
}

void CellLine::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_vector(out, cells_);
    out.write_u32(static_cast<std::uint32_t>(slots_.size()));
    for (const PointF& slot : slots_) {
        // Each slot starts with a zero word that load reads back and discards.
        out.write_u32(0);
        out.write(slot.x);
        out.write(slot.y);
    }
    out.write(row_y_);
    out.write(direction_);
}

void CellLine::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, cells_);
    std::uint32_t count = 0;
    in.read_u32(count);
    slots_.clear();
    // 12 matches one slot record: a 32-bit word and two floats. On failure the slots stay empty
    // and the row and direction are not read.
    if (in.failed() || !in.check_count(count, 12))
        return;
    slots_.resize(count);
    for (PointF& slot : slots_) {
        std::uint32_t unused = 0;
        in.read_u32(unused);
        in.read(slot.x);
        in.read(slot.y);
    }
    in.read(row_y_);
    in.read(direction_);
    if (in.failed())
        return;
    if (slots_.size() != cells_.size()) {
        // Every cell walks after its slot; a line whose lists disagree is damaged.
        cells_.clear();
        slots_.clear();
        in.fail_data(io::Stream::failbit, "Cell line has a different number of cells and slots.");
    }
}

void CellLine::add_cell(const CellRef& cell)
{
    // The row is the integer y of the first cell; later cells do not change it.
    if (cells_.empty())
        row_y_ = cell->position().mY;
    cells_.push_back(cell);
    slots_.push_back(cell->exact_position());
}

void CellLine::set_cell(const CellRef& cell, std::size_t index)
{
    if (index >= cells_.size())
        throw std::out_of_range("vector");
    cells_[index] = cell;
}

void CellLine::swap_cells(std::size_t a, std::size_t b)
{
    // at throws std::out_of_range for an index outside the line, like set_cell.
    std::swap(cells_.at(a), cells_.at(b));
}

int letter_price_group(const VocabularySymbolStat* stats, char letter, const PointsSettings& settings)
{
    if (letter == star_letter)
        return 0;
    // Example: a letter counted 5 times among 1000 has a share of 0.005; with a high bound of 0.01
    // it gets group 2, so rarer letters fall in higher groups.
    float share = 0.0f;
    if (stats && stats->letter_total() > 0)
        share = static_cast<float>(stats->letter_count(letter)) / static_cast<float>(stats->letter_total());
    if (share < settings.high_bound())
        return 2;
    if (share < settings.normal_bound())
        return 1;
    return 0;
}

namespace {

bool lies_in(const Cell& cell, int x1, int y1, int x2, int y2)
{
    const Zesty::Point p = cell.position();
    // Only the top-left corner is tested against the half-open rectangle; the cell's size plays no
    // part.
    return p.mX >= x1 && p.mX < x2 && p.mY >= y1 && p.mY < y2;
}

} // namespace

CellRef random_cell_in_rect(const CellList& cells, int x1, int y1, int x2, int y2)
{
    if (cells.empty())
        return nullptr;
    const int n = static_cast<int>(cells.size());
    // Random draws may repeat a cell; the scan after them makes sure a qualifying cell is found
    // whenever one exists.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const CellRef& cell = cells[random_index_of(platform::crt_rand(), n)];
        if (lies_in(*cell, x1, y1, x2, y2))
            return cell;
    }
    for (const CellRef& cell : cells)
        if (lies_in(*cell, x1, y1, x2, y2))
            return cell;
    return nullptr;
}

CellRef cell_at_point(const CellList& cells, Zesty::Point point)
{
    // Walked from the back, so among overlapping cells the one later in the list, drawn over the
    // earlier ones when the list is drawn in order, is returned.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const Cell& cell = **it;
        if (cell.is_hidden())
            continue;
        const Zesty::Point p = cell.position();
        if (point.mX >= p.mX && point.mX < p.mX + cell.width() && point.mY >= p.mY && point.mY < p.mY + cell.height())
            return *it;
    }
    return nullptr;
}

} // namespace quarn::lexorb
