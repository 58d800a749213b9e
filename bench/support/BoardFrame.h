/*
 * Builds a fixed scene for the per-frame benchmarks and a function that renders one frame of it.
 * FullBoard owns eight strafing lines of seven flat-skinned cells, points the board services at a
 * counting picture set, and draws into an 800x600 memory image. Its constructor selects a
 * four-letter word and runs 100 frames before returning. frame() steps the controllers, the fall
 * pass and the cell view, then draws cells, hints and effect spots; the destructor resets the
 * shared services and the image cache.
 */
#pragma once
// A full board for the per-frame benchmarks (8 lines of 7 flat cells strafing, a word in
// the row): its step and the drawing of every visible cell into an 800x600 image. The
// programs that include it link the game's board and cell modules.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/board/BoardServices.h"
#include "game/board/CellSkin.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/Strafe.h"
#include "game/cells/CellImageCache.h"
#include "game/cells/SkinCellPictures.h"

#include <array>
#include <cstdint>
#include <memory>

namespace benchsupport {

namespace board_frame {

namespace lx = quarn::lexorb;

constexpr int lines = 8;
constexpr int cells_per_line = 7;
constexpr int side = 68;
constexpr float step_seconds = 0.033f;

// A 68x68 picture: the colour inside a margin, clear outside it, so every piece and
// every drawn cell is blended.
inline std::unique_ptr<Zesty::MemoryImage> picture(std::uint32_t colour, int margin)
{
    // With a side of 68 and a margin of 2, a 64x64 square of the colour sits inside a 2-pixel
    // transparent border; a margin of 30 leaves an 8x8 square.
    auto image = std::make_unique<Zesty::MemoryImage>();
    image->Create(side, side);
    std::uint32_t* pixels = image->GetPixels();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool inside = x >= margin && y >= margin && x < side - margin && y < side - margin;
            pixels[y * side + x] = inside ? colour : 0u;
        }
    image->OnPixelsChanged();
    return image;
}

// Flat pieces for every state, price group and letter.
class FlatCellSkin : public lx::CellSkin {
public:
    FlatCellSkin()
    {
        // Each letter's colour is one below the previous letter's and its margin runs from 20 to
        // 25, so no two glyphs are the same picture.
        for (std::size_t i = 0; i < glyphs_.size(); ++i)
            glyphs_[i] = picture(0xFFFFFFFFu - static_cast<std::uint32_t>(i), 20 + static_cast<int>(i % 6));
        // Marks are half alpha with one channel set: 0x80000040, 0x80004000 and 0x80400000 for
        // groups 0 to 2.
        for (std::size_t i = 0; i < marks_.size(); ++i)
            marks_[i] = picture(0x80000000u | (0x40u << (8 * i)), 28);
    }
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    Zesty::Image* normal() override { return normal_.get(); }
    Zesty::Image* active() override { return active_.get(); }
    Zesty::Image* valid() override { return valid_.get(); }
    Zesty::Image* invalid() override { return invalid_.get(); }
    Zesty::Image* selected() override { return selected_.get(); }
    Zesty::Image* glyph(char letter) override
    {
        // Only lower-case letters have a glyph; any other character gets null, as does a price
        // group outside 0 to 2.
        return letter >= 'a' && letter <= 'z' ? glyphs_[static_cast<std::size_t>(letter - 'a')].get() : nullptr;
    }
    Zesty::Image* price_mark(int group) override
    {
        return group >= 0 && group < 3 ? marks_[static_cast<std::size_t>(group)].get() : nullptr;
    }
    Zesty::Image* star() override { return star_.get(); }

private:
    std::unique_ptr<Zesty::MemoryImage> normal_ = picture(0xFF3060A0u, 2);
    std::unique_ptr<Zesty::MemoryImage> active_ = picture(0x60FFFFFFu, 2);
    std::unique_ptr<Zesty::MemoryImage> valid_ = picture(0xFF30A060u, 2);
    std::unique_ptr<Zesty::MemoryImage> invalid_ = picture(0xFFA03030u, 2);
    std::unique_ptr<Zesty::MemoryImage> selected_ = picture(0xFFA0A030u, 2);
    std::unique_ptr<Zesty::MemoryImage> star_ = picture(0xC0FFD000u, 30);
    std::array<std::unique_ptr<Zesty::MemoryImage>, 26> glyphs_;
    std::array<std::unique_ptr<Zesty::MemoryImage>, 3> marks_;
};

// The real cell pictures, counting the cells drawn.
class CountingPictures : public lx::SkinCellPictures {
public:
    void draw_cell(Zesty::Graphics& graphics, lx::Cell& cell) override
    {
        ++draws;
        SkinCellPictures::draw_cell(graphics, cell);
    }
    long draws = 0;
};

struct FullBoard {
    CountingPictures pictures;
    std::shared_ptr<FlatCellSkin> skin = std::make_shared<FlatCellSkin>();
    std::shared_ptr<lx::SimpleGameBoard> board =
        std::make_shared<lx::SimpleGameBoard>(nullptr, std::weak_ptr<lx::VocabularySymbolStat>(), nullptr, 8);
    std::shared_ptr<lx::ControllerManager> controllers = std::make_shared<lx::ControllerManager>();
    // Declared after controllers, so controllers is already built when the fall pass is given it.
    lx::CellFallPass fall_pass{controllers, lx::GameLink()};
    // Declared before graphics, which draws into it, so graphics is destroyed first.
    Zesty::MemoryImage screen;
    std::unique_ptr<Zesty::Graphics> graphics;

    FullBoard()
    {
        // Sounds are dropped and every skin position is (400, 540); the pictures pointer refers to
        // this object's own member.
        lx::board_services().play_sound = [](const std::string&) {};
        lx::board_services().skin_position = [](const std::string&) { return Zesty::Point(400, 540); };
        lx::board_services().pictures = &pictures;
        lx::CellImageCache::instance().clear();
        screen.Create(800, 600);
        graphics = std::make_unique<Zesty::Graphics>(&screen);
        for (int k = 0; k < lines; ++k) {
            auto line = std::make_shared<lx::CellLine>();
            for (int i = 0; i < cells_per_line; ++i) {
                auto cell = std::make_shared<lx::Cell>(skin);
                cell->set_letter(static_cast<char>('a' + (k + i) % 26));
                cell->set_price_group((k + i) % 3);
                cell->set_size(side, side);
                // Cells are 69 pixels apart across (x 150 to 564) and 59 apart down (y 10 to 423),
                // so with a side of 68 the rows overlap by 9 pixels.
                cell->set_position({150 + 69 * i, 10 + 59 * k});
                board->add_cell(cell);
                line->add_cell(cell);
            }
            controllers->add(std::make_shared<lx::StrafeLineController>(line, 100, 700, 30 + 5 * k));
            fall_pass.add_line(line);
            board->add_line(line);
        }
        controllers->add(std::make_shared<lx::WordEffectController>(board, std::weak_ptr<lx::VocabularySymbolStat>()));
        // A word of four letters in the row.
        for (int i = 0; i < 4; ++i) {
            // If cells() keeps the order of add_cell, with 7 cells to a line, indices 0, 8, 16 and
            // 24 are the diagonal cells lettered a, c, e and g.
            board->set_hovered(board->cells()[static_cast<std::size_t>(i * 8)]);
            board->select_hovered();
        }
        // 100 steps of 0.033 s, 3.3 s of game time, before any timing starts.
        for (int i = 0; i < 100; ++i)
            frame();
    }

    ~FullBoard()
    {
        // Runs while the members still exist, so the services stop pointing at pictures before it
        // is destroyed.
        lx::reset_board_services();
        lx::CellImageCache::instance().clear();
    }

    long visible_cells() const
    {
        long visible = 0;
        for (const lx::CellRef& cell : board->cell_view()->cells())
            visible += cell->is_hidden() ? 0 : 1;
        return visible;
    }

    // Everything is updated before anything is drawn; hints and effect spots are painted after the
    // cells, so they lie on top.
    void frame()
    {
        controllers->update(step_seconds);
        fall_pass.run();
        board->cell_view()->update(step_seconds);
        board->cell_view()->draw(*graphics);
        board->hints()->draw(*graphics);
        lx::draw_spots(board->effects(), *graphics);
    }
};

} // namespace board_frame

using board_frame::FullBoard;

} // namespace benchsupport
