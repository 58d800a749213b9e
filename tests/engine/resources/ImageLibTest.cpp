/*
 * Exercises the picture readers and writers against fixture files and against files each test
 * builds in a temporary folder. Pictures are made in memory with Filled, saved with the program's
 * writers or with the local libjpeg writers, then read back and compared pixel by pixel through
 * ExpectPixels. Damaged, oversized and mistyped inputs must come back as null rather than as
 * partial pictures. LoadImage is checked for extension lookup, mask merging and archive paths, and
 * a seeded mutation loop feeds altered bytes to every decoder. One test changes the global
 * gAlphaComposeColor and sets it back before returning.
 */
#include "engine/resources/ImageLib.h"
#include "engine/resources/PakBuilder.h"

#include "engine/resources/MutationSupport.h"
#include "platform/system/files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include <jpeglib.h>

using namespace Zesty;
using namespace Zesty::ImageLib;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

using testsupport::argb;

// Fixture pictures live under the shared test data folder; the name is appended unchanged,
// extension included.
std::string Fixture(const std::string& name)
{
    return testsupport::data_dir() + "/resources/images/" + name;
}

// The pattern of the 5 x 3 fixtures (see make_images.py).
std::uint32_t Pattern(int x, int y, bool withAlpha = true)
{
    // Arguments are alpha, red, green, blue. Alpha falls with x and y. At the far corner (4, 2)
    // the pixel is argb(155, 200, 160, 120). With withAlpha false every alpha is 255, which the
    // 16-bit RGB PNGs expect.
    return argb(withAlpha ? 255 - x * 10 - y * 30 : 255, x * 50, y * 80, (x + y) * 20);
}

// ASSERT failures inside this void helper return only from the helper, so the calling test goes on
// with its next check. Pixels are compared row-major at y * width + x, and the message names the
// first mismatching pixel.
void ExpectPixels(const Image* image, int width, int height, const std::function<std::uint32_t(int, int)>& expected)
{
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), width);
    ASSERT_EQ(image->GetHeight(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image->GetBits()[y * width + x], expected(x, y)) << "pixel " << x << "," << y;
}

// Builds the eight-entry palette the GIF fixtures use. Index 3, for example, is argb(255, 90, 165,
// 21).
std::uint32_t GifColor(int index)
{
    return argb(255, index * 30, 255 - index * 30, index * 7);
}

// Picks the palette index (x * 3 + y * 5) % 8. At (1, 1) this is 8 % 8 = 0, giving argb(255, 0,
// 255, 0).
std::uint32_t GifPattern(int x, int y)
{
    return GifColor((x * 3 + y * 5) % 8);
}

// A grey JPEG written directly with libjpeg, since the program's writer writes RGB only
// and never progressive files.
bool WriteGreyJpeg(const std::string& path, int width, int height, int grey, bool progressive = false)
{
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    // The input colour space must be set before jpeg_set_defaults, because libjpeg chooses its
    // defaults from it.
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // jpeg_simple_progression must come after jpeg_set_defaults, which would otherwise reset the
    // scan script.
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width), static_cast<JSAMPLE>(grey));
    // The same constant row is fed once per scanline until libjpeg has counted image_height lines.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(fp);
    return true;
}

// Printing inks of a picture area, 0 (none) to 255 (full): cyan, magenta, yellow, black.
struct Inks {
    // Each field is an ink amount from 0 to 255. WriteInkJpeg stores 255 minus it, so full cyan
    // becomes sample 0.
    int c, m, y, k;
};

// A four-component JPEG of 16 x 16 blocks side by side, one per ink mix, written with
// libjpeg as Adobe writes them: the values inverted (255 is no ink) and the Adobe marker
// naming the colour transform; as YCCK or as plain CMYK.
bool WriteInkJpeg(const std::string& path, const std::vector<Inks>& blocks, bool ycck)
{
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    // Each entry of blocks gets a 16-pixel-wide column, so three entries give a 48 x 16 picture.
    const int width = static_cast<int>(blocks.size()) * 16;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // jpeg_set_colorspace picks the stored form after the defaults are set. The input stays CMYK
    // in both cases, and libjpeg converts to YCCK when asked.
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One interleaved row of width * 4 samples is built once and reused for all 16 scanlines,
    // since the blocks do not change down the picture.
    std::vector<JSAMPLE> row;
    for (int x = 0; x < width; ++x) {
        const Inks& ink = blocks[static_cast<std::size_t>(x / 16)];
        for (int v : {ink.c, ink.m, ink.y, ink.k})
            row.push_back(static_cast<JSAMPLE>(255 - v));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(fp);
    return true;
}

// Image::Create starts with all-zero pixels, as CreateRefusesUnreasonableSizes checks. Every pixel
// is then overwritten with pixel(x, y) in row-major order.
std::unique_ptr<Image> Filled(int width, int height, const std::function<std::uint32_t(int, int)>& pixel)
{
    auto image = Image::Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->GetBits()[y * width + x] = pixel(x, y);
    return image;
}

} // namespace

TEST(ImageLib, PngKinds)
{
    const auto pattern = [](int x, int y) { return Pattern(x, y); };
    const auto opaque = [](int x, int y) { return Pattern(x, y, false); };
    // The four-step index gives alpha 0, 128, 255, 255. This mixes fully transparent, half
    // transparent and opaque palette entries.
    const auto palette = [](int x, int y) {
        const int i = (x + y) % 4;
        const int alpha = i == 0 ? 0 : i == 1 ? 128 : 255;
        return argb(alpha, i * 60, 255 - i * 60, i * 10);
    };
    // A 1-bit grey checkerboard: odd x + y is opaque white, even is opaque black.
    const auto grey1 = [](int x, int y) { return (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u; };
    // Alpha comes from the row and grey from the column. At (2, 1) the pixel is argb(100, 120,
    // 120, 120).
    const auto greyAlpha = [](int x, int y) { return argb(y * 100, x * 60, x * 60, x * 60); };

    const std::vector<std::pair<const char*, std::function<std::uint32_t(int, int)>>> cases = {
        {"rgba.png", pattern},
        {"rgba_interlaced.png", pattern},
        {"rgb16.png", opaque},
        {"rgb16_interlaced.png", opaque},
        {"palette.png", palette},
        {"grey1.png", grey1},
        {"grey_alpha.png", greyAlpha},
    };
    // SCOPED_TRACE adds the fixture name to any failure message from ExpectPixels.
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        ExpectPixels(LoadPNG(Fixture(name)).get(), 5, 3, expected);
    }
}

TEST(ImageLib, Tga)
{
    ExpectPixels(LoadTGA(Fixture("rgba.tga")).get(), 5, 3, [](int x, int y) { return Pattern(x, y); });
    // A 24-bit TGA is refused, so LoadTGA returns a picture only for the 32-bit fixture form.
    EXPECT_EQ(LoadTGA(Fixture("rgb24.tga")), nullptr);

    // A file cut inside its pixel data is refused.
    TempDir dir;
    const std::string full = read_file(Fixture("rgba.tga"));
    // Dropping just the final byte must already fail, so the reader cannot stop early and accept a
    // short pixel area.
    write_file(dir.file("cut.tga"), full.substr(0, full.size() - 1));
    EXPECT_EQ(LoadTGA(dir.file("cut.tga")), nullptr);
    // Ten bytes cannot hold a whole header, so this is refused before any pixel data is read.
    write_file(dir.file("header.tga"), full.substr(0, 10));
    EXPECT_EQ(LoadTGA(dir.file("header.tga")), nullptr);
}

TEST(ImageLib, Gif)
{
    // Plain and interlaced files must give the same pixels, so the interlaced row order is undone
    // on load.
    ExpectPixels(LoadGIF(Fixture("plain.gif")).get(), 7, 11, GifPattern);
    ExpectPixels(LoadGIF(Fixture("interlaced.gif")).get(), 7, 11, GifPattern);
    // First frame only; index 2 is transparent.
    ExpectPixels(LoadGIF(Fixture("animated.gif")).get(), 7, 11, [](int x, int y) {
        const int i = (x * 3 + y * 5) % 8;
        return i == 2 ? 0u : GifColor(i);
    });
    // A 64 x 40 picture with a scrambled index per pixel gives a long, varied LZW stream. For i =
    // 9 the index is (63 ^ 1) % 8 = 6.
    ExpectPixels(LoadGIF(Fixture("long.gif")).get(), 64, 40, [](int x, int y) {
        const int i = y * 64 + x;
        return GifColor(((i * 7) ^ (i >> 3)) % 8);
    });
}

TEST(ImageLib, DamagedGifs)
{
    TempDir dir;
    const std::string gif = read_file(Fixture("plain.gif"));

    // Data cut short: the image keeps its size, undecoded pixels are transparent black.
    write_file(dir.file("cut.gif"), gif.substr(0, gif.size() - 12));
    auto cut = LoadGIF(dir.file("cut.gif"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 7);
    EXPECT_EQ(cut->GetHeight(), 11);
    // The first pixel comes from intact data, while the last of the 77 pixels was never decoded
    // and stays 0.
    EXPECT_EQ(cut->GetBits()[0], GifPattern(0, 0));
    EXPECT_EQ(cut->GetBits()[7 * 11 - 1], 0u);

    std::string notGif = gif;
    // Bytes 3 and 4 sit in the version field after the signature. Overwriting them leaves a
    // version the reader refuses.
    notGif[3] = '9';
    notGif[4] = '0';
    write_file(dir.file("bad.gif"), notGif);
    EXPECT_EQ(LoadGIF(dir.file("bad.gif")), nullptr);

    // Header and colour table, then the trailer: no image.
    write_file(dir.file("noimage.gif"), gif.substr(0, 13 + 24) + ";");
    // 13 bytes of header plus a 24-byte table (8 entries of 3 bytes), then only the trailer. A
    // file with no image block gives null, not an empty picture.
    EXPECT_EQ(LoadGIF(dir.file("noimage.gif")), nullptr);

    // A minimum code size above 8 is refused.
    const std::size_t descriptor = gif.find(',', 13 + 24);
    ASSERT_NE(descriptor, std::string::npos);
    std::string bigCode = gif;
    // The descriptor is 10 bytes, so with no local table the next byte is the LZW minimum code
    // size, here raised to 12.
    bigCode[descriptor + 10] = 12;
    write_file(dir.file("code.gif"), bigCode);
    EXPECT_EQ(LoadGIF(dir.file("code.gif")), nullptr);

    // Without any colour table every pixel is transparent black.
    std::string noTable = gif.substr(0, 13) + gif.substr(13 + 24);
    // The global colour table is cut out, and clearing byte 10 (the screen descriptor's flags)
    // drops its flag too. The picture still decodes, with every pixel 0.
    noTable[10] = 0;
    write_file(dir.file("notable.gif"), noTable);
    ExpectPixels(LoadGIF(dir.file("notable.gif")).get(), 7, 11, [](int, int) { return 0u; });
}

TEST(ImageLib, JpegColourAndGrey)
{
    TempDir dir;
    // Flat colours; only the columns beside the edge feel the subsampled colour.
    auto source = Filled(32, 16, [](int x, int) { return x < 16 ? argb(255, 200, 40, 40) : argb(255, 20, 180, 60); });
    ASSERT_TRUE(WriteJPEG(dir.file("c.jpg"), *source));
    auto colour = LoadJPEG(dir.file("c.jpg"));
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->GetWidth(), 32);
    ASSERT_EQ(colour->GetHeight(), 16);
    // Columns 12 to 19 sit within four pixels of that edge, where chroma subsampling blends the
    // two colours, so they are skipped. The rest must stay opaque and within 12 per channel.
    for (int i = 0; i < 32 * 16; ++i) {
        if (i % 32 >= 12 && i % 32 < 20)
            continue;
        const std::uint32_t got = colour->GetBits()[i], want = source->GetBits()[i];
        EXPECT_EQ(got >> 24, 0xFFu);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 12) << i;
    }

    // A grey JPEG must load as opaque pixels with red, green and blue equal, each within 1 of the
    // stored 130.
    ASSERT_TRUE(WriteGreyJpeg(dir.file("g.jpg"), 9, 5, 130));
    auto grey = LoadJPEG(dir.file("g.jpg"));
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->GetWidth(), 9);
    ASSERT_EQ(grey->GetHeight(), 5);
    for (int i = 0; i < 45; ++i) {
        const std::uint32_t p = grey->GetBits()[i];
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
        EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 130, 1);
    }
}

TEST(ImageLib, JpegInksBecomeColours)
{
    TempDir dir;
    struct Block {
        Inks inks;
        std::uint32_t colour;
    };
    // The expected colours match (255 - ink) * (255 - k) / 255 per channel. For the red block: R =
    // 255 * 200 / 255 = 200, G = 55 * 200 / 255 ≈ 43, B = 155 * 200 / 255 ≈ 122.
    const std::vector<Block> blocks = {
        {{0, 0, 0, 0}, argb(255, 255, 255, 255)},       // paper
        {{255, 0, 0, 0}, argb(255, 0, 255, 255)},       // cyan
        {{0, 255, 0, 0}, argb(255, 255, 0, 255)},       // magenta
        {{0, 0, 255, 0}, argb(255, 255, 255, 0)},       // yellow
        {{0, 0, 0, 255}, argb(255, 0, 0, 0)},           // black
        {{127, 0, 0, 127}, argb(255, 64, 128, 128)},    // half cyan under half black
        {{0, 200, 100, 55}, argb(255, 200, 43, 122)},   // a red
    };
    std::vector<Inks> inks;
    for (const Block& b : blocks)
        inks.push_back(b.inks);
    for (const bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        const std::string path = dir.file(ycck ? "ycck.jpg" : "cmyk.jpg");
        ASSERT_TRUE(WriteInkJpeg(path, inks, ycck));
        // LoadImage with a .jpg path and no mask lookup reaches the JPEG reader. The inverted ink
        // values must come back as screen colours.
        auto image = LoadImage(path, false);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), static_cast<int>(blocks.size()) * 16);
        ASSERT_EQ(image->GetHeight(), 16);
        // Pixels are compared within 3 per channel. YCCK drops the first two and last two columns
        // of each block, where its half-resolution colour blends with the neighbour.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < image->GetWidth(); ++x) {
                // YCCK's colour is stored at half resolution: beside an edge it blends.
                if (ycck && (x % 16 < 2 || x % 16 >= 14))
                    continue;
                const std::uint32_t got = image->GetBits()[y * image->GetWidth() + x];
                const std::uint32_t want = blocks[static_cast<std::size_t>(x / 16)].colour;
                ASSERT_EQ(got >> 24, 0xFFu);
                for (int shift : {0, 8, 16})
                    ASSERT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 3)
                        << "pixel " << x << "," << y;
            }
    }
}

TEST(ImageLib, DamagedJpegs)
{
    TempDir dir;
    auto source = Filled(32, 32, [](int x, int y) { return argb(255, x * 8, y * 8, 100); });
    ASSERT_TRUE(WriteJPEG(dir.file("a.jpg"), *source));
    const std::string bytes = read_file(dir.file("a.jpg"));

    // An empty file and a file of plain text both give null, so an unrecognised start never yields
    // a picture.
    write_file(dir.file("empty.jpg"), "");
    EXPECT_EQ(LoadJPEG(dir.file("empty.jpg")), nullptr);
    write_file(dir.file("junk.jpg"), "this is not a picture at all");
    EXPECT_EQ(LoadJPEG(dir.file("junk.jpg")), nullptr);
    // Cut inside the scan: the rest decodes as a premature end, keeping the size.
    const std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    // Half the scan data survives. The reader still returns a picture of the full width, filling
    // what is missing as a premature end.
    write_file(dir.file("cut.jpg"), bytes.substr(0, scan + (bytes.size() - scan) / 2));
    auto cut = LoadJPEG(dir.file("cut.jpg"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 32);
    // Cut inside the header: nothing.
    write_file(dir.file("head.jpg"), bytes.substr(0, 40));
    EXPECT_EQ(LoadJPEG(dir.file("head.jpg")), nullptr);
}

// Counts every non-overlapping occurrence of the two-byte marker. Each search restarts two bytes
// after the last hit.
int CountJpegScans(const std::string& bytes)
{
    int scans = 0;
    for (std::size_t at = bytes.find("\xFF\xDA"); at != std::string::npos; at = bytes.find("\xFF\xDA", at + 2))
        ++scans;
    return scans;
}

TEST(ImageLib, JpegWorkIsBounded)
{
    // Scans without coded data decode as all-zero coefficients: mid grey.
    const auto midGrey = [](int, int) { return 0xFF808080u; };
    // The fixture must hold exactly MAX_JPEG_SCANS markers. It still decodes, to a flat
    // 0xFF808080.
    ASSERT_EQ(CountJpegScans(read_file(Fixture("progressive_100_scans.jpg"))), Image::MAX_JPEG_SCANS);
    ExpectPixels(LoadJPEG(Fixture("progressive_100_scans.jpg")).get(), 64, 48, midGrey);
    ASSERT_EQ(CountJpegScans(read_file(Fixture("progressive_101_scans.jpg"))), Image::MAX_JPEG_SCANS + 1);
    // One marker more than MAX_JPEG_SCANS and the whole load is refused, not decoded partway.
    EXPECT_EQ(LoadJPEG(Fixture("progressive_101_scans.jpg")), nullptr);

    // Refused from the header, before the picture's memory or scans are touched.
    EXPECT_EQ(LoadJPEG(Fixture("progressive_4097.jpg")), nullptr);
    EXPECT_EQ(LoadJPEG(Fixture("progressive_8192.jpg")), nullptr);
    EXPECT_EQ(LoadImage(Fixture("progressive_8192"), true), nullptr);

    // What an ordinary encoder writes as progressive still decodes.
    TempDir dir;
    // The progressive grey file written by libjpeg must have more than one scan, yet stay under
    // the limit.
    ASSERT_TRUE(WriteGreyJpeg(dir.file("p.jpg"), 40, 24, 130, true));
    ASSERT_GT(CountJpegScans(read_file(dir.file("p.jpg"))), 1);
    // Grey 130 is 0x82, and every pixel must come back as exactly 0xFF828282.
    ExpectPixels(LoadJPEG(dir.file("p.jpg")).get(), 40, 24, [](int, int) { return 0xFF828282u; });
}

TEST(ImageLib, WholeFileReadersTakeOnlyRegularFilesOfAPictureSize)
{
    TempDir dir;
    // Folders named like pictures open for reading on this system but hold no picture.
    for (const char* name : {"folder.tga", "folder.gif", "folder.jpg", "folder.png"})
        ASSERT_TRUE(platform::make_folders(dir.file(name)));
    EXPECT_EQ(LoadTGA(dir.file("folder.tga")), nullptr);
    EXPECT_EQ(LoadGIF(dir.file("folder.gif")), nullptr);
    // The extensionless lookup must skip folders, and a path ending in a slash names no file at
    // all.
    EXPECT_EQ(LoadImage(dir.file("folder"), true), nullptr);
    EXPECT_EQ(LoadImage(dir.path() + "/", true), nullptr);

    // A small picture padded to more than the largest picture file is refused unread;
    // at the limit it is still read.
    write_file(dir.file("padded.tga"), read_file(Fixture("rgba.tga")));
    // The file is padded with zero bytes past the TGA data. At MAX_FILE_BYTES + 1 it is refused
    // from its size, without being read.
    std::filesystem::resize_file(dir.file("padded.tga"), static_cast<std::uintmax_t>(Image::MAX_FILE_BYTES) + 1);
    EXPECT_EQ(LoadTGA(dir.file("padded.tga")), nullptr);
    // At exactly MAX_FILE_BYTES the file is read, and the trailing padding does not change the 5 x
    // 3 result.
    std::filesystem::resize_file(dir.file("padded.tga"), static_cast<std::uintmax_t>(Image::MAX_FILE_BYTES));
    ExpectPixels(LoadTGA(dir.file("padded.tga")).get(), 5, 3, [](int x, int y) { return Pattern(x, y); });
}

TEST(ImageLib, PngRoundTripAndWriterFailures)
{
    TempDir dir;
    // Alpha x * 40 is 0 in the first column. An exact round trip means the colour of fully
    // transparent pixels is kept too.
    auto source = Filled(6, 4, [](int x, int y) { return argb(x * 40, y * 60, x * 30, 255 - y * 20); });
    ASSERT_TRUE(WritePNG(dir.file("out.png"), *source));
    ExpectPixels(LoadPNG(dir.file("out.png")).get(), 6, 4, [&](int x, int y) { return source->GetBits()[y * 6 + x]; });

    // A lent buffer is written and never freed by the image.
    std::uint32_t lent[2] = {0x80FF0000u, 0xFF00FF00u};
    {
        // view wraps lent without owning it. Once view is destroyed, lent is read again as the
        // expected values, so the buffer must outlive the image untouched.
        Image view(2, 1, lent);
        ASSERT_TRUE(WritePNG(dir.file("lent.png"), view));
    }
    ExpectPixels(LoadPNG(dir.file("lent.png")).get(), 2, 1, [&](int x, int) { return lent[x]; });

    // The writers return false when the folder is missing. They also return false for a
    // default-constructed Image with no pixels.
    EXPECT_FALSE(WritePNG(dir.file("no/such/folder/x.png"), *source));
    EXPECT_FALSE(WriteJPEG(dir.file("no/such/folder/x.jpg"), *source));
    Image empty;
    EXPECT_FALSE(WritePNG(dir.file("e.png"), empty));
    EXPECT_FALSE(WriteJPEG(dir.file("e.jpg"), empty));

    // A damaged PNG fails cleanly.
    const std::string png = read_file(dir.file("out.png"));
    write_file(dir.file("cut.png"), png.substr(0, png.size() - 30));
    EXPECT_EQ(LoadPNG(dir.file("cut.png")), nullptr);
    // Flipping bits in one early byte of a valid PNG must make LoadPNG return null rather than a
    // damaged picture.
    std::string crc = png;
    crc[40] = static_cast<char>(crc[40] ^ 0x55);
    write_file(dir.file("crc.png"), crc);
    EXPECT_EQ(LoadPNG(dir.file("crc.png")), nullptr);
}

TEST(ImageLib, LoadImageChoosesTheDecoderByExtension)
{
    TempDir dir;
    // pic.tga is not a 32-bit TGA, pic.png decodes, pic.gif would too: PNG wins.
    write_file(dir.file("pic.tga"), read_file(Fixture("rgb24.tga")));
    write_file(dir.file("pic.png"), read_file(Fixture("rgba.png")));
    write_file(dir.file("pic.gif"), read_file(Fixture("plain.gif")));
    write_file(dir.file("pic.bmp"), read_file(Fixture("rgba.png")));
    write_file(dir.file("only.gif"), read_file(Fixture("plain.gif")));
    // Short byte strings under .j2k and .jp2 names. Both are expected to give null.
    write_file(dir.file("pic.j2k"), "\xFF\x4F\xFF\x51");
    write_file(dir.file("pic.jp2"), "\0\0\0\x0CjP  ");

    auto pattern = [](int x, int y) { return Pattern(x, y); };
    // An extensionless name loads the 5 x 3 PNG pattern. This holds even though pic.tga and
    // pic.gif also exist.
    ExpectPixels(LoadImage(dir.file("pic"), false).get(), 5, 3, pattern);
    // An upper-case extension must still give the PNG picture.
    ExpectPixels(LoadImage(dir.file("pic.PNG"), false).get(), 5, 3, pattern);
    // With only a .gif present, the extensionless lookup falls through to the GIF reader.
    ExpectPixels(LoadImage(dir.file("only"), false).get(), 7, 11, GifPattern);
    // An explicit .tga extension uses only the TGA reader. It gives null without trying the PNG or
    // GIF of the same stem.
    EXPECT_EQ(LoadImage(dir.file("pic.tga"), false), nullptr);
    // PNG bytes under a .bmp name are refused: the decoder follows the extension, not the content.
    EXPECT_EQ(LoadImage(dir.file("pic.bmp"), false), nullptr);
    EXPECT_EQ(LoadImage(dir.file("pic.j2k"), false), nullptr);
    EXPECT_EQ(LoadImage(dir.file("pic.jp2"), false), nullptr);
    EXPECT_EQ(LoadImage(dir.file("missing"), false), nullptr);
    // A dot in a folder name is no extension.
    platform::make_folders(dir.file("v1.2"));
    write_file(dir.file("v1.2/pic.png"), read_file(Fixture("rgba.png")));
    // The dot in v1.2 belongs to a folder, so pic is still extensionless and resolves to pic.png.
    ExpectPixels(LoadImage(dir.file("v1.2/pic"), false).get(), 5, 3, pattern);
}

TEST(ImageLib, AlphaPictures)
{
    TempDir dir;
    auto colour = Filled(4, 2, [](int x, int y) { return argb(255, x * 10, y * 10, 7); });
    // The mask's blue channel, x * 50 + y, becomes the merged alpha. At (3, 1) that is 151.
    auto mask = Filled(4, 2, [](int x, int y) { return argb(255, 1, 2, x * 50 + y); });
    auto smallMask = Filled(2, 2, [](int, int) { return argb(255, 0, 0, 9); });

    ASSERT_TRUE(WritePNG(dir.file("a.png"), *colour));
    ASSERT_TRUE(WritePNG(dir.file("_a.png"), *mask));
    ASSERT_TRUE(WritePNG(dir.file("b.png"), *colour));
    ASSERT_TRUE(WritePNG(dir.file("b_.png"), *mask));
    ASSERT_TRUE(WritePNG(dir.file("c.png"), *colour));
    ASSERT_TRUE(WritePNG(dir.file("_c.png"), *smallMask));
    ASSERT_TRUE(WritePNG(dir.file("_maskonly.png"), *mask));

    // The merged picture keeps the colour file's red, green and blue and takes alpha from the
    // mask's blue.
    const auto merged = [](int x, int y) { return argb(x * 50 + y, x * 10, y * 10, 7); };
    ExpectPixels(LoadImage(dir.file("a.png"), true).get(), 4, 2, merged);
    ExpectPixels(LoadImage(dir.file("a"), true).get(), 4, 2, merged);
    // Without alpha lookup the mask is ignored.
    ExpectPixels(LoadImage(dir.file("a.png"), false).get(), 4, 2, [](int x, int y) { return argb(255, x * 10, y * 10, 7); });
    // A name without extension also finds name + "_".
    ExpectPixels(LoadImage(dir.file("b"), true).get(), 4, 2, merged);
    // The b_ mask is found only for the extensionless name. With ".png" given, pixel 5 (x 1, y 1)
    // keeps alpha 255.
    EXPECT_EQ(LoadImage(dir.file("b.png"), true)->GetBits()[5], argb(255, 10, 10, 7));
    // A mask of another size leaves the picture alone.
    ExpectPixels(LoadImage(dir.file("c.png"), true).get(), 4, 2, [](int x, int y) { return argb(255, x * 10, y * 10, 7); });
    // Only the mask: a picture of the alpha colour with that mask.
    ExpectPixels(LoadImage(dir.file("maskonly.png"), true).get(), 4, 2, [](int x, int y) { return argb(x * 50 + y, 255, 255, 255); });
    // gAlphaComposeColor is global: it sets the colour of mask-only pictures.
    gAlphaComposeColor = 0x102030;
    ExpectPixels(LoadImage(dir.file("maskonly.png"), true).get(), 4, 2, [](int x, int y) { return argb(x * 50 + y, 0x10, 0x20, 0x30); });
    // Restored to 0xFFFFFF so later tests see the default white.
    gAlphaComposeColor = 0xFFFFFF;
    // Neither the picture nor a mask exists, so null is returned.
    EXPECT_EQ(LoadImage(dir.file("nothing.png"), true), nullptr);
}

TEST(ImageLib, PicturesComeThroughTheArchive)
{
    TempDir dir;
    std::string image, error;
    // Archive names use backslashes and lower case. The mask _p.png sits beside p.png.
    ASSERT_TRUE(MakePakImage({
        {"imgtest\\p.png", read_file(Fixture("rgba.png")), 0},
        {"imgtest\\_p.png", read_file(Fixture("grey_alpha.png")), 0},
        {"imgtest\\g.gif", read_file(Fixture("plain.gif")), 0},
        {"imgtest\\t.tga", read_file(Fixture("rgba.tga")), 0},
    }, image, error));
    write_file(dir.file("img.pak"), image);
    // Once registered, LoadImage finds archive entries regardless of case or slash direction, and
    // without an extension. "ImgTest/P" gets the PNG merged with the grey_alpha mask, whose blue
    // channel is x * 60.
    ASSERT_TRUE(gPakInterface->AddPakFile(dir.file("img.pak")));
    // The alpha comes from the mask's blue channel (x * 60).
    ExpectPixels(LoadImage("ImgTest/P", true).get(), 5, 3, [](int x, int y) { return (Pattern(x, y) & 0xFFFFFF) | static_cast<std::uint32_t>(x * 60) << 24; });
    ExpectPixels(LoadImage("imgtest\\g.gif", false).get(), 7, 11, GifPattern);
    ExpectPixels(LoadImage("imgtest/t", false).get(), 5, 3, [](int x, int y) { return Pattern(x, y); });
}

TEST(ImageLib, CreateRefusesUnreasonableSizes)
{
    EXPECT_EQ(Image::Create(0, 5), nullptr);
    EXPECT_EQ(Image::Create(5, -1), nullptr);
    // Zero or negative sides are refused, as is a side over MAX_SIDE.
    EXPECT_EQ(Image::Create(Image::MAX_SIDE + 1, 1), nullptr);
    // Each side is within MAX_SIDE here, yet the square is still refused, so the whole area has
    // its own bound.
    EXPECT_EQ(Image::Create(Image::MAX_SIDE, Image::MAX_SIDE), nullptr);
    auto ok = Image::Create(3, 2);
    ASSERT_NE(ok, nullptr);
    // A created picture starts with every pixel 0, transparent black.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ok->GetBits()[i], 0u);
}

TEST(ImageLib, FuzzedPicturesNeverCrash)
{
    TempDir dir;
    auto source = Filled(12, 9, [](int x, int y) { return argb(255, x * 20, y * 25, 90); });
    ASSERT_TRUE(WriteJPEG(dir.file("s.jpg"), *source));
    // A two-block YCCK file joins the seeds so the inverted-ink path is also fed mutated bytes.
    ASSERT_TRUE(WriteInkJpeg(dir.file("ycck.jpg"), {{0, 200, 100, 55}, {255, 0, 0, 0}}, true));
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {".png", read_file(Fixture("rgba.png"))},
        {".png", read_file(Fixture("palette.png"))},
        {".png", read_file(Fixture("rgb16_interlaced.png"))},
        {".gif", read_file(Fixture("interlaced.gif"))},
        {".gif", read_file(Fixture("animated.gif"))},
        {".gif", read_file(Fixture("long.gif"))},
        {".tga", read_file(Fixture("rgba.tga"))},
        {".jpg", read_file(dir.file("s.jpg"))},
        {".jpg", read_file(Fixture("progressive_101_scans.jpg"))},
        {".jpg", read_file(Fixture("progressive_8192.jpg"))},
        {".jpg", read_file(dir.file("ycck.jpg"))},
    };
    // A fixed seed makes the 5000 mutations the same on every run, so a failing input can be
    // reproduced.
    mutation::Mutator m(4242);
    int decoded = 0;
    // The seeds are used in turn by index modulo their count, about 455 mutations each.
    for (int i = 0; i < 5000; ++i) {
        const auto& [ext, bytes] = seeds[i % seeds.size()];
        const std::string input = m.mutate(bytes);
        // FuzzImageReader picks a decoder from ext. A result of 0 or more counts as a decoded
        // picture.
        if (FuzzImageReader(ext, reinterpret_cast<const std::uint8_t*>(input.data()), input.size()) >= 0)
            ++decoded;
    }
    // More than 200 successes shows many mutations still reach full decoding rather than failing
    // at the first check.
    EXPECT_GT(decoded, 200);
}
