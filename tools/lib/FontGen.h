#pragma once
// Image fonts drawn from TrueType faces: the layer pictures and the font descriptor text
// that the engine's image font reads.
#include "tools/lib/Picture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lexorb::tools {

// One font style. Read from a recipe line:
//   <name> face=<file> size=<pixels> chars=<text|digits|letters> fill=<#RRGGBB[AA]>[,<#RRGGBB[AA]>]
//          [outline=<pixels> outline_color=<colour>] [shadow=<dx>,<dy> shadow_color=<colour>]
// Two fill colours make a vertical gradient from the top of the line to its bottom. The
// shadow is the outline (or, without one, the fill) drawn again, tinted with the shadow
// colour and moved by the shadow offset.
struct FontRecipe {
    std::string name;
    std::string face;
    int size = 0;
    std::string chars = "text";
    std::uint32_t fill_top = 0xFFFFFFFF;
    std::uint32_t fill_bottom = 0xFFFFFFFF;
    int outline = 0;
    std::uint32_t outline_color = 0xFF000000;
    int shadow_x = 0;
    int shadow_y = 0;
    std::uint32_t shadow_color = 0;
};

// Recipe file: one recipe per line; blank lines and lines starting with '#' are skipped.
bool parse_font_recipes(const std::string& text, std::vector<FontRecipe>& recipes, std::string& error);
// "#RRGGBB" (opaque) or "#RRGGBBAA" as 0xAARRGGBB.
bool parse_colour(const std::string& text, std::uint32_t& argb);

// The characters of a named set, in code order: "text" (the printable ASCII), "digits"
// (what scores and clocks show) or "letters" ('*' and a to z).
bool character_set(const std::string& name, std::string& chars);
// The character whose outline is drawn for c in that set: the "letters" set draws the
// lower-case letters as capitals. The letters are made to stand alone on cells: each
// advance centres its glyph's ink, and the star sits at the middle of the capitals.
char drawn_character(const std::string& set, char c);

struct GeneratedFont {
    std::string descriptor;
    // File name (beside the descriptor) and picture of each layer with a picture of its
    // own, in drawing order (outline, then fill).
    std::vector<std::pair<std::string, Picture>> layers;
};

// face_folder holds the TrueType files named by the recipes.
bool generate_font(const FontRecipe& recipe, const std::string& face_folder, GeneratedFont& font,
    std::string& error);

// How one character is written inside a quoted descriptor list.
std::string quote_character(char c);

} // namespace lexorb::tools
