/*
 * Builds bitmap image fonts from TrueType faces with FreeType. parse_font_recipes turns each
 * recipe line into a FontRecipe. generate_font renders every character of the recipe's set into a
 * fill mask and, when the outline is positive, a stroked border mask. It packs each glyph's box
 * into rows of a fixed-width atlas and paints a gradient fill picture and a one-colour outline
 * picture. It then writes a descriptor listing glyph rects, offsets, widths, kerning and layers.
 * The shadow layer reuses the first layer's picture, so at most two PNGs are produced per font.
 * FreeType handles sit in unique_ptrs, so early returns release them.
 */
#include "tools/lib/FontGen.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

namespace lexorb::tools {

namespace {

// The atlas has a fixed width; its height comes from however many rows layout_rows needs.
constexpr int kAtlasWidth = 512;
// A one-pixel gap between cells, passed to layout_rows for both directions.
constexpr int kCellGap = 1;

// Accepts only a whole-string integer: "12" passes, but "12px" fails because used stops at 2.
// Non-numeric or out-of-range text makes stoi throw, which is turned into false.
bool parse_int(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    std::size_t used = 0;
    try {
        value = std::stoi(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

// Splits at the first comma, so "2,-3" gives 2 and -3, while "2,3,4" fails because "3,4" is not a
// whole integer.
bool parse_pair(const std::string& text, int& a, int& b)
{
    const auto comma = text.find(',');
    return comma != std::string::npos && parse_int(text.substr(0, comma), a) && parse_int(text.substr(comma + 1), b);
}

} // namespace

// "#RRGGBB" becomes opaque, and "#RRGGBBAA" has its trailing alpha byte moved to the top.
bool parse_colour(const std::string& text, std::uint32_t& argb)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    std::uint32_t v = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    // For "#11223344", v is 0x11223344; v>>8 gives 0x112233, and 0x44<<24 is added to give
    // 0x44112233.
    argb = text.size() == 7 ? 0xFF000000u | v : (v >> 8) | (v & 0xFF) << 24;
    return true;
}

// Fills chars with the named set and returns false for an unknown name. "text" is printable ASCII
// from 32 to 126, which is 95 characters.
bool character_set(const std::string& name, std::string& chars)
{
    chars.clear();
    if (name == "text") {
        for (int c = 32; c < 127; ++c)
            chars += static_cast<char>(c);
        return true;
    }
    if (name == "digits") {
        chars = " %+,-./0123456789:x";
        return true;
    }
    if (name == "letters") {
        // The question mark stands for any letter in the word-length tasks' icons.
        // Assigned as one character: g++ 12's optimiser warns (-Wrestrict) on the literal.
        chars.assign(1, '*');
        for (char c = 'a'; c <= 'z'; ++c)
            chars += c;
        chars += '?';
        return true;
    }
    return false;
}

// In the letters set, a lowercase key is drawn with the face's capital, so 'e' is drawn as 'E';
// every other character is drawn as itself.
char drawn_character(const std::string& set, char c)
{
    if (set == "letters" && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c;
}

// Each non-comment line is a font name followed by key=value words. Errors carry the 1-based line
// number, which counts blank and comment lines too. A recipe is appended only after its whole line
// parses.
bool parse_font_recipes(const std::string& text, std::vector<FontRecipe>& recipes, std::string& error)
{
    recipes.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        // Keys that are not given keep FontRecipe's defaults; a key given twice keeps its last
        // value.
        FontRecipe r;
        r.name = word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos) {
                error = where + "expected key=value, found " + word;
                return false;
            }
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            bool ok = true;
            if (key == "face") {
                r.face = value;
            } else if (key == "size") {
                ok = parse_int(value, r.size) && r.size > 0;
            } else if (key == "chars") {
                // Only the set name is checked here; generate_font expands the characters again.
                std::string probe;
                ok = character_set(value, probe);
                r.chars = value;
            } else if (key == "fill") {
                // "fill=#ffff00,#0000ff" gives a top-to-bottom gradient; a single colour sets both
                // ends the same.
                const auto comma = value.find(',');
                if (comma == std::string::npos) {
                    ok = parse_colour(value, r.fill_top);
                    r.fill_bottom = r.fill_top;
                } else {
                    ok = parse_colour(value.substr(0, comma), r.fill_top) &&
                        parse_colour(value.substr(comma + 1), r.fill_bottom);
                }
            } else if (key == "outline") {
                ok = parse_int(value, r.outline) && r.outline >= 0;
            } else if (key == "outline_color") {
                ok = parse_colour(value, r.outline_color);
            } else if (key == "shadow") {
                ok = parse_pair(value, r.shadow_x, r.shadow_y);
            } else if (key == "shadow_color") {
                ok = parse_colour(value, r.shadow_color);
            } else {
                error = where + "unknown key " + key;
                return false;
            }
            if (!ok) {
                error = where + "bad value for " + key + ": " + value;
                return false;
            }
        }
        // A size= of zero or less has already failed above, so this check demands that face and
        // size both end up set.
        if (r.face.empty() || r.size == 0) {
            error = where + "a font needs face= and size=";
            return false;
        }
        recipes.push_back(r);
    }
    return true;
}

// Quotes a character for the descriptor: a single quote is wrapped in double quotes, a backslash
// is written as '\\', and anything else is wrapped in single quotes.
std::string quote_character(char c)
{
    if (c == '\'')
        return "\"'\"";
    if (c == '\\')
        return "'\\\\'";
    return std::string("'") + c + "'";
}

namespace {

// Deleters that let unique_ptr free each FreeType object when it leaves scope.
struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct StrokerDone {
    void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};
struct GlyphDone {
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};
using GlyphPtr = std::unique_ptr<std::remove_pointer_t<FT_Glyph>, GlyphDone>;

// A coverage mask placed relative to the pen: left and top as FreeType gives them
// (top is above the baseline, upwards positive).
struct Mask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    // Reading outside the mask gives zero coverage, so callers can sample fill and outline masks
    // of different sizes over one shared box.
    std::uint8_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return alpha[static_cast<std::size_t>(y) * width + x];
    }
};

// With destroy set to 0, FT_Glyph_To_Bitmap replaces copy with a new bitmap glyph and leaves the
// caller's glyph untouched; owned frees the new one.
bool to_mask(FT_Glyph glyph, Mask& mask)
{
    FT_Glyph copy = glyph;
    if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 0) != 0)
        return false;
    GlyphPtr owned(copy);
    const auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(copy);
    const FT_Bitmap& b = bitmap_glyph->bitmap;
    mask.left = bitmap_glyph->left;
    mask.top = bitmap_glyph->top;
    mask.width = static_cast<int>(b.width);
    mask.height = static_cast<int>(b.rows);
    mask.alpha.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.alpha[static_cast<std::size_t>(y) * mask.width + x] = b.buffer[y * b.pitch + x];
    return true;
}

// Scales alpha by coverage out of 255, so alpha 255 at coverage 128 gives 128. A result of zero
// alpha becomes an all-zero pixel, so empty pixels carry no colour.
std::uint32_t with_coverage(std::uint32_t colour, std::uint8_t coverage)
{
    const std::uint32_t a = (colour >> 24) * coverage / 255;
    return a == 0 ? 0 : (a << 24) | (colour & 0xFFFFFF);
}

// A linear blend of each 8-bit channel: t of 0 gives from and 1 gives to. A channel going from 0
// to 255 at t 0.5 gives 127.5, which lround makes 128.
std::uint32_t mix(std::uint32_t from, std::uint32_t to, double t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

// One character's masks, its advance, its pen-relative box and its cell's top-left in the atlas.
struct Glyph {
    char c = 0;
    int advance = 0;
    Mask fill;
    Mask outline;
    // Box of every layer's pixels, relative to the pen (x right, y down from the baseline).
    int box_left = 0;
    int box_top = 0;
    int box_right = 0;
    int box_bottom = 0;
    // Place in the layer pictures.
    int x = 0;
    int y = 0;
};

// Grows the box to cover the mask, negating FreeType's upward top into downward y. Empty masks are
// ignored. An empty box, where right equals left, is replaced rather than merged, so the pen
// origin is not counted in.
void widen(Glyph& g, const Mask& m, int dx, int dy)
{
    if (m.width == 0 || m.height == 0)
        return;
    const int left = m.left + dx;
    const int top = -m.top + dy;
    if (g.box_right == g.box_left) {
        g.box_left = left;
        g.box_top = top;
        g.box_right = left + m.width;
        g.box_bottom = top + m.height;
        return;
    }
    g.box_left = std::min(g.box_left, left);
    g.box_top = std::min(g.box_top, top);
    g.box_right = std::max(g.box_right, left + m.width);
    g.box_bottom = std::max(g.box_bottom, top + m.height);
}

// A colour as the descriptor's list of four reals; each channel reads back exactly
// (the reader takes the integer part of 255 times the value).
std::string colour_list(std::uint32_t argb)
{
    std::string out = "(";
    // Channels are written red, green, blue, then alpha. Middle values are written as (c+0.5)/255,
    // so 128 becomes 0.5039, and 255 times that is 128.5, which reads back as 128.
    for (int shift : {16, 8, 0, 24}) {
        const unsigned c = (argb >> shift) & 0xFF;
        char text[16];
        if (c == 0 || c == 255)
            std::snprintf(text, sizeof text, "%u", c / 255);
        else
            std::snprintf(text, sizeof text, "%.4f", (c + 0.5) / 255.0);
        if (out.size() > 1)
            out += ' ';
        out += text;
    }
    return out + ")";
}

std::string join_ints(const std::vector<int>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

// Letters stand alone on cells, centred by their string width: each advance becomes the
// sum of the ink's left and right edges, so that half the advance is the ink's middle,
// and the star moves from its superscript height to the middle of the capitals.
void centre_letters(std::vector<Glyph>& glyphs)
{
    // 'e' is drawn as 'E' in this set, so its box stands for a capital's height.
    const auto capital = std::find_if(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.c == 'e'; });
    for (Glyph& g : glyphs) {
        // Glyphs without ink keep their face advance.
        if (g.box_right == g.box_left)
            continue;
        if (g.c == '*' && capital != glyphs.end()) {
            // If the capital spans -20 to 0 and the star spans -22 to -14, the shift is (-20 + 36)
            // / 2 = 8, which moves the star to -14 to -6. Its middle, -10, then matches the
            // capital's. The mask tops drop by the shift because they point upwards.
            const int shift = (capital->box_top + capital->box_bottom - g.box_top - g.box_bottom) / 2;
            g.box_top += shift;
            g.box_bottom += shift;
            g.fill.top -= shift;
            g.outline.top -= shift;
        }
        // Ink from 2 to 18 gives an advance of 20, whose half, 10, is the ink's middle.
        g.advance = g.box_left + g.box_right;
    }
}

} // namespace

bool generate_font(const FontRecipe& recipe, const std::string& face_folder, GeneratedFont& font, std::string& error)
{
    std::string chars;
    if (!character_set(recipe.chars, chars)) {
        error = "Unknown character set " + recipe.chars;
        return false;
    }
    FT_Library raw_library = nullptr;
    if (FT_Init_FreeType(&raw_library) != 0) {
        error = "Cannot start FreeType";
        return false;
    }
    std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone> library(raw_library);
    const std::string face_path = face_folder + "/" + recipe.face;
    FT_Face raw_face = nullptr;
    if (FT_New_Face(library.get(), face_path.c_str(), 0, &raw_face) != 0) {
        error = "Cannot open the face " + face_path;
        return false;
    }
    std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone> face(raw_face);
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(recipe.size)) != 0) {
        error = "The face " + recipe.face + " has no size " + std::to_string(recipe.size);
        return false;
    }
    FT_Stroker raw_stroker = nullptr;
    if (FT_Stroker_New(library.get(), &raw_stroker) != 0) {
        error = "Cannot make a stroker";
        return false;
    }
    std::unique_ptr<std::remove_pointer_t<FT_Stroker>, StrokerDone> stroker(raw_stroker);
    // The stroker radius is in 26.6 fixed point, so an outline of 2 is 128.
    FT_Stroker_Set(stroker.get(), recipe.outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

    // The metrics are 26.6 values; adding 63 and shifting by 6 rounds up to whole pixels. The
    // descender is negative, so it is negated to give a positive descent.
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    // The gradient's line box is widened by the outline on both sides, so the outline's pixels
    // fall inside it.
    const int line_top = -ascent - recipe.outline;
    const int line_bottom = descent + recipe.outline;

    std::vector<Glyph> glyphs;
    for (char c : chars) {
        Glyph g;
        g.c = c;
        const FT_UInt index =
            FT_Get_Char_Index(face.get(), static_cast<unsigned char>(drawn_character(recipe.chars, c)));
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_DEFAULT) != 0) {
            error = std::string("Cannot load the glyph of ") + c;
            return false;
        }
        // Half the outline more than the face advances, so neighbouring outlines just meet.
        g.advance = static_cast<int>((face->glyph->metrics.horiAdvance + 32) >> 6) + (recipe.outline + 1) / 2;
        FT_Glyph raw_glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &raw_glyph) != 0) {
            error = std::string("Cannot take the glyph of ") + c;
            return false;
        }
        GlyphPtr glyph(raw_glyph);
        // A space gets no masks, so its box stays empty and its cell has zero size, but it keeps
        // its advance.
        if (c != ' ') {
            if (!to_mask(glyph.get(), g.fill)) {
                error = std::string("Cannot draw the glyph of ") + c;
                return false;
            }
            if (recipe.outline > 0) {
                FT_Glyph stroked = nullptr;
                if (FT_Glyph_Copy(glyph.get(), &stroked) != 0) {
                    error = "Cannot copy a glyph";
                    return false;
                }
                // Inside set to 0 asks for the outer border, and destroy set to 1 frees the copy
                // when stroked is replaced.
                FT_Glyph_StrokeBorder(&stroked, stroker.get(), 0, 1);
                GlyphPtr stroked_owner(stroked);
                if (!to_mask(stroked, g.outline)) {
                    error = std::string("Cannot draw the outline of ") + c;
                    return false;
                }
            }
            // Outlined glyphs are moved right by the outline width, so that the outline
            // starts at the pen like the plain glyph does.
            const int shift = recipe.outline;
            g.fill.left += shift;
            g.outline.left += shift;
            widen(g, g.fill, 0, 0);
            widen(g, g.outline, 0, 0);
        }
        glyphs.push_back(std::move(g));
    }
    // Only the letters set is centred; other sets keep the face's advances.
    if (recipe.chars == "letters")
        centre_letters(glyphs);

    // Rows of cells, left to right, in character order.
    std::vector<Point> sizes;
    for (const Glyph& g : glyphs)
        sizes.push_back({g.box_right - g.box_left, g.box_bottom - g.box_top});
    int atlas_height = 0;
    // places[i] is the top-left of glyph i's cell, and atlas_height is set by layout_rows.
    const std::vector<Point> places = layout_rows(sizes, kAtlasWidth, kCellGap, kCellGap, atlas_height);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        glyphs[i].x = places[i].x;
        glyphs[i].y = places[i].y;
    }
    const bool has_outline = recipe.outline > 0;
    const bool has_shadow = (recipe.shadow_color >> 24) != 0;
    Picture fill(kAtlasWidth, atlas_height);
    // Without an outline, the outline picture has zero size and is never painted.
    Picture outline(has_outline ? kAtlasWidth : 0, has_outline ? atlas_height : 0);
    for (const Glyph& g : glyphs) {
        const int w = g.box_right - g.box_left;
        const int h = g.box_bottom - g.box_top;
        for (int py = 0; py < h; ++py) {
            const int gy = g.box_top + py; // relative to the baseline, down positive
            // The gradient spans the whole line, not each glyph, so every glyph gets the same
            // colour at the same height. With ascent 20, descent 5 and outline 2, the line runs
            // from -22 to 7, and the baseline row gets t = 22/29 ≈ 0.76.
            const double t = std::clamp(static_cast<double>(gy - line_top) / (line_bottom - line_top), 0.0, 1.0);
            const std::uint32_t fill_colour = mix(recipe.fill_top, recipe.fill_bottom, t);
            for (int px = 0; px < w; ++px) {
                const int gx = g.box_left + px;
                const int ax = g.x + px;
                const int ay = g.y + py;
                // Subtracting left and adding top turns pen-relative coordinates into mask
                // coordinates; the mask's at() returns zero outside its bounds.
                fill.at(ax, ay) = with_coverage(fill_colour, g.fill.at(gx - g.fill.left, gy + g.fill.top));
                if (has_outline)
                    outline.at(ax, ay) =
                        with_coverage(recipe.outline_color, g.outline.at(gx - g.outline.left, gy + g.outline.top));
            }
        }
    }

    std::vector<std::string> quoted;
    std::vector<int> widths;
    std::string rects;
    std::string offsets;
    for (const Glyph& g : glyphs) {
        quoted.push_back(quote_character(g.c));
        widths.push_back(g.advance);
        if (!rects.empty()) {
            rects += ' ';
            offsets += ' ';
        }
        rects += "(" + join_ints({g.x, g.y, g.box_right - g.box_left, g.box_bottom - g.box_top}) + ")";
        // The y offset measures the box top from the line top, so an ascent of 20 and a box top of
        // -15 give 5.
        offsets += "(" + join_ints({g.box_left, ascent + g.box_top}) + ")";
    }
    std::string kerning_pairs;
    std::string kerning_values;
    if (FT_HAS_KERNING(face.get())) {
        for (char a : chars) {
            for (char b : chars) {
                // Spaces, and characters that could not sit inside the single-quoted pair text,
                // are left out of the kerning table.
                if (a == ' ' || b == ' ' || a == '\'' || b == '\'' || a == '\\' || b == '\\' || a == '"' || b == '"')
                    continue;
                FT_Vector k{};
                const auto drawn_a = static_cast<unsigned char>(drawn_character(recipe.chars, a));
                const auto drawn_b = static_cast<unsigned char>(drawn_character(recipe.chars, b));
                FT_Get_Kerning(face.get(), FT_Get_Char_Index(face.get(), drawn_a),
                    FT_Get_Char_Index(face.get(), drawn_b), FT_KERNING_DEFAULT, &k);
                // k.x is in 26.6 units and is rounded to whole pixels; pairs that round to zero
                // are omitted.
                const int px = static_cast<int>(std::lround(k.x / 64.0));
                if (px == 0)
                    continue;
                if (!kerning_pairs.empty()) {
                    kerning_pairs += ' ';
                    kerning_values += ' ';
                }
                kerning_pairs += std::string("'") + a + b + "'";
                kerning_values += std::to_string(px);
            }
        }
    }

    std::string chars_list;
    for (std::size_t i = 0; i < quoted.size(); ++i)
        chars_list += (i ? " " : "") + quoted[i];

    std::ostringstream d;
    d << "# Image font \"" << recipe.name << "\": " << recipe.face << " at " << recipe.size
      << " pixels, made by fontgen; edit the recipe, not this file.\n\n";
    d << "Define Glyphs (" << chars_list << ");\n";
    d << "Define GlyphRects (" << rects << ");\n";
    d << "Define GlyphOffsets (" << offsets << ");\n";
    d << "Define GlyphWidths (" << join_ints(widths) << ");\n";
    d << "SetDefaultPointSize " << recipe.size << ";\n\n";

    // The first layer carries the glyph map; the others are made from it. The shadow has
    // no picture of its own: it is the first layer's picture again, tinted with the shadow
    // colour and moved by the shadow offset.
    font.layers.clear();
    // The outline, when there is one, is the first layer and lies below the fill. With a shadow
    // and an outline, the orders are shadow 0, outline 1 and fill 2; with an outline but no
    // shadow, they are outline 0 and fill 1.
    const std::string first = has_outline ? "outline" : "fill";
    d << "CreateLayer " << first << ";\n";
    d << "LayerSetImage " << first << " '" << recipe.name << "_" << first << ".png';\n";
    d << "LayerSetImageMap " << first << " Glyphs GlyphRects;\n";
    d << "LayerSetCharOffsets " << first << " Glyphs GlyphOffsets;\n";
    d << "LayerSetCharWidths " << first << " Glyphs GlyphWidths;\n";
    d << "LayerSetAscent " << first << " " << ascent << ";\n";
    d << "LayerSetHeight " << first << " " << ascent + descent << ";\n";
    d << "LayerSetPointSize " << first << " " << recipe.size << ";\n";
    if (!kerning_pairs.empty())
        d << "LayerSetKerningPairs " << first << " (" << kerning_pairs << ") (" << kerning_values << ");\n";
    int order = has_shadow ? 1 : 0;
    d << "LayerSetBaseOrder " << first << " " << order << ";\n\n";
    if (has_shadow) {
        d << "CreateLayerFrom shadow " << first << ";\n";
        d << "LayerSetColorMult shadow " << colour_list(recipe.shadow_color) << ";\n";
        d << "LayerSetOffset shadow (" << recipe.shadow_x << " " << recipe.shadow_y << ");\n";
        d << "LayerSetBaseOrder shadow 0;\n\n";
    }
    if (has_outline) {
        // The fill layer is made from the outline layer; only its image and order are set here.
        d << "CreateLayerFrom fill outline;\n";
        d << "LayerSetImage fill '" << recipe.name << "_fill.png';\n";
        d << "LayerSetBaseOrder fill " << order + 1 << ";\n";
        // Both pictures are moved into font.layers, outline first when present, and the local
        // pictures are not used again.
        font.layers.emplace_back(recipe.name + "_outline.png", std::move(outline));
    }
    font.layers.emplace_back(recipe.name + "_fill.png", std::move(fill));
    font.descriptor = d.str();
    return true;
}

} // namespace lexorb::tools
