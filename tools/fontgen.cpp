// Makes the game's image fonts from TrueType faces:
//   fontgen <recipes.txt> <face folder> <out folder>
// writes <name>.txt (the font descriptor) and <name>_<layer>.png for every recipe.
#include "tools/lib/FontGen.h"

#include <cstdio>

using namespace lexorb::tools;

// Exit status 2 means a wrong argument count, 1 means the first failure of any recipe, and 0 means
// every recipe was written.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontgen <recipes.txt> <face folder> <out folder>\n");
        return 2;
    }
    std::string text;
    std::string error;
    if (!read_file(argv[1], text, error)) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    std::vector<FontRecipe> recipes;
    if (!parse_font_recipes(text, recipes, error)) {
        std::fprintf(stderr, "fontgen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string out = argv[3];
    // Recipes run in file order, and the first failure ends the run, so files already written for
    // earlier recipes stay and later recipes are not made.
    for (const FontRecipe& recipe : recipes) {
        GeneratedFont font;
        // The || stops at a failed generate_font, so nothing is written for that recipe; the
        // descriptor is written before any of its layer pictures.
        if (!generate_font(recipe, argv[2], font, error) ||
            !write_file_atomic(out + "/" + recipe.name + ".txt", font.descriptor, error)) {
            std::fprintf(stderr, "fontgen: %s: %s\n", recipe.name.c_str(), error.c_str());
            return 1;
        }
        // Each layer pairs a file name that generate_font has already prefixed with the recipe
        // name with its picture, so only the output folder is added here.
        for (const auto& [file, picture] : font.layers) {
            if (!write_png(picture, out + "/" + file, error)) {
                std::fprintf(stderr, "fontgen: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
