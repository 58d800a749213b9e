#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The optional JPEG 2000 codec: the system's OpenJPEG library, loaded at run time by its
// file name so that the program starts without it. Main thread only.
inline constexpr const char* j2k_codec_file = "libopenjp2.so.7";

// Loads the library (once; a loaded codec stays) and looks up its entry points. False,
// with the library unloaded for good, when it is absent, lacks an entry point or is
// older than the oldest version the decoder relies on.
bool load_j2k_codec(const std::string& file = j2k_codec_file);
void free_j2k_codec();
bool j2k_codec_loaded();
// The loaded library's version text ("2.5.0"); empty when none is loaded.
std::string j2k_codec_version();

// Where a picture is read from: the caller's file behind two callbacks.
struct J2kStream {
    void* user = nullptr;
    // Moves to an absolute offset; false when it cannot.
    bool (*seek)(void* user, std::uint64_t offset) = nullptr;
    // Reads up to count bytes into buffer; the number read, 0 at the end.
    std::size_t (*read)(void* buffer, std::size_t count, void* user) = nullptr;
    // The file's length in bytes.
    std::uint64_t length = 0;
};

// The two kinds of JPEG 2000 file, told apart by their first bytes: a bare codestream
// (".j2k") or a JP2 file of boxes around one (".jp2").
enum class J2kFormat { Unknown, Codestream, Jp2 };
J2kFormat j2k_format(const std::uint8_t* head, std::size_t size);

// The largest picture a caller takes: open refuses a larger one from its header, before
// the library sets anything of it up.
struct J2kPictureLimit {
    std::uint32_t max_side = 0;
    std::uint64_t max_pixels = 0;
};

// One picture decoded by the library in this process: the header check, then the
// library. Nothing bounds what the library takes for a file the check lets through
// (seconds and gigabytes for a file of a few hundred bytes), so only the decode helper
// (platform/j2kdecode) uses it; callers decode through J2kDecoder.
class J2kLibraryDecoder {
public:
    J2kLibraryDecoder();
    ~J2kLibraryDecoder();
    J2kLibraryDecoder(const J2kLibraryDecoder&) = delete;
    J2kLibraryDecoder& operator=(const J2kLibraryDecoder&) = delete;

    // Tells the format from the first bytes and reads the header. False, with a reason
    // in error(), without the codec, for another kind of file, a damaged header or a cut
    // codestream, for pictures of other than 1 to 4 components, in a colour space other
    // than sRGB, grey or sYCC (a colour profile counts where it is plainly sRGB or sRGB's
    // grey), or beyond the limit; also for headers asking for more tiles, tile-parts,
    // quality layers, packets or code-blocks than any picture within the limit needs (the
    // library would set them all up, taking seconds and up to gigabytes, whether the file
    // holds their data or not), for more main-header component transform data than any
    // such picture needs (the library copies it into every tile), for codestreams that
    // leave a tile without its tile-parts, and for headers holding markers the library does
    // not read by their length.
    bool open(const J2kStream& stream, const J2kPictureLimit& limit);
    int width() const;
    int height() const;
    int components() const;
    // Decodes the whole picture at full resolution into width() x height() pixels,
    // 0xAARRGGBB, pitch pixels from one row to the next: 1 component is grey, 2 grey and
    // alpha, 3 red, green and blue (or, when the JP2 file says sYCC, luma and the two
    // chroma differences, turned into red, green and blue), 4 those and alpha; alpha is FF
    // where there is none.
    // False, with a reason in error(), for damaged or cut data.
    bool decode(std::uint32_t* pixels, std::size_t pitch);
    const std::string& error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What one decode may cost: the decode process's address space (the kernel refuses it
// more) and the time from its start to the last pixel (the caller ends it then).
struct J2kDecodeCaps {
    std::uint64_t memory_bytes = std::uint64_t(640) << 20;
    std::uint32_t milliseconds = 60000;
};

// Ends every decode helper of this process at once and reaps it. Async-signal-safe: the
// crash handler calls it, so that a crashed program leaves no decode running while its
// report is up.
void end_j2k_helpers();

// The decode helper's file name; it is looked for beside the program, or where
// $LEXORB_J2K_HELPER names it.
inline constexpr const char* j2k_helper_file = "j2kdecode";
std::string j2k_helper_path();

// One picture decoded within caps: the decode helper, a process of its own, runs the
// header check and the library (J2kLibraryDecoder) on a copy of the file (a memory file,
// dropped when the helper ends) under the memory cap, while the caller waits no longer
// than the time cap; the pixels come back through a pipe, checked against the header's
// size. Of the caller's own memory only the pixels it asks for are used. Main thread
// only.
class J2kDecoder {
public:
    explicit J2kDecoder(const J2kDecodeCaps& caps = J2kDecodeCaps());
    ~J2kDecoder();
    J2kDecoder(const J2kDecoder&) = delete;
    J2kDecoder& operator=(const J2kDecoder&) = delete;

    // Starts the helper on the picture and reads its size once the helper has read the
    // header; the helper decodes on meanwhile. False, with a reason in error(), for what
    // J2kLibraryDecoder::open refuses, for a cap met, and when the helper cannot be
    // started or gives a damaged answer.
    bool open(const J2kStream& stream, const J2kPictureLimit& limit);
    int width() const;
    int height() const;
    int components() const;
    // The decoded pixels, as J2kLibraryDecoder::decode gives them. False, with a reason in
    // error(), for what it refuses, for a cap met ("Decoding needs more than 640 MB",
    // "Decoding took longer than 60 s") and for a damaged answer.
    bool decode(std::uint32_t* pixels, std::size_t pitch);
    const std::string& error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
