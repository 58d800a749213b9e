#pragma once
#include <cstdint>

// What the decode helper (platform/j2kdecode) and J2kDecoder say to each other.
//
// The helper is started as
//     j2kdecode <max side> <max pixels> <memory cap in bytes> <time cap in ms> <caller's process id>
// with the file on its standard input (a memory file, mapped) and its answer on its
// standard output: a Reply and its reason (text_bytes bytes) once the header is read;
// when that says ok, another once the picture is decoded; when that says ok too, width x
// height pixels, 0xAARRGGBB, row by row.
namespace platform::j2k_process {

inline constexpr std::uint32_t reply_magic = 0x324A584C; // "LXJ2"

enum Status : std::uint32_t {
    ok = 0,
    refused = 1,     // the header check or the library refused the file
    no_memory = 2,   // an allocation failed: the memory cap
};

struct Reply {
    std::uint32_t magic = reply_magic;
    std::uint32_t status = refused;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0;
    std::uint32_t text_bytes = 0;
};

// The longest reason the caller reads.
inline constexpr std::uint32_t max_text_bytes = 4096;

// The helper's processor-time cap in whole seconds, for the caller's time cap in ms. The
// caller ends a decode at its time cap; this cap ends only one that no caller waits to end.
// So it lies well past the time cap: a virtual machine has counted one thread more
// processor time than the clock passed (9.57 s in 9.20 s).
inline std::uint64_t processor_cap_seconds(std::uint64_t time_cap_ms)
{
    // Twice the time cap, rounded up to whole seconds.
    return time_cap_ms / 500 + (time_cap_ms % 500 != 0);
}

} // namespace platform::j2k_process
