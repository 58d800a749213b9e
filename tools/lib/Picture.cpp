/*
 * Holds the pixel work and file input and output behind Picture: copying and alpha-compositing one
 * picture onto another with clipping, converting between the in-memory 0xAARRGGBB words and PNG
 * bytes through libpng, placing boxes in rows, and writing files whole. paste and blend share one
 * clipped loop and differ only in how a landing pixel is combined. Writing goes from encode_png,
 * which builds RGBA rows and runs libpng into a string, to write_file_atomic. Reading uses
 * libpng's simplified API straight into the pixel vector.
 */
#include "tools/lib/Picture.h"

#include "platform/system/files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>

namespace lexorb::tools {

// Pixels are stored row by row, so the vector holds w*h words; the product is taken in size_t
// rather than int.
Picture::Picture(int w, int h, std::uint32_t fill)
    : width(w), height(h), argb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
{
}

namespace {

// Calls combine(target pixel, source pixel) for every pixel of source that lands inside
// target when source's top-left corner is put at (x, y).
template <typename Combine>
void combine_clipped(Picture& target, const Picture& source, int x, int y, Combine combine)
{
    // Rows and columns outside the target are skipped one by one rather than clipped up front, so
    // any offset is accepted; for example x = -3 skips the first three source columns.
    for (int sy = 0; sy < source.height; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int sx = 0; sx < source.width; ++sx) {
            const int tx = x + sx;
            if (tx >= 0 && tx < target.width)
                combine(target.at(tx, ty), source.at(sx, sy));
        }
    }
}

} // namespace

void Picture::paste(const Picture& source, int x, int y)
{
    combine_clipped(*this, source, x, y, [](std::uint32_t& to, std::uint32_t from) { to = from; });
}

namespace {

// Returns top composited over bottom. An opaque top or a fully transparent top returns one input
// unchanged, so the common cases keep exact values.
std::uint32_t over(std::uint32_t top, std::uint32_t bottom)
{
    const std::uint32_t ta = top >> 24;
    if (ta == 255)
        return top;
    if (ta == 0)
        return bottom;
    const std::uint32_t ba = bottom >> 24;
    // Straight alpha: out = top + bottom * (1 - top alpha), in 0..255 fixed point.
    const std::uint32_t oa = ta + ba * (255 - ta) / 255;
    if (oa == 0)
        return 0;
    std::uint32_t out = oa << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t tc = (top >> shift) & 0xFF;
        const std::uint32_t bc = (bottom >> shift) & 0xFF;
        // Each colour channel is the alpha-weighted mix divided by the result alpha, rounded by
        // adding oa / 2. Example: red at alpha 128 over opaque black gives oa = 128 + 255 * 127 /
        // 255 = 255 and red = (255 * 128 + 0 + 127) / 255 = 128.
        const std::uint32_t c = (tc * ta + bc * ba * (255 - ta) / 255 + oa / 2) / oa;
        // The clamp keeps each channel within one byte before it is shifted into place.
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

// Carries the output string through libpng's io pointer to append_bytes.
struct PngWriteState {
    std::string* bytes;
};

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->bytes->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// Stores libpng's message in the string registered as the error pointer, then jumps back to the
// setjmp in write_png_rows, which then returns false.
void png_error_to_exception(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

// Warnings are dropped, so nothing is printed while pictures are written.
void png_warning_ignored(png_structp, png_const_charp) {}

} // namespace

void Picture::blend(const Picture& source, int x, int y)
{
    combine_clipped(*this, source, x, y, [](std::uint32_t& to, std::uint32_t from) { to = over(from, to); });
}

namespace {

// The part of the writing that libpng may leave by longjmp: it keeps nothing of its own
// that the jump could leave half-changed.
bool write_png_rows(png_structp png, png_infop info, const Picture& picture, png_bytepp rows, PngWriteState* state)
{
    // setjmp returns nonzero when png_error_to_exception jumps back here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, state, append_bytes, flush_nothing);
    // The fixed compression level and filter set are what make the same pixels give the same
    // bytes.
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

bool encode_png(const Picture& picture, std::string& bytes, std::string& error)
{
    if (picture.width <= 0 || picture.height <= 0) {
        error = "Empty picture";
        return false;
    }
    // Each 0xAARRGGBB word becomes R, G, B, A bytes, the order PNG_COLOR_TYPE_RGBA expects; for
    // example 0x80FF0000 becomes FF 00 00 80.
    std::vector<png_byte> rows(static_cast<std::size_t>(picture.width) * 4 * static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < picture.argb.size(); ++i) {
        const std::uint32_t p = picture.argb[i];
        rows[i * 4 + 0] = static_cast<png_byte>(p >> 16);
        rows[i * 4 + 1] = static_cast<png_byte>(p >> 8);
        rows[i * 4 + 2] = static_cast<png_byte>(p);
        rows[i * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    // libpng takes one pointer per row into the single buffer, each width * 4 bytes after the
    // last.
    std::vector<png_bytep> row_pointers(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        row_pointers[static_cast<std::size_t>(y)] = rows.data() + static_cast<std::size_t>(y) * picture.width * 4;

    std::string message;
    // message is registered as the error pointer so png_error_to_exception can fill it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, png_error_to_exception, png_warning_ignored);
    if (!png) {
        error = "Cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::string out;
    PngWriteState state{&out};
    // A null info struct counts as a failed write; the write struct is destroyed on both paths.
    const bool written = info && write_png_rows(png, info, picture, row_pointers.data(), &state);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        error = "PNG writer: " + message;
        return false;
    }
    // bytes is changed only when the whole encoding succeeded.
    bytes = std::move(out);
    return true;
}

bool write_png(const Picture& picture, const std::string& path, std::string& error)
{
    std::string bytes;
    if (!encode_png(picture, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return write_file_atomic(path, bytes, error);
}

bool read_png(const std::string& path, Picture& picture, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // Set after begin_read, this asks libpng to convert whatever the file holds to BGRA bytes.
    image.format = PNG_FORMAT_BGRA; // little-endian bytes of 0xAARRGGBB
    Picture out(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows, which matches the width * height vector.
    if (!png_image_finish_read(&image, nullptr, out.argb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    picture = std::move(out);
    return true;
}

bool read_file(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot read " + path;
        return false;
    }
    std::ostringstream data;
    data << in.rdbuf();
    bytes = data.str();
    return true;
}

// Example: width 100, start 2, gap 4, sizes 40x10, 40x20, 40x5. The first box goes at (2,2). The
// second goes at (46,2) because 46 + 40 + 2 = 88 fits. The third would end at 90 + 40 + 2 = 132,
// so it wraps to (2,26). height is 26 + 5 + 2 = 33.
std::vector<Point> layout_rows(const std::vector<Point>& sizes, int width, int start, int gap, int& height)
{
    std::vector<Point> places;
    int x = start;
    int y = start;
    int row_height = 0;
    for (const Point& size : sizes) {
        // The x > start test puts a box wider than the row at the start of the current row instead
        // of leaving an empty row before it.
        if (x + size.x + start > width && x > start) {
            x = start;
            y += row_height + gap;
            row_height = 0;
        }
        places.push_back({x, y});
        x += size.x + gap;
        row_height = std::max(row_height, size.y);
    }
    height = y + row_height + start;
    return places;
}

bool write_file_atomic(const std::string& path, const std::string& bytes, std::string& error)
{
    // A folder part is created only when the path has a slash after its first character.
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        platform::make_folders(path.substr(0, slash));
    if (!platform::write_file_replacing(path, bytes, false)) {
        error = "Cannot write " + path;
        return false;
    }
    return true;
}

} // namespace lexorb::tools
