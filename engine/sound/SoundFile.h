#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Zesty {

struct PFILE;

// A data file read by the sound loaders, through the pak archive layer (so the file may
// be packed in the archive or loose on the disk).
class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return mFile != nullptr; }

    // Bytes read; fewer at the end of the file.
    std::size_t Read(void* buffer, std::size_t bytes);
    // origin 0 start, 1 current, 2 end; true on success.
    bool Seek(long offset, int origin);
    long Tell();
    bool Eof();
    // The file's length in bytes (the position is kept), -1 when it cannot be had.
    long Length();

    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadU32BigEndian(std::uint32_t& value);

private:
    PFILE* mFile = nullptr;
};

// Windows file time (100-nanosecond steps since 1601) of a file's last write.
using SoundFileTime = std::uint64_t;

// What the decoded-sound cache compares to see whether its source changed: the time and
// size of the file as the pak layer serves it (its archive entry, or the file on the
// disk). found is false (time and size 0) when neither
// has it.
struct SoundSourceStamp {
    SoundFileTime time = 0;
    std::uint64_t size = 0;
    bool found = false;
};
SoundSourceStamp GetSoundSourceStamp(const std::string& path);

} // namespace Zesty
