#include "tools/lib/Picture.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using lexorb::tools::Picture;

namespace {

// The chunk types of a PNG file, in order.
std::vector<std::string> Chunks(const std::string& png)
{
    std::vector<std::string> types;
    std::size_t pos = 8;
    while (pos + 8 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + pos);
        const std::size_t length = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
        types.push_back(png.substr(pos + 4, 4));
        pos += 12 + length;
    }
    return types;
}

Picture Sample()
{
    Picture p(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            p.at(x, y) = (static_cast<std::uint32_t>(40 * x + 10 * y) << 24) | (0x123456u * (x + 1) & 0xFFFFFF);
    p.at(0, 0) = 0; // fully transparent
    return p;
}

} // namespace

TEST(Picture, PngBytesDependOnThePixelsOnly)
{
    std::string first, second, error;
    ASSERT_TRUE(encode_png(Sample(), first, error)) << error;
    ASSERT_TRUE(encode_png(Sample(), second, error)) << error;
    EXPECT_EQ(first, second);
    // Nothing that would change from one run to the next: no time, no text.
    EXPECT_EQ(Chunks(first), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(Picture, WrittenFileReadsBackWithStraightAlpha)
{
    testsupport::TempDir dir;
    std::string error;
    const Picture original = Sample();
    ASSERT_TRUE(write_png(original, dir.file("sub/folder/p.png"), error)) << error;
    Picture back;
    ASSERT_TRUE(read_png(dir.file("sub/folder/p.png"), back, error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.argb, original.argb);
    EXPECT_FALSE(read_png(dir.file("missing.png"), back, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos);
}

TEST(Picture, EmptyPictureIsRefused)
{
    std::string bytes, error;
    EXPECT_FALSE(encode_png(Picture(), bytes, error));
    EXPECT_FALSE(error.empty());
}

TEST(Picture, PasteAndBlendClipAtTheEdges)
{
    Picture target(3, 3, 0xFF000000);
    Picture source(2, 2, 0xFFFFFFFF);
    target.paste(source, 2, -1);
    EXPECT_EQ(target.at(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target.at(1, 0), 0xFF000000u);
    EXPECT_EQ(target.at(2, 1), 0xFF000000u);

    // Half-transparent white over opaque black is mid grey, opaque.
    Picture base(1, 1, 0xFF000000);
    base.blend(Picture(1, 1, 0x80FFFFFF), 0, 0);
    EXPECT_EQ(base.at(0, 0) >> 24, 255u);
    EXPECT_NEAR(static_cast<int>(base.at(0, 0) & 0xFF), 128, 1);
    // Anything over a transparent pixel keeps its own colour and alpha.
    Picture clear(1, 1, 0);
    clear.blend(Picture(1, 1, 0x40FF8000), 0, 0);
    EXPECT_EQ(clear.at(0, 0), 0x40FF8000u);
}

TEST(Picture, RowsWrapBeforePassingTheWidth)
{
    using lexorb::tools::Point;
    int height = 0;
    // Width 20, margin 1, gap 2: 8 + 2 + 8 fit in 1..19, the third box starts a row
    // below the taller of the first two.
    const std::vector<Point> places = lexorb::tools::layout_rows({{8, 3}, {8, 5}, {4, 4}}, 20, 1, 2, height);
    EXPECT_EQ(places, (std::vector<Point>{{1, 1}, {11, 1}, {1, 8}}));
    EXPECT_EQ(height, 13);
    // A box wider than the whole still gets a row of its own.
    const std::vector<Point> wide = lexorb::tools::layout_rows({{50, 2}, {3, 3}}, 20, 0, 0, height);
    EXPECT_EQ(wide, (std::vector<Point>{{0, 0}, {0, 2}}));
    EXPECT_EQ(height, 5);
}
