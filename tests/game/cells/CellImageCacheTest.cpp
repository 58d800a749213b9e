/*
 * Checks that CellImageCache builds one cell picture for each letter, set of state bits and price
 * group by stacking a skin's pieces, returns that same picture on later requests, and builds it
 * again after clear. FlatSkin supplies 8 by 8 pieces of flat colour, each covering its own rows.
 * Reading one pixel per row of the composed picture therefore shows which piece was drawn last
 * there. The parameterised test walks the state bits through that row map. The other tests count
 * the cache's pictures and the skin's glyph requests to see when composing took place.
 */
#include "game/cells/CellImageCache.h"

#include "engine/graphics/MemoryImage.h"
#include "game/cells/SimpleCellSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <ostream>

namespace {

using quarn::lexorb::CellImageCache;
using quarn::lexorb::CellSkin;
using Zesty::Image;
using Zesty::MemoryImage;

// Every piece and every composed picture is side by side pixels, and pixel() and flat() index rows
// with this width.
constexpr int side = 8;
constexpr Zesty::Point cell_size{side, side};

// Pieces of flat colour. Backgrounds cover the whole cell; each overlay covers rows of
// its own, and neighbouring overlays share one row, where the later piece must win.
//   row 1: active          row 2: price mark      row 3: star       row 4: glyph
//   row 5: active and price mark                  row 6: star and glyph
constexpr std::uint32_t normal_colour = 0xFF100000;
constexpr std::uint32_t active_colour = 0xFF200000;
constexpr std::uint32_t valid_colour = 0xFF300000;
constexpr std::uint32_t invalid_colour = 0xFF400000;
constexpr std::uint32_t selected_colour = 0xFF500000;
constexpr std::uint32_t star_colour = 0xFF600000;
// Mark colours differ only by the group added to the low bits, so group 1 gives 0xFF007001 and
// group 2 gives 0xFF007002.
std::uint32_t mark_colour(int group) { return 0xFF007000u + static_cast<std::uint32_t>(group); }
// The letter's byte becomes the low bits, so the colour for 'b' is one above the colour for 'a'.
std::uint32_t glyph_colour(char letter) { return 0xFF000000u | static_cast<unsigned char>(letter); }

// With no rows the whole image takes the colour. Otherwise only the listed rows do, and every
// other pixel is 0 (fully transparent), so lower layers show through. For example,
// flat(active_colour, {1, 5}) colours rows 1 and 5 only.
std::unique_ptr<MemoryImage> flat(std::uint32_t colour, std::vector<int> rows = {})
{
    auto image = std::make_unique<MemoryImage>();
    image->Create(side, side);
    std::uint32_t* pixels = image->GetPixels();
    for (int y = 0; y < side; ++y) {
        const bool covered = rows.empty() || std::find(rows.begin(), rows.end(), y) != rows.end();
        for (int x = 0; x < side; ++x)
            pixels[y * side + x] = covered ? colour : 0;
    }
    image->OnPixelsChanged();
    return image;
}

// A complete FlatSkin holds every background and overlay, marks for groups 0 to 2, and glyphs made
// on request. FlatSkin(false) holds none of the stored pieces, so each of them comes back null.
class FlatSkin : public CellSkin {
public:
    explicit FlatSkin(bool complete = true)
    {
        if (!complete)
            return;
        normal_ = flat(normal_colour);
        active_ = flat(active_colour, {1, 5});
        valid_ = flat(valid_colour);
        invalid_ = flat(invalid_colour);
        selected_ = flat(selected_colour);
        star_ = flat(star_colour, {3, 6});
        // Only groups 0, 1 and 2 get a mark; price_mark returns null for any other group.
        for (int group = 0; group < 3; ++group)
            marks_[group] = flat(mark_colour(group), {2, 5});
    }
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    Image* normal() override { return normal_.get(); }
    Image* active() override { return active_.get(); }
    Image* valid() override { return valid_.get(); }
    Image* invalid() override { return invalid_.get(); }
    Image* selected() override { return selected_.get(); }
    Image* star() override { return star_.get(); }
    Image* price_mark(int group) override
    {
        const auto found = marks_.find(group);
        return found == marks_.end() ? nullptr : found->second.get();
    }
    Image* glyph(char letter) override
    {
        // The request is counted before the complete_glyphs check, so a request that finds no
        // glyph still counts. The tests read this count to tell a fresh composition from a cache
        // hit.
        ++glyph_requests;
        if (!complete_glyphs)
            return nullptr;
        // operator[] inserts an empty slot on the first request for a letter; the image is built
        // once and reused after that.
        auto& image = glyphs_[letter];
        if (!image)
            image = flat(glyph_colour(letter), {4, 6});
        return image.get();
    }

    int glyph_requests = 0;
    bool complete_glyphs = true;

private:
    std::unique_ptr<MemoryImage> normal_, active_, valid_, invalid_, selected_, star_;
    std::map<int, std::unique_ptr<MemoryImage>> marks_;
    std::map<char, std::unique_ptr<MemoryImage>> glyphs_;
};

// Reads column 3 of row y. Each piece is uniform across a row, so one column stands for the whole
// row. The image must be a MemoryImage that is side pixels wide.
std::uint32_t pixel(Image* image, int y)
{
    return static_cast<MemoryImage*>(image)->GetPixels()[y * side + 3];
}

// One expected composition: the state bits passed to get, and the colour expected in each row that
// changes with them. Rows 2 and 4 are checked against the group 1 mark and the 'k' glyph in every
// case.
struct Composition {
    std::string name;
    std::uint32_t state;
    std::uint32_t background; // row 0 and 7
    std::uint32_t row1;       // the hover overlay or the background
    std::uint32_t row3;       // the star mark or the background
    std::uint32_t row5;       // the price mark (over the hover overlay)
    std::uint32_t row6;       // the glyph (over the star mark)
};

// Lets gtest name a failing case by its name field instead of dumping its bytes.
void PrintTo(const Composition& c, std::ostream* os) { *os << c.name; }

class ComposedByState : public ::testing::TestWithParam<Composition> {};

TEST_P(ComposedByState, LayersThePiecesInOrder)
{
    const Composition& c = GetParam();
    FlatSkin skin;
    CellImageCache cache;
    // Always letter 'k' and group 1, so the mark and glyph rows stay fixed and only the
    // state-driven rows change between cases.
    Image* image = cache.get('k', c.state, 1, cell_size, skin);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, side);
    EXPECT_EQ(image->mHeight, side);
    EXPECT_EQ(pixel(image, 0), c.background);
    EXPECT_EQ(pixel(image, 7), c.background);
    EXPECT_EQ(pixel(image, 1), c.row1);
    EXPECT_EQ(pixel(image, 2), mark_colour(1));
    EXPECT_EQ(pixel(image, 3), c.row3);
    EXPECT_EQ(pixel(image, 4), glyph_colour('k'));
    // Row 5 is covered by both the hover overlay and the mark, so finding the mark colour there
    // shows the mark is drawn after the hover overlay. Row 6 shows the same for the glyph over the
    // star.
    EXPECT_EQ(pixel(image, 5), c.row5);
    EXPECT_EQ(pixel(image, 6), c.row6);
}

// Expected where no background is drawn and nothing else covers the row.
const std::uint32_t none = 0;
// Equal to mark_colour(1), for the group every case passes.
const std::uint32_t mark = 0xFF007001;
const std::uint32_t glyph = 0xFF00006B; // 'k'

// Bits as the cases use them: 1 normal, 2 hover, 4 valid, 8 invalid, 16 selected, 32 star. The
// background follows this precedence: selected, then normal, then valid, then invalid. So 1 | 4
// shows the normal colour and 4 | 8 shows the valid one. With 63 the background is selected, while
// hover and star still fill rows 1 and 3.
INSTANTIATE_TEST_SUITE_P(StateBits, ComposedByState,
    ::testing::Values(
        Composition{"Normal", 1, normal_colour, normal_colour, normal_colour, mark, glyph},
        Composition{"SelectedOverNormal", 16 | 1, selected_colour, selected_colour, selected_colour, mark, glyph},
        Composition{"SelectedAlone", 16, selected_colour, selected_colour, selected_colour, mark, glyph},
        Composition{"NormalOverValid", 1 | 4, normal_colour, normal_colour, normal_colour, mark, glyph},
        Composition{"Valid", 4, valid_colour, valid_colour, valid_colour, mark, glyph},
        Composition{"ValidOverInvalid", 4 | 8, valid_colour, valid_colour, valid_colour, mark, glyph},
        Composition{"Invalid", 8, invalid_colour, invalid_colour, invalid_colour, mark, glyph},
        Composition{"NoBackground", 0, none, none, none, mark, glyph},
        Composition{"HoveredNormal", 1 | 2, normal_colour, active_colour, normal_colour, mark, glyph},
        Composition{"HoverWithoutBackground", 2, none, active_colour, none, mark, glyph},
        Composition{"ResolvedStar", 1 | 32, normal_colour, normal_colour, star_colour, mark, glyph},
        Composition{"ValidResolvedStar", 4 | 32, valid_colour, valid_colour, star_colour, mark, glyph},
        Composition{"EveryBit", 63, selected_colour, active_colour, star_colour, mark, glyph}),
    [](const ::testing::TestParamInfo<Composition>& info) { return info.param.name; });

TEST(CellImageCache, MakesEachCombinationOnce)
{
    FlatSkin skin;
    CellImageCache cache;
    Image* first = cache.get('a', 1, 0, cell_size, skin);
    // The repeated request returns the same pointer and leaves glyph_requests at 1, so nothing was
    // composed again.
    EXPECT_EQ(cache.get('a', 1, 0, cell_size, skin), first);
    EXPECT_EQ(skin.glyph_requests, 1);
    // Each part of the key makes a picture of its own.
    Image* other_group = cache.get('a', 1, 2, cell_size, skin);
    Image* other_state = cache.get('a', 1 | 2, 0, cell_size, skin);
    Image* other_letter = cache.get('b', 1, 0, cell_size, skin);
    EXPECT_NE(other_group, first);
    EXPECT_NE(other_state, first);
    EXPECT_NE(other_letter, first);
    EXPECT_EQ(pixel(other_group, 2), mark_colour(2));
    EXPECT_EQ(pixel(other_letter, 4), glyph_colour('b'));
    // The first picture plus the three variants, each built once.
    EXPECT_EQ(cache.image_count(), 4u);
    // Three new keys, three more glyph requests: 1 + 3 = 4.
    EXPECT_EQ(skin.glyph_requests, 4);
    // The size is not part of the key: every cell of a game has the same.
    EXPECT_EQ(cache.get('a', 1, 0, Zesty::Point(4, 4), skin), first);
    EXPECT_EQ(cache.image_count(), 4u);
}

TEST(CellImageCache, ClearDropsEveryPictureAndMakesThemAgain)
{
    FlatSkin skin;
    CellImageCache cache;
    cache.get('a', 1, 0, cell_size, skin);
    cache.get('z', 4, 2, cell_size, skin);
    cache.clear();
    EXPECT_EQ(cache.image_count(), 0u);
    Image* again = cache.get('a', 1, 0, cell_size, skin);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pixel(again, 0), normal_colour);
    EXPECT_EQ(cache.image_count(), 1u);
    // Two glyph requests before clear and one after, so the picture for 'a' was composed again
    // rather than kept.
    EXPECT_EQ(skin.glyph_requests, 3);
}

TEST(CellImageCache, MissingPiecesAreSkipped)
{
    // With complete set to false, every background, overlay, star and mark is null;
    // complete_glyphs set to false removes the glyph as well.
    FlatSkin bare(false);
    bare.complete_glyphs = false;
    CellImageCache cache;
    // A group outside 0 to 2 has no mark either.
    Image* image = cache.get('q', 63, 5, cell_size, bare);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, side);
    for (int y = 0; y < side; ++y)
        EXPECT_EQ(pixel(image, y), 0u) << "row " << y;

    FlatSkin no_glyphs;
    no_glyphs.complete_glyphs = false;
    // This key differs from the one above, so the picture is composed fresh from a skin that has
    // every piece except glyphs. Row 4 shows the background because no glyph covers it.
    Image* plain = cache.get('q', 1, 0, cell_size, no_glyphs);
    EXPECT_EQ(pixel(plain, 4), normal_colour);
}

TEST(CellImageCache, TheProcessHasOneCache)
{
    // instance() returns the same object on each call.
    EXPECT_EQ(&CellImageCache::instance(), &CellImageCache::instance());
}

} // namespace
