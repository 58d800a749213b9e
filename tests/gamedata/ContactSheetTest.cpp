// Writes every generated picture of the game folder on one sheet, each with its resource
// id (or its file name when no resource names it) underneath, for review by eye.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "GameFolderSupport.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/ResourceManager.h"
#include "tools/lib/SvgRender.h"

using lexorb::tools::Picture;

namespace {

constexpr int kSheetWidth = 1200;
constexpr int kMargin = 16;
constexpr int kGap = 20;
constexpr int kChecker = 8;

// The label under a picture: two lines of text, drawn through the same SVG renderer as
// the pictures themselves.
Picture Label(const std::string& title, const std::string& file)
{
    const int width = static_cast<int>(std::max(title.size(), file.size())) * 8 + 8;
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
        "\" height=\"34\"><text x=\"0\" y=\"13\" font-family=\"DejaVu Sans\" font-weight=\"bold\" font-size=\"12\" "
        "fill=\"#FFF4D6\">" + title + "</text><text x=\"0\" y=\"29\" font-family=\"DejaVu Sans\" font-size=\"10\" "
        "fill=\"#C9B8E8\">" + file + "</text></svg>";
    Picture label;
    std::string error;
    EXPECT_TRUE(lexorb::tools::render_svg_text(svg, "", 1.0, label, error)) << error;
    return label;
}

// A checkerboard behind each picture shows its transparent parts.
void Checker(Picture& sheet, int x, int y, int w, int h)
{
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (x + px < sheet.width && y + py < sheet.height)
                sheet.at(x + px, y + py) = ((px / kChecker + py / kChecker) % 2) ? 0xFF3D2E5Cu : 0xFF54447Au;
}

// Small pictures (cursors, icons) are shown at their size and enlarged beside it, so that
// their edges can be judged.
constexpr int kSmall = 64;
constexpr int kZoom = 4;

Picture WithEnlargement(const Picture& p)
{
    if (std::max(p.width, p.height) > kSmall)
        return p;
    Picture out(p.width * (kZoom + 1) + 8, p.height * kZoom);
    out.paste(p, 0, 0);
    for (int y = 0; y < p.height * kZoom; ++y)
        for (int x = 0; x < p.width * kZoom; ++x)
            out.at(p.width + 8 + x, y) = p.at(x / kZoom, y / kZoom);
    return out;
}

// A line of sample text drawn by the engine with the loaded image font, on the plum of
// the game's backgrounds: what the player will see, kerning, offsets and layers included.
Picture Specimen(Zesty::Font* font, const std::string& text)
{
    const int width = font->GetStringWidth(text) + 24;
    const int height = font->GetHeight() + 16;
    Zesty::MemoryImage canvas;
    canvas.Create(width, height);
    {
        Zesty::Graphics g(&canvas);
        g.SetColor(Zesty::Color(61, 46, 92, 255));
        g.FillRect(0, 0, width, height);
        g.SetFont(font);
        g.SetColor(Zesty::Color(255, 255, 255, 255));
        g.DrawString(text, 12, 8 + font->GetAscent());
    }
    Picture out(width, height);
    const std::uint32_t* pixels = canvas.GetPixels();
    std::copy(pixels, pixels + out.argb.size(), out.argb.begin());
    return out;
}

} // namespace

TEST(ContactSheet, ShowsEveryGeneratedPictureWithItsId)
{
    // Resource ids by file, from the manifest.
    std::map<std::string, std::string> ids;
    {
        gamedata::GameFolderScope scope(gamedata::game_dir(), nullptr);
        Zesty::ZestyAppBase app;
        Zesty::ResourceManager manager(&app);
        ASSERT_TRUE(manager.ParseManifest("xml/resources.xml")) << manager.GetErrorText();
        for (const auto& [id, entry] : manager.mImageMap)
            ids[entry->mPath] = id;
    }

    struct Tile {
        Picture picture;
        Picture label;
        int x = 0;
        int y = 0;
    };
    std::vector<Tile> tiles;
    for (const std::string& file : gamedata::files_under(gamedata::game_dir())) {
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0)
            continue;
        Tile tile;
        std::string error;
        ASSERT_TRUE(lexorb::tools::read_png(gamedata::game_dir() + "/" + file, tile.picture, error)) << error;
        const auto id = ids.find(file);
        tile.picture = WithEnlargement(tile.picture);
        tile.label = Label(id != ids.end() ? id->second : file.substr(0, file.size() - 4), file);
        tiles.push_back(std::move(tile));
    }
    // Each image font drawn by the engine.
    {
        gamedata::GameFolderScope scope(gamedata::game_dir(), nullptr);
        Zesty::ZestyAppBase app;
        Zesty::ResourceManager manager(&app);
        ASSERT_TRUE(manager.ParseManifest("xml/resources.xml")) << manager.GetErrorText();
        for (const char* group : {"Common", "local_en"})
            ASSERT_TRUE(manager.LoadResources(group)) << manager.GetErrorText();
        for (const auto& [id, entry] : manager.mFontMap) {
            // Each font with the characters it has.
            std::string text = "Lexorb: spell AWAY words! 0123";
            if (id.find("digits") != std::string::npos)
                text = "12:05 +350 x2 75%";
            else if (id.find("symbols") != std::string::npos)
                text = "lexorb*words";
            Tile tile;
            tile.picture = Specimen(manager.GetFont(id), text);
            tile.label = Label(id, entry->mPath);
            tiles.push_back(std::move(tile));
        }
    }
    ASSERT_GE(tiles.size(), 3u);

    // Rows from left to right, as wide as the sheet allows.
    std::vector<lexorb::tools::Point> sizes;
    for (const Tile& t : tiles)
        sizes.push_back({std::max(t.picture.width, t.label.width), t.picture.height + 4 + t.label.height});
    int height = 0;
    const auto places = lexorb::tools::layout_rows(sizes, kSheetWidth, kMargin, kGap, height);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i].x = places[i].x;
        tiles[i].y = places[i].y;
    }
    Picture sheet(kSheetWidth, height, 0xFF2B2140);
    for (const Tile& t : tiles) {
        Checker(sheet, t.x, t.y, t.picture.width, t.picture.height);
        sheet.blend(t.picture, t.x, t.y);
        sheet.blend(t.label, t.x, t.y + t.picture.height + 4);
    }
    std::string error;
    ASSERT_TRUE(lexorb::tools::write_png(sheet, LEXORB_CONTACT_SHEET, error)) << error;
    std::cout << "Contact sheet: " << LEXORB_CONTACT_SHEET << " (" << tiles.size() << " pictures)\n";
}
