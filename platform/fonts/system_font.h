#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// System fonts by face name, size and style, measured and drawn into 32-bit pixels.
// Text is 8-bit Windows-1251. A requested face that is not installed (such as "Tahoma"
// or "Arial Unicode MS") is served by the installed face the system matches for it,
// falling back to a sans-serif face.

// Logical pixels per inch of the screen, for turning point sizes into pixels.
int screen_pixels_per_inch();

struct FontRect {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
};

class SystemFont {
public:
    // pixel_height is the character height (the em size) in pixels. Null when no face
    // can be found or pixel_height is not positive.
    static std::unique_ptr<SystemFont> create(const std::string& face, int pixel_height, bool bold, bool italic,
        bool underline);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    // A new font from the same description.
    std::unique_ptr<SystemFont> clone() const;

    // Cell metrics in pixels: height = ascent + descent.
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int height() const { return ascent_ + descent_; }

    // The installed face that serves this font, and the file it comes from.
    const std::string& family() const { return family_; }
    const std::string& file() const { return file_; }

    // Width in pixels: the sum of the advances of a line, the widest line when the text
    // holds line breaks ("\n", "\r\n" or "\r").
    int text_width(std::string_view text) const;

    // Draws one line of text with the top of its cell at (x, y) into pixels of width x
    // height 32-bit words, rows pitch_bytes apart. Each pixel inside clip (and inside the
    // buffer) is blended toward rgb (0xRRGGBB) by the glyph's coverage; the top byte of
    // every pixel is left as it was. Control characters are skipped.
    void draw_text(std::uint32_t* pixels, int width, int height, int pitch_bytes, int x, int y, std::string_view text,
        std::uint32_t rgb, const FontRect& clip) const;

    // Each font keeps the glyphs it has rendered. Their coverage bitmaps take at most
    // this many bytes; glyphs beyond it are rendered again for each use. Measuring and
    // drawing are safe from several threads at once.
    static constexpr std::size_t glyph_cache_budget = std::size_t{1} << 20;
    std::size_t glyph_cache_bytes() const;

private:
    struct Impl;
    explicit SystemFont(std::unique_ptr<Impl> impl);
    int line_width(std::string_view line) const;

    std::unique_ptr<Impl> impl_;
    std::string family_;
    std::string file_;
    int ascent_ = 0;
    int descent_ = 0;
};

} // namespace platform
