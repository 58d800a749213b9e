/*
 * Turns SVG sources into Pictures with librsvg and cairo, and derives other pictures from them.
 * render_svg reads a file and hands the text to render_svg_text, which builds a librsvg handle
 * from a memory stream. render_handle draws that handle onto a cairo surface, and from_surface
 * converts the surface to straight alpha. assemble_sheet packs frames into a grid of equal cels.
 * read_svg_points pulls one element's points list from the raw text, path_picture and
 * points_picture encode point order as pixel values, and expand_template fills a text template
 * once per table row.
 */
#include "tools/lib/SvgRender.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>

// The text layout libraries under librsvg keep process-wide caches (font lists, font
// maps) that they never free; the leak checker of sanitised builds is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line is a leak: pattern in the sanitizer's suppression list, naming a library whose
    // leaked allocations are not reported.
    return "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:librsvg-2.so\n";
}

namespace lexorb::tools {

namespace {

// Deleters for unique_ptr: GLib objects are released by dropping a reference, cairo objects by
// destroying them.
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Turns a GError into text and frees it; a null error gives a fixed message.
std::string take_error(GError* error)
{
    std::string text = error ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

// Cairo keeps premultiplied native-endian ARGB; the pictures keep straight alpha.
Picture from_surface(cairo_surface_t* surface)
{
    // The flush comes before the raw data is read, so pending drawing is in memory.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // Rows are stride bytes apart, which may be more than 4 * w, so each row is addressed from
    // data separately.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Picture picture(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            std::uint32_t out = 0;
            // Zero alpha stays 0, which avoids dividing by zero. Other channels are
            // unpremultiplied with rounding; for example alpha 128 with stored red 64 gives (64 *
            // 255 + 64) / 128 = 128, clamped to 255.
            if (a != 0) {
                out = a << 24;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const std::uint32_t c = (p >> shift) & 0xFF;
                    out |= std::min<std::uint32_t>((c * 255 + a / 2) / a, 255) << shift;
                }
            }
            picture.at(x, y) = out;
        }
    }
    return picture;
}

bool render_handle(RsvgHandle* handle, double scale, Picture& picture, std::string& error)
{
    gdouble width = 0;
    gdouble height = 0;
    // Fails when the document gives no pixel size, since the surface size is derived from it.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width <= 0 || height <= 0) {
        error = "The SVG has no size in pixels (give width and height)";
        return false;
    }
    // The output size is the intrinsic size times scale, rounded; for example 24x24 at scale 2.5
    // gives 60x60.
    const int w = static_cast<int>(std::lround(width * scale));
    const int h = static_cast<int>(std::lround(height * scale));
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "Cannot make a drawing surface";
        return false;
    }
    std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
    // The viewport covers the whole surface, so librsvg scales the document to fill it.
    const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    GError* gerror = nullptr;
    if (!rsvg_handle_render_document(handle, cr.get(), &viewport, &gerror)) {
        error = take_error(gerror);
        return false;
    }
    picture = from_surface(surface.get());
    return true;
}

} // namespace

bool render_svg_text(const std::string& text, const std::string& base_folder, double scale, Picture& picture,
    std::string& error)
{
    GError* gerror = nullptr;
    // With a null destroy function the stream reads text's buffer in place, so text must outlive
    // the handle; both end within this call.
    std::unique_ptr<GInputStream, GObjectUnref> stream(
        g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr));
    // Relative references in the text are resolved against a file in base_folder.
    std::unique_ptr<GFile, GObjectUnref> base(
        g_file_new_for_path(((base_folder.empty() ? std::string(".") : base_folder) + "/source.svg").c_str()));
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), base.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &gerror));
    if (!handle) {
        error = take_error(gerror);
        return false;
    }
    // 96 dpi fixes how physical units such as mm and pt convert to pixels.
    rsvg_handle_set_dpi(handle.get(), 96.0);
    return render_handle(handle.get(), scale, picture, error);
}

bool render_svg(const std::string& path, double scale, Picture& picture, std::string& error)
{
    std::string text;
    if (!read_file(path, text, error))
        return false;
    // The file's folder, or the current folder when the path has no slash, resolves the file's
    // relative references.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (!render_svg_text(text, folder, scale, picture, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

Picture assemble_sheet(const std::vector<Picture>& frames, int columns)
{
    // Empty input or no columns gives an empty picture.
    if (frames.empty() || columns <= 0)
        return {};
    int cel_w = 0;
    int cel_h = 0;
    for (const Picture& f : frames) {
        cel_w = std::max(cel_w, f.width);
        cel_h = std::max(cel_h, f.height);
    }
    const int count = static_cast<int>(frames.size());
    // Fewer frames than columns shrink the sheet to one row of that many cels. Example: 5 frames
    // and 4 columns give 4 columns and 2 rows, with the last 3 cels left blank.
    const int cols = std::min(columns, count);
    const int rows = (count + cols - 1) / cols;
    Picture sheet(cel_w * cols, cel_h * rows);
    for (int i = 0; i < count; ++i) {
        const Picture& f = frames[static_cast<std::size_t>(i)];
        // Centring uses integer halves, so an odd difference puts the extra pixel to the right or
        // below; a 7-wide frame in a 10-wide cel starts 1 pixel in.
        const int x = (i % cols) * cel_w + (cel_w - f.width) / 2;
        const int y = (i / cols) * cel_h + (cel_h - f.height) / 2;
        sheet.paste(f, x, y);
    }
    return sheet;
}

namespace {

// The value of attribute name in the first element named tag, from the raw text. Good
// enough for the hand-written path sources; they are ordinary SVG files otherwise.
bool find_attribute(const std::string& text, std::size_t from, const std::string& name, std::size_t end,
    std::string& value)
{
    // Searches only between from and end, the close of the start tag. A match counts only when
    // whitespace comes before it, so for example data-points is not taken for points.
    std::size_t pos = from;
    while ((pos = text.find(name, pos)) != std::string::npos && pos < end) {
        const bool starts = pos > 0 && std::isspace(static_cast<unsigned char>(text[pos - 1]));
        std::size_t after = pos + name.size();
        while (after < end && std::isspace(static_cast<unsigned char>(text[after])))
            ++after;
        if (starts && after < end && text[after] == '=') {
            ++after;
            while (after < end && std::isspace(static_cast<unsigned char>(text[after])))
                ++after;
            if (after < end && (text[after] == '"' || text[after] == '\'')) {
                const char quote = text[after];
                const std::size_t close = text.find(quote, after + 1);
                // A closing quote found past the tag's end means the value is not within this tag.
                if (close == std::string::npos || close > end)
                    return false;
                value = text.substr(after + 1, close - after - 1);
                return true;
            }
        }
        // The search resumes after the name and any spaces, so the same match is not found again.
        pos = after;
    }
    return false;
}

} // namespace

bool read_svg_points(const std::string& path, std::vector<std::pair<double, double>>& points, int& width,
    int& height, std::string& error)
{
    std::string text;
    if (!read_file(path, text, error))
        return false;
    // The text is rendered once at scale 1 only to learn the picture's width and height in pixels.
    Picture size;
    if (!render_svg_text(text, "", 1.0, size, error)) {
        error = path + ": " + error;
        return false;
    }
    width = size.width;
    height = size.height;
    bool polygon = false;
    std::size_t start = text.find("<polyline");
    const std::size_t other = text.find("<polygon");
    // Whichever of polyline or polygon comes first in the text is used.
    if (other != std::string::npos && (start == std::string::npos || other < start)) {
        start = other;
        polygon = true;
    }
    if (start == std::string::npos) {
        error = path + ": no <polyline> or <polygon>";
        return false;
    }
    const std::size_t end = text.find('>', start);
    std::string list;
    if (end == std::string::npos || !find_attribute(text, start, "points", end, list)) {
        error = path + ": the path element has no points";
        return false;
    }
    // Commas become spaces, so both x,y x,y and x y x y read as number pairs. Reading stops at the
    // first token that is not a number, and an odd number left at the end is dropped.
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream in(list);
    points.clear();
    double x = 0;
    double y = 0;
    while (in >> x >> y)
        points.emplace_back(x, y);
    if (points.size() < 2) {
        error = path + ": a path needs at least two points";
        return false;
    }
    // A polygon is closed by repeating its first point.
    if (polygon)
        points.push_back(points.front());
    return true;
}

Picture path_picture(const std::vector<std::pair<double, double>>& points, int width, int height)
{
    Picture picture(width, height);
    std::uint32_t n = 0;
    // mark ignores points outside the picture and pixels already set, so n counts only new pixels
    // and a crossing keeps its first number.
    auto mark = [&](double fx, double fy) {
        const int x = static_cast<int>(std::floor(fx));
        const int y = static_cast<int>(std::floor(fy));
        if (x < 0 || y < 0 || x >= width || y >= height || picture.at(x, y) != 0)
            return;
        picture.at(x, y) = 0xFF000000u + ++n;
    };
    if (points.empty())
        return picture;
    mark(points.front().first, points.front().second);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        // Each segment is split into as many steps as its longer axis spans in pixels, so marks
        // are at most one pixel apart; for example (0,0) to (3,1) marks (1,0.33), (2,0.67) and
        // (3,1). Step 0 is skipped because it repeats the previous end, and a zero-length segment
        // marks nothing.
        const double steps = std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
        for (int s = 1; s <= static_cast<int>(steps); ++s) {
            const double t = s / steps;
            mark(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        }
    }
    return picture;
}

bool points_picture(const std::vector<std::pair<double, double>>& points, int width, int height, Picture& picture,
    std::string& error)
{
    // Unlike path_picture, a point off the picture or on a used pixel is an error, since dropping
    // it would lose a point from the sequence.
    picture = Picture(width, height);
    std::uint32_t n = 0;
    for (const auto& [fx, fy] : points) {
        const int x = static_cast<int>(std::floor(fx));
        const int y = static_cast<int>(std::floor(fy));
        // where names the point by its number from 1 and its pixel.
        const std::string where = std::to_string(n + 1) + " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        if (x < 0 || y < 0 || x >= width || y >= height) {
            error = "point " + where + " lies outside the picture";
            return false;
        }
        if (picture.at(x, y) != 0) {
            error = "point " + where + " falls on the pixel of an earlier point";
            return false;
        }
        picture.at(x, y) = 0xFF000000u + ++n;
    }
    return true;
}

namespace {

// An empty line gives one empty cell and a trailing tab gives an empty last cell, so the cell
// count is always the tab count plus one.
std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

} // namespace

bool expand_template(const std::string& templ, const std::string& table, std::vector<TemplateCopy>& copies,
    std::string& error)
{
    copies.clear();
    std::istringstream in(table);
    std::string line;
    std::vector<std::string> columns;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        // A trailing carriage return is removed, so tables with CRLF line endings split the same
        // way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = split_tabs(line);
        // The first line that is neither blank nor a comment is the header.
        if (columns.empty()) {
            columns = std::move(cells);
            if (std::find(columns.begin(), columns.end(), "name") == columns.end()) {
                error = "The table has no column \"name\"";
                return false;
            }
            continue;
        }
        if (cells.size() != columns.size()) {
            error = "Line " + std::to_string(line_number) + " has " + std::to_string(cells.size()) +
                " cells, the table " + std::to_string(columns.size()) + " columns";
            return false;
        }
        // When two columns share a name, the later column's value wins.
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < columns.size(); ++i)
            row[columns[i]] = cells[i];
        TemplateCopy copy;
        copy.name = row["name"];
        std::size_t pos = 0;
        // Each {{key}} is replaced by the row's value and the text between placeholders is copied
        // as is. A value is not scanned again, so braces inside it stay literal.
        while (true) {
            const std::size_t open = templ.find("{{", pos);
            if (open == std::string::npos) {
                copy.text += templ.substr(pos);
                break;
            }
            const std::size_t close = templ.find("}}", open + 2);
            if (close == std::string::npos) {
                error = "An unclosed {{ in the template";
                return false;
            }
            // The key is taken verbatim, spaces included, so {{ name }} looks up a column named
            // with those spaces.
            const std::string key = templ.substr(open + 2, close - open - 2);
            const auto it = row.find(key);
            if (it == row.end()) {
                error = "The table has no column \"" + key + "\"";
                return false;
            }
            copy.text += templ.substr(pos, open - pos);
            copy.text += it->second;
            pos = close + 2;
        }
        // Copies keep the order of the table's rows.
        copies.push_back(std::move(copy));
    }
    return true;
}

} // namespace lexorb::tools
