// A batch holds a step's changes and writes each key file they touch once, as it ends,
// through the same temporary file and rename as a single change: reads see the held
// values, what the store refuses is still refused at once, and a file that cannot be
// written keeps its old values and is told.
#include "platform/registry/registry.h"
#include "platform/system/files.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace registry_batch {
namespace {

namespace fs = std::filesystem;
using platform::RegistryBatch;
using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

const std::string settings_key = "SOFTWARE\\Quarnworks\\Lexorb";
const std::string test_key = "SOFTWARE\\Quarnworks\\Lexorb\\Test3D";

// The renames into the folders (by the name they give) since the watch began.
class RenameWatch {
public:
    explicit RenameWatch(const std::vector<std::string>& folders)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const std::string& folder : folders)
            watched_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) >= 0 && watched_;
    }
    ~RenameWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    bool watching() const { return fd_ >= 0 && watched_; }
    // The renames seen so far, by file name; the events are read as they are taken.
    const std::map<std::string, int>& renames()
    {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    ++renames_[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return renames_;
    }

private:
    int fd_ = -1;
    bool watched_ = true;
    std::map<std::string, int> renames_;
};

std::uint32_t dword(RegistryStore& store, const std::string& key, const std::string& name)
{
    std::uint32_t value = 0xDEADu;
    store.read_dword(key, name, value);
    return value;
}

struct Store {
    testsupport::TempDir dir;
    RegistryStore store{dir.path()};
    const std::string folder = dir.path() + "/software/quarnworks";
    const std::string settings_file = folder + "/lexorb.key";
    const std::string test_file = folder + "/lexorb/test3d.key";
};

TEST(RegistryBatch, WritesEachKeyFileItTouchesOnceAndReadsSeeItsValues)
{
    Store s;
    ASSERT_TRUE(s.store.write_dword(settings_key, "InProgress", 0));
    ASSERT_TRUE(s.store.write_dword(settings_key, "Is3D", 1));
    ASSERT_TRUE(s.store.write_dword(test_key, "Version", 1));
    const std::string settings_before = testsupport::read_file(s.settings_file);
    const std::string test_before = testsupport::read_file(s.test_file);
    RenameWatch watch({s.folder, s.folder + "/lexorb"});
    ASSERT_TRUE(watch.watching());

    {
        RegistryBatch batch(s.store);
        EXPECT_TRUE(s.store.write_dword(settings_key, "InProgress", 1));
        EXPECT_TRUE(s.store.write_dword(settings_key, "MusicVolume", 40));
        EXPECT_TRUE(s.store.write_dword(settings_key, "MUSICVOLUME", 45)) << "names compare without case";
        EXPECT_TRUE(s.store.erase(settings_key, "Is3D"));
        EXPECT_FALSE(s.store.erase(settings_key, "Is3D")) << "erased already";
        EXPECT_TRUE(s.store.write_string(test_key, "FailureReason", ""));
        EXPECT_TRUE(s.store.write_dword(test_key, "Version", 2));
        {
            RegistryBatch inner(s.store);
            EXPECT_TRUE(s.store.write_dword(settings_key, "InProgress", 0));
            EXPECT_TRUE(inner.commit()) << "an inner batch writes nothing itself";
        }
        EXPECT_TRUE(s.store.write_dword(settings_key, "PreferredX", 12));

        // Nothing is on the disk yet ...
        EXPECT_EQ(watch.renames(), (std::map<std::string, int>{}));
        EXPECT_EQ(testsupport::read_file(s.settings_file), settings_before);
        EXPECT_EQ(testsupport::read_file(s.test_file), test_before);
        RegistryStore other(s.dir.path());
        EXPECT_EQ(dword(other, settings_key, "InProgress"), 0u);
        EXPECT_EQ(dword(other, settings_key, "Is3D"), 1u);
        // ... but the store reads what it holds.
        EXPECT_EQ(dword(s.store, settings_key, "InProgress"), 0u);
        EXPECT_EQ(dword(s.store, settings_key, "MusicVolume"), 45u);
        EXPECT_EQ(dword(s.store, settings_key, "PreferredX"), 12u);
        RegistryValue gone;
        EXPECT_FALSE(s.store.read(settings_key, "Is3D", gone));
        EXPECT_EQ(dword(s.store, test_key, "Version"), 2u);
        std::string reason = "x";
        EXPECT_TRUE(s.store.read_string(test_key, "FailureReason", reason));
        EXPECT_EQ(reason, "");
        EXPECT_TRUE(batch.commit());
    }

    // One rename each, and every value as it was last set.
    EXPECT_EQ(watch.renames(), (std::map<std::string, int>{{"lexorb.key", 1}, {"test3d.key", 1}}));
    RegistryStore next(s.dir.path());
    EXPECT_EQ(dword(next, settings_key, "InProgress"), 0u);
    EXPECT_EQ(dword(next, settings_key, "MusicVolume"), 45u);
    EXPECT_EQ(dword(next, settings_key, "PreferredX"), 12u);
    RegistryValue gone;
    EXPECT_FALSE(next.read(settings_key, "Is3D", gone));
    EXPECT_EQ(dword(next, test_key, "Version"), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.folder), fs::directory_iterator()), 2) << "a temporary file is left";

    // Without a batch, every change is written at once, as before.
    EXPECT_TRUE(s.store.write_dword(settings_key, "PreferredY", 7));
    EXPECT_EQ(watch.renames().at("lexorb.key"), 2);
    EXPECT_EQ(dword(next, settings_key, "PreferredY"), 7u);
}

// Another store (the 3D test keeps one of its own) may write the same key file while the
// batch lives: the batch's changes are applied to the file as it is when the batch ends.
TEST(RegistryBatch, KeepsWhatAnotherStoreWroteMeanwhile)
{
    Store s;
    {
        RegistryBatch batch(s.store);
        ASSERT_TRUE(s.store.write_string(test_key, "RuntimeError", "lost device"));
        RegistryStore tester(s.dir.path());
        ASSERT_TRUE(tester.write_dword(test_key, "Version", 2));
        ASSERT_TRUE(tester.write_string(test_key, "RuntimeError", "none"));
    }
    RegistryStore next(s.dir.path());
    EXPECT_EQ(dword(next, test_key, "Version"), 2u);
    std::string error;
    EXPECT_TRUE(next.read_string(test_key, "RuntimeError", error));
    EXPECT_EQ(error, "lost device") << "the batch's value is the later one";
}

// What a single change would meet, a change in a batch meets at once.
TEST(RegistryBatch, RefusesAtOnceWhatASingleChangeIsRefused)
{
    Store s;
    fs::create_directories(s.folder);
    // Something that is not a file stands in for one key; another is full.
    fs::create_directories(s.test_file + "/inside");
    std::string full = "lexorb-registry 1\n";
    for (std::size_t i = 0; i < RegistryStore::max_values; ++i) {
        const std::string name = "V" + std::to_string(i);
        full += "4 " + std::to_string(name.size()) + " 4\n" + name + std::string("\x01\0\0\0", 4) + "\n";
    }
    const std::string full_file = s.folder + "/full.key";
    testsupport::write_file(full_file, full);
    const std::string full_key = "SOFTWARE\\Quarnworks\\Full";

    ::testing::internal::CaptureStderr();
    {
        RegistryBatch batch(s.store);
        EXPECT_FALSE(s.store.write_dword(test_key, "Version", 2)) << "a key that cannot be read";
        EXPECT_FALSE(s.store.erase(settings_key, "Is3D")) << "no such value";
        EXPECT_FALSE(s.store.write_dword(full_key, "One more", 1)) << "too many values";
        EXPECT_TRUE(s.store.write_dword(full_key, "V7", 9)) << "a value that is there";
        std::uint32_t value = 0;
        EXPECT_FALSE(s.store.read_dword(test_key, "Version", value)) << "a refused change is not held";
        EXPECT_TRUE(batch.commit());
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(s.test_file + "/inside")) << "the unreadable key was written over";
    EXPECT_NE(warnings.find("\"" + s.test_file + "\" cannot be read"), std::string::npos) << warnings;
    RegistryStore next(s.dir.path());
    EXPECT_EQ(dword(next, full_key, "V7"), 9u);
    EXPECT_EQ(dword(next, full_key, "V8"), 1u);

    // A damaged file is set aside by the first change, as a single change does.
    testsupport::write_file(s.settings_file, "garbage");
    {
        RegistryBatch batch(s.store);
        EXPECT_TRUE(s.store.write_dword(settings_key, "InProgress", 1));
        EXPECT_EQ(testsupport::read_file(s.settings_file + ".bad"), "garbage");
        EXPECT_FALSE(fs::exists(s.settings_file)) << "written before the batch ended";
    }
    EXPECT_EQ(dword(next, settings_key, "InProgress"), 1u);
}

// A key file that cannot be replaced as the batch ends (here its temporary file cannot be
// made: the key's name is as long as a file name may be, and the temporary's is longer)
// keeps its old values whole; the failure is told, and the other files are written.
TEST(RegistryBatch, AFileThatCannotBeWrittenKeepsItsOldValuesAndIsTold)
{
    Store s;
    const std::string long_key = "SOFTWARE\\Quarnworks\\" + std::string(245, 'L');
    const std::string long_file = s.folder + "/" + std::string(245, 'l') + ".key";
    // Its old values, as the store writes them.
    ASSERT_TRUE(s.store.write_dword(settings_key, "InProgress", 0));
    fs::copy_file(s.settings_file, long_file);
    const std::string before = testsupport::read_file(long_file);
    ASSERT_EQ(dword(s.store, long_key, "InProgress"), 0u);

    ::testing::internal::CaptureStderr();
    bool written = true;
    {
        RegistryBatch batch(s.store);
        ASSERT_TRUE(s.store.write_dword(long_key, "InProgress", 1));
        ASSERT_TRUE(s.store.write_dword(long_key, "MusicVolume", 30));
        ASSERT_TRUE(s.store.write_dword(test_key, "Version", 2));
        written = batch.commit();
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::read_file(long_file), before);
    EXPECT_NE(warnings.find("\"" + long_file + "\" cannot be written (File name too long)"), std::string::npos)
        << warnings;
    RegistryStore next(s.dir.path());
    EXPECT_EQ(dword(next, long_key, "InProgress"), 0u);
    EXPECT_EQ(dword(next, test_key, "Version"), 2u) << "the other file was not written";
    // The held values are gone with the batch: the store reads the disk again.
    EXPECT_EQ(dword(s.store, long_key, "MusicVolume"), 0xDEADu);
    EXPECT_EQ(std::distance(fs::directory_iterator(s.folder), fs::directory_iterator()), 3)
        << "a temporary file stayed";

    // The store goes on writing the files it can.
    EXPECT_TRUE(s.store.write_dword(settings_key, "InProgress", 1));
    EXPECT_EQ(dword(next, settings_key, "InProgress"), 1u);
}

// A save of a key file never writes through what stands at a temporary name of this
// process (a link to a file elsewhere, left by an earlier process with this id), nor
// removes it.
TEST(RegistryBatch, ALinkAtATemporaryNameIsLeftAloneAndWhatItNamesUnchanged)
{
    Store s;
    ASSERT_TRUE(s.store.write_dword(settings_key, "InProgress", 0));
    testsupport::TempDir elsewhere;
    const std::string outside = elsewhere.file("outside.txt");
    testsupport::write_file(outside, "not the game's");
    std::vector<std::string> links{s.settings_file + ".tmp" + std::to_string(::getpid())};
    for (unsigned number = 0; number < 60; ++number)
        links.push_back(platform::save_temporary_name(s.settings_file, number));
    for (const std::string& link : links)
        fs::create_symlink(outside, link);
    const auto entries = [&] { return std::distance(fs::directory_iterator(s.folder), fs::directory_iterator()); };
    const auto before = entries();

    ASSERT_TRUE(s.store.write_dword(settings_key, "InProgress", 1));
    {
        RegistryBatch batch(s.store);
        ASSERT_TRUE(s.store.write_dword(settings_key, "MusicVolume", 30));
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(testsupport::read_file(outside), "not the game's");
    EXPECT_FALSE(fs::is_symlink(s.settings_file));
    RegistryStore next(s.dir.path());
    EXPECT_EQ(dword(next, settings_key, "InProgress"), 1u);
    EXPECT_EQ(dword(next, settings_key, "MusicVolume"), 30u);
    EXPECT_EQ(entries(), before) << "a link was taken away or a temporary file stayed";
    for (const std::string& link : links)
        EXPECT_TRUE(fs::is_symlink(link)) << link;
}

} // namespace
} // namespace registry_batch
