#include "platform/system/folders.h"

#include "platform/system/files.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string strip(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string xdg_folder(const char* var, const char* fallback, bool create)
{
    std::string folder = env(var);
    if (folder.empty() || folder[0] != '/') {
        const std::string home = env("HOME");
        if (home.empty())
            return {};
        folder = home + "/" + fallback;
    }
    folder = strip(folder);
    if (create)
        make_folders(folder);
    return folder;
}

} // namespace

std::string app_data_folder(bool create)
{
    return xdg_folder("XDG_DATA_HOME", ".local/share", create);
}

std::string config_folder(bool create)
{
    return xdg_folder("XDG_CONFIG_HOME", ".config", create);
}

std::string temp_folder()
{
    std::string t = env("TMPDIR");
    if (t.empty())
        t = "/tmp";
    return strip(t);
}

std::string program_path()
{
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string program_folder()
{
    const std::string p = program_path();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string current_folder()
{
    std::vector<char> buf(PATH_MAX + 1);
    if (!getcwd(buf.data(), buf.size()))
        return {};
    return buf.data();
}

bool set_current_folder(const std::string& folder)
{
    return chdir(folder.c_str()) == 0;
}

} // namespace platform
