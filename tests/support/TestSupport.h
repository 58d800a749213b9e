#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One fixed step of the game's application layer, in seconds.
constexpr float step_seconds = 0.033f;

// Key codes of the window's key messages.
constexpr std::uint32_t vk_return = 13;
constexpr std::uint32_t vk_escape = 27;
constexpr std::uint32_t vk_space = 32;

// The plum of the visual style, the backdrop of most pictures.
constexpr std::uint32_t plum = 0xFF3D2E5C;

// A 32-bit pixel from its alpha, red, green and blue (each 0..255).
constexpr std::uint32_t argb(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16
        | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A fresh folder under the system's temporary folder, removed with all it holds when
// the object goes away. Tests that write files make one each.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Removes the folder with all it holds, whatever the permissions a test left on it.
void remove_folder(const std::string& path);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// The id of a process that has just ended (a child made and waited for).
int ended_process_id();
// A Unix socket bound at the path and closed: it leaves a socket file there, which opens
// as no file does. A test failure when it cannot be made.
void bind_socket(const std::string& path);

// A stand-in web-address opener written into `dir`: each run appends its arguments, one
// line each, to "opened" and then touches "opened.done". Returns the script's path.
std::string write_recording_opener(const TempDir& dir);

// What the recording opener wrote, once its "done" marker exists. The opener is a separate
// process, so a loaded machine may take seconds to run it; waits up to 60 s, then "(timed out)".
std::string wait_for_opened(const TempDir& dir);

// Folder of the checked-in test fixtures (tests/data).
std::string data_dir();

// Where first-look pictures go: "first_look" in the test build's folder.
std::string first_look_folder();

// 64-bit FNV-1a of the bytes: a short fingerprint for pinning rendered pixels.
std::uint64_t fingerprint(const void* bytes, std::size_t size);

// A case name for a parameterised test made from a description: letters and digits stay,
// a line break reads "nl", a tab "tab", a backslash "bs", and every other run of
// characters becomes one '_'. An empty description gives "empty".
std::string case_name(std::string_view text);

// Name generator for parameter structs that carry a `name` description.
struct ByNameField {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return case_name(info.param.name);
    }
};

// The texts as the null-ended array that execve takes; the texts must outlive it.
inline std::vector<char*> exec_array(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace testsupport
