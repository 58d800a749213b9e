/*
 * Starts an outside program on a checked web address, with no shell and no waiting. open_url
 * copies the program name under the mutex that set_url_opener also takes, and a detached thread
 * reaps the child.
 */
#include "platform/system/open_url.h"

#include "platform/system/utf8.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::mutex opener_mutex;
std::string opener = "xdg-open";

bool has_web_scheme(const std::string& url)
{
    std::string head;
    for (std::size_t i = 0; i < url.size() && i < 8; ++i)
        head += static_cast<char>(url[i] >= 'A' && url[i] <= 'Z' ? url[i] - 'A' + 'a' : url[i]);
    const std::size_t n = head.rfind("https://", 0) == 0 ? 8 : head.rfind("http://", 0) == 0 ? 7 : 0;
    return n > 0 && url.size() > n;
}

} // namespace

bool open_url(const std::string& url)
{
    if (!has_web_scheme(url))
        return false;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // Blanks, control bytes and DEL are refused; bytes of 0x80 and up pass.
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    std::string program;
    {
        std::lock_guard<std::mutex> guard(opener_mutex);
        program = opener;
    }
    std::string address = utf8_from_8bit(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reap the opener when it ends so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        // A wait that a signal interrupts is simply tried again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void set_url_opener(const std::string& program)
{
    std::lock_guard<std::mutex> guard(opener_mutex);
    opener = program.empty() ? "xdg-open" : program;
}

} // namespace platform
