/*
 * Checks the SVG tools: rendering to straight-alpha ARGB pictures at a scale, repeatable bytes,
 * error messages, laying frames out on a sheet, numbering pixels along a path or at points,
 * reading polygon points from a file, and expanding a template once per row of a tab-separated
 * table. The top byte of each pixel is alpha, so 0xFF000001 is opaque with the number 1 in its low
 * bits.
 */
#include "tools/lib/SvgRender.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"

using namespace lexorb::tools;

namespace {

// Four by two pixels: an opaque red square on the left, a half-opacity blue one on the right.
const char* kSquares = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2">
  <rect x="0" y="0" width="2" height="2" fill="#FF0000"/>
  <rect x="2" y="0" width="2" height="2" fill="#0080FF" fill-opacity="0.5"/>
</svg>)";

// Renders at the given scale; a failure is recorded and the empty picture returned.
Picture Render(const std::string& text, double scale = 1.0)
{
    Picture p;
    std::string error;
    EXPECT_TRUE(render_svg_text(text, "", scale, p, error)) << error;
    return p;
}

} // namespace

TEST(SvgRender, KeepsColoursOfHalfTransparentShapes)
{
    const Picture p = Render(kSquares);
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.at(0, 0), 0xFFFF0000u);
    // Straight alpha: the colour is not darkened by the half coverage.
    EXPECT_NEAR(static_cast<int>(p.at(3, 1) >> 24), 128, 1);
    // The colour bits stay 0080FF rather than being scaled down by the alpha of about 128.
    EXPECT_EQ(p.at(3, 1) & 0xFFFFFF, 0x0080FFu);
}

TEST(SvgRender, ScaleMultipliesTheSize)
{
    const Picture p = Render(kSquares, 2.5);
    // 4 x 2.5 = 10 and 2 x 2.5 = 5.
    EXPECT_EQ(p.width, 10);
    EXPECT_EQ(p.height, 5);
}

TEST(SvgRender, SameSourceGivesSameBytes)
{
    // A gradient, a stroke and text go through the renderer twice, and the PNG bytes must match.
    const std::string text = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
      <defs><linearGradient id="g"><stop offset="0" stop-color="#FFE9A8"/><stop offset="1" stop-color="#FF9F1C"/></linearGradient></defs>
      <circle cx="10" cy="10" r="8.3" fill="url(#g)" stroke="#2B2140" stroke-width="2"/>
      <text x="22" y="16" font-family="DejaVu Sans" font-weight="bold" font-size="14">A</text></svg>)svg";
    std::string a, b, error;
    ASSERT_TRUE(encode_png(Render(text), a, error));
    ASSERT_TRUE(encode_png(Render(text), b, error));
    EXPECT_EQ(a, b);
}

TEST(SvgRender, ErrorsNameTheProblem)
{
    Picture p;
    std::string error;
    // Cut-off XML, a width in percent and a missing file all fail, and the last error names the
    // path.
    EXPECT_FALSE(render_svg_text("<svg", "", 1.0, p, error));
    EXPECT_FALSE(error.empty());
    // Without a size in pixels there is nothing to render at.
    error.clear();
    EXPECT_FALSE(render_svg_text(R"(<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="10"/>)", "", 1.0, p, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(render_svg("/nonexistent/x.svg", 1.0, p, error));
    EXPECT_NE(error.find("/nonexistent/x.svg"), std::string::npos);
}

TEST(SvgRender, SheetCentresFramesInCelsOfTheLargestFrame)
{
    const Picture big(4, 4, 0xFF0000FF);
    const Picture small(2, 2, 0xFFFF0000);
    // Cels take the size of the largest frame, 4 x 4, two to a row: three frames give two rows and
    // an 8 x 8 sheet.
    const Picture sheet = assemble_sheet({big, small, small}, 2);
    ASSERT_EQ(sheet.width, 8);
    ASSERT_EQ(sheet.height, 8);
    EXPECT_EQ(sheet.at(0, 0), 0xFF0000FFu);
    // The 2 x 2 frame sits (4 - 2) / 2 = 1 pixel into its cel, filling x 5..6 and y 1..2; the
    // cel's edges stay clear.
    EXPECT_EQ(sheet.at(4, 0), 0u);        // second cel: its frame is centred
    EXPECT_EQ(sheet.at(5, 1), 0xFFFF0000u);
    EXPECT_EQ(sheet.at(6, 2), 0xFFFF0000u);
    EXPECT_EQ(sheet.at(7, 3), 0u);
    // The third cel starts at (0, 4); with the centring offset its frame begins at (1, 5).
    EXPECT_EQ(sheet.at(1, 5), 0xFFFF0000u); // third frame starts the second row
    // No frames give an empty picture, and columns beyond the frame count add no width.
    EXPECT_EQ(assemble_sheet({}, 3).argb.size(), 0u);
    EXPECT_EQ(assemble_sheet({small}, 4).width, 2); // fewer frames than columns
}

TEST(SvgRender, PathPictureNumbersThePixelsAlongTheWay)
{
    // Right along the top, then down, then back over the start.
    const Picture p = path_picture({{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 0.5}}, 5, 4);
    // Numbers run 1 to 4 along the top row, then 5 and 6 down the right side; (4, 3) is never
    // crossed.
    EXPECT_EQ(p.at(0, 0), 0xFF000001u);
    EXPECT_EQ(p.at(1, 0), 0xFF000002u);
    EXPECT_EQ(p.at(3, 0), 0xFF000004u);
    EXPECT_EQ(p.at(3, 1), 0xFF000005u);
    EXPECT_EQ(p.at(3, 2), 0xFF000006u);
    EXPECT_EQ(p.at(4, 3), 0u);
    // A pixel met again keeps its first number; every number is used once.
    std::vector<std::uint32_t> values;
    for (std::uint32_t v : p.argb)
        if (v)
            values.push_back(v);
    std::sort(values.begin(), values.end());
    // After sorting, the numbers must run 1, 2, 3 and on with no gap and no repeat.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], 0xFF000001u + i);
    // Points outside the picture are skipped, not wrapped.
    const Picture outside = path_picture({{-3, 0.5}, {1.5, 0.5}}, 2, 1);
    // The part from x = -3 lies outside the 2 by 1 picture; numbering starts at 1 on the first
    // pixel inside.
    EXPECT_EQ(outside.at(0, 0), 0xFF000001u);
    EXPECT_EQ(outside.at(1, 0), 0xFF000002u);
}

TEST(SvgRender, PointsPictureNumbersEachPointOnce)
{
    Picture p;
    std::string error;
    ASSERT_TRUE(points_picture({{4.5, 1.5}, {0.2, 0.9}, {2, 3}}, 5, 4, p, error)) << error;
    // Each point marks the pixel holding it with its place in the list: (0.2, 0.9) lies in pixel
    // (0, 0), number 2.
    EXPECT_EQ(p.at(4, 1), 0xFF000001u);
    EXPECT_EQ(p.at(0, 0), 0xFF000002u);
    EXPECT_EQ(p.at(2, 3), 0xFF000003u);
    EXPECT_EQ(std::count_if(p.argb.begin(), p.argb.end(), [](std::uint32_t v) { return v != 0; }), 3);

    // Two points on one pixel would read back as one: refused, as is a point outside.
    EXPECT_FALSE(points_picture({{1, 1}, {3, 0}, {1.6, 1.2}}, 5, 4, p, error));
    EXPECT_NE(error.find("point 3 (1, 1)"), std::string::npos) << error;
    // x = 5 equals the width, one past the last column.
    EXPECT_FALSE(points_picture({{1, 1}, {5, 0}}, 5, 4, p, error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
}

TEST(SvgRender, ReadsThePointsOfThePathSource)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("poly.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><polygon fill="none" points="1,2 10,2  10 8"/></svg>)");
    testsupport::write_file(dir.file("none.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>)");
    std::vector<std::pair<double, double>> points;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(read_svg_points(dir.file("poly.svg"), points, w, h, error)) << error;
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // Points may be split by commas or spaces, doubled spaces too, and the first point is repeated
    // to close the polygon.
    const std::vector<std::pair<double, double>> closed = {{1, 2}, {10, 2}, {10, 8}, {1, 2}};
    EXPECT_EQ(points, closed);
    EXPECT_FALSE(read_svg_points(dir.file("none.svg"), points, w, h, error));
    // A file with no point source fails with an error that mentions polyline.
    EXPECT_NE(error.find("polyline"), std::string::npos);
}

struct TemplateCase {
    std::string name;
    std::string templ;
    std::string table;
    std::vector<std::string> copies; // "name=text", or empty with an error
    std::string error;
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class ExpandTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(ExpandTemplate, Case)
{
    const TemplateCase& c = GetParam();
    std::vector<TemplateCopy> copies;
    std::string error;
    const bool ok = expand_template(c.templ, c.table, copies, error);
    // A case succeeds exactly when its expected error is empty; on failure the message must
    // contain that fragment.
    EXPECT_EQ(ok, c.error.empty()) << error;
    if (!ok) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    std::vector<std::string> got;
    for (const TemplateCopy& copy : copies)
        got.push_back(copy.name + "=" + copy.text);
    EXPECT_EQ(got, c.copies);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExpandTemplate,
    ::testing::Values(
        TemplateCase{"TwoRows", "<{{name}}:{{colour}}>", "name\tcolour\r\n# a comment\n\nred\t#F00\nblue\t#00F\n",
            {"red=<red:#F00>", "blue=<blue:#00F>"}, ""},
        TemplateCase{"EmptyCellIsAllowed", "[{{label}}]", "name\tlabel\nx\t\n", {"x=[]"}, ""},
        TemplateCase{"NoNameColumn", "{{a}}", "a\tb\n1\t2\n", {}, "no column \"name\""},
        TemplateCase{"UnknownPlaceholder", "{{size}}", "name\n1\n", {}, "no column \"size\""},
        TemplateCase{"ShortRow", "{{name}}", "name\tb\nx\n", {}, "Line 2 has 1 cells"},
        TemplateCase{"UnclosedPlaceholder", "{{name", "name\nx\n", {}, "unclosed"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });
