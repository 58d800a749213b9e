// JPEG 2000 pictures through the system's OpenJPEG, loaded at run time. The pictures are
// made by the library's own encoder tool from pixels the test writes, losslessly.
#include "engine/resources/ImageLib.h"
#include "engine/resources/J2kTestFiles.h"
#include "engine/resources/PakBuilder.h"

#include "platform/system/j2k_codec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Zesty;
using namespace Zesty::ImageLib;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
using j2k_test_files::Be;
using j2k_test_files::Box;
using j2k_test_files::MemoryStream;
using j2k_test_files::Segment;

namespace {

using testsupport::argb;

constexpr int kWidth = 5;
constexpr int kHeight = 3;

// The samples of pixel (x, y): red (or grey), green, blue, alpha.
std::vector<int> Samples(int x, int y)
{
    return {x * 50, y * 80 + 10, (x + y) * 20, 255 - x * 10 - y * 30};
}

struct Kind {
    const char* name;
    int depth;       // components
    const char* tuple;
    bool wide;       // 16 bits a sample
    std::function<std::uint32_t(int, int)> expected;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"grey", 1, "GRAYSCALE", false, [](int x, int y) { const int g = Samples(x, y)[0]; return argb(255, g, g, g); }},
        {"grey_alpha", 2, "GRAYSCALE_ALPHA", false,
         [](int x, int y) { const auto s = Samples(x, y); return argb(s[3], s[0], s[0], s[0]); }},
        {"rgb", 3, "RGB", false, [](int x, int y) { const auto s = Samples(x, y); return argb(255, s[0], s[1], s[2]); }},
        {"rgba", 4, "RGB_ALPHA", false, [](int x, int y) { const auto s = Samples(x, y); return argb(s[3], s[0], s[1], s[2]); }},
        {"rgb16", 3, "RGB", true, [](int x, int y) { const auto s = Samples(x, y); return argb(255, s[0], s[1], s[2]); }},
    };
    return kinds;
}

// A PAM file of the pattern: the encoder's input. Two-component pictures take the
// alpha sample second; 16-bit ones repeat each byte (v x 257).
std::string Pam(const Kind& kind)
{
    std::string pam = "P7\nWIDTH " + std::to_string(kWidth) + "\nHEIGHT " + std::to_string(kHeight) + "\nDEPTH "
        + std::to_string(kind.depth) + "\nMAXVAL " + (kind.wide ? "65535" : "255") + "\nTUPLTYPE " + kind.tuple + "\nENDHDR\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            auto s = Samples(x, y);
            if (kind.depth == 2)
                s[1] = s[3];
            for (int c = 0; c < kind.depth; ++c) {
                pam += static_cast<char>(s[c]);
                if (kind.wide)
                    pam += static_cast<char>(s[c]);
            }
        }
    return pam;
}

// A PAM file encoded by the encoder tool with its options, as a ".j2k" or ".jp2" file;
// empty when the tool fails.
std::string EncodePam(const TempDir& dir, const std::string& name, const std::string& pam, const std::string& options,
                      const std::string& extension)
{
    const std::string in = dir.file(name + ".pam");
    const std::string out = dir.file(name + "_encoded" + extension);
    write_file(in, pam);
    const std::string command = "opj_compress " + options + " -i '" + in + "' -o '" + out + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return read_file(out);
}

// The picture as a ".j2k" or ".jp2" file; empty when the encoder tool fails.
std::string Encode(const TempDir& dir, const Kind& kind, const std::string& extension)
{
    // One resolution level: the default five need a picture of at least 16 x 16.
    return EncodePam(dir, kind.name, Pam(kind), "-n 1", extension);
}

void ExpectPixels(const Image* image, const std::function<std::uint32_t(int, int)>& expected)
{
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), kWidth);
    ASSERT_EQ(image->GetHeight(), kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(image->GetBits()[y * kWidth + x], expected(x, y)) << "pixel " << x << "," << y;
}

// The readers' picture limits, as the picture reader gives them to the codec.
constexpr platform::J2kPictureLimit kReadersLimit{static_cast<std::uint32_t>(Image::MAX_SIDE),
                                                  static_cast<std::uint64_t>(Image::MAX_PIXELS)};

// Decodes bytes as the decode helper does for the picture reader, sizes within the
// readers' limits; empty when nothing decodes. In this process: the loops below decode
// thousands of files, and a process each would take minutes.
std::vector<std::uint32_t> DecodedPixels(const std::string& bytes)
{
    MemoryStream source(bytes);
    platform::J2kLibraryDecoder decoder;
    if (!decoder.open(source.Stream(), kReadersLimit))
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(decoder.width()) * decoder.height());
    if (!decoder.decode(pixels.data(), static_cast<std::size_t>(decoder.width())))
        return {};
    return pixels;
}

bool Decodes(const std::string& bytes)
{
    return !DecodedPixels(bytes).empty();
}

// Every test starts with the codec loaded, as the application loads it.
class J2KTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadJ2KCodec()) << "install libopenjp2-7"; }
    void TearDown() override { LoadJ2KCodec(); }
};

struct J2KCase {
    std::string name;
    const Kind* kind;
    std::string extension;
};

std::vector<J2KCase> J2KCases()
{
    std::vector<J2KCase> cases;
    for (const Kind& kind : Kinds())
        for (const char* extension : {".j2k", ".jp2"})
            cases.push_back({std::string(kind.name) + extension, &kind, extension});
    return cases;
}

class J2KKinds : public J2KTest, public ::testing::WithParamInterface<J2KCase> {};

TEST_P(J2KKinds, DecodeFromTheDiskAndTheArchive)
{
    const J2KCase& c = GetParam();
    TempDir dir;
    const std::string file = Encode(dir, *c.kind, c.extension);
    ASSERT_FALSE(file.empty()) << "opj_compress failed (install libopenjp2-tools)";

    write_file(dir.file("pic" + c.extension), file);
    ExpectPixels(LoadImage(dir.file("pic" + c.extension), false).get(), c.kind->expected);
    ExpectPixels(LoadImage(dir.file("pic"), false).get(), c.kind->expected);

    // Each case packs its own archive under a folder of its own name.
    std::string image, error;
    const std::string folder = "j2ktest_" + testsupport::case_name(c.name);
    ASSERT_TRUE(MakePakImage({{folder + "\\pic" + c.extension, file, 0}}, image, error)) << error;
    write_file(dir.file("j2k.pak"), image);
    ASSERT_TRUE(gPakInterface->AddPakFile(dir.file("j2k.pak")));
    ExpectPixels(LoadImage(folder + "/PIC" + c.extension, false).get(), c.kind->expected);
    ExpectPixels(LoadImage(folder + "\\pic", false).get(), c.kind->expected);
}

INSTANTIATE_TEST_SUITE_P(ImageLib, J2KKinds, ::testing::ValuesIn(J2KCases()), testsupport::ByNameField());

TEST_F(J2KTest, TheFirstBytesTellTheKindNotTheName)
{
    TempDir dir;
    const Kind& rgb = Kinds()[2];
    // A codestream named ".jp2" and a JP2 file named ".j2k" load all the same.
    write_file(dir.file("swapped.jp2"), Encode(dir, rgb, ".j2k"));
    write_file(dir.file("swapped.j2k"), Encode(dir, rgb, ".jp2"));
    ExpectPixels(LoadImage(dir.file("swapped.jp2"), false).get(), rgb.expected);
    ExpectPixels(LoadImage(dir.file("swapped.j2k"), false).get(), rgb.expected);
    // Other pictures under these names are refused.
    write_file(dir.file("png.j2k"), read_file(testsupport::data_dir() + "/resources/images/rgba.png"));
    EXPECT_EQ(LoadImage(dir.file("png.j2k"), false), nullptr);
    write_file(dir.file("empty.jp2"), "");
    EXPECT_EQ(LoadImage(dir.file("empty.jp2"), false), nullptr);

    const std::uint8_t codestream[] = {0xFF, 0x4F, 0xFF, 0x51};
    const std::uint8_t jp2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    EXPECT_EQ(platform::j2k_format(codestream, sizeof codestream), platform::J2kFormat::Codestream);
    EXPECT_EQ(platform::j2k_format(jp2, sizeof jp2), platform::J2kFormat::Jp2);
    EXPECT_EQ(platform::j2k_format(jp2, sizeof jp2 - 1), platform::J2kFormat::Unknown);
    EXPECT_EQ(platform::j2k_format(codestream, 3), platform::J2kFormat::Unknown);
}

TEST_F(J2KTest, WithoutTheLibraryNothingLoads)
{
    TempDir dir;
    const Kind& rgb = Kinds()[2];
    write_file(dir.file("pic.j2k"), Encode(dir, rgb, ".j2k"));
    ExpectPixels(LoadImage(dir.file("pic.j2k"), false).get(), rgb.expected);

    FreeJ2KCodec();
    EXPECT_FALSE(platform::j2k_codec_loaded());
    EXPECT_EQ(LoadImage(dir.file("pic.j2k"), false), nullptr);
    // An absent library, or one without the codec's entry points, leaves it unloaded.
    EXPECT_FALSE(platform::load_j2k_codec("libopenjp2-absent.so.7"));
    EXPECT_FALSE(platform::load_j2k_codec("libz.so.1"));
    EXPECT_FALSE(platform::j2k_codec_loaded());
    EXPECT_EQ(platform::j2k_codec_version(), "");
    EXPECT_EQ(LoadImage(dir.file("pic.j2k"), false), nullptr);

    ASSERT_TRUE(LoadJ2KCodec());
    EXPECT_EQ(platform::j2k_codec_version().substr(0, 2), "2.");
    ExpectPixels(LoadImage(dir.file("pic.j2k"), false).get(), rgb.expected);
}

TEST_F(J2KTest, CutFilesGiveNothing)
{
    TempDir dir;
    const Kind& rgba = Kinds()[3];
    for (const char* extension : {".j2k", ".jp2"}) {
        SCOPED_TRACE(extension);
        const std::string file = Encode(dir, rgba, extension);
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(Decodes(file));
        // Only the end-of-codestream marker (the last two bytes) may be missing.
        for (std::size_t size = 0; size + 2 < file.size(); ++size)
            ASSERT_FALSE(Decodes(file.substr(0, size))) << size << " of " << file.size() << " bytes";
        write_file(dir.file("cut.j2k"), file.substr(0, file.size() / 2));
        EXPECT_EQ(LoadJ2K(dir.file("cut.j2k")), nullptr);
    }
}

TEST_F(J2KTest, DamagedFilesNeverCrash)
{
    TempDir dir;
    const Kind& rgba = Kinds()[3];
    for (const char* extension : {".j2k", ".jp2"}) {
        const std::string file = Encode(dir, rgba, extension);
        ASSERT_FALSE(file.empty());
        // Every byte changed in turn, each in a different way; most decode to nothing. The
        // picture's width and height are left alone: at any size within the limits the
        // picture decodes, and a large one takes long.
        const std::size_t codestream = file.find("\xFF\x4F\xFF\x51");
        ASSERT_NE(codestream, std::string::npos);
        for (std::size_t at = 0; at < file.size(); ++at) {
            if (at >= codestream + 8 && at < codestream + 16)
                continue;
            std::string damaged = file;
            damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ (1u << (at % 8) | 0x80u));
            Decodes(damaged);
        }
    }
}

// The header's picture size (Xsiz, Ysiz) and its one tile's (XTsiz, YTsiz) set to w x h.
std::string WithSize(std::string codestream, std::uint32_t w, std::uint32_t h)
{
    // SOC, then SIZ: marker, length, capabilities, then the 32-bit fields from byte 8.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            codestream[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(8, w);
    put(12, h);
    put(24, w);
    put(28, h);
    return codestream;
}

TEST_F(J2KTest, PicturesBeyondTheReadersLimitsGiveNothing)
{
    TempDir dir;
    const std::string file = Encode(dir, Kinds()[2], ".j2k");
    ASSERT_GT(file.size(), 32u);
    struct Size {
        std::uint32_t w, h;
    };
    for (const Size s : {Size{4097, 4096}, Size{32769, 1}, Size{0x7FFFFFFF, 3}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const std::string big = WithSize(file, s.w, s.h);
        write_file(dir.file("big.j2k"), big);
        // The picture is refused on its header's size alone.
        MemoryStream source(big);
        platform::J2kDecoder decoder;
        EXPECT_FALSE(decoder.open(source.Stream(), kReadersLimit));
        EXPECT_NE(decoder.error().find("Picture too large"), std::string::npos) << decoder.error();
        EXPECT_EQ(LoadJ2K(dir.file("big.j2k")), nullptr);
    }
}

// Headers written byte by byte: a codestream of one tile-part a tile, its data one byte.

struct Header {
    std::uint32_t w = 16, h = 12;
    std::uint32_t tile_w = 0, tile_h = 0; // 0: one tile
    int components = 1;
    int layers = 1;
    int levels = 0;
    int block = 4;      // code-block exponent less 2: 64 x 64
    int precinct = -1;  // exponent of every precinct side, -1 for none given
    int subsampling = 1;
    std::string main_header; // marker segments after the quantisation default
    std::string tile_header; // marker segments in every tile-part's header
    int tile_parts = 1;      // of the first tile
};

std::string Cod(int layers, int levels, int block, int precinct)
{
    std::string body;
    body += static_cast<char>(precinct >= 0 ? 1 : 0);
    body += '\0'; // layer-resolution-component-position
    body += Be(static_cast<std::uint32_t>(layers), 2);
    body += '\0'; // no component transform
    body += static_cast<char>(levels);
    body += static_cast<char>(block);
    body += static_cast<char>(block);
    body += '\0';
    body += '\1'; // reversible
    if (precinct >= 0)
        for (int r = 0; r <= levels; ++r)
            body += static_cast<char>(precinct | precinct << 4);
    return Segment(0xFF52, body);
}

// One tile-part of tile t, its header the given segments, its data one byte.
std::string TilePart(std::uint64_t t, int part, const std::string& header)
{
    const std::string rest = header + "\xFF\x93" + std::string(1, '\0');
    return Be(0xFF90, 2) + Be(10, 2) + Be(t, 2) + Be(12 + rest.size(), 4) + static_cast<char>(part) + '\0' + rest;
}

// The main header of h, up to its first tile-part.
std::string MainHeader(const Header& h)
{
    const std::uint32_t tw = h.tile_w ? h.tile_w : h.w, th = h.tile_h ? h.tile_h : h.h;
    std::string siz = Be(0, 2) + Be(h.w, 4) + Be(h.h, 4) + Be(0, 4) + Be(0, 4) + Be(tw, 4) + Be(th, 4) + Be(0, 4)
        + Be(0, 4) + Be(static_cast<std::uint32_t>(h.components), 2);
    for (int c = 0; c < h.components; ++c)
        siz += std::string{'\x07', static_cast<char>(c == 0 ? 1 : h.subsampling), static_cast<char>(c == 0 ? 1 : h.subsampling)};
    return "\xFF\x4F" + Segment(0xFF51, siz) + Cod(h.layers, h.levels, h.block, h.precinct)
        + Segment(0xFF5C, std::string(1, '\x40') + std::string(1 + 3 * h.levels, '\x40')) + h.main_header;
}

std::string Codestream(const Header& h)
{
    const std::uint32_t tw = h.tile_w ? h.tile_w : h.w, th = h.tile_h ? h.tile_h : h.h;
    std::string out = MainHeader(h);
    const std::uint64_t tiles = std::uint64_t((h.w + tw - 1) / tw) * ((h.h + th - 1) / th);
    for (std::uint64_t t = 0; t < tiles; ++t)
        for (int part = 0; part < (t == 0 ? h.tile_parts : 1); ++part)
            out += TilePart(t, part, h.tile_header);
    return out + "\xFF\xD9";
}

// A JP2 file's signature and file type boxes.
std::string Jp2Start()
{
    return Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be(0, 4) + "jp2 ");
}

std::string ImageHeaderBox(const Header& h)
{
    return Box("ihdr", Be(h.h, 4) + Be(h.w, 4) + Be(static_cast<std::uint32_t>(h.components), 2)
                           + std::string("\x07\x07\x00\x00", 4));
}

// A colour box of an enumerated colour space.
std::string ColourBox(std::uint32_t space)
{
    return Box("colr", std::string("\x01\x00\x00", 3) + Be(space, 4));
}

// A JP2 file around the codestream of h: signature, file type, header (image header and
// an enumerated colour space), codestream.
std::string Jp2(const Header& h, std::uint32_t colour, bool with_codestream = true)
{
    std::string file = Jp2Start() + Box("jp2h", ImageHeaderBox(h) + ColourBox(colour));
    if (with_codestream)
        file += Box("jp2c", Codestream(h));
    return file;
}

// Component transform segments (MCT) of bytes in all, of at most 65000 bytes each.
std::string TransformSegments(std::size_t bytes)
{
    std::string out;
    for (std::uint32_t index = 0; bytes > 0; ++index) {
        const std::size_t n = std::min<std::size_t>(bytes, 65000);
        // Zmct, Imct (a decorrelation of 16-bit integers, the index), Ymct, the data.
        out += Segment(0xFF74, Be(0, 2) + Be(1u << 8 | index, 2) + Be(0, 2) + std::string(n, '\0'));
        bytes -= n;
    }
    return out;
}

Header With(std::function<void(Header&)> change)
{
    Header h;
    change(h);
    return h;
}

// The largest picture the readers take, of four components, with code-blocks of 64 x 64.
Header Largest(std::function<void(Header&)> change)
{
    return With([&](Header& h) {
        h.w = h.h = 4096, h.components = 4;
        change(h);
    });
}

// A COC for each component of h, with code-blocks of 64 x 64.
std::string ComponentStyles(const Header& h)
{
    std::string out;
    for (int c = 0; c < h.components; ++c)
        out += Segment(0xFF53, std::string{static_cast<char>(c), '\0', '\0', '\x04', '\x04', '\0', '\1'});
    return out;
}

// A codestream of count tile-parts of tile 0 whose lengths (Psot, 16) end inside their
// own headers: each header is a comment segment holding the next tile-part's SOT, and the
// last tile-part has one byte of data.
std::string OverlappingTileParts(int count)
{
    std::string file = Codestream(Header());
    file.erase(file.find("\xFF\x90")); // the main header alone
    for (int part = 0; part < count; ++part)
        file += Be(0xFF90, 2) + Be(10, 2) + Be(0, 2) + Be(16, 4) + static_cast<char>(part) + '\0' + Be(0xFF64, 2) + Be(14, 2);
    return file + Be(0xFF90, 2) + Be(10, 2) + Be(0, 2) + Be(15, 4) + static_cast<char>(count) + '\0' + "\xFF\x93" + '\0'
        + "\xFF\xD9";
}

struct HostileCase {
    std::string name;
    std::function<std::string()> file;
    std::string error; // the start of the reason given
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<HostileCase> HostileCases()
{
    return {
        // 64521 x 7 pixels in 7169 tiles of 9 x 7: the library set up every tile first.
        {"wide_picture_in_7169_tiles",
         [] { return Codestream(With([](Header& h) { h.w = 64521, h.h = 7, h.tile_w = 9, h.tile_h = 7, h.components = 3; })); },
         "Picture too large: 64521 x 7 pixels"},
        {"side_beyond_the_limit", [] { return Codestream(With([](Header& h) { h.w = 32769, h.h = 1; })); },
         "Picture too large"},
        {"pixels_beyond_the_limit", [] { return Codestream(With([](Header& h) { h.w = 4097, h.h = 4096; })); },
         "Picture too large"},
        {"65536_tiles_within_the_size_limit",
         [] { return Codestream(With([](Header& h) { h.w = h.h = 4096, h.tile_w = h.tile_h = 16; })); },
         "Too many tiles: 65536"},
        {"64001_quality_layers", [] { return Codestream(With([](Header& h) { h.layers = 64001; })); },
         "Too many quality layers: 64001"},
        {"64001_quality_layers_in_a_tile_part_header",
         [] { return Codestream(With([](Header& h) { h.tile_header = Cod(64001, 0, 4, -1); })); },
         "Too many quality layers: 64001"},
        // 1 x 1 precincts: 256 x 256 x 3 x 64 packets.
        {"one_pixel_precincts",
         [] { return Codestream(With([](Header& h) { h.w = h.h = 256, h.components = 3, h.layers = 64, h.precinct = 0; })); },
         "Too many packets"},
        {"one_pixel_precincts_in_a_tile_part_header",
         [] {
             return Codestream(With([](Header& h) { h.w = h.h = 256, h.components = 3, h.tile_header = Cod(64, 0, 4, 0); }));
         },
         "Too many packets"},
        // 4 x 4 code-blocks on the largest picture.
        {"tiny_code_blocks",
         [] { return Codestream(With([](Header& h) { h.w = h.h = 4096, h.components = 4, h.block = 0; })); },
         "Too many code-blocks"},
        {"five_components", [] { return Codestream(With([](Header& h) { h.components = 5; })); },
         "Pictures of 5 components are not supported"},
        {"tiles_of_no_size",
         [] {
             std::string file = Codestream(Header());
             file.replace(24, 4, Be(0, 4)); // XTsiz
             return file;
         },
         "Damaged picture header"},
        {"70000_tile_parts", [] { return Codestream(With([](Header& h) { h.tile_parts = 70000; })); },
         "Too many tile-parts"},
        // OpenJPEG reads on through the segment of a marker it does not know, two bytes at
        // a time, and applies the coding style it finds there: 4 x 4 code-blocks on the
        // largest picture, 109 bytes that took 20 s and 2 GB.
        {"coding_style_inside_an_unknown_marker_segment",
         [] { return Codestream(Largest([](Header& h) { h.main_header = Segment(0xFF70, Cod(1, 0, 0, -1)); })); },
         "Unexpected marker FF70 in the codestream header"},
        {"coding_style_inside_a_reserved_marker_segment",
         [] { return Codestream(Largest([](Header& h) { h.main_header = Segment(0xFF30, Cod(1, 0, 0, -1)); })); },
         "Unexpected marker FF30 in the codestream header"},
        {"coding_style_inside_an_end_of_codestream_segment",
         [] { return Codestream(Largest([](Header& h) { h.main_header = Segment(0xFFD9, Cod(1, 0, 0, -1)); })); },
         "Unexpected marker FFD9 in the codestream header"},
        {"coding_style_inside_an_unknown_marker_segment_of_a_tile_part",
         [] { return Codestream(Largest([](Header& h) { h.tile_header = Segment(0xFF70, Cod(1, 0, 0, -1)); })); },
         "Unexpected marker FF70 in a tile-part header"},
        // Each tile-part's length (Psot) ends inside its header, at the next tile-part's
        // SOT: the header's comment segment holds it, and the next comment holds the one
        // after. Each header walked on through all later ones.
        {"1024_overlapping_tile_parts", [] { return OverlappingTileParts(1024); }, "Damaged tile-part header"},
        {"tile_part_header_longer_than_its_tile_part",
         [] {
             std::string file = Codestream(
                 With([](Header& h) { h.tile_header = Segment(0xFF64, std::string("\0\1", 2) + std::string(20, 'x')); }));
             const std::size_t sot = file.find("\xFF\x90");
             file.replace(sot + 6, 4, Be(20, 4)); // Psot: the comment runs past it
             return file;
         },
         "Damaged tile-part header"},
        {"jp2_wide_picture_in_7169_tiles",
         [] {
             return Jp2(With([](Header& h) { h.w = 64521, h.h = 7, h.tile_w = 9, h.tile_h = 7; }), 16);
         },
         "Picture too large"},
        {"jp2_64001_quality_layers", [] { return Jp2(With([](Header& h) { h.layers = 64001; }), 17); },
         "Too many quality layers"},
        {"jp2_in_cmyk", [] { return Jp2(With([](Header& h) { h.components = 4; }), 12); },
         "Colour space 12 is not supported"},
        {"jp2_sycc_of_one_component", [] { return Jp2(Header(), 18); }, "An sYCC picture needs 3 components"},
        {"jp2_without_a_codestream", [] { return Jp2(Header(), 16, false); }, "Damaged JP2 file"},
        // The library sets every component from a COD over the COCs before it: 4 x 4
        // code-blocks on the largest picture, 138 bytes that took 10 s and 1.9 GB.
        {"coding_style_after_the_component_styles",
         [] {
             const Header h = Largest([](Header&) {});
             return MainHeader(h) + ComponentStyles(h) + Cod(1, 0, 0, -1) + TilePart(0, 0, "") + "\xFF\xD9";
         },
         "Too many code-blocks"},
        {"coding_style_after_the_component_styles_in_a_tile_part_header",
         [] { return Codestream(Largest([](Header& h) { h.tile_header = ComponentStyles(h) + Cod(1, 0, 0, -1); })); },
         "Too many code-blocks"},
        // The library copies them into each of the 1024 tiles: 1 GB.
        {"component_transform_segments_of_1_mb",
         [] { return Codestream(With([](Header& h) { h.w = h.h = 32, h.tile_w = h.tile_h = 1, h.main_header = TransformSegments(1 << 20); })); },
         "Too large component transform segments"},
        // The library's codestream is the top-level one; a "jp2c" box inside the header
        // box is none.
        {"jp2_decoy_codestream_inside_the_header_box",
         [] {
             const Header hostile = Largest([](Header& h) { h.block = 0; });
             return Jp2Start() + Box("jp2h", ImageHeaderBox(hostile) + Box("jp2c", Codestream(Header())) + ColourBox(16))
                 + Box("jp2c", Codestream(hostile));
         },
         "Too many code-blocks"},
        // Each palette column becomes a full plane of the decoded picture.
        {"jp2_palette_of_255_columns",
         [] {
             const Header h = With([](Header& h) { h.w = h.h = 1024; });
             std::string palette = Be(2, 2) + std::string(1, '\xFF') + std::string(255, '\x07') + std::string(2 * 255, '\0');
             return Jp2Start() + Box("jp2h", ImageHeaderBox(h) + ColourBox(16) + Box("pclr", palette)) + Box("jp2c", Codestream(h));
         },
         "Palettes of 255 columns are not supported"},
        // The library reads a palette at the top level too, once it has read the header
        // box, and maps each column to a plane of its own: at 1024 x 1024, 255 planes.
        {"jp2_palette_of_255_columns_after_the_header_box",
         [] {
             const Header h = With([](Header& h) { h.w = h.h = 1024; });
             std::string palette = Be(1, 2) + std::string(1, '\xFF') + std::string(255, '\x07') + std::string(255, '\0');
             std::string mapping;
             for (int column = 0; column < 255; ++column)
                 mapping += Be(0, 2) + '\1' + static_cast<char>(column);
             return Jp2Start() + Box("jp2h", ImageHeaderBox(h) + ColourBox(16)) + Box("pclr", palette) + Box("cmap", mapping)
                 + Box("jp2c", Codestream(h));
         },
         "Palettes of 255 columns are not supported"},
        // The library reads the codestream on past its box: here the second tile's
        // tile-part, asking for 4 x 4 code-blocks.
        {"jp2_codestream_past_its_box",
         [] {
             const Header h = Largest([](Header& h) { h.tile_h = 2048; });
             return Jp2Start() + Box("jp2h", ImageHeaderBox(h) + ColourBox(16)) + Box("jp2c", MainHeader(h) + TilePart(0, 0, ""))
                 + TilePart(1, 0, Cod(1, 0, 0, -1)) + "\xFF\xD9";
         },
         "Too many code-blocks"},
    };
}

class J2KHostileHeaders : public J2KTest, public ::testing::WithParamInterface<HostileCase> {};

// Each is refused from its header with the reason, before the library reads it, and the
// picture reader gives nothing.
TEST_P(J2KHostileHeaders, AreRefusedFromTheHeader)
{
    const HostileCase& c = GetParam();
    const std::string file = c.file();
    MemoryStream source(file);
    platform::J2kDecoder decoder;
    EXPECT_FALSE(decoder.open(source.Stream(), kReadersLimit));
    EXPECT_EQ(decoder.error().substr(0, c.error.size()), c.error) << decoder.error();

    TempDir dir;
    write_file(dir.file("hostile.jp2"), file);
    EXPECT_EQ(LoadJ2K(dir.file("hostile.jp2")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ImageLib, J2KHostileHeaders, ::testing::ValuesIn(HostileCases()), testsupport::ByNameField());

struct FairCase {
    std::string name;
    Header header;
};

void PrintTo(const FairCase& c, std::ostream* out)
{
    *out << c.name;
}

class J2KFairHeaders : public J2KTest, public ::testing::WithParamInterface<FairCase> {};

// Headers at the limits open, in a codestream and in a JP2 file.
TEST_P(J2KFairHeaders, Open)
{
    const Header& h = GetParam().header;
    for (const std::string& file : {Codestream(h), Jp2(h, h.components >= 3 ? 16 : 17)}) {
        MemoryStream source(file);
        platform::J2kDecoder decoder;
        ASSERT_TRUE(decoder.open(source.Stream(), kReadersLimit)) << decoder.error();
        EXPECT_EQ(decoder.width(), static_cast<int>(h.w));
        EXPECT_EQ(decoder.height(), static_cast<int>(h.h));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImageLib, J2KFairHeaders,
    ::testing::Values(FairCase{"largest_picture", With([](Header& h) { h.w = h.h = 4096, h.components = 4, h.levels = 5; })},
                      FairCase{"widest_picture", With([](Header& h) { h.w = 32768, h.h = 512; })},
                      FairCase{"1024_tiles", With([](Header& h) { h.w = h.h = 4096, h.tile_w = h.tile_h = 128; })},
                      FairCase{"64_quality_layers", With([](Header& h) { h.layers = 64, h.components = 3; })},
                      FairCase{"blocks_of_16_on_the_largest_picture",
                               With([](Header& h) { h.w = h.h = 4096, h.components = 4, h.block = 2, h.levels = 5; })},
                      FairCase{"precincts_of_256_with_64_layers",
                               With([](Header& h) {
                                   h.w = h.h = 4096, h.components = 4, h.layers = 64, h.levels = 5, h.precinct = 8;
                               })},
                      // The library reads a comment by its length, whatever it holds.
                      FairCase{"coding_style_bytes_inside_comments", Largest([](Header& h) {
                                   h.main_header = Segment(0xFF64, std::string("\0\1", 2) + Cod(1, 0, 0, -1));
                                   h.tile_header = h.main_header;
                               })},
                      FairCase{"four_tile_parts", With([](Header& h) { h.tile_parts = 4; })},
                      // 4 x 4 code-blocks set by the COD, 64 x 64 by the COCs after it.
                      FairCase{"component_styles_after_the_coding_style",
                               Largest([](Header& h) { h.block = 0, h.main_header = ComponentStyles(h); })},
                      FairCase{"component_transform_segments_of_16_kb_in_1024_tiles", With([](Header& h) {
                                   h.w = h.h = 32, h.tile_w = h.tile_h = 1, h.main_header = TransformSegments(16384 - 4 * 10);
                               })},
                      FairCase{"component_transform_segments_of_1_mb_in_a_tile_part_header",
                               With([](Header& h) { h.tile_header = TransformSegments(1 << 20); })}),
    testsupport::ByNameField());

// sYCC: luma and two chroma differences, full range, as a JP2 file's colour box may say.
struct SyccCase {
    std::string name;
    int sub_x, sub_y; // chroma subsampling
};

void PrintTo(const SyccCase& c, std::ostream* out)
{
    *out << c.name;
}

class J2KSycc : public J2KTest, public ::testing::WithParamInterface<SyccCase> {};

TEST_P(J2KSycc, DecodesToTheRgbItWasMadeOf)
{
    const SyccCase& c = GetParam();
    constexpr int w = 16, h = 12;
    // Colours all over the cube, one per chroma sample.
    auto rgb = [&](int x, int y) {
        const int bx = x / c.sub_x, by = y / c.sub_y;
        return std::array<double, 3>{double((bx * 53 + by * 29) % 256), double((bx * 17 + by * 71 + 90) % 256),
                                     double((bx * 97 + by * 13 + 200) % 256)};
    };
    auto byte = [](double v) { return static_cast<char>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); };
    // Planar 8-bit samples: luma at every pixel, then each chroma at every sample.
    std::string luma, cb, cr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = rgb(x, y);
            luma += byte(0.299 * r + 0.587 * g + 0.114 * b);
            if (x % c.sub_x == 0 && y % c.sub_y == 0) {
                cb += byte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
                cr += byte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
            }
        }
    TempDir dir;
    write_file(dir.file("ycc.raw"), luma + cb + cr);
    const std::string format = std::to_string(w) + "," + std::to_string(h) + ",3,8,u@1x1:" + std::to_string(c.sub_x) + "x"
        + std::to_string(c.sub_y) + ":" + std::to_string(c.sub_x) + "x" + std::to_string(c.sub_y);
    const std::string command = "opj_compress -mct 0 -n 1 -F " + format + " -i '" + dir.file("ycc.raw") + "' -o '"
        + dir.file("made.jp2") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "opj_compress failed (install libopenjp2-tools)";
    // The colour box says sYCC whatever the encoder chose.
    std::string file = read_file(dir.file("made.jp2"));
    const std::size_t colr = file.find("colr");
    ASSERT_NE(colr, std::string::npos);
    ASSERT_EQ(file[colr + 4], '\1') << "an enumerated colour space";
    file.replace(colr + 7, 4, Be(18, 4));
    write_file(dir.file("pic.jp2"), file);

    const auto image = LoadImage(dir.file("pic.jp2"), false);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), w);
    ASSERT_EQ(image->GetHeight(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = image->GetBits()[y * w + x];
            const auto expected = rgb(x, y);
            const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
            ASSERT_EQ(p >> 24, 0xFFu);
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(got[i], expected[i], 2) << "pixel " << x << "," << y << " channel " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(ImageLib, J2KSycc,
                         ::testing::Values(SyccCase{"full_chroma", 1, 1}, SyccCase{"chroma_halved_across", 2, 1},
                                           SyccCase{"chroma_halved_both_ways", 2, 2}),
                         testsupport::ByNameField());

// OpenJPEG decodes the tiles it has of a codestream cut two bytes into a tile-part (the
// SOT marker alone), leaving the rest black. Every cut of a picture of 9 tiles in 18
// tile-parts is refused or gives the whole picture; so is every cut of the JP2 file whose
// codestream box runs to the end of the file (its length 0), where the box does not tell
// the cut.
// A picture of 24 x 20 in tiles of 8 x 8, each in two tile-parts (one a resolution), as a
// ".j2k" or ".jp2" file; a JP2 file's codestream box runs to the end of the file (its
// length 0), so that the file may be cut or grown. Empty when the encoder tool fails.
constexpr int kTiledWidth = 24, kTiledHeight = 20;

std::string TiledPicture(const TempDir& dir, const std::string& extension)
{
    constexpr int w = kTiledWidth, h = kTiledHeight;
    std::string pam = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h)
        + "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pam += std::string{static_cast<char>(x * 10 + 5), static_cast<char>(y * 12 + 7), static_cast<char>(x * y)};
    std::string file = EncodePam(dir, "tiled", pam, "-t 8,8 -n 2 -TP R", extension);
    const std::size_t box = file.find("jp2c");
    if (extension == ".jp2" && box != std::string::npos)
        file.replace(box - 4, 4, Be(0, 4));
    return file;
}

// Where each tile-part starts (its SOT marker).
std::vector<std::size_t> TilePartStarts(const std::string& file)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = file.find("\xFF\x90\x00\x0A"); at != std::string::npos; at = file.find("\xFF\x90\x00\x0A", at + 2))
        starts.push_back(at);
    return starts;
}

TEST_F(J2KTest, EveryCutOfATiledPictureIsRefusedOrWhole)
{
    TempDir dir;
    constexpr int w = kTiledWidth, h = kTiledHeight;
    for (const char* extension : {".j2k", ".jp2"}) {
        SCOPED_TRACE(extension);
        const std::string file = TiledPicture(dir, extension);
        ASSERT_FALSE(file.empty()) << "opj_compress failed (install libopenjp2-tools)";
        const std::size_t start = std::string(extension) == ".jp2" ? file.find("jp2c") + 4 : 0;
        ASSERT_EQ(TilePartStarts(file).size(), 18u);
        const std::vector<std::uint32_t> whole = DecodedPixels(file);
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(w * h));
        int refused = 0;
        for (std::size_t size = 0; size < file.size(); ++size) {
            const std::vector<std::uint32_t> pixels = DecodedPixels(file.substr(0, size));
            if (pixels.empty())
                ++refused;
            else
                ASSERT_EQ(pixels, whole) << "cut at " << size << " of " << file.size() << " bytes (codestream from "
                                         << start << ")";
        }
        // Only the end-of-codestream marker may be missing.
        EXPECT_GE(refused, static_cast<int>(file.size()) - 2);
    }
}

// Open refuses with the reason; empty when it opens.
std::string OpenError(const std::string& file)
{
    MemoryStream source(file);
    platform::J2kDecoder decoder;
    return decoder.open(source.Stream(), kReadersLimit) ? std::string() : decoder.error();
}

// The library decodes a tile that has no tile-part black, and one short of the tile-parts
// its first says it has at a lower quality. So it is for the tiles after a tile-part that
// runs to the end (Psot 0), which takes the rest of the codestream in.
TEST_F(J2KTest, TilesWithoutTheirTilePartsAreRefused)
{
    TempDir dir;
    for (const char* extension : {".j2k", ".jp2"}) {
        SCOPED_TRACE(extension);
        const std::string file = TiledPicture(dir, extension);
        ASSERT_FALSE(file.empty()) << "opj_compress failed (install libopenjp2-tools)";
        const std::vector<std::size_t> starts = TilePartStarts(file);
        ASSERT_EQ(starts.size(), 18u);
        const std::vector<std::uint32_t> whole = DecodedPixels(file);
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(kTiledWidth * kTiledHeight));
        for (std::size_t part = 1; part < starts.size(); ++part) {
            SCOPED_TRACE("tile-part " + std::to_string(part));
            // Cut where the tile-part starts, the end-of-codestream marker written after.
            const std::string cut = file.substr(0, starts[part]) + "\xFF\xD9";
            EXPECT_EQ(OpenError(cut).substr(0, 14), "Cut codestream") << OpenError(cut);
            EXPECT_TRUE(DecodedPixels(cut).empty());
        }
        for (std::size_t part = 0; part < starts.size(); ++part) {
            SCOPED_TRACE("Psot 0 in tile-part " + std::to_string(part));
            std::string to_the_end = file;
            to_the_end.replace(starts[part] + 6, 4, Be(0, 4));
            if (part + 1 < starts.size()) {
                EXPECT_EQ(OpenError(to_the_end).substr(0, 14), "Cut codestream") << OpenError(to_the_end);
                EXPECT_TRUE(DecodedPixels(to_the_end).empty());
            } else {
                EXPECT_EQ(DecodedPixels(to_the_end), whole);
            }
        }
    }
}


// ICC profiles written byte by byte: a header, the tag directory and the tags' data (tags
// of equal data share it, as in most profiles).
std::string Fixed(double v) // s15Fixed16
{
    return Be(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536))), 4);
}

std::string Xyz(double x, double y, double z)
{
    return std::string("XYZ ") + Be(0, 4) + Fixed(x) + Fixed(y) + Fixed(z);
}

std::string Para(int function, const std::vector<double>& parameters)
{
    std::string tag = std::string("para") + Be(0, 4) + Be(static_cast<std::uint32_t>(function), 2) + Be(0, 2);
    for (double p : parameters)
        tag += Fixed(p);
    return tag;
}

// A tone curve of one gamma (u8Fixed8), or sampled at count points.
std::string Curv(double gamma)
{
    return std::string("curv") + Be(0, 4) + Be(1, 4) + Be(static_cast<std::uint32_t>(std::lround(gamma * 256)), 2);
}

std::string Curv(int count, const std::function<double(double)>& curve)
{
    std::string tag = std::string("curv") + Be(0, 4) + Be(static_cast<std::uint32_t>(count), 4);
    for (int i = 0; i < count; ++i)
        tag += Be(static_cast<std::uint32_t>(std::lround(curve(i / double(count - 1)) * 65535)), 2);
    return tag;
}

double SrgbLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

const std::string& SrgbCurve()
{
    static const std::string curve = Para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045});
    return curve;
}

using IccTags = std::vector<std::pair<std::string, std::string>>;

std::string Icc(const char* space, const IccTags& tags)
{
    std::string directory = Be(tags.size(), 4), data;
    const std::size_t data_start = 128 + 4 + 12 * tags.size();
    std::vector<std::pair<std::string, std::size_t>> written;
    for (const auto& [signature, tag] : tags) {
        auto same = std::find_if(written.begin(), written.end(), [&](const auto& w) { return w.first == tag; });
        if (same == written.end()) {
            while (data.size() % 4 != 0)
                data += '\0';
            written.emplace_back(tag, data_start + data.size());
            data += tag;
            same = written.end() - 1;
        }
        directory += signature + Be(same->second, 4) + Be(tag.size(), 4);
    }
    std::string header = Be(data_start + data.size(), 4) + Be(0, 4) + Be(0x02100000, 4) + "mntr" + space + "XYZ "
        + std::string(12, '\0') + "acsp" + std::string(24, '\0') + Be(0, 4) + Fixed(0.9642) + Fixed(1.0) + Fixed(0.8249);
    header.resize(128, '\0');
    return header + directory + data;
}

// An RGB profile of the given primaries (the columns red, green and blue, in XYZ under
// D50) with one tone curve for all three.
std::string RgbIcc(const std::array<std::array<double, 3>, 3>& primaries, const std::string& curve)
{
    return Icc("RGB ", {{"desc", "desc" + std::string(8, '\0')},
                        {"wtpt", Xyz(0.9642, 1.0, 0.8249)},
                        {"rXYZ", Xyz(primaries[0][0], primaries[0][1], primaries[0][2])},
                        {"gXYZ", Xyz(primaries[1][0], primaries[1][1], primaries[1][2])},
                        {"bXYZ", Xyz(primaries[2][0], primaries[2][1], primaries[2][2])},
                        {"rTRC", curve},
                        {"gTRC", curve},
                        {"bTRC", curve}});
}

constexpr std::array<std::array<double, 3>, 3> kSrgbPrimaries = {
    {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}}};
constexpr std::array<std::array<double, 3>, 3> kAdobeRgbPrimaries = {
    {{0.6097, 0.3111, 0.0195}, {0.2053, 0.6257, 0.0609}, {0.1492, 0.0632, 0.7446}}};

std::string GreyIcc(const std::string& curve)
{
    return Icc("GRAY", {{"wtpt", Xyz(0.9642, 1.0, 0.8249)}, {"kTRC", curve}});
}

// A colour box's content: an enumerated colour space, or a profile by method 2 or 3.
std::string EnumeratedColour(std::uint32_t space)
{
    return std::string("\x01\x00\x00", 3) + Be(space, 4);
}

std::string ProfileColour(const std::string& profile, int method = 2)
{
    return std::string{static_cast<char>(method), '\0', '\0'} + profile;
}

// A JP2 file with its first colour box's content replaced.
std::string WithColour(const std::string& jp2, const std::string& colour)
{
    auto box_size = [&](std::size_t at) {
        std::size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(jp2[at + i]);
        return size;
    };
    const std::size_t header = jp2.find("jp2h") - 4;
    const std::size_t colr = jp2.find("colr", header) - 4;
    std::string file = jp2.substr(0, colr) + Box("colr", colour) + jp2.substr(colr + box_size(colr));
    file.replace(header, 4, Be(box_size(header) - box_size(colr) + colour.size() + 8, 4));
    return file;
}

struct ColourCase {
    std::string name;
    int kind;            // in Kinds()
    std::function<std::string()> colour;
    std::string error;   // the start of the reason given; empty where the picture loads
};

void PrintTo(const ColourCase& c, std::ostream* out)
{
    *out << c.name;
}

class J2KColourBoxes : public J2KTest, public ::testing::WithParamInterface<ColourCase> {};

// A JP2 file's colours load only where the decoder shows them right: sRGB, grey, sYCC,
// and a profile that is plainly sRGB or sRGB's grey. The rest are refused with the
// reason: shown as sRGB, a CMYK picture took cyan, magenta and yellow for red, green and
// blue, and black for alpha.
TEST_P(J2KColourBoxes, LoadOnlyWhereShownRight)
{
    const ColourCase& c = GetParam();
    const Kind& kind = Kinds()[c.kind];
    TempDir dir;
    const std::string made = Encode(dir, kind, ".jp2");
    ASSERT_FALSE(made.empty()) << "opj_compress failed (install libopenjp2-tools)";
    const std::string file = WithColour(made, c.colour());
    write_file(dir.file("pic.jp2"), file);
    if (c.error.empty()) {
        ExpectPixels(LoadJ2K(dir.file("pic.jp2")).get(), kind.expected);
        return;
    }
    MemoryStream source(file);
    platform::J2kDecoder decoder;
    EXPECT_FALSE(decoder.open(source.Stream(), kReadersLimit));
    EXPECT_EQ(decoder.error().substr(0, c.error.size()), c.error) << decoder.error();
    EXPECT_EQ(LoadJ2K(dir.file("pic.jp2")), nullptr);
}

constexpr int kGrey = 0, kRgb = 2, kRgba = 3;

INSTANTIATE_TEST_SUITE_P(
    ImageLib, J2KColourBoxes,
    ::testing::Values(
        ColourCase{"enumerated_srgb", kRgb, [] { return EnumeratedColour(16); }, ""},
        ColourCase{"enumerated_grey", kGrey, [] { return EnumeratedColour(17); }, ""},
        ColourCase{"enumerated_0", kRgb, [] { return EnumeratedColour(0); }, "Colour space 0 is not supported"},
        ColourCase{"enumerated_cmyk", kRgba, [] { return EnumeratedColour(12); }, "Colour space 12 is not supported"},
        ColourCase{"srgb_profile", kRgb, [] { return ProfileColour(RgbIcc(kSrgbPrimaries, SrgbCurve())); }, ""},
        ColourCase{"srgb_profile_by_any_profile_method", kRgba,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, SrgbCurve()), 3); }, ""},
        ColourCase{"srgb_profile_of_sampled_curves", kRgb,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Curv(1024, SrgbLinear))); }, ""},
        ColourCase{"srgb_profile_of_26_point_curves", kRgb,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Curv(26, SrgbLinear))); }, ""},
        ColourCase{"grey_profile_of_srgb_curve", kGrey, [] { return ProfileColour(GreyIcc(SrgbCurve())); }, ""},
        ColourCase{"srgb_profile_of_4096_point_curves", kRgb,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Curv(4096, SrgbLinear))); }, ""},
        // Each was read two bytes a seek, three times where the curves share it.
        ColourCase{"srgb_profile_of_4097_point_curves", kRgb,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Curv(4097, SrgbLinear))); },
                   "Colour profile tone curve of more than 4096 points is not supported"},
        ColourCase{"grey_profile_of_a_4097_point_curve", kGrey,
                   [] { return ProfileColour(GreyIcc(Curv(4097, SrgbLinear))); },
                   "Colour profile tone curve of more than 4096 points is not supported"},
        ColourCase{"adobe_rgb_profile", kRgb,
                   [] { return ProfileColour(RgbIcc(kAdobeRgbPrimaries, Curv(563 / 256.0))); },
                   "RGB colour profile other than sRGB is not supported"},
        ColourCase{"srgb_primaries_of_gamma_1_8", kRgb, [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Curv(1.8))); },
                   "RGB colour profile other than sRGB is not supported"},
        ColourCase{"srgb_primaries_of_linear_curves", kRgb,
                   [] { return ProfileColour(RgbIcc(kSrgbPrimaries, Para(0, {1.0}))); },
                   "RGB colour profile other than sRGB is not supported"},
        ColourCase{"rgb_profile_of_tables_only", kRgb,
                   [] { return ProfileColour(Icc("RGB ", {{"A2B0", "mft2" + std::string(48, '\0')}})); },
                   "RGB colour profile other than sRGB is not supported"},
        ColourCase{"grey_profile_of_gamma_2_2", kGrey, [] { return ProfileColour(GreyIcc(Curv(2.2))); },
                   "Grey colour profile other than sRGB's is not supported"},
        ColourCase{"cmyk_profile", kRgba, [] { return ProfileColour(Icc("CMYK", {{"A2B0", "mft2" + std::string(48, '\0')}})); },
                   "Colour profile for CMYK is not supported"},
        ColourCase{"lab_profile", kRgb, [] { return ProfileColour(Icc("Lab ", {})); }, "Colour profile for Lab is not supported"},
        ColourCase{"profile_cut_short", kRgb, [] { return ProfileColour(RgbIcc(kSrgbPrimaries, SrgbCurve()).substr(0, 100)); },
                   "Damaged colour profile"},
        ColourCase{"profile_whose_tags_lie_past_its_end", kRgb,
                   [] {
                       const std::string icc = RgbIcc(kSrgbPrimaries, SrgbCurve());
                       return ProfileColour(icc.substr(0, icc.size() - 8));
                   },
                   "RGB colour profile other than sRGB is not supported"},
        ColourCase{"vendor_colour_method", kRgb, [] { return std::string("\x04\x00\x00", 3) + std::string(20, '\0'); },
                   "Colour box method 4 is not supported"}),
    testsupport::ByNameField());

// The boxes one after another in bytes, each whole.
std::vector<std::string> Boxes(const std::string& bytes)
{
    std::vector<std::string> boxes;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        std::size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        if (size < 8 || size > bytes.size() - at)
            size = bytes.size() - at;
        boxes.push_back(bytes.substr(at, size));
        at += size;
    }
    return boxes;
}

// A JP2 file made by the encoder, in the parts a case puts together again.
struct Jp2Parts {
    std::string start;      // signature and file type
    std::string ihdr, colr; // the header box's image header and colour boxes
    std::string codestream; // the codestream box
};

struct ColourPlaceCase {
    std::string name;
    std::function<std::string(const Jp2Parts&)> file;
    std::string error; // the start of the reason given; empty where the picture loads
};

void PrintTo(const ColourPlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class J2KColourBoxPlaces : public J2KTest, public ::testing::WithParamInterface<ColourPlaceCase> {};

// The colour box that counts is the one the library uses: the first of an enumerated space
// or a profile in a header box, or at the top level once a header box is read; the
// library passes over those of other methods. Each that the library would use is checked.
TEST_P(J2KColourBoxPlaces, TheLibrarysColourBoxIsChecked)
{
    const ColourPlaceCase& c = GetParam();
    const Kind& kind = Kinds()[kRgb];
    TempDir dir;
    const std::string made = Encode(dir, kind, ".jp2");
    ASSERT_FALSE(made.empty()) << "opj_compress failed (install libopenjp2-tools)";
    Jp2Parts parts;
    for (const std::string& box : Boxes(made)) {
        const std::string type = box.substr(4, 4);
        if (type == "jp2h") {
            for (const std::string& inner : Boxes(box.substr(8)))
                (inner.substr(4, 4) == "colr" ? parts.colr : parts.ihdr) += inner;
        } else if (type == "jp2c") {
            parts.codestream = box;
        } else {
            parts.start += box;
        }
    }
    ASSERT_FALSE(parts.colr.empty());
    ASSERT_FALSE(parts.codestream.empty());
    const std::string file = c.file(parts);
    write_file(dir.file("pic.jp2"), file);
    if (c.error.empty()) {
        ExpectPixels(LoadJ2K(dir.file("pic.jp2")).get(), kind.expected);
        return;
    }
    EXPECT_EQ(OpenError(file).substr(0, c.error.size()), c.error) << OpenError(file);
    EXPECT_EQ(LoadJ2K(dir.file("pic.jp2")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    ImageLib, J2KColourBoxPlaces,
    ::testing::Values(
        ColourPlaceCase{"cmyk_box_after_the_header_box",
                        [](const Jp2Parts& p) { return p.start + Box("jp2h", p.ihdr) + ColourBox(12) + p.codestream; },
                        "Colour space 12 is not supported"},
        ColourPlaceCase{"cmyk_box_in_a_second_header_box",
                        [](const Jp2Parts& p) {
                            return p.start + Box("jp2h", p.ihdr) + Box("jp2h", p.ihdr + ColourBox(12)) + p.codestream;
                        },
                        "Colour space 12 is not supported"},
        ColourPlaceCase{"cmyk_box_after_an_srgb_profile_of_method_3",
                        [](const Jp2Parts& p) {
                            return p.start
                                + Box("jp2h", p.ihdr + Box("colr", ProfileColour(RgbIcc(kSrgbPrimaries, SrgbCurve()), 3))
                                          + ColourBox(12))
                                + p.codestream;
                        },
                        "Colour space 12 is not supported"},
        ColourPlaceCase{"cmyk_box_behind_a_codestream_box_in_the_header_box",
                        [](const Jp2Parts& p) {
                            return p.start + Box("jp2h", p.ihdr + p.codestream + ColourBox(12)) + p.codestream;
                        },
                        "Colour space 12 is not supported"},
        ColourPlaceCase{"cmyk_box_before_the_header_box",
                        [](const Jp2Parts& p) { return p.start + ColourBox(12) + Box("jp2h", p.ihdr + p.colr) + p.codestream; },
                        ""},
        ColourPlaceCase{"cmyk_box_after_the_codestream",
                        [](const Jp2Parts& p) { return p.start + Box("jp2h", p.ihdr + p.colr) + p.codestream + ColourBox(12); },
                        ""},
        ColourPlaceCase{"cmyk_box_after_the_header_boxs_own",
                        [](const Jp2Parts& p) { return p.start + Box("jp2h", p.ihdr + p.colr) + ColourBox(12) + p.codestream; },
                        ""},
        ColourPlaceCase{"codestream_box_of_another_picture_in_the_header_box",
                        [](const Jp2Parts& p) {
                            return p.start + Box("jp2h", p.ihdr + Box("jp2c", Codestream(Header())) + p.colr) + p.codestream;
                        },
                        ""},
        ColourPlaceCase{"box_after_the_codestream",
                        [](const Jp2Parts& p) {
                            return p.start + Box("jp2h", p.ihdr + p.colr) + p.codestream + Box("xml ", "<x/>");
                        },
                        ""}),
    testsupport::ByNameField());

struct ReadingCase {
    std::string name;
    std::function<std::string()> file;
};

void PrintTo(const ReadingCase& c, std::ostream* out)
{
    *out << c.name;
}

class J2KHeaderReading : public J2KTest, public ::testing::WithParamInterface<ReadingCase> {};

// The check reads the file through a buffer: a few calls for each 64 KiB, however many
// segments, boxes or curve points it holds. One call each took 23 s on 68 MB of comments.
TEST_P(J2KHeaderReading, TakesAFewCallsForEachBlockOfTheFile)
{
    const std::string file = GetParam().file();
    MemoryStream source(file);
    // The check itself, as the decode helper runs it.
    platform::J2kLibraryDecoder decoder;
    ASSERT_TRUE(decoder.open(source.Stream(), kReadersLimit)) << decoder.error();
    EXPECT_LE(source.Calls(), 32 + file.size() / 4096) << file.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    ImageLib, J2KHeaderReading,
    ::testing::Values(ReadingCase{"10000_comment_segments",
                                  [] {
                                      return Codestream(With([](Header& h) {
                                          for (int i = 0; i < 10000; ++i)
                                              h.main_header += Segment(0xFF64, Be(1, 2));
                                      }));
                                  }},
                      // The library reads no tile-part header as it opens a file.
                      ReadingCase{"100000_comment_segments_in_a_tile_part_header",
                                  [] {
                                      return Codestream(With([](Header& h) {
                                          for (int i = 0; i < 100000; ++i)
                                              h.tile_header += Segment(0xFF64, Be(1, 2));
                                      }));
                                  }},
                      ReadingCase{"4096_tile_parts", [] { return Codestream(With([](Header& h) { h.tile_parts = 4096; })); }},
                      ReadingCase{"1000_boxes",
                                  [] {
                                      std::string boxes;
                                      for (int i = 0; i < 1000; ++i)
                                          boxes += Box("free", "");
                                      const Header h = With([](Header& h) { h.components = 3; });
                                      return Jp2Start() + boxes + Box("jp2h", ImageHeaderBox(h) + ColourBox(16))
                                          + Box("jp2c", Codestream(h));
                                  }},
                      ReadingCase{"srgb_profile_of_4096_point_curves",
                                  [] {
                                      const Header h = With([](Header& h) { h.components = 3; });
                                      return Jp2Start()
                                          + Box("jp2h", ImageHeaderBox(h)
                                                    + Box("colr", ProfileColour(RgbIcc(kSrgbPrimaries, Curv(4096, SrgbLinear)))))
                                          + Box("jp2c", Codestream(h));
                                  }}),
    testsupport::ByNameField());

} // namespace
