#pragma once
// Player files written by hand for the score tables' tests.
#include "core/File.h"
#include "core/FileStream.h"
#include "support/TestSupport.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace recordstest {

// An object stream file (header included) with what write puts after the header.
template <class Write>
void write_player_file(const std::string& path, Write write)
{
    quarn::io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate,
                            quarn::io::Stream::default_exceptions);
    write(out);
    out.close();
}

// Makes a file read-only while it lives, so that saving over it fails.
struct ReadOnlyFile {
    explicit ReadOnlyFile(std::string path) : path(std::move(path)) { chmod(this->path.c_str(), 0444); }
    ~ReadOnlyFile() { chmod(path.c_str(), 0644); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    std::string path;
};

// Lets this process write no file past `bytes` while it lives, as a full disk or a quota
// does (whoever runs the test): a longer write fails with "File too large".
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // The write fails instead of ending the process.
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    rlimit old{};
    void (*old_handler)(int) = nullptr;
};

} // namespace recordstest
