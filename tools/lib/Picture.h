#pragma once
// A picture in memory: straight (not premultiplied) 32-bit ARGB pixels, row by row,
// and its PNG file form. The generators write every picture through here, so that the
// same pixels always give the same file bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace lexorb::tools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    Picture() = default;
    Picture(int w, int h, std::uint32_t fill = 0);

    std::uint32_t& at(int x, int y) { return argb[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }

    // Copies source into this picture with its top-left corner at (x, y), clipped.
    void paste(const Picture& source, int x, int y);
    // Draws source over this picture ("over" compositing of straight alpha), clipped.
    void blend(const Picture& source, int x, int y);
};

// The PNG bytes of a picture: 8-bit RGBA, no time, text or gamma chunks, fixed
// compression settings.
bool encode_png(const Picture& picture, std::string& bytes, std::string& error);
bool write_png(const Picture& picture, const std::string& path, std::string& error);
bool read_png(const std::string& path, Picture& picture, std::string& error);

// The whole file; false, with the reason in error, when it cannot be read.
bool read_file(const std::string& path, std::string& bytes, std::string& error);

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Places boxes of the given sizes in rows from left to right, a new row when the next
// box would pass width - start: start is the margin around everything, gap the space
// between boxes and rows. Returns each box's top-left corner; height receives the height
// of the whole.
std::vector<Point> layout_rows(const std::vector<Point>& sizes, int width, int start, int gap, int& height);

// Writes bytes to path through a temporary file renamed over it, so that a reader never
// sees half a file. Folders on the way are created.
bool write_file_atomic(const std::string& path, const std::string& bytes, std::string& error);

} // namespace lexorb::tools
