/*
 * Tests a store that keeps typed, named values under backslash- or slash-separated key paths as
 * files beneath a root folder. Each test gets its own temporary folder, writes through one
 * RegistryStore and reads back through it or through a fresh store over the same folder. Together
 * the tests cover round trips, type checks, case-insensitive names and keys, paths that would
 * leave the root, recovery from damaged key files, concurrent writers, and where the per-user
 * store lives.
 */
#include "platform/registry/registry.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;
using testsupport::TempDir;

namespace {
const std::string key = "SOFTWARE\\Quarnworks\\Lexorb";
}

TEST(Registry, TypedValuesRoundTrip)
{
    TempDir dir;
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.write_dword(key, "MusicVolume", 85));
    ASSERT_TRUE(store.write_string(key, "DemoJumpTime", "01:30"));
    // The bytes include a zero, a line feed and 0xFF, so the value only survives if binary data is
    // stored as raw bytes rather than as text lines.
    const std::uint8_t guid[16] = {0, 1, 2, '\n', 4, 5, 0xFF, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    ASSERT_TRUE(store.write(key + "\\Test3D", "DisplayGUID", RegistryType::Binary, guid, sizeof guid));

    std::uint32_t v = 0;
    EXPECT_TRUE(store.read_dword(key, "MusicVolume", v));
    EXPECT_EQ(v, 85u);
    std::string text;
    EXPECT_TRUE(store.read_string(key, "DemoJumpTime", text));
    EXPECT_EQ(text, "01:30");
    RegistryValue bin;
    // This read uses a forward slash where the write used a backslash; both separators must name
    // the same subkey.
    ASSERT_TRUE(store.read(key + "/Test3D", "DisplayGUID", bin));
    EXPECT_EQ(bin.type, RegistryType::Binary);
    EXPECT_EQ(bin.data, std::vector<std::uint8_t>(guid, guid + 16));

    // A fresh store over the same folder sees the same values: they live in files.
    RegistryStore again(dir.path());
    // The name is lowercased here, so this also checks that value names match without regard to
    // case.
    EXPECT_TRUE(again.read_dword(key, "musicvolume", v));
    EXPECT_EQ(v, 85u);
}

TEST(Registry, TypesAreCheckedAndOverwritesReplace)
{
    TempDir dir;
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.write_string(key, "ScreenMode", "1"));
    std::uint32_t v = 7;
    // The failed read must leave the caller's 7 in place, so callers can keep a default.
    EXPECT_FALSE(store.read_dword(key, "ScreenMode", v)) << "a string is not a number";
    EXPECT_EQ(v, 7u);
    // The differently cased name hits the same value and replaces both its data and its type,
    // which is why read_string fails afterwards.
    ASSERT_TRUE(store.write_dword(key, "SCREENMODE", 0));
    EXPECT_TRUE(store.read_dword(key, "ScreenMode", v));
    EXPECT_EQ(v, 0u);
    std::string s;
    EXPECT_FALSE(store.read_string(key, "ScreenMode", s));

    // Empty values are values.
    ASSERT_TRUE(store.write_string(key, "Warning", ""));
    EXPECT_TRUE(store.read_string(key, "Warning", s));
    EXPECT_EQ(s, "");
}

TEST(Registry, EraseAndMissing)
{
    TempDir dir;
    RegistryStore store(dir.path());
    RegistryValue out;
    EXPECT_FALSE(store.read(key, "Is3D", out));
    EXPECT_FALSE(store.erase(key, "Is3D"));
    ASSERT_TRUE(store.write_dword(key, "Is3D", 1));
    ASSERT_TRUE(store.write_dword(key, "Muted", 0));
    // Erasing by a lowercase name removes Is3D and only Is3D; Muted must survive.
    EXPECT_TRUE(store.erase(key, "is3d"));
    EXPECT_FALSE(store.read(key, "Is3D", out));
    EXPECT_TRUE(store.read(key, "Muted", out));
}

TEST(Registry, RefusesPathsThatLeaveTheRoot)
{
    TempDir dir;
    // The root is a subfolder, so "SOFTWARE\..\..\etc" would climb to dir/root/../etc; the check
    // after the loop makes sure no etc.key appeared in dir.
    RegistryStore store(dir.file("root"));
    for (const std::string bad : {"", "\\", "SOFTWARE\\..\\..\\etc", "a/./b", ".."})
        EXPECT_FALSE(store.write_dword(bad, "X", 1)) << bad;
    EXPECT_FALSE(store.write_dword(key, "", 1));
    // A 300-character value name must be refused.
    EXPECT_FALSE(store.write_dword(key, std::string(300, 'n'), 1));
    EXPECT_FALSE(std::filesystem::exists(dir.file("etc.key")));
    // Doubled separators are harmless.
    EXPECT_TRUE(store.write_dword("SOFTWARE\\\\Quarnworks//Lexorb\\", "X", 1));
    std::uint32_t v = 0;
    EXPECT_TRUE(store.read_dword(key, "X", v));
}

TEST(Registry, DamagedFileIsIgnoredKeptAsBadAndRewritten)
{
    TempDir dir;
    RegistryStore store(dir.path());
    ASSERT_TRUE(store.write_dword(key, "PreferredX", 100));
    // The path is the key lowercased, with ".key" added to its last part.
    const std::string file = dir.path() + "/software/quarnworks/lexorb.key";
    ASSERT_TRUE(std::filesystem::exists(file));

    const std::string good = testsupport::read_file(file);
    // Each of these breaks the file in another way; none may crash or yield a value.
    const std::vector<std::string> damaged = {
        "garbage",
        good.substr(0, good.size() - 3),                                // truncated
        good + "xyz",                                                   // bytes appended
        "lexorb-registry 1\n4 10 4\nPreferredX\x01\x02\x03\x04",        // no final line feed
        "lexorb-registry 1\n4 99999999999 4\nPreferredX\x01\x02\x03\x04\n", // absurd length
        "lexorb-registry 1\n9 10 4\nPreferredX\x01\x02\x03\x04\n",     // unknown type
        "lexorb-registry 1\n4 0 4\n\x01\x02\x03\x04\n",                // empty name
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const std::string& bytes = damaged[i];
        testsupport::write_file(file, bytes);
        RegistryStore fresh(dir.path());
        std::uint32_t v = 0;
        EXPECT_FALSE(fresh.read_dword(key, "PreferredX", v)) << bytes;
        // Reading leaves the damaged file where it is.
        EXPECT_EQ(testsupport::read_file(file), bytes);
        // The next write keeps the damaged file aside, under a name of its own, starts
        // over from nothing and leaves a sound file.
        ASSERT_TRUE(fresh.write_dword(key, "PreferredY", 5));
        // Every earlier copy is still there, so each one needs a new name: the first is
        // lexorb.key.bad, then lexorb.key.bad.1, lexorb.key.bad.2 and so on.
        const std::string kept = file + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i));
        ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
        EXPECT_EQ(testsupport::read_file(kept), bytes);
        EXPECT_TRUE(fresh.read_dword(key, "PreferredY", v));
        EXPECT_EQ(v, 5u);
        // The rewrite starts from an empty key, so the old value is gone even where the damaged
        // bytes still held it.
        EXPECT_FALSE(fresh.read_dword(key, "PreferredX", v));
    }
    // No temporary file is left behind: the key and the kept copies only.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/software/quarnworks"))
        files += e.is_regular_file();
    // One live key plus seven kept copies makes eight files; a leftover temporary file would raise
    // the count.
    EXPECT_EQ(files, 1 + static_cast<int>(damaged.size()));
}

TEST(Registry, ConcurrentWritersKeepEveryValue)
{
    TempDir dir;
    RegistryStore store(dir.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 20; ++i)
                store.write_dword(key, "V" + std::to_string(t) + "_" + std::to_string(i), static_cast<std::uint32_t>(i));
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i) {
            // 99 is never written, so a read that succeeds without filling v fails the value
            // check.
            std::uint32_t v = 99;
            EXPECT_TRUE(store.read_dword(key, "V" + std::to_string(t) + "_" + std::to_string(i), v));
            EXPECT_EQ(v, static_cast<std::uint32_t>(i));
        }
}

TEST(Registry, UserStoreLivesUnderTheConfigFolder)
{
    EXPECT_NE(RegistryStore::user().root().find("/Quarnworks/Lexorb/registry"), std::string::npos);
}
