// The progress bar's and the mascot's pictures, fonts, layout and texts in the build's
// game folder, through the program's own start-up; writes first_look/mascot_large.png and
// first_look/level_closing.png into the build folder.
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/App.h"
#include "game/core/LevelProgress.h"
#include "game/mascot/BonusIcon.h"
#include "game/mascot/Chameleon.h"
#include "platform/display/display.h"
#include "support/GameHarness.h"
#include "support/PackedGameTest.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;
using Zesty::Point;

using testsupport::plum;

// The red, green and blue of a frame pixel.
struct Rgb {
    // Because >> binds tighter than &, each channel is (p >> shift) & 0xFF: bits 16 to 23, 8 to 15
    // and 0 to 7. The top byte is ignored.
    explicit Rgb(std::uint32_t p) : r(p >> 16 & 0xFF), g(p >> 8 & 0xFF), b(p & 0xFF) {}
    int r, g, b;
};

// The program started from the build's packed game folder with the program's seams.
class MascotData : public gametest::PackedGameTest {
protected:
    // Dereferences the singleton, so the fixture's start-up must already have loaded the skin.
    Skin& skin() { return *Skin::instance(); }

    // The game area on the plum night with the board's cells for a backdrop.
    void board_backdrop()
    {
        frame.Create(800, 600);
        for (int i = 0; i < 800 * 600; ++i)
            frame.GetPixels()[i] = plum;
        frame.OnPixelsChanged();
        Zesty::Graphics graphics(&frame);
        Zesty::Image* cell = skin().image("root/game/cell_skin/normal");
        // Six rows of eight cells, 69 pixels apart across and 67 down, starting at 130;40. The
        // last cell is drawn at (613, 375).
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 8; ++column)
                graphics.DrawImage(cell, 130 + column * 69, 40 + row * 67);
    }
    // Row-major into the 800-wide frame. x must be under 800 and y under 600.
    std::uint32_t at(int x, int y) { return frame.GetPixels()[y * 800 + x]; }
    void save(const std::string& name)
    {
        std::string error;
        // ASSERT inside a helper ends only this helper, and the error text from the PNG writer is
        // printed with the failure.
        ASSERT_TRUE(gametest::save_pixels_png(first_look + "/" + name, frame.GetPixels(), 800, 600, &error)) << error;
    }

    Zesty::MemoryImage frame;
};

// Checks each picture id's size. Each font must be present. Each animation must have a positive,
// non-looping play time and a frame size. Building LevelProgress and Chameleon on the real data
// must not throw.
TEST_F(MascotData, EveryPictureAndFontOfTheBarAndTheMascotIsThere)
{
    struct Picture {
        const char* id;
        int width, height;
    };
    const std::vector<Picture> pictures = {
        {"root/game/level_progress/mask_small", 26, 26},
        {"root/game/level_progress/mask_small_silver", 26, 26},
        {"root/game/level_progress/mask_large", 128, 128},
        {"root/game/level_progress/mask_large_silver", 128, 128},
        {"root/game/level_progress/elevator", 30, 22},
        {"root/game/level_progress/gag", 30, 150},
        {"root/game/level_progress/background_down", 460, 270},
        {"root/game/level_progress/mask_path", 800, 600},
        {"root/chameleon", 100, 130},
        {"root/chameleon/baloon", 270, 215},
        {"root/chameleon/baloon_large", 270, 215},
    };
    for (const Picture& picture : pictures) {
        Zesty::Image* image = skin().find_image(picture.id);
        ASSERT_NE(image, nullptr) << picture.id;
        EXPECT_EQ(image->GetWidth(), picture.width) << picture.id;
        EXPECT_EQ(image->GetHeight(), picture.height) << picture.id;
    }
    for (const char* font : {"root/game/level_progress/font", "root/chameleon/phrase"})
        EXPECT_NE(skin().find_font(font), nullptr) << font;
    for (const char* path : {"root/star_blick", "root/chameleon/eye", "root/chameleon/mouth"}) {
        quarn::tinbox::AnimationSpot spot;
        EXPECT_NO_THROW(quarn::tinbox::apply_animation_skin(spot, path, skin())) << path;
        EXPECT_GT(spot.play_time(), 0.0f) << path;
        EXPECT_FALSE(spot.loops()) << path;
        EXPECT_GT(spot.frame_size().mX, 0) << path;
    }
    EXPECT_NO_THROW(lx::LevelProgress());
    EXPECT_NO_THROW(lx::Chameleon());
}

TEST_F(MascotData, TheBarStandsInTheLeftColumnAndTheEmblemFliesToTheBoard)
{
    const Point bar = skin().position("root/game/level_progress");
    EXPECT_EQ(bar, Point(40, 60));
    EXPECT_EQ(skin().dimensions("root/game/level_progress"), Point(30, 150));
    lx::LevelProgress progress;
    // At eight rows the emblem starts at the bottom. indicator_y plus half the 26-pixel small mask
    // plus the 22-pixel elevator must land in the last ten pixels of the column, 200 to 210.
    progress.set_rows_needed(8);
    // The emblem stays inside the 150-pixel column, its lift too.
    const int bottom = progress.indicator_y();
    EXPECT_GE(bottom + 26 / 2 + 22, bar.mY + 140);
    EXPECT_LE(bottom + 26 / 2 + 22, bar.mY + 150);
    progress.finish();
    const int top = progress.indicator_y();
    EXPECT_GE(top, bar.mY);

    // The path starts where the emblem stood and ends on the board's middle.
    quarn::tinbox::PositionsPath path(skin().image("root/game/level_progress/mask_path"));
    ASSERT_GT(path.size(), 100);
    const Point first = path.position(0);
    const Point last = path.position(path.size() - 1);
    // 55 is the bar's x of 40 plus half its width of 30. 406 is 130 + 8 × 69 / 2, the middle of
    // the columns board_backdrop draws.
    EXPECT_LE(std::abs(first.mX - (bar.mX + 15)), 2);
    EXPECT_LE(std::abs(first.mY - (top + 13)), 2);
    EXPECT_LE(std::abs(last.mX - 406), 2);
    EXPECT_LE(std::abs(last.mY - 215), 2);

    // The closing text is centred on the board's middle, inside the panel.
    Zesty::Font* font = skin().font("root/game/level_progress/font");
    const std::string text = skin().text("root/game/level_complete/@text");
    EXPECT_EQ(text, "Level complete!");
    const Point at = skin().position("root/game/level_progress/text");
    const int middle = at.mX + 10 + font->GetStringWidth(text) / 2;
    // On failure the message prints the text x that would centre the string on 406.
    EXPECT_LE(std::abs(middle - 406), 3) << "text x should be " << 406 - 10 - font->GetStringWidth(text) / 2;
    const Point panel = skin().position("root/game/level_progress/background_down");
    // The text must start at least 12 pixels inside the panel and end above its 258th row.
    EXPECT_GE(at.mX + 10, panel.mX + 12);
    EXPECT_LE(at.mY + font->GetHeight(), panel.mY + 258);
}

TEST_F(MascotData, TheMascotSitsAtTheBottomOfTheRightColumnAndItsTextsHaveVariants)
{
    // The 100 by 130 body must fit the right column: x 690 to 800, y 380 to 540.
    const Point body = skin().position("root/chameleon");
    EXPECT_GE(body.mX, 690);
    EXPECT_LE(body.mX + 100, 800);
    EXPECT_GE(body.mY, 380);
    EXPECT_LE(body.mY + 130, 540);
    const Point offset = skin().offset("root/chameleon/baloon");
    // The balloon's origin is the body's position plus the balloon offset. Its 270-pixel picture
    // must reach no lower than 130;40 and end within the frame's width.
    const Point origin(body.mX + offset.mX, body.mY + offset.mY);
    EXPECT_GE(origin.mX, 130) << "the balloon stays over the board";
    EXPECT_GE(origin.mY, 40);
    EXPECT_LE(origin.mX + 270, 800);

    for (const char* kind : {"low_time", "slow_submit", "freeze", "quick_submit", "large_word", "new_row"}) {
        const std::string key = std::string("root/chameleon_phrase/") + kind + "/@p";
        EXPECT_TRUE(skin().has_text(key + "1")) << key;
        EXPECT_TRUE(skin().has_text(key + "2")) << key;
        if (std::string(kind) == "low_time") {
            // Counts variants from p1 until the first missing index. Every one of them must carry
            // the %name% placeholder.
            for (int k = 1; skin().has_text(key + std::to_string(k)); ++k)
                EXPECT_NE(skin().text(key + std::to_string(k)).find("%name%"), std::string::npos) << k;
        }
    }
}

TEST_F(MascotData, ThreeLinesFitTheSmallBalloonAndSixTheLargeOne)
{
    // Uses the real font and box sizes: three lines stay small, four go large, and six must still
    // fit the large box's height.
    lx::Chameleon mascot;
    mascot.say("Three short\\nlines fit\\nthe small one.", 1.0f);
    EXPECT_FALSE(mascot.queue().back()->large);
    mascot.say("One\\ntwo\\nthree\\nfour", 1.0f);
    EXPECT_TRUE(mascot.queue().back()->large);
    mascot.say("One\\ntwo\\nthree\\nfour\\nfive\\nsix", 1.0f);
    const auto& large = *mascot.queue().back();
    EXPECT_LE(large.text->size().mY, skin().dimensions("root/chameleon/phrase_large").mY);
}

TEST_F(MascotData, FirstLookAtTheTalkingMascotWithAnIcon)
{
    board_backdrop();
    Zesty::Graphics graphics(&frame);
    lx::LevelProgress progress;
    progress.set_rows_needed(8);
    progress.set_rows(3);
    progress.update(3.0f);
    progress.draw(graphics);
    progress.draw_top(graphics);

    lx::Chameleon mascot;
    mascot.show();
    quarn::tinbox::AnimationSpot emblem;
    emblem.set_image(skin().image("root/game/level_progress/mask_small"));
    emblem.set_play_time(1.0f);
    // The emblem's small mask stands in for a bonus picture, sized to the skin's icon dimensions.
    lx::BonusIcon icon(emblem);
    icon.set_size(skin().dimensions("root/chameleon/icon"));
    // A text this long cannot fit the small box, so the phrase takes the large layout.
    mascot.say("A bonus! Use its cell in a word and the cells around it go too, each with its points.",
               7.0f, &icon);
    // Talking, with the mouth open.
    for (int i = 0; i < 200 && !(mascot.mouth() && mascot.mouth()->direction() == 0 && mascot.mouth()->elapsed_ms() > 60);
         ++i)
        mascot.update(0.01f);
    ASSERT_TRUE(mascot.is_talking());
    ASSERT_TRUE(mascot.current_phrase()->large);
    mascot.draw(graphics);

    const Point origin = mascot.balloon_origin();
    // The large balloon's paper near its top left, the leaf green of the body, the cell
    // under the icon.
    const Rgb paper(at(origin.mX + 30, origin.mY + 14));
    EXPECT_GT(paper.r, 240);
    EXPECT_GT(paper.g, 230);
    // 692;405 is taken as the body's place in the real layout, and the pixel sits inside the body
    // picture.
    const Rgb leaf(at(692 + 60, 405 + 85));
    EXPECT_GT(leaf.g, leaf.r + 30);
    EXPECT_GT(leaf.g, leaf.b + 60);
    const Point icon_at = mascot.current_phrase()->icon->position();
    // 40 pixels below the icon's top lies a board cell drawn by board_backdrop.
    const Rgb cell(at(icon_at.mX + 6, icon_at.mY + 40));
    EXPECT_GT(cell.r, 200);
    // The black column of the bar.
    EXPECT_EQ(at(42, 200), 0xFF000000u);
    save("mascot_large.png");
}

TEST_F(MascotData, FirstLookAtTheClosingAnimationMidWay)
{
    board_backdrop();
    Zesty::Graphics graphics(&frame);
    lx::LevelProgress progress;
    progress.set_rows_needed(8);
    progress.finish();
    // Updates in 0.02 s steps until the closing scale reaches 0.6. The assert checks that the
    // emblem has not already arrived, so the picture is taken mid-flight.
    while (progress.closing_scale() < 0.6f && !progress.closing_arrived())
        progress.update(0.02f);
    ASSERT_FALSE(progress.closing_arrived());
    progress.draw(graphics);
    progress.draw_top(graphics);
    // The panel's gold line, the gag's green column, the gold text.
    const Rgb line(at(176 + 11, 96 + 120));
    EXPECT_GT(line.r, 240);
    EXPECT_GT(line.g, 180);
    const Rgb gag(at(40 + 15, 60 + 100));
    EXPECT_GT(gag.g, gag.r + 30);
    const Point text = skin().position("root/game/level_progress/text");
    int gold = 0;
    // Counts gold pixels in a 300 by 40 area from the text's position. More than 500 means the
    // text was drawn there.
    for (int y = text.mY; y < text.mY + 40; ++y)
        for (int x = text.mX; x < text.mX + 300; ++x) {
            const Rgb p(at(x, y));
            gold += p.r > 240 && p.g > 150 && p.b < 120;
        }
    EXPECT_GT(gold, 500);
    save("level_closing.png");
}

} // namespace
