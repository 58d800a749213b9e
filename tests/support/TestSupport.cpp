/*
 * Implements the helpers declared in TestSupport.h: temporary folders and their removal,
 * whole-file reading and writing, an opener script that records its arguments and a poll that
 * waits for it, folder names fixed by build definitions, a fingerprint, case names for
 * parameterised tests, and process and socket helpers. TempDir starts from
 * fs::temp_directory_path, which reads TMPDIR, so it lands in the folder the test environment set
 * for the running test, and it removes itself through remove_folder. wait_for_opened only makes
 * sense after write_recording_opener has placed the script in the same TempDir.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string templ = (fs::temp_directory_path() / "lexorb-test-XXXXXX").string();
    // mkdtemp fills in the six X's in templ's own buffer, so templ then names the folder made; on
    // failure the constructor throws and no destructor runs.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    remove_folder(path_);
}

void remove_folder(const std::string& path)
{
    std::error_code ec;
    // Tests may leave read-only files behind; make them writable so removal succeeds. A
    // link is left as it is: its target lies outside (the build's program, for one).
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // Every error goes into ec instead of a throw, so the TempDir destructor never throws, and a
    // missing path is simply left as it is.
    fs::remove_all(path, ec);
}

std::string TempDir::file(const std::string& name) const
{
    return path_ + "/" + name;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string write_recording_opener(const TempDir& dir)
{
    const std::string script = dir.file("opener.sh");
    // Each argument is appended with >>, and the marker is touched only after all of them, so a
    // reader that waits for the marker sees the whole list.
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + dir.file("opened") + "'; done\ntouch '" +
                           dir.file("opened.done") + "'\n");
    // Sets the permissions to owner read, write and execute only, replacing the rest, so the
    // script can be run.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

std::string wait_for_opened(const TempDir& dir)
{
    // 6000 rounds of 10 ms make the 60 s limit.
    for (int i = 0; i < 6000; ++i) {
        if (std::filesystem::exists(dir.file("opened.done")))
            return read_file(dir.file("opened"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(timed out)";
}

std::string first_look_folder()
{
    // One folder in the build for every program, whatever data home a test has set.
    return LEXORB_FIRST_LOOK_DIR;
}

std::string data_dir()
{
#ifdef LEXORB_TEST_DATA_DIR
    return LEXORB_TEST_DATA_DIR;
#else
    return "tests/data";
#endif
}

std::uint64_t fingerprint(const void* bytes, std::size_t size)
{
    // The FNV-1a offset basis; each byte is XORed in, then multiplied by the prime below, wrapping
    // modulo 2^64. An empty input returns the basis unchanged.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string case_name(std::string_view text)
{
    std::string name;
    bool pending_separator = false;
    const auto append = [&](std::string_view word) {
        if (pending_separator && !name.empty())
            name += '_';
        pending_separator = false;
        name += word;
    };
    for (const char c : text) {
        // Tested as unsigned so bytes above 127 count as separators. Example: "a b\n" gives "a",
        // then "a_b", then "a_b_nl"; separators before the first word add nothing.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            append(std::string_view(&c, 1));
        } else if (c == '\n' || c == '\t' || c == '\\') {
            pending_separator = true;
            append(c == '\n' ? "nl" : c == '\t' ? "tab" : "bs");
            // Set again after the word so a following letter is joined with its own '_'.
            pending_separator = true;
        } else {
            pending_separator = true;
        }
    }
    return name.empty() ? "empty" : name;
}

int ended_process_id()
{
    const pid_t child = fork();
    // _exit skips atexit handlers and static destructors, so the child removes no test folders;
    // the waitpid below reaps it.
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<int>(child);
}

void bind_socket(const std::string& path)
{
    const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket_fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so the zeroed address still ends with a null byte after the copy.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // The socket file stays after the socket closes.
    ASSERT_EQ(::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket_fd);
}

} // namespace testsupport
