#include "tinbox/gui/StaticText.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

class StaticTextTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
    ScreenHarness screen{&fixture.manager};
};

TEST_F(StaticTextTest, TakesItsTextFontAndColourFromTheSkinAndKeepsTheSkinSize)
{
    StaticText text(screen.root(), "root/caption");
    EXPECT_EQ(text.position(), Zesty::Point(5, 6));
    EXPECT_EQ(text.size(), Zesty::Point(120, 40));
    EXPECT_EQ(text.spot().text(), "Hello world");
    // Only the spot is fitted to the text.
    EXPECT_LT(text.spot().size().mX, 120);
    EXPECT_GT(text.spot().size().mX, 0);

    Zesty::MemoryImage target;
    target.Create(120, 40);
    Zesty::Graphics graphics(&target);
    text.draw(&graphics);
    bool inked = false;
    for (int i = 0; i < 120 * 40; ++i)
        if ((target.GetPixels()[i] >> 24) == 0xFF) {
            inked = true;
            EXPECT_EQ(target.GetPixels()[i] & 0xFFFFFF, 0x0A141Eu) << "in the skin colour";
            break;
        }
    EXPECT_TRUE(inked);
}

TEST_F(StaticTextTest, FontFallbacksNeverThrow)
{
    // An empty id falls back to the resource path + "/font".
    StaticText by_path(screen.root(), "root/caption_noid");
    EXPECT_GT(by_path.spot().size().mX, 0);
    // An id naming a missing font leaves the font unset.
    EXPECT_NO_THROW(StaticText(screen.root(), "root/caption_badid"));
    // No strings entry: the path itself is the text.
    StaticText keyless(screen.root(), "root/picture");
    EXPECT_EQ(keyless.spot().text(), "root/picture");
}

TEST_F(StaticTextTest, FitToTextWrapsAtTheControlWidthThenTakesTheTextSize)
{
    StaticText text(screen.root(), "root/caption");
    text.set_size({40, 0});
    text.fit_to_text();
    EXPECT_LE(text.size().mX, 40);
    EXPECT_GE(text.spot().lines().size(), 2u);
    EXPECT_EQ(text.size(), text.spot().size());
    const int narrow_height = text.size().mY;
    text.set_size({1000, 0});
    text.fit_to_text();
    EXPECT_LT(text.size().mY, narrow_height);
}

} // namespace
