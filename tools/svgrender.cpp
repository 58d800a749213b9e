// Renders the game's SVG sources to PNG pictures.
//   svgrender picture <source.svg> <out.png> [scale]
//   svgrender sheet <out.png> <columns> <frame.svg>...      animation sheet, frames in rows
//   svgrender path <source.svg> <out.png>                   path picture of the first polyline
//   svgrender points <source.svg> <out.png>                 one numbered pixel per polyline point
//   svgrender set <template.svg> <table.tsv> <out folder>   one <name>.png per table row
#include "tools/lib/SvgRender.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lexorb::tools;

namespace {

// Shared exit for any unknown mode or wrong argument count, returning 2 so callers can tell misuse
// from a failed render, which returns 1.
int usage()
{
    std::fprintf(stderr,
        "usage: svgrender picture <source.svg> <out.png> [scale]\n"
        "       svgrender sheet <out.png> <columns> <frame.svg>...\n"
        "       svgrender path <source.svg> <out.png>\n"
        "       svgrender points <source.svg> <out.png>\n"
        "       svgrender set <template.svg> <table.tsv> <out folder>\n");
    return 2;
}

int fail(const std::string& error)
{
    std::fprintf(stderr, "svgrender: %s\n", error.c_str());
    return 1;
}

// Returns the part before the last slash, or "." when there is none; for example
// "art/icons/base.svg" gives "art/icons" and "base.svg" gives ".".
std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    std::string error;
    // Each mode matches only its exact argument count; a mismatch falls through to usage at the
    // end.
    if (mode == "picture" && (argc == 4 || argc == 5)) {
        // atof yields 0 for text that isn't a number, so such a scale is caught by the scale <= 0
        // test below.
        const double scale = argc == 5 ? std::atof(argv[4]) : 1.0;
        Picture picture;
        // The scale is tested first, so when it is bad the error string is still empty and "bad
        // scale" is reported instead.
        if (scale <= 0 || !render_svg(argv[2], scale, picture, error) || !write_png(picture, argv[3], error))
            return fail(error.empty() ? "bad scale" : error);
        return 0;
    }
    // At least five arguments means at least one frame file is given.
    if (mode == "sheet" && argc >= 5) {
        const int columns = std::atoi(argv[3]);
        if (columns <= 0)
            return fail("the number of columns must be positive");
        std::vector<Picture> frames;
        // Frames are rendered at scale 1 in argument order, and the first failure returns before
        // the sheet is written.
        for (int i = 4; i < argc; ++i) {
            Picture frame;
            if (!render_svg(argv[i], 1.0, frame, error))
                return fail(error);
            frames.push_back(std::move(frame));
        }
        if (!write_png(assemble_sheet(frames, columns), argv[2], error))
            return fail(error);
        return 0;
    }
    if (mode == "path" && argc == 4) {
        std::vector<std::pair<double, double>> points;
        int width = 0;
        int height = 0;
        // The read fills the points along with width and height, which then set the size of the
        // path picture.
        if (!read_svg_points(argv[2], points, width, height, error) ||
            !write_png(path_picture(points, width, height), argv[3], error))
            return fail(error);
        return 0;
    }
    if (mode == "points" && argc == 4) {
        std::vector<std::pair<double, double>> points;
        int width = 0;
        int height = 0;
        Picture picture;
        if (!read_svg_points(argv[2], points, width, height, error))
            return fail(error);
        // Only this error is prefixed with the source file name.
        if (!points_picture(points, width, height, picture, error))
            return fail(std::string(argv[2]) + ": " + error);
        if (!write_png(picture, argv[3], error))
            return fail(error);
        return 0;
    }
    if (mode == "set" && argc == 5) {
        std::string templ;
        std::string table;
        if (!read_file(argv[2], templ, error) || !read_file(argv[3], table, error))
            return fail(error);
        std::vector<TemplateCopy> copies;
        if (!expand_template(templ, table, copies, error))
            return fail(std::string(argv[3]) + ": " + error);
        // Copies are written one by one, so a failure part way through leaves the earlier PNG
        // files in place.
        for (const TemplateCopy& copy : copies) {
            Picture picture;
            // Each copy is rendered from its text in memory, with the template's folder passed
            // along.
            if (!render_svg_text(copy.text, folder_of(argv[2]), 1.0, picture, error))
                return fail(copy.name + ": " + error);
            if (!write_png(picture, std::string(argv[4]) + "/" + copy.name + ".png", error))
                return fail(error);
        }
        return 0;
    }
    return usage();
}
