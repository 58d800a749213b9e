// A key file that is there but cannot be read is no damaged file: the store leaves it
// where and as it is, its values read as missing (callers keep their defaults), and that
// store writes nothing over it for the rest of its life, also once the file can be read
// again: the run never saw its values. Each way is made so that it fails even for root.
#include "platform/registry/registry.h"

#include "support/TestSupport.h"
#include "support/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::RegistryStore;

const std::string settings_key = "SOFTWARE\\Quarnworks\\Lexorb";

// A file without permissions, for as long as the object lives.
struct NoPermission {
    explicit NoPermission(std::string path) : path(std::move(path)) { ::chmod(this->path.c_str(), 0); }
    ~NoPermission() { ::chmod(path.c_str(), 0600); }
    NoPermission(const NoPermission&) = delete;
    NoPermission& operator=(const NoPermission&) = delete;
    std::string path;
    testsupport::WithoutPermissionOverride thread;
};

// Every file descriptor the process may have is taken while the object lives, so that an
// open fails with EMFILE.
class NoFreeDescriptor {
public:
    NoFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // A small limit, so that filling it is quick.
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        limited_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
        const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (first < 0)
            return;
        taken_.push_back(first);
        for (int fd; (fd = ::fcntl(first, F_DUPFD_CLOEXEC, 0)) >= 0;)
            taken_.push_back(fd);
        full_ = errno == EMFILE;
    }
    ~NoFreeDescriptor()
    {
        for (const int fd : taken_)
            ::close(fd);
        if (limited_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;
    bool full() const { return full_; }

private:
    rlimit saved_{};
    bool limited_ = false;
    bool full_ = false;
    std::vector<int> taken_;
};

// A sound key file with MusicVolume 30.
void write_good_key(const std::string& file)
{
    RegistryStore store(fs::path(file).parent_path().parent_path().parent_path().string());
    ASSERT_TRUE(store.write_dword(settings_key, "MusicVolume", 30));
    ASSERT_TRUE(fs::is_regular_file(file));
}

struct UnreadableKind {
    const char* name;
    // Puts what the store meets at the key file's path.
    std::function<void(const std::string& file)> make;
    // Runs the body while the key file is unreadable (none: it stays so).
    void (*hold)(const std::string& file, const std::function<void()>& body);
    // Whether a sound key stands there, readable once the hold ends.
    bool holds_values;
    const char* reason; // the warning's words for the failure
};

void PrintTo(const UnreadableKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const UnreadableKind unreadable_kinds[] = {
    {"PermissionDenied", write_good_key,
     [](const std::string& file, const std::function<void()>& body) {
         NoPermission denied(file);
         body();
     },
     true, "Permission denied"},
    // Reading the memory of a process at address 0 fails with EIO.
    {"ReadFailsWithAnIOError", [](const std::string& file) { fs::create_symlink("/proc/self/mem", file); }, nullptr,
     false, "Input/output error"},
    {"TooManyOpenFiles", write_good_key,
     [](const std::string&, const std::function<void()>& body) {
         bool full = false;
         {
             NoFreeDescriptor taken;
             full = taken.full();
             body();
         }
         EXPECT_TRUE(full) << "descriptors were left free";
     },
     true, "Too many open files"},
    {"AFolderInItsPlace", [](const std::string& file) { fs::create_directories(file + "/inside"); }, nullptr, false,
     "Is a directory"},
    // Opening a pipe for reading waits for a writer that never comes.
    {"AFifoInItsPlace", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, nullptr, false,
     "not a regular file"},
    // Opening a socket as a file fails with ENXIO.
    {"ASocketInItsPlace", testsupport::bind_socket, nullptr, false, "No such device or address"},
};

class UnreadableKeyFile : public ::testing::TestWithParam<UnreadableKind> {};

TEST_P(UnreadableKeyFile, ReadsAsDefaultsAndIsNeitherSetAsideNorWrittenOverInThatRun)
{
    const UnreadableKind& kind = GetParam();
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/software/quarnworks";
    const std::string file = folder + "/lexorb.key";
    fs::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(kind.make(file));
    const std::string before = testsupport::what_is_at(file);

    RegistryStore store(dir.path());
    ::testing::internal::CaptureStderr();
    // What the run got is only noted while the file is unreadable: with no descriptor
    // free, the sanitizers cannot check a call (and so fail it) nor a test report itself.
    struct Outcome {
        bool read = true, set = true, erased = true;
        std::uint32_t value = 7;
    } got;
    // On a thread of its own, so that a store that waits on a pipe fails the test instead
    // of hanging it.
    testsupport::run_without_waiting_on(file, [&] {
        const auto body = [&] {
            got.read = store.read_dword(settings_key, "MusicVolume", got.value);
            got.set = store.write_dword(settings_key, "MusicVolume", 75);
            got.erased = store.erase(settings_key, "MusicVolume");
        };
        if (kind.hold)
            kind.hold(file, body);
        else
            body();
    });
    EXPECT_FALSE(got.read);
    EXPECT_EQ(got.value, 7u) << "the default stays";
    EXPECT_FALSE(got.set) << "a set replaced the file";
    EXPECT_FALSE(got.erased);

    // Readable again or not, the run that could not read it writes nothing over it.
    EXPECT_FALSE(store.write_dword(settings_key, "SfxVolume", 40)) << "written over later in the run";
    const std::string warnings = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(testsupport::what_is_at(file), before) << "the key file changed";
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lexorb.key"}) << "something was set aside or saved beside it";
    EXPECT_NE(warnings.find("\"" + file + "\" cannot be read (" + kind.reason + ")"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("damaged"), std::string::npos) << warnings;

    if (kind.holds_values) {
        // The next run reads what was there all along.
        RegistryStore next(dir.path());
        std::uint32_t value = 0;
        EXPECT_TRUE(next.read_dword(settings_key, "MusicVolume", value));
        EXPECT_EQ(value, 30u);
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, UnreadableKeyFile, ::testing::ValuesIn(unreadable_kinds),
                         [](const ::testing::TestParamInfo<UnreadableKind>& info) { return std::string(info.param.name); });

} // namespace
