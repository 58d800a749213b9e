// JPEG 2000 pictures decode in the helper process within the memory and time caps: files
// whose headers pass the check but that make the library take seconds and gigabytes are
// refused within the caps, and the caller trusts nothing the helper says.
#include "engine/resources/ImageLib.h"
#include "engine/resources/J2kTestFiles.h"

#include "platform/system/j2k_codec.h"
#include "platform/system/j2k_process.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace j2k_caps_test {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
using Clock = std::chrono::steady_clock;
using j2k_test_files::Be;
using j2k_test_files::Box;
using j2k_test_files::HelpersOf;
using j2k_test_files::LargestEmptyPicture;
using j2k_test_files::Segment;

// Codestreams written byte by byte: 8-bit components, one quality layer, no wavelet
// levels (so one quantisation value), code-blocks of 2^(block + 2) a side.
std::string Siz(std::uint32_t w, std::uint32_t h, std::uint32_t tile, int components)
{
    std::string body = Be(0, 2) + Be(w, 4) + Be(h, 4) + Be(0, 8) + Be(tile, 4) + Be(tile, 4) + Be(0, 8)
        + Be(static_cast<std::uint32_t>(components), 2);
    for (int c = 0; c < components; ++c)
        body += std::string("\x07\x01\x01", 3);
    return Segment(0xFF51, body);
}

// Levels, code-block width and height, style, reversible transform.
std::string BlockStyle(int block)
{
    return std::string{'\0', static_cast<char>(block), static_cast<char>(block), '\0', '\1'};
}

std::string Cod(int block)
{
    return Segment(0xFF52, std::string("\0\0\0\1\0", 5) + BlockStyle(block));
}

std::string Coc(int component, int block)
{
    return Segment(0xFF53, std::string{static_cast<char>(component), '\0'} + BlockStyle(block));
}

const std::string kQcd = Segment(0xFF5C, "\x40\x40");

// A tile-part with its header segments and one byte of data (an empty packet).
std::string TilePart(std::uint32_t tile, int part, int parts, const std::string& header = {})
{
    const std::string rest = header + "\xFF\x93" + std::string(1, '\0');
    return Be(0xFF90, 2) + Be(10, 2) + Be(tile, 2) + Be(12 + rest.size(), 4) + static_cast<char>(part)
        + static_cast<char>(parts) + rest;
}

const std::string kSoc = "\xFF\x4F";
const std::string kEoc = "\xFF\xD9";

// The largest picture the readers take, of four components.
constexpr std::uint32_t kLargest = 4096;

std::string Jp2Header(std::uint32_t w, std::uint32_t h, int components, const std::string& more = {})
{
    const std::string ihdr = Be(h, 4) + Be(w, 4) + Be(static_cast<std::uint32_t>(components), 2)
        + std::string("\x07\x07\x00\x00", 4);
    return Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be(0, 4) + "jp2 ")
        + Box("jp2h", Box("ihdr", ihdr) + Box("colr", std::string("\x01\x00\x00", 3) + Be(16, 4)) + more);
}

// Code-blocks of 64 x 64 in every component's own style, then the default style of 4 x 4
// blocks: the library takes the later default for every component.
std::string StylesOfTinyBlocks()
{
    std::string styles;
    for (int c = 0; c < 4; ++c)
        styles += Coc(c, 4);
    return styles + Cod(0);
}

std::string CocBeforeCod()
{
    return kSoc + Siz(kLargest, kLargest, kLargest, 4) + StylesOfTinyBlocks() + kQcd + TilePart(0, 0, 1) + kEoc;
}

std::string CocBeforeCodInATilePart()
{
    return kSoc + Siz(kLargest, kLargest, kLargest, 4) + Cod(4) + kQcd + TilePart(0, 0, 1, StylesOfTinyBlocks()) + kEoc;
}

// A fair codestream inside the JP2 header, and one of 4 x 4 code-blocks after it.
std::string DecoyCodestream()
{
    auto codestream = [](int block) {
        return kSoc + Siz(kLargest, kLargest, kLargest, 4) + Cod(block) + kQcd + TilePart(0, 0, 1) + kEoc;
    };
    return Jp2Header(kLargest, kLargest, 4, Box("jp2c", codestream(4))) + Box("jp2c", codestream(0));
}

// The codestream box ends after a fair first tile-part; the second, past the box, asks
// for 4 x 4 code-blocks.
std::string CodestreamPastItsBox()
{
    const std::string inside = kSoc + Siz(kLargest, kLargest, kLargest, 4) + Cod(4) + kQcd + TilePart(0, 0, 0);
    return Jp2Header(kLargest, kLargest, 4) + Box("jp2c", inside) + TilePart(0, 1, 0, Cod(0)) + kEoc;
}

// Main-header component transform records, copied into each of 1024 tiles of one pixel:
// each record is 65527 bytes, under an index of its own.
std::string TransformRecords(int records)
{
    std::string file = kSoc + Siz(32, 32, 1, 1) + Cod(4) + kQcd;
    for (int i = 0; i < records; ++i)
        file += Segment(0xFF74, Be(0, 2) + Be(static_cast<std::uint32_t>(0x0500 | i), 2) + Be(0, 2) + std::string(65527, 'm'));
    for (std::uint32_t tile = 0; tile < 1024; ++tile)
        file += TilePart(tile, 0, 1);
    return file + kEoc;
}

// A one-component picture whose palette has 255 columns, each mapped to a component of
// its own: the library makes 255 planes of the picture's size.
std::string WidePalette(std::uint32_t side)
{
    const int columns = 255;
    std::string pclr = Be(1, 2) + static_cast<char>(columns) + std::string(columns, '\x07') + std::string(columns, '\x55');
    std::string cmap;
    for (int i = 0; i < columns; ++i)
        cmap += Be(0, 2) + '\1' + static_cast<char>(i);
    const std::string codestream = kSoc + Siz(side, side, side, 1) + Cod(4) + kQcd + TilePart(0, 0, 1) + kEoc;
    return Jp2Header(side, side, 1, Box("pclr", pclr) + Box("cmap", cmap)) + Box("jp2c", codestream);
}

constexpr platform::J2kPictureLimit kReadersLimit{static_cast<std::uint32_t>(Zesty::ImageLib::Image::MAX_SIDE),
                                                  static_cast<std::uint64_t>(Zesty::ImageLib::Image::MAX_PIXELS)};

struct Decoded {
    bool ok = false;
    std::string error;
    std::vector<std::uint32_t> pixels;
    double seconds = 0;
};

Decoded Decode(const std::string& bytes, const platform::J2kDecodeCaps& caps = platform::J2kDecodeCaps())
{
    Decoded out;
    const auto start = Clock::now();
    j2k_test_files::MemoryStream source(bytes);
    platform::J2kDecoder decoder(caps);
    out.ok = decoder.open(source.Stream(), kReadersLimit);
    if (out.ok) {
        // Left untouched until the pixels come, as the picture reader's image is.
        const std::size_t count = static_cast<std::size_t>(decoder.width()) * decoder.height();
        const std::unique_ptr<std::uint32_t[]> pixels(new std::uint32_t[count]);
        out.ok = decoder.decode(pixels.get(), static_cast<std::size_t>(decoder.width()));
        if (out.ok)
            out.pixels.assign(pixels.get(), pixels.get() + count);
    }
    out.error = decoder.error();
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
}

// Peak resident memory of this process in MB. (A child's peak is no measure of its own:
// started as a vfork, it counts the caller's peak from before it ran the helper.)
double OwnPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Sets a variable of this process's environment, which a helper started meanwhile
// inherits, for the object's life.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const std::string& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentValue()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

// Points the decoder at another helper for the object's life.
class HelperOverride : public EnvironmentValue {
public:
    explicit HelperOverride(const std::string& path) : EnvironmentValue("LEXORB_J2K_HELPER", path) {}
};

// What the library is told to decode on by the environment, where a user may have set it.
constexpr const char* kLibraryThreads = "OPJ_NUM_THREADS";

class J2KCapsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Zesty::ImageLib::LoadJ2KCodec()) << "install libopenjp2-7"; }
};

struct Reproducer {
    std::string name;
    std::function<std::string()> file;
};

void PrintTo(const Reproducer& c, std::ostream* out)
{
    *out << c.name;
}

class J2KReproducers : public J2KCapsTest, public ::testing::WithParamInterface<Reproducer> {};

// Each file's header passed the check, and the library took seconds and one to six
// gigabytes on it, in the caller's process. Now each is refused with a reason within the
// caps (the header check may refuse it sooner), and the caller's memory stays as it was.
TEST_P(J2KReproducers, AreRefusedWithinTheCaps)
{
    const std::string file = GetParam().file();
    const platform::J2kDecodeCaps caps;
    const double own_before = OwnPeakMb();
    const Decoded d = Decode(file);
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.error.empty());
    EXPECT_LT(d.seconds, caps.milliseconds / 1000.0 + 5) << d.error;
    EXPECT_LT(OwnPeakMb() - own_before, 16.0) << d.error;
    std::printf("%s: %zu bytes, refused in %.2f s: %s\n", GetParam().name.c_str(), file.size(), d.seconds, d.error.c_str());
}

INSTANTIATE_TEST_SUITE_P(ImageLib, J2KReproducers,
                         ::testing::Values(Reproducer{"coc_before_cod", CocBeforeCod},
                                           Reproducer{"coc_before_cod_in_a_tile_part", CocBeforeCodInATilePart},
                                           Reproducer{"decoy_codestream_in_the_jp2_header", DecoyCodestream},
                                           Reproducer{"codestream_past_its_box", CodestreamPastItsBox},
                                           Reproducer{"1_mb_of_transform_records", [] { return TransformRecords(16); }},
                                           Reproducer{"4_mb_of_transform_records", [] { return TransformRecords(64); }},
                                           Reproducer{"palette_of_255_columns_at_1024", [] { return WidePalette(1024); }},
                                           Reproducer{"palette_of_255_columns_at_2048", [] { return WidePalette(2048); }}),
                         testsupport::ByNameField());

// The engine's picture reader gives nothing for such a file, and keeps no more memory
// than before.
TEST_F(J2KCapsTest, ThePictureReaderGivesNothingForAReproducer)
{
    TempDir dir;
    write_file(dir.file("hostile.jp2"), WidePalette(2048));
    const double own_before = OwnPeakMb();
    EXPECT_EQ(Zesty::ImageLib::LoadJ2K(dir.file("hostile.jp2")), nullptr);
    EXPECT_LT(OwnPeakMb() - own_before, 16.0);
}

// Resident memory of a process in MB; 0 once it has none.
double ResidentMb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// A caller killed in the middle of a decode leaves no helper decoding: the time cap holds
// without the caller's watch. (Killed before the helper's first answer, the helper would
// end on the broken pipe anyway.)
TEST_F(J2KCapsTest, TheHelperEndsWithItsCaller)
{
    const std::string file = LargestEmptyPicture();
    const pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        Decode(file);
        _exit(0);
    }
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    std::vector<int> helpers;
    while (Clock::now() < give_up && (helpers.size() != 1 || ResidentMb(helpers[0]) < 32)) {
        usleep(5000);
        helpers = HelpersOf(caller);
    }
    kill(caller, SIGKILL);
    waitpid(caller, nullptr, 0);
    ASSERT_EQ(helpers.size(), 1u) << "no helper seen";
    const auto ended_by = Clock::now() + std::chrono::seconds(1);
    while (!HelpersOf(caller).empty() && Clock::now() < ended_by)
        usleep(5000);
    EXPECT_TRUE(HelpersOf(caller).empty()) << "the helper " << helpers[0] << " decodes on, " << ResidentMb(helpers[0]) << " MB";
}

// A limit of a process as its limits file gives it: the soft and hard values.
std::string LimitOf(int pid, const std::string& name)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.rfind(name, 0) == 0) {
            std::istringstream values(line.substr(name.size()));
            std::string soft, hard;
            values >> soft >> hard;
            return soft + " " + hard;
        }
    return {};
}

// The number of threads of a process.
int ThreadsOf(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

// The helper runs under its caps from its start, set by itself: the kernel ends it at its
// caps also where no caller waits to end it (a crashed game's does not). Its processor
// time is capped at twice the time cap, in whole seconds, with a second's grace to
// SIGKILL. The library decodes on the helper's one thread, also where the environment
// asks it for more: the threads it starts as the decoder is made live until the decode
// ends, past the helper's first answer.
TEST_F(J2KCapsTest, TheHelperRunsUnderItsCaps)
{
    // 256 x 256 pixels are more than the pipe holds: the helper waits to write them.
    const std::string file = kSoc + Siz(256, 256, 256, 1) + Cod(4) + kQcd + TilePart(0, 0, 1) + kEoc;
    platform::J2kDecodeCaps caps;
    caps.memory_bytes = std::uint64_t(100) << 20;
    caps.milliseconds = 2500;
    j2k_test_files::MemoryStream source(file);
    platform::J2kDecoder decoder(caps);
    {
        const EnvironmentValue threads(kLibraryThreads, "4");
        ASSERT_TRUE(decoder.open(source.Stream(), kReadersLimit)) << decoder.error();
    }
    const std::vector<int> helpers = HelpersOf(getpid());
    ASSERT_EQ(helpers.size(), 1u);
    const std::string memory = std::to_string(caps.memory_bytes);
    EXPECT_EQ(LimitOf(helpers[0], "Max address space"), memory + " " + memory);
    EXPECT_EQ(LimitOf(helpers[0], "Max cpu time"), "5 6");
    EXPECT_EQ(LimitOf(helpers[0], "Max core file size"), "0 0");
    EXPECT_EQ(ThreadsOf(helpers[0]), 1);
}

// The caller ends a decode at its time cap; the helper's processor-time cap only ends one
// whose caller waits no more, and must never come first. A decode on one thread is counted
// at most as much processor time as the clock passed, give or take: a virtual machine
// counted 9.57 s in 9.20 s. So the processor cap leaves half the time cap again at least.
TEST(J2kHelperCaps, TheProcessorCapLeavesRoomOverTheTimeCap)
{
    for (const std::uint64_t milliseconds : {1ull, 1000ull, 2500ull, 5000ull, 9200ull, 60000ull}) {
        SCOPED_TRACE("a time cap of " + std::to_string(milliseconds) + " ms");
        EXPECT_GE(platform::j2k_process::processor_cap_seconds(milliseconds) * 1000, milliseconds * 3 / 2);
    }
    EXPECT_EQ(platform::j2k_process::processor_cap_seconds(platform::J2kDecodeCaps().milliseconds), 120u);
}

// A fair picture of noise, 512 x 512 in RGB, made by the library's encoder tool: the
// library needs about 12 MB to decode it.
std::string NoisePicture(const TempDir& dir, std::vector<std::uint32_t>& pixels)
{
    constexpr int side = 512;
    std::string pam = "P7\nWIDTH 512\nHEIGHT 512\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    std::uint32_t seed = 12345;
    for (int i = 0; i < side * side; ++i) {
        std::uint32_t p = 0xFF;
        for (int c = 0; c < 3; ++c) {
            seed = seed * 1103515245 + 12345;
            const auto v = static_cast<char>(seed >> 16);
            pam += v;
            p = p << 8 | static_cast<unsigned char>(v);
        }
        pixels.push_back(p);
    }
    write_file(dir.file("noise.pam"), pam);
    const std::string command = "opj_compress -i '" + dir.file("noise.pam") + "' -o '" + dir.file("noise.jp2") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return read_file(dir.file("noise.jp2"));
}

// The kernel refuses the helper any memory past the cap: the picture that decodes within
// the default cap is refused under a cap of 8 MB, with the cap named.
TEST_F(J2KCapsTest, TheMemoryCapRefusesADecodeThatNeedsMore)
{
    TempDir dir;
    std::vector<std::uint32_t> expected;
    const std::string file = NoisePicture(dir, expected);
    ASSERT_FALSE(file.empty()) << "opj_compress failed (install libopenjp2-tools)";

    const Decoded fair = Decode(file);
    ASSERT_TRUE(fair.ok) << fair.error;
    EXPECT_EQ(fair.pixels, expected);

    platform::J2kDecodeCaps small;
    small.memory_bytes = std::uint64_t(8) << 20;
    const Decoded capped = Decode(file, small);
    EXPECT_FALSE(capped.ok);
    EXPECT_EQ(capped.error.substr(0, 30), "Decoding needs more than 8 MB ") << capped.error;
}

// Threads the environment asks of the library cost the decode nothing: the fair picture
// decodes, with its pixels, under a cap its decode on one thread fits (12 MB of address
// space) and four threads' stacks alone would not (8 MB each).
TEST_F(J2KCapsTest, ThreadsTheEnvironmentAsksForLeaveTheDecodeWithinItsCap)
{
    TempDir dir;
    std::vector<std::uint32_t> expected;
    const std::string file = NoisePicture(dir, expected);
    ASSERT_FALSE(file.empty()) << "opj_compress failed (install libopenjp2-tools)";
    platform::J2kDecodeCaps caps;
    caps.memory_bytes = std::uint64_t(32) << 20;
    const EnvironmentValue threads(kLibraryThreads, "4");
    const Decoded d = Decode(file, caps);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.pixels, expected);
}

// Stand-ins for the helper: shell scripts that write a prepared answer, then end or
// hang. Each writes its process id first, so the test can see that it is gone.
std::string Reply(std::uint32_t status, std::uint32_t w, std::uint32_t h, std::uint32_t components,
                  const std::string& text = {}, std::uint32_t text_bytes = 0)
{
    platform::j2k_process::Reply r;
    r.status = status;
    r.width = w;
    r.height = h;
    r.components = components;
    r.text_bytes = text_bytes ? text_bytes : static_cast<std::uint32_t>(text.size());
    return std::string(reinterpret_cast<const char*>(&r), sizeof r) + text;
}

struct StandIn {
    std::string name;
    std::string answer;  // written to its standard output
    std::string then;    // shell commands after the answer
    std::string error;   // the start of the reason
};

void PrintTo(const StandIn& c, std::ostream* out)
{
    *out << c.name;
}

// A picture of 4 x 2 pixels, and what a helper answers for it.
const std::string kSize = Reply(0, 4, 2, 3);
const std::string kSmallPicture = kSoc + Siz(4, 2, 4, 3) + Cod(4) + kQcd + TilePart(0, 0, 1) + kEoc;
const std::string kPixels(4 * 2 * 4, '\x11');

class J2KStandIns : public J2KCapsTest, public ::testing::WithParamInterface<StandIn> {};

// A helper that hangs is ended at the time cap; one that lies, ends early or says more
// than it should is refused at once; none is left running.
TEST_P(J2KStandIns, AreEndedAndRefused)
{
    const StandIn& c = GetParam();
    TempDir dir;
    write_file(dir.file("answer"), c.answer);
    const std::string script = dir.file("stand-in");
    write_file(script, "#!/bin/sh\necho $$ > '" + dir.file("pid") + "'\ncat '" + dir.file("answer") + "'\n" + c.then + "\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    platform::J2kDecodeCaps caps;
    caps.memory_bytes = std::uint64_t(100) << 20;
    // The cap is short only where the helper hangs, so that no other stand-in meets it on a
    // loaded machine, where starting a shell may take a second.
    const bool hangs = c.error.rfind("Decoding took longer", 0) == 0;
    if (hangs)
        caps.milliseconds = 1000;
    Decoded d;
    {
        const HelperOverride stand_in(script);
        ASSERT_EQ(platform::j2k_helper_path(), script);
        d = Decode(kSmallPicture, caps);
    }
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error.substr(0, c.error.size()), c.error) << d.error;
    // Ended at the cap, long before a hanging stand-in's sleep of 30 s ends; the others
    // well before the cap.
    EXPECT_LT(d.seconds, hangs ? 15.0 : caps.milliseconds / 2000.0) << d.error;
    const int pid = std::atoi(read_file(dir.file("pid")).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "the stand-in still runs";
    EXPECT_EQ(errno, ESRCH);
}


INSTANTIATE_TEST_SUITE_P(
    ImageLib, J2KStandIns,
    ::testing::Values(
        StandIn{"silent", "", "exec sleep 30", "Decoding took longer than 1 s"},
        StandIn{"silent_after_the_size", kSize, "exec sleep 30", "Decoding took longer than 1 s"},
        StandIn{"pixels_then_silent", kSize + kSize + kPixels, "exec sleep 30", "Decoding took longer than 1 s"},
        StandIn{"answer_closed_but_running", kSize, "exec sleep 30 >&-", "Decoding took longer than 1 s"},
        StandIn{"larger_than_the_limit", Reply(0, 32769, 1, 3), "", "The decoder gave a damaged answer: 32769 x 1"},
        StandIn{"more_pixels_than_the_limit", Reply(0, 8192, 4096, 3), "", "The decoder gave a damaged answer: 8192 x 4096"},
        StandIn{"five_components", Reply(0, 4, 2, 5), "", "The decoder gave a damaged answer: 4 x 2 pixels of 5"},
        StandIn{"another_size_when_decoded", kSize + Reply(0, 2, 4, 3), "", "The decoder gave a damaged answer"},
        StandIn{"pixels_cut_short", kSize + kSize + kPixels.substr(1), "", "The decoder's answer is cut short"},
        StandIn{"more_than_the_pixels", kSize + kSize + kPixels + "x", "", "The decoder gave a damaged answer"},
        // Blocked on the full pipe, it never ends by itself: the first byte too many ends it.
        StandIn{"floods_the_pipe_after_the_pixels", kSize + kSize + kPixels, "exec cat /dev/zero",
                "The decoder gave a damaged answer"},
        StandIn{"not_an_answer", "not an answer of the decoder", "", "The decoder gave a damaged answer"},
        StandIn{"reason_too_long", Reply(1, 0, 0, 0, std::string(60000, 'x')), "", "The decoder gave a damaged answer"},
        StandIn{"refusal", Reply(1, 0, 0, 0, "Too many code-blocks"), "", "Too many code-blocks"},
        StandIn{"out_of_memory", kSize + Reply(2, 0, 0, 0), "", "Decoding needs more than 100 MB"},
        StandIn{"exit_status", "", "exit 3", "The decoder failed with exit status 3"},
        StandIn{"killed", kSize, "kill -9 $$", "The decoder ended on signal 9"}),
    testsupport::ByNameField());

TEST_F(J2KCapsTest, AMissingHelperIsNamed)
{
    TempDir dir;
    const HelperOverride absent(dir.file("absent"));
    const Decoded d = Decode(kSmallPicture);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "Cannot start the JPEG 2000 decoder " + dir.file("absent") + ": No such file or directory");
}

} // namespace j2k_caps_test
