/*
 * Exercises the sound manager's loaders end to end. Each test writes WAV, AU or Ogg bytes (or a
 * mounted archive) into a temporary working folder, loads them into a numbered slot with
 * LoadSound, and inspects the format and samples that GetSourceSound returns. Ogg and AU sources
 * are decoded and also written as a cached RIFF copy under the test's own data home. Tests then
 * overwrite bytes of that copy with marker values, which shows whether the next load read the copy
 * or decoded the source again. A copy is treated as stale when the source's file time or size
 * changes, when an archive entry's stored time changes, or when the copy's own format tag is
 * altered.
 */
#include "engine/resources/PakBuilder.h"
#include "engine/resources/PakInterface.h"
#include "engine/sound/DSoundManager.h"

#include "SoundTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include "platform/sound/sound.h"
#include "platform/system/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

using namespace Zesty;
using soundtest::MakeAu;
using soundtest::MakeWav;
using soundtest::AnyWindow;

namespace {

// Reinterprets the buffer's raw bytes as native 16-bit samples; halving the size drops an odd
// trailing byte. The const_cast lets lock() be called through the const reference, and the bytes
// are only read.
std::vector<std::int16_t> Samples16(const platform::sound::Buffer& buffer) {
    std::vector<std::int16_t> out(buffer.size() / 2);
    std::memcpy(out.data(), const_cast<platform::sound::Buffer&>(buffer).lock(), out.size() * 2);
    return out;
}

// Sounds are loaded by relative names from a temporary working folder, so that the
// decoded-sound cache takes part.
class SoundLoadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The working folder is switched before the manager exists, so relative sound names
        // resolve inside dir. The data home is redirected so that GetCachePath points into
        // dataHome for this test alone.
        cwd = std::make_unique<soundtest::WorkingFolder>(dir.path());
        home = std::make_unique<soundtest::DataHome>(dataHome.path());
        manager = std::make_unique<DSoundManager>(AnyWindow(), false);
        // ASSERT stops the test body from running with a manager whose device did not come up.
        ASSERT_TRUE(manager->Initialized());
    }
    void TearDown() override {
        // Tears down in reverse of SetUp: the manager goes first, while the working folder and
        // data home it was made under still hold. Then the environment and the folder are
        // restored.
        manager.reset();
        home.reset();
        cwd.reset();
    }
    void Put(const std::string& name, const std::string& bytes) {
        // Creates any missing parent folders first, so names like sfx/stereo.wav can be written
        // into the fresh temporary folder.
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        testsupport::write_file(dir.file(name), bytes);
    }
    void PutOgg(const std::string& name) {
        // Copies the shared tone.ogg asset; the Ogg tests expect it to decode to 2205 mono samples
        // at 22050 Hz.
        Put(name, testsupport::read_file(testsupport::data_dir() + "/sound/tone.ogg"));
    }
    static void Touch(const std::string& path, int secondsLater) {
        const auto t = std::filesystem::last_write_time(path);
        // Moves the file's modification time forward by secondsLater, which makes a source newer
        // than what its copy recorded without changing its bytes.
        std::filesystem::last_write_time(path, t + std::chrono::seconds(secondsLater));
    }

    testsupport::TempDir dir;
    testsupport::TempDir dataHome;
    std::unique_ptr<soundtest::WorkingFolder> cwd;
    std::unique_ptr<soundtest::DataHome> home;
    // Declared last, so member destruction also removes the manager before home and cwd restore
    // their settings.
    std::unique_ptr<DSoundManager> manager;
};

} // namespace

TEST_F(SoundLoadersTest, WavFormatsLoadAsTheyAre) {
    // A stereo source at 32000 Hz must keep both channels and its rate rather than being
    // converted.
    Put("sfx/stereo.wav", MakeWav({1, -1, 2, -2}, 2, 32000));
    ASSERT_TRUE(manager->LoadSound(0, "sfx/stereo"));
    const auto& format = manager->GetSourceSound(0)->format();
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.sample_rate, 32000u);
    EXPECT_EQ(format.bits, 16);
    EXPECT_EQ(Samples16(*manager->GetSourceSound(0)), (std::vector<std::int16_t>{1, -1, 2, -2}));

    // An 8-bit WAV stays 8-bit unsigned, and its second byte, 0xFF, reads back unchanged through
    // lock().
    Put("sfx/bytes.wav", soundtest::MakeWav8({0x80, 0xFF}));
    ASSERT_TRUE(manager->LoadSound(1, "sfx/bytes"));
    EXPECT_EQ(manager->GetSourceSound(1)->format().bits, 8);
    EXPECT_EQ(manager->GetSourceSound(1)->lock()[1], 0xFF);
    // Even after two WAV loads, no file exists at the first sound's cache path.
    EXPECT_FALSE(std::filesystem::exists(DSoundManager::GetCachePath("sfx/stereo"))) << "WAV sources are never cached";
}

TEST_F(SoundLoadersTest, BrokenWavFilesAreRefused) {
    // Every case below varies this valid 16-bit mono WAV, whose layout Riff fixes: the format tag
    // is at offset 20, the channel count at 22, and the data chunk header starts at 36.
    const std::string good = MakeWav({1, 2, 3, 4});
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no data chunk", good.substr(0, 36)},
        {"data beyond the end", good.substr(0, good.size() - 2)},
        {"compressed", [&] { std::string s = good; s[20] = 2; return s; }()},
        {"three channels", [&] { std::string s = good; s[22] = 3; return s; }()},
        {"huge chunk", [&] { std::string s = good.substr(0, 36) + "junk" + std::string("\xff\xff\xff\x7f", 4); return s; }()},
    };
    for (const auto& c : cases) {
        Put("bad.wav", c.bytes);
        // Slot 0 is reused for every case, and each refused load must leave it empty rather than
        // holding a partial or earlier sound.
        EXPECT_FALSE(manager->LoadSound(0, "bad")) << c.what;
        EXPECT_EQ(manager->GetSourceSound(0), nullptr) << c.what;
    }
}

TEST_F(SoundLoadersTest, OggIsDecodedAndCachedThenReadFromTheCache) {
    PutOgg("music/tone.ogg");
    // The first load decodes the Ogg and writes the cached copy as a side effect.
    ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
    const auto& format = manager->GetSourceSound(0)->format();
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sample_rate, 22050u);
    const auto decoded = Samples16(*manager->GetSourceSound(0));
    // 2205 mono frames at 22050 Hz are a tenth of a second.
    ASSERT_EQ(decoded.size(), 2205u);
    int peak = 0;
    for (auto s : decoded)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000) << "a 440 Hz tone at about 12000";

    // The copy is a RIFF file with a "dep " chunk naming the relative source, an "xor " chunk
    // whose first payload byte is the scrambling key, and a data chunk. That payload byte sits 8
    // bytes past the chunk id, after the 4-byte size.
    const std::string cache = DSoundManager::GetCachePath("music/tone");
    ASSERT_TRUE(std::filesystem::exists(cache));
    std::string bytes = testsupport::read_file(cache);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_NE(bytes.find("dep "), std::string::npos);
    EXPECT_NE(bytes.find("music/tone.ogg"), std::string::npos);
    const std::size_t xorAt = bytes.find("xor ");
    ASSERT_NE(xorAt, std::string::npos);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[xorAt + 8]), DSoundManager::CACHE_XOR_KEY);
    const std::size_t dataAt = bytes.find("data", xorAt);
    // The data chunk runs to the end of the file and holds exactly the decoded samples: 2205
    // samples of 2 bytes each.
    EXPECT_EQ(bytes.size() - (dataAt + 8), decoded.size() * 2);
    // The stored bytes are scrambled.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[dataAt + 8]) ^ DSoundManager::CACHE_XOR_KEY,
              static_cast<std::uint16_t>(decoded[0]) & 0xFF);

    // Mark the cached copy so that reading it is visible.
    bytes[dataAt + 8] = static_cast<char>(0x11 ^ DSoundManager::CACHE_XOR_KEY);
    // Writes low byte 0x11 and then high byte 0x22. A little-endian read of the first sample gives
    // 0x2211 only if the next load used the copy.
    bytes[dataAt + 9] = static_cast<char>(0x22 ^ DSoundManager::CACHE_XOR_KEY);
    testsupport::write_file(cache, bytes);
    // The source is unchanged, so this load must come from the copy.
    ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
    EXPECT_EQ(Samples16(*manager->GetSourceSound(0))[0], 0x2211);
}

TEST_F(SoundLoadersTest, ChangedSourceMakesTheCopyStale) {
    PutOgg("tone.ogg");
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    const std::string cache = DSoundManager::GetCachePath("tone");
    std::string bytes = testsupport::read_file(cache);
    const std::size_t dataAt = bytes.find("data", bytes.find("xor "));
    // Plants 0x77 as the low byte of the copy's first sample, a marker the real decode is asserted
    // not to produce.
    bytes[dataAt + 8] = static_cast<char>(0x77 ^ DSoundManager::CACHE_XOR_KEY);
    testsupport::write_file(cache, bytes);

    // Making the source ten seconds newer than recorded must make the copy stale.
    Touch(dir.file("tone.ogg"), 10);
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    const auto fresh = Samples16(*manager->GetSourceSound(0));
    EXPECT_NE(fresh[0] & 0xFF, 0x77) << "decoded from the source again";
    // The copy on disk no longer holds the planted byte, so a stale copy is also rewritten.
    EXPECT_NE(testsupport::read_file(cache)[dataAt + 8], bytes[dataAt + 8]) << "and the copy rewritten";
}

TEST_F(SoundLoadersTest, SameTimeButOtherSizeIsStaleToo) {
    PutOgg("tone.ogg");
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    const auto before = std::filesystem::last_write_time(dir.file("tone.ogg"));
    std::string ogg = testsupport::read_file(dir.file("tone.ogg"));
    // Appends 16 zero bytes, then the next line restores the old modification time, so only the
    // file size differs from what the copy recorded.
    Put("tone.ogg", ogg + std::string(16, '\0'));
    std::filesystem::last_write_time(dir.file("tone.ogg"), before);
    const std::string cache = DSoundManager::GetCachePath("tone");
    std::string bytes = testsupport::read_file(cache);
    const std::size_t dataAt = bytes.find("data", bytes.find("xor "));
    bytes[dataAt + 8] = static_cast<char>(0x77 ^ DSoundManager::CACHE_XOR_KEY);
    testsupport::write_file(cache, bytes);
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    // The marker is gone, so the size change alone made the copy stale.
    EXPECT_NE(Samples16(*manager->GetSourceSound(0))[0] & 0xFF, 0x77);
}

TEST_F(SoundLoadersTest, CachedCopyWithAnotherFormatTagIsDecodedAgain) {
    PutOgg("tone.ogg");
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    const std::string cache = DSoundManager::GetCachePath("tone");
    std::string bytes = testsupport::read_file(cache);
    // Offset 20 is the RIFF format tag, which Riff and the cache write as 1. With 3 there, the
    // copy is refused and the source is decoded again.
    bytes[20] = 3;
    testsupport::write_file(cache, bytes);
    ASSERT_TRUE(manager->LoadSound(0, "tone"));
    EXPECT_EQ(manager->GetSourceSound(0)->format().bits, 16);
    EXPECT_EQ(testsupport::read_file(cache)[20], 1) << "rewritten";
}

TEST_F(SoundLoadersTest, CacheNames) {
    const std::string folder = DSoundManager::GetCacheFolder();
    // Backslashes in the name become forward slashes, and .wav is appended under the cache folder.
    EXPECT_EQ(DSoundManager::GetCachePath("sounds\\click"), folder + "sounds/click.wav");
    // None of these names gets a cache path: a short name, absolute paths in either slash style, a
    // drive path, and any name with a .. component in either slash style.
    for (const char* name : {"ab", "/abs/path", "\\abs", "c:\\sounds\\x", "../outside", "a/../../b", "sounds/..\\..\\x"})
        EXPECT_EQ(DSoundManager::GetCachePath(name), "") << name;
    // Two dots inside a component are not a parent reference, so this name is allowed.
    EXPECT_NE(DSoundManager::GetCachePath("a..b/c"), "");
}

// Without a home folder there is no cache: the sounds are decoded each time, and nothing
// is written into the game folder (the working folder).
TEST_F(SoundLoadersTest, WithoutAHomeFolderNothingIsCachedAnywhere) {
    // With both variables unset for the scope and no account home entry, GetCacheFolder has no
    // home to build on and returns empty.
    const testsupport::ScopedEnvironment noHome{{"HOME", nullptr}, {"XDG_DATA_HOME", nullptr}};
    const testsupport::ScopedAccountHome noEntry(nullptr);
    EXPECT_EQ(DSoundManager::GetCacheFolder(), "");
    EXPECT_EQ(DSoundManager::GetCachePath("sounds/click"), "");
    PutOgg("sounds/click.ogg");
    Put("sounds/plain.wav", MakeWav({1, -1}, 1, 22050));
    // Both loads still succeed; the Ogg is decoded without any copy being written.
    ASSERT_TRUE(manager->LoadSound(0, "sounds/click"));
    ASSERT_TRUE(manager->LoadSound(1, "sounds/plain"));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        files.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    std::sort(files.begin(), files.end());
    // The working folder holds only what Put wrote, its sounds folder and the two sources, so no
    // cache file was placed beside them.
    EXPECT_EQ(files, (std::vector<std::string>{"sounds", "sounds/click.ogg", "sounds/plain.wav"}));
}

TEST_F(SoundLoadersTest, AbsoluteAndShortNamesWriteNoCopy) {
    PutOgg("ab.ogg");
    // "ab" is too short to get a cache path, and the absolute name on the next load gets none
    // either, so neither load may write a copy.
    ASSERT_TRUE(manager->LoadSound(0, "ab"));
    ASSERT_TRUE(manager->LoadSound(1, dir.file("ab")));
    // Passes if the cache folder is missing or empty.
    EXPECT_FALSE(std::filesystem::exists(DSoundManager::GetCacheFolder()) &&
                 !std::filesystem::is_empty(DSoundManager::GetCacheFolder()));
}

TEST_F(SoundLoadersTest, MuLawExpansion) {
    // Encoding 1 with six mu-law bytes. As the expected values show, 0x80 and 0x00 expand to the
    // two extremes of opposite sign, while 0xFF and 0x7F both expand to 0.
    Put("law.au", MakeAu(1, 8000, 1, {0x80, 0x00, 0xFF, 0x7F, 0xF0, 0xA0}));
    ASSERT_TRUE(manager->LoadSound(0, "law"));
    EXPECT_EQ(manager->GetSourceSound(0)->format().bits, 16);
    EXPECT_EQ(manager->GetSourceSound(0)->format().sample_rate, 8000u);
    EXPECT_EQ(Samples16(*manager->GetSourceSound(0)),
              (std::vector<std::int16_t>{31616, -31616, 0, 0, 120, 4 * (12192 - 64 * 160)}));
    EXPECT_TRUE(std::filesystem::exists(DSoundManager::GetCachePath("law"))) << "AU sources are cached";
}

TEST_F(SoundLoadersTest, AuEightBitAndRefusedEncodings) {
    // Encoding 2 data is signed and is stored in the buffer as unsigned bytes plus 128. So 0x00
    // becomes 0x80, 0x7F (127) becomes 0xFF, and 0x80 (-128) becomes 0x00.
    Put("lin.au", MakeAu(2, 8000, 1, {0x00, 0x7F, 0x80}));
    ASSERT_TRUE(manager->LoadSound(0, "lin"));
    const std::uint8_t* pcm = manager->GetSourceSound(0)->lock();
    EXPECT_EQ(pcm[0], 0x80) << "signed silence becomes the buffer's 128";
    EXPECT_EQ(pcm[1], 0xFF);
    EXPECT_EQ(pcm[2], 0x00);

    Put("wide.au", MakeAu(3, 8000, 1, {0, 0}));
    // The loader refuses encoding 3.
    EXPECT_FALSE(manager->LoadSound(0, "wide"));
    // MakeAu writes the big-endian data size at offsets 8 to 11, so byte 11 is its low byte. The
    // header then promises more than the two bytes that follow.
    std::string longer = MakeAu(2, 8000, 1, {1, 2});
    longer[11] = 100; // claims 100 bytes
    Put("short.au", longer);
    EXPECT_FALSE(manager->LoadSound(0, "short"));
    // The file starts with RIFF instead of the AU magic, so it is refused despite its .au name.
    Put("notau.au", "RIFF");
    EXPECT_FALSE(manager->LoadSound(0, "notau"));
}

TEST_F(SoundLoadersTest, FormatSearchOrder) {
    PutOgg("both.ogg");
    Put("both.wav", MakeWav({42}));
    // Both files answer the name "both"; the sample 42 shows which one was loaded.
    ASSERT_TRUE(manager->LoadSound(0, "both"));
    EXPECT_EQ(Samples16(*manager->GetSourceSound(0)), std::vector<std::int16_t>{42}) << "WAV comes before Ogg";
    // The MP3 asset is a real file, so the refusal comes from the format rather than from bad
    // bytes.
    Put("mp3only.mp3", testsupport::read_file(testsupport::data_dir() + "/sound/tone.mp3"));
    EXPECT_FALSE(manager->LoadSound(1, "mp3only")) << "MP3 needs the second library";
}

namespace {

// Mounts an archive in an interface of its own for the life of the object.
class MountedPak {
public:
    // Builds the archive image, writes it to path, and installs its own PakInterface globally
    // before adding the file. Lookups then go through this archive for the object's life, and the
    // previous interface is kept for the destructor.
    MountedPak(const std::string& path, const std::vector<PakBuildEntry>& entries) {
        std::string image, error;
        EXPECT_TRUE(MakePakImage(entries, image, error)) << error;
        testsupport::write_file(path, image);
        mPrevious = GetPakInterface();
        SetPakInterface(&mPak);
        EXPECT_TRUE(mPak.AddPakFile(path));
    }
    // Reinstalls the interface that was current at construction, so nested MountedPak objects must
    // be destroyed in reverse order.
    ~MountedPak() { SetPakInterface(mPrevious); }

private:
    PakInterface mPak;
    PakInterfaceBase* mPrevious = nullptr;
};

} // namespace

TEST_F(SoundLoadersTest, SoundsFromTheArchiveAreCachedAndANewArchiveInvalidatesThem) {
    const std::string ogg = testsupport::read_file(testsupport::data_dir() + "/sound/tone.ogg");
    const std::string cache = DSoundManager::GetCachePath("music/tone");
    std::size_t dataAt = 0;
    {
        // Entry names use backslashes but are loaded by the forward-slash name. The third field is
        // the entry's stored time, which is one higher in the second archive.
        MountedPak pak(dir.file("main.pak"), {{"music\\tone.ogg", ogg, 0x01D0000000000000ull}});
        ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
        EXPECT_EQ(Samples16(*manager->GetSourceSound(0)).size(), 2205u);
        std::string bytes = testsupport::read_file(cache);
        dataAt = bytes.find("data", bytes.find("xor "));
        bytes[dataAt + 8] = static_cast<char>(0x66 ^ DSoundManager::CACHE_XOR_KEY);
        testsupport::write_file(cache, bytes);
        // Same archive and same entry time, so the marked copy is read back.
        ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
        EXPECT_EQ(Samples16(*manager->GetSourceSound(0))[0] & 0xFF, 0x66) << "the copy is valid for this archive";
    }
    // The first archive was unmounted at the closing brace. This one has the same contents but a
    // later entry time.
    MountedPak newer(dir.file("main2.pak"), {{"music\\tone.ogg", ogg, 0x01D0000000000001ull}});
    ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
    EXPECT_NE(Samples16(*manager->GetSourceSound(0))[0] & 0xFF, 0x66) << "a new archive's entry is a new source";
}

namespace {

// A WAV file naming its source in a "dep " chunk (as the cached copies do), with the
// source's file time as stored.
std::string WavNamingSource(const std::string& source, std::uint32_t storedTime) {
    const std::string wav = MakeWav({7, 8, 9});
    std::string chunk = "dep ";
    const auto u32 = [&chunk](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            chunk += static_cast<char>(v >> (8 * i));
    };
    // The chunk size counts the 2-byte name length, the name, the 4-byte stored time and a
    // trailing 4-byte zero, so it is the name length plus 10.
    u32(static_cast<std::uint32_t>(source.size() + 10));
    // The name length is written as a 16-bit little-endian value.
    chunk += static_cast<char>(source.size());
    chunk += static_cast<char>(source.size() >> 8);
    chunk += source;
    u32(storedTime);
    u32(0);
    // Riff ends the fmt chunk and starts the data header at offset 36, so the dep chunk sits
    // between them.
    return wav.substr(0, 36) + chunk + wav.substr(36); // after the "fmt " chunk
}

} // namespace

TEST_F(SoundLoadersTest, NamesThatClimbAboveTheirStartFindNothing) {
    // Packed names never resolve above the archive's root, whatever route they take.
    MountedPak pak(dir.file("main.pak"), {{"sounds\\boom.wav", MakeWav({1}), 0}});
    // The archive holds sounds\boom.wav, yet once their .. parts are resolved, each of these names
    // steps above its start, so none may find the entry or get a cache path.
    for (const char* name : {"sub/../../sounds/boom", "a\\..\\..\\..\\sounds\\boom", "sounds/../../../boom"}) {
        EXPECT_FALSE(manager->LoadSound(0, name)) << name;
        EXPECT_EQ(DSoundManager::GetCachePath(name), "") << name;
    }
    // A WAV file, and a cached copy, whose recorded source climbs out: the source is
    // not found, so a stored time other than 0 makes the copy stale.
    Put("named.wav", WavNamingSource("sub/../../sounds/boom.ogg", 0));
    // Stored time 0 and a source that is not found: the WAV still loads.
    EXPECT_TRUE(manager->LoadSound(0, "named"));
    Put("stale.wav", WavNamingSource("a\\..\\..\\..\\sounds\\boom.ogg", 5));
    // Stored time 5 and no such source: the file counts as a stale copy, and the load fails.
    EXPECT_FALSE(manager->LoadSound(0, "stale"));
    const std::string cache = DSoundManager::GetCachePath("music/tone");
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
    // A hand-made copy at the cache path names a climbing source with time 5. Because the real
    // music/tone.ogg then exists, the load skips the copy and decodes the Ogg.
    testsupport::write_file(cache, WavNamingSource("music/../../../tone.ogg", 5));
    PutOgg("music/tone.ogg");
    ASSERT_TRUE(manager->LoadSound(0, "music/tone"));
    EXPECT_EQ(Samples16(*manager->GetSourceSound(0)).size(), 2205u) << "decoded again from the source";
}

TEST_F(SoundLoadersTest, EveryTruncationOfAFileIsRefusedCleanly) {
    struct Case { const char* file; std::string bytes; } cases[] = {
        {"cut.wav", MakeWav({1, 2, 3, 4, 5, 6}, 2, 22050)},
        {"cut.wav", WavNamingSource("sub/../../sounds/cut.ogg", 0)},
        {"cut.au", MakeAu(1, 8000, 1, {1, 2, 3, 4})},
        {"cut.ogg", testsupport::read_file(testsupport::data_dir() + "/sound/tone.ogg")},
    };
    for (const auto& c : cases) {
        // Files over 200 bytes, here the Ogg asset, are cut every 97 bytes so that only a sample
        // of lengths is tried. Smaller files are tried at every length.
        const std::size_t step = c.bytes.size() > 200 ? 97 : 1;
        for (std::size_t n = 0; n < c.bytes.size(); n += step) {
            // Removes all three extensions so that only the truncated file can answer the name
            // "cut".
            for (const char* other : {"cut.wav", "cut.au", "cut.ogg"})
                std::filesystem::remove(dir.file(other));
            Put(c.file, c.bytes.substr(0, n));
            // Loads by absolute path, which gets no cache path, so no copy from an earlier round
            // can satisfy the load.
            EXPECT_FALSE(manager->LoadSound(0, dir.file("cut"))) << c.file << " cut to " << n;
            EXPECT_EQ(manager->GetSourceSound(0), nullptr);
        }
        // The whole bytes must load, which shows that each refusal came from the cut.
        Put(c.file, c.bytes);
        EXPECT_TRUE(manager->LoadSound(0, dir.file("cut"))) << c.file << " whole";
    }
}
