#pragma once
// Pictures drawn from SVG sources, and the pictures assembled from several of them.
#include "tools/lib/Picture.h"

#include <string>
#include <utility>
#include <vector>

namespace lexorb::tools {

// Renders an SVG file at its own size (its width and height in pixels) times scale.
bool render_svg(const std::string& path, double scale, Picture& picture, std::string& error);
// The same from SVG text; base_folder resolves the text's relative references.
bool render_svg_text(const std::string& text, const std::string& base_folder, double scale, Picture& picture,
    std::string& error);

// An animation sheet: the frames side by side in rows of columns cels, each cel the size
// of the largest frame, every frame centred in its cel.
Picture assemble_sheet(const std::vector<Picture>& frames, int columns);

// The points of the first <polyline> or <polygon> of an SVG file, in document order
// (a polygon repeats its first point at the end).
bool read_svg_points(const std::string& path, std::vector<std::pair<double, double>>& points, int& width,
    int& height, std::string& error);

// A path picture: the polyline walked one pixel at a time; the n-th pixel on the way
// (from 1) holds the value 0xFF000000 + n, so the order of the pixel values is the order
// of the path. A pixel visited twice keeps its first value.
Picture path_picture(const std::vector<std::pair<double, double>>& points, int width, int height);

// A points picture: one pixel per point, the n-th point (from 1) holding 0xFF000000 + n,
// so the picture gives back exactly these points in this order. Fails when a point lies
// outside the picture or on the pixel of an earlier point.
bool points_picture(const std::vector<std::pair<double, double>>& points, int width, int height, Picture& picture,
    std::string& error);

// Copies of one template with "{{name}}" replaced by the row's value of the column
// name. A table is tab-separated text: the first line names the columns, each further
// line is one copy; blank lines and lines starting with '#' are skipped. The column
// "name" names the copy. Fails on an unknown placeholder or a row of the wrong length.
struct TemplateCopy {
    std::string name;
    std::string text;
};
bool expand_template(const std::string& templ, const std::string& table, std::vector<TemplateCopy>& copies,
    std::string& error);

} // namespace lexorb::tools
