/*
 * Checks SkinCellPictures as the board's installed cell pictures. Cells with the same letter,
 * state and price group share one picture composed through the shared CellImageCache. BoardCells
 * draws each visible cell's picture at its position. The skin's landing puff and hint animations
 * play at a cell plus their offsets and follow the cell as it moves. SetUp writes sprite sheets, a
 * resource manifest and a skin file to a temporary folder and loads them. It then swaps its own
 * SkinCellPictures into board_services, keeping the previous one so TearDown can restore it. The
 * cache is cleared at both ends so counts start from zero.
 */
#include "game/cells/SkinCellPictures.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/ResourceManager.h"
#include "game/board/BoardCells.h"
#include "game/board/Cell.h"
#include "game/board/CellSkin.h"
#include "game/cells/CellImageCache.h"
#include "tinbox/gui/ControlsFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace lx = quarn::lexorb;
using controls_test::pixel_at;
using controls_test::Pixel;
using controls_test::solid;
using controls_test::tga;
using quarn::tinbox::Skin;
using Zesty::MemoryImage;
using Zesty::Point;

constexpr int cell_side = 8;
constexpr Pixel ground = 0xFF101010;
constexpr Pixel puff = 0xFF00C000;
constexpr Pixel pointer = 0xFF0000C0;
// The normal background in four quadrants, so a point tells where in the picture it lies.
constexpr Pixel quadrant[4] = {0xFFA00000, 0xFFB00000, 0xFFC00000, 0xFFD00000};
constexpr Pixel selected_fill = 0xFFE0E000;
constexpr Pixel hover_colour = 0xFF00E0E0;

// Fills a cell_side square from colour(x, y), which takes a captureless lambda, one pixel at a
// time.
std::unique_ptr<MemoryImage> picture(Pixel (*colour)(int x, int y))
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(cell_side, cell_side);
    for (int y = 0; y < cell_side; ++y)
        for (int x = 0; x < cell_side; ++x)
            image->GetPixels()[y * cell_side + x] = colour(x, y);
    image->OnPixelsChanged();
    return image;
}

// A normal background in quadrants, a selected one, and a hover mark on the top row.
class QuadrantSkin : public lx::CellSkin {
public:
    // The normal quadrant index is (y >= 4) * 2 + (x >= 4): top left 0, top right 1, bottom left
    // 2, bottom right 3. The hover mark colours row 0 only and leaves the rest transparent.
    QuadrantSkin()
        : normal_(picture([](int x, int y) { return quadrant[(y >= cell_side / 2) * 2 + (x >= cell_side / 2)]; })),
          selected_(picture([](int, int) { return selected_fill; })),
          active_(picture([](int, int y) { return y == 0 ? hover_colour : Pixel(0); }))
    {
    }
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    Zesty::Image* normal() override { return normal_.get(); }
    Zesty::Image* active() override { return active_.get(); }
    // Valid, invalid, glyph, price mark and star are all null, so a composed picture holds at most
    // the normal or selected background plus the hover row.
    Zesty::Image* valid() override { return nullptr; }
    Zesty::Image* invalid() override { return nullptr; }
    Zesty::Image* selected() override { return selected_.get(); }
    Zesty::Image* glyph(char) override { return nullptr; }
    Zesty::Image* price_mark(int) override { return nullptr; }
    Zesty::Image* star() override { return nullptr; }

private:
    std::unique_ptr<MemoryImage> normal_, selected_, active_;
};

// A skin with a four-cel landing puff (0.2 s, offset -3;5) and a looping two-cel hint
// (offset 10;-20), installed as the board's pictures with a cell skin of flat pieces.
class SkinCellPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // fall.tga is 16 by 4 cut into four columns, so each cel is 4 by 4. hint.tga is 12 by 6 in
        // two columns, so each cel is 6 by 6. Both sheets are solid, so any drawn cel pixel has
        // the sheet's colour.
        testsupport::write_file(dir.file("fall.tga"), solid(4 * 4, 4, puff));
        testsupport::write_file(dir.file("hint.tga"), solid(2 * 6, 6, pointer));
        testsupport::write_file(dir.file("resources.xml"),
            "<ResourceManifest>\n"
            "  <Resources id=\"game\">\n"
            "    <SetDefaults path=\"" + dir.path() + "\"/>\n"
            "    <Image id=\"root/cell_fall_anim\" path=\"fall.tga\" cols=\"4\"/>\n"
            "    <Image id=\"root/hint\" path=\"hint.tga\" cols=\"2\"/>\n"
            "  </Resources>\n"
            "</ResourceManifest>\n");
        testsupport::write_file(dir.file("skin.xml"),
            "<root>\n"
            "  <cell_fall_anim play_time=\"0.2\" offset=\"-3;5\"/>\n"
            "  <hint play_time=\"0.4\" loop=\"true\" offset=\"10;-20\"/>\n"
            "</root>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        skin = std::make_unique<Skin>(&manager, dir.file("skin.xml"), "", "");
        skin->load_resources("game");
        pictures = std::make_unique<lx::SkinCellPictures>(skin.get());
        // Keeps the pictures that were installed before this fixture, for TearDown and for the
        // start-up check, and then points the board at this fixture's pictures.
        installed = lx::board_services().pictures;
        lx::board_services().pictures = pictures.get();
        // Cleared so image_count counts only the pictures this test composes.
        lx::CellImageCache::instance().clear();
        target.Create(64, 64);
        clear_target();
    }
    void TearDown() override
    {
        lx::CellImageCache::instance().clear();
        // Restores the board's pictures before this fixture's object is destroyed on the next
        // line, so the board is not left pointing at the freed object.
        lx::board_services().pictures = installed;
        pictures.reset();
        skin.reset();
        quarn::tinbox::set_resources_file("properties/resources.xml");
    }

    lx::CellRef cell(char letter, std::uint32_t state, int group, Point at)
    {
        auto made = std::make_shared<lx::Cell>(cell_skin);
        made->set_size(cell_side, cell_side);
        made->set_letter(letter);
        // Drops cell_normal before adding state, so a state without cell_normal gives a cell
        // without it.
        made->clear_flags(lx::cell_normal);
        made->set_flags(state);
        made->set_price_group(group);
        made->set_position(at);
        return made;
    }
    void clear_target()
    {
        for (int i = 0; i < 64 * 64; ++i)
            target.GetPixels()[i] = ground;
        target.OnPixelsChanged();
    }
    Pixel drawn(int x, int y) { return pixel_at(&target, x, y); }

    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    Zesty::ResourceManager manager{&app};
    std::unique_ptr<Skin> skin;
    std::unique_ptr<lx::SkinCellPictures> pictures;
    lx::CellPictures* installed = nullptr;
    // Every cell this fixture builds holds this one skin.
    std::shared_ptr<QuadrantSkin> cell_skin = std::make_shared<QuadrantSkin>();
    MemoryImage target;
};

TEST_F(SkinCellPicturesTest, TheProgramInstallsThePicturesAtStart)
{
    // installed holds the pictures found before SetUp replaced them, so this checks that start-up
    // put a SkinCellPictures there.
    EXPECT_NE(dynamic_cast<lx::SkinCellPictures*>(installed), nullptr);
}

TEST_F(SkinCellPicturesTest, CellsOfOneKeyShareOnePicture)
{
    const lx::CellRef a = cell('k', lx::cell_normal, 1, {0, 0});
    const lx::CellRef b = cell('k', lx::cell_normal, 1, {30, 30});
    ASSERT_NE(a->image(), nullptr);
    // The same key at different positions gives one picture, and the cache holds only that one.
    EXPECT_EQ(a->image(), b->image());
    EXPECT_EQ(pictures->compose(*b), a->image());
    EXPECT_EQ(lx::CellImageCache::instance().image_count(), 1u);

    // Any part of the key apart makes a picture of its own.
    const lx::CellRef other_letter = cell('m', lx::cell_normal, 1, {0, 0});
    const lx::CellRef other_state = cell('k', lx::cell_normal | lx::cell_active, 1, {0, 0});
    const lx::CellRef other_group = cell('k', lx::cell_normal, 2, {0, 0});
    for (const lx::CellRef& other : {other_letter, other_state, other_group})
        EXPECT_NE(other->image(), a->image());
    EXPECT_EQ(lx::CellImageCache::instance().image_count(), 4u);

    // A cell turned into another cell's key takes that picture.
    other_group->set_price_group(1);
    // Setting the group back to 1 makes its key ('k', normal, 1) equal to a's, so image() returns
    // a's cached picture.
    EXPECT_EQ(other_group->image(), a->image());

    lx::Cell bare;
    // A default-constructed Cell composes to no picture.
    EXPECT_EQ(pictures->compose(bare), nullptr);
}

TEST_F(SkinCellPicturesTest, ADrawnCellShowsItsComposedPictureAtItsPosition)
{
    lx::BoardCells cells;
    const lx::CellRef hovered = cell('k', lx::cell_normal | lx::cell_active, 1, {10, 12});
    cells.add(hovered);
    Zesty::Graphics graphics(&target);
    cells.draw(graphics);

    Zesty::Image* composed = hovered->image();
    // Points spread over all four quadrants and the hover row of the 8 by 8 cell, each compared at
    // the cell's offset (10, 12).
    const Point points[] = {{0, 0}, {7, 0}, {1, 3}, {6, 2}, {2, 6}, {5, 7}, {7, 7}};
    for (const Point& p : points)
        EXPECT_EQ(drawn(10 + p.mX, 12 + p.mY), pixel_at(composed, p.mX, p.mY)) << p.mX << "," << p.mY;
    // (11, 12) is row 0 of the cell, where the hover mark covers the background; (11, 13) is row 1
    // of the top left quadrant.
    EXPECT_EQ(drawn(10 + 1, 12 + 0), hover_colour);
    EXPECT_EQ(drawn(10 + 1, 12 + 1), quadrant[0]);
    EXPECT_EQ(drawn(10 + 6, 12 + 1), quadrant[1]);
    EXPECT_EQ(drawn(10 + 1, 12 + 6), quadrant[2]);
    EXPECT_EQ(drawn(10 + 6, 12 + 6), quadrant[3]);
    // Nothing around the cell.
    EXPECT_EQ(drawn(9, 12), ground);
    EXPECT_EQ(drawn(18, 19), ground);
    EXPECT_EQ(drawn(10, 11), ground);

    // A changed state draws the picture of the new key.
    hovered->set_flags(lx::cell_selected);
    clear_target();
    cells.draw(graphics);
    EXPECT_EQ(drawn(10 + 3, 12 + 4), selected_fill);
    EXPECT_EQ(drawn(10 + 3, 12 + 0), hover_colour);
}

TEST_F(SkinCellPicturesTest, AHiddenCellIsNotDrawnButItsPuffPlaysAndFollowsIt)
{
    lx::BoardCells cells;
    const lx::CellRef landed = cell('k', lx::cell_normal, 1, {20, 30});
    cells.add(landed);
    // Hidden first, so draw skips the cell itself; the landing puff added next is still played.
    landed->hide();
    cells.add_fall(landed);
    ASSERT_EQ(cells.fall_count(), 1u);

    Zesty::Graphics graphics(&target);
    cells.draw(graphics);
    // The puff's cel at the cell plus the offset; the cell itself is not drawn.
    EXPECT_EQ(drawn(17, 35), puff);
    EXPECT_EQ(drawn(20, 38), puff);
    EXPECT_EQ(drawn(21, 31), ground);
    EXPECT_EQ(drawn(26, 34), ground);
    EXPECT_EQ(drawn(21, 39), ground);

    // The puff follows the moving cell while it plays.
    landed->set_position({40, 10});
    // 0.05 s of the 0.2 s play time leaves the puff playing, and the next draw places it at (40,
    // 10) plus (-3, 5), which is (37, 15).
    cells.update(0.05f);
    EXPECT_EQ(cells.fall_count(), 1u);
    clear_target();
    cells.draw(graphics);
    EXPECT_EQ(drawn(37, 15), puff);
    EXPECT_EQ(drawn(17, 35), ground);

    // Once its run is over it goes.
    for (int i = 0; i < 3 && cells.fall_count() > 0; ++i)
        cells.update(0.2f);
    EXPECT_EQ(cells.fall_count(), 0u);
    clear_target();
    cells.draw(graphics);
    EXPECT_EQ(drawn(37, 15), ground);
}

TEST_F(SkinCellPicturesTest, AHintPointsAtItsCellAndKeepsPlaying)
{
    lx::CellHint hints;
    const lx::CellRef pointed = cell('k', lx::cell_normal, 1, {20, 40});
    hints.add(pointed);
    ASSERT_EQ(hints.entries().size(), 1u);

    Zesty::Graphics graphics(&target);
    // The hint offset (10, -20) from cell (20, 40) puts the 6 by 6 cel at x 30 to 35, y 20 to 25.
    hints.update(0.1f);
    hints.draw(graphics);
    EXPECT_EQ(drawn(30, 20), pointer);
    EXPECT_EQ(drawn(35, 25), pointer);
    EXPECT_EQ(drawn(29, 20), ground);

    pointed->set_position({5, 30});
    // 3 s of updates against a 0.4 s play time: the hint loops, so it is still drawn, now at (5,
    // 30) plus (10, -20), which is (15, 10).
    for (int i = 0; i < 10; ++i)
        hints.update(0.3f);
    clear_target();
    hints.draw(graphics);
    EXPECT_EQ(drawn(15, 10), pointer);
    EXPECT_EQ(drawn(30, 20), ground);
}

} // namespace
