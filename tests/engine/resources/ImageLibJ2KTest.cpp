// JPEG 2000 pictures through the system's OpenJPEG, loaded at run time. The pictures are
// made by the library's own encoder tool from pixels the test writes, losslessly.
#include "engine/resources/ImageLib.h"
#include "engine/resources/PakBuilder.h"

#include "platform/system/j2k_codec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Zesty;
using namespace Zesty::ImageLib;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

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

// The picture as a ".j2k" or ".jp2" file; empty when the encoder tool fails.
std::string Encode(const TempDir& dir, const Kind& kind, const std::string& extension)
{
    const std::string in = dir.file(std::string(kind.name) + ".pam");
    const std::string out = dir.file(std::string(kind.name) + "_encoded" + extension);
    write_file(in, Pam(kind));
    // One resolution level: the default five need a picture of at least 16 x 16.
    const std::string command = "opj_compress -n 1 -i '" + in + "' -o '" + out + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return read_file(out);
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

// Bytes in memory as the codec's stream.
class MemoryStream {
public:
    explicit MemoryStream(const std::string& bytes) : mBytes(bytes)
    {
        mStream.user = this;
        mStream.length = bytes.size();
        mStream.seek = [](void* user, std::uint64_t offset) {
            auto* self = static_cast<MemoryStream*>(user);
            if (offset > self->mBytes.size())
                return false;
            self->mAt = static_cast<std::size_t>(offset);
            return true;
        };
        mStream.read = [](void* buffer, std::size_t count, void* user) {
            auto* self = static_cast<MemoryStream*>(user);
            const std::size_t n = std::min(count, self->mBytes.size() - self->mAt);
            std::copy_n(self->mBytes.data() + self->mAt, n, static_cast<char*>(buffer));
            self->mAt += n;
            return n;
        };
    }
    const platform::J2kStream& Stream() const { return mStream; }

private:
    const std::string& mBytes;
    std::size_t mAt = 0;
    platform::J2kStream mStream;
};

// Decodes bytes as the picture reader does, sizes within the readers' limits; false when
// nothing decodes.
bool Decodes(const std::string& bytes)
{
    MemoryStream source(bytes);
    platform::J2kDecoder decoder;
    if (!decoder.open(source.Stream()))
        return false;
    auto image = Image::Create(decoder.width(), decoder.height());
    return image && decoder.decode(image->GetBits(), static_cast<std::size_t>(image->GetWidth()));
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
        // The header reads; the picture is refused on its size alone.
        MemoryStream source(big);
        platform::J2kDecoder decoder;
        ASSERT_TRUE(decoder.open(source.Stream())) << decoder.error();
        EXPECT_EQ(decoder.width(), static_cast<int>(s.w));
        EXPECT_EQ(decoder.height(), static_cast<int>(s.h));
        EXPECT_EQ(LoadJ2K(dir.file("big.j2k")), nullptr);
    }
}

} // namespace
