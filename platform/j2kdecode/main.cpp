// The JPEG 2000 decode helper: decodes the picture on its standard input with the library
// (J2kLibraryDecoder, the header check first) and writes the answer J2kDecoder reads
// (platform/system/j2k_process.h) to its standard output. It caps its own address space
// and processor time before it reads anything, so the kernel refuses the library any
// allocation beyond the cap and ends a decode that runs past the time cap, and it ends
// with its caller.
#include "platform/system/j2k_codec.h"
#include "platform/system/files.h"
#include "platform/system/j2k_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace proto = platform::j2k_process;

bool answer(proto::Status status, const std::string& text, std::uint32_t width = 0, std::uint32_t height = 0,
            std::uint32_t components = 0)
{
    proto::Reply reply;
    reply.status = status;
    reply.width = width;
    reply.height = height;
    reply.components = components;
    reply.text_bytes = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), proto::max_text_bytes));
    return platform::write_all(STDOUT_FILENO, &reply, sizeof reply) && platform::write_all(STDOUT_FILENO, text.data(), reply.text_bytes);
}

bool number(const char* text, std::uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = v;
    return true;
}

// The mapped file as the decoder's stream.
struct Memory {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;
    std::uint64_t at = 0;
};

int decode(const platform::J2kPictureLimit& limit)
{
    struct stat file {};
    if (::fstat(STDIN_FILENO, &file) != 0 || !S_ISREG(file.st_mode)) {
        answer(proto::refused, "The decoder was given no file");
        return 0;
    }
    Memory memory;
    memory.size = static_cast<std::uint64_t>(file.st_size);
    if (memory.size > 0) {
        void* mapped = ::mmap(nullptr, memory.size, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
        if (mapped == MAP_FAILED) {
            answer(errno == ENOMEM ? proto::no_memory : proto::refused, std::string("Cannot map the file: ") + std::strerror(errno));
            return 0;
        }
        memory.bytes = static_cast<const std::uint8_t*>(mapped);
    }
    platform::J2kStream stream;
    stream.user = &memory;
    stream.length = memory.size;
    stream.seek = [](void* user, std::uint64_t offset) {
        auto* m = static_cast<Memory*>(user);
        if (offset > m->size)
            return false;
        m->at = offset;
        return true;
    };
    stream.read = [](void* buffer, std::size_t count, void* user) {
        auto* m = static_cast<Memory*>(user);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m->size - m->at));
        std::memcpy(buffer, m->bytes + m->at, n);
        m->at += n;
        return n;
    };

    if (!platform::load_j2k_codec()) {
        answer(proto::refused, "No JPEG 2000 codec");
        return 0;
    }
    platform::J2kLibraryDecoder decoder;
    // An allocation the cap refuses leaves ENOMEM behind: the library reports only that
    // it failed.
    errno = 0;
    if (!decoder.open(stream, limit)) {
        answer(errno == ENOMEM ? proto::no_memory : proto::refused, decoder.error());
        return 0;
    }
    // The size first: the caller makes room for the pixels while the library decodes.
    const auto w = static_cast<std::uint32_t>(decoder.width()), h = static_cast<std::uint32_t>(decoder.height());
    const auto components = static_cast<std::uint32_t>(decoder.components());
    if (!answer(proto::ok, {}, w, h, components))
        return 0;
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    errno = 0;
    if (!decoder.decode(pixels.data(), w)) {
        answer(errno == ENOMEM ? proto::no_memory : proto::refused, decoder.error());
        return 0;
    }
    if (answer(proto::ok, {}, w, h, components))
        platform::write_all(STDOUT_FILENO, pixels.data(), pixels.size() * sizeof pixels[0]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t max_side = 0, max_pixels = 0, memory_cap = 0, time_cap_ms = 0, caller = 0;
    if (argc != 6 || !number(argv[1], max_side) || !number(argv[2], max_pixels) || !number(argv[3], memory_cap)
        || !number(argv[4], time_cap_ms) || !number(argv[5], caller) || max_side > 0xFFFFFFFFu) {
        answer(proto::refused, "The decoder was started with the wrong arguments");
        return 2;
    }
    // The library decodes on one thread, whatever the caller's environment asks of it: it
    // starts the threads OPJ_NUM_THREADS names as soon as the decoder is made, and each
    // one's stack and allocations count against the memory cap, and its processor time
    // against the time cap.
    ::unsetenv("OPJ_NUM_THREADS");
    // Ends with the caller (a crashed game leaves no decode running), and never dumps core:
    // a crash here is a refused picture.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (static_cast<std::uint64_t>(::getppid()) != caller)
        return 2;
    // A lower cap the user set stays.
    rlimit memory{};
    if (::getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_max != RLIM_INFINITY && memory.rlim_max < memory_cap)
        memory_cap = memory.rlim_max;
    memory = {memory_cap, memory_cap};
    // The processor time too, for a caller that crashed and waits no more; the library
    // decodes on this one thread. The kernel sends SIGXCPU at the soft cap, which ends the
    // process, and SIGKILL a second later.
    rlim_t seconds = static_cast<rlim_t>(proto::processor_cap_seconds(time_cap_ms));
    rlimit processor{};
    if (::getrlimit(RLIMIT_CPU, &processor) == 0 && processor.rlim_max != RLIM_INFINITY && processor.rlim_max <= seconds)
        seconds = processor.rlim_max > 0 ? processor.rlim_max - 1 : 0;
    processor = {seconds, seconds + 1};
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CPU, &processor) != 0
        || ::setrlimit(RLIMIT_CORE, &no_core) != 0) {
        answer(proto::refused, std::string("Cannot cap the decoder's memory and time: ") + std::strerror(errno));
        return 2;
    }
    try {
        return decode({static_cast<std::uint32_t>(max_side), max_pixels});
    } catch (const std::bad_alloc&) {
        answer(proto::no_memory, {});
        return 0;
    }
}
