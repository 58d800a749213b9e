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

} // namespace platform::j2k_process
