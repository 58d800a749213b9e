/*
 * Wraps a pak-layer file handle for the sound loaders and adds little-endian and big-endian
 * integer readers on top of plain reads. Open closes any file already held, and every call on a
 * closed SoundFile returns 0, false or -1. GetSoundSourceStamp reports a source's time and size
 * for the cache check, from the archive record when the pak layer has one, else from the disk
 * file.
 */
#include "engine/sound/SoundFile.h"

#include "engine/resources/PakInterface.h"
#include "platform/system/files.h"

#include <cstdio>

namespace Zesty {

bool SoundFile::Open(const std::string& path) {
    Close();
    mFile = PakFOpen(path, "rb");
    return mFile != nullptr;
}

void SoundFile::Close() {
    if (mFile) {
        PakFClose(mFile);
        mFile = nullptr;
    }
}

std::size_t SoundFile::Read(void* buffer, std::size_t bytes) {
    if (!mFile || bytes == 0)
        return 0;
    return PakFRead(buffer, 1, bytes, mFile);
}

bool SoundFile::Seek(long offset, int origin) {
    return mFile && PakFSeek(mFile, offset, origin) == 0;
}

long SoundFile::Tell() { return mFile ? PakFTell(mFile) : -1; }

bool SoundFile::Eof() { return !mFile || PakFEof(mFile) != 0; }

long SoundFile::Length() {
    // The current position is saved, the file is sought to its end to read the length, and then
    // the saved position is restored.
    const long here = Tell();
    if (here < 0 || !Seek(0, SEEK_END))
        return -1;
    const long end = Tell();
    Seek(here, SEEK_SET);
    return end;
}

bool SoundFile::ReadU16(std::uint16_t& value) {
    std::uint8_t b[2];
    if (Read(b, 2) != 2)
        return false;
    value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool SoundFile::ReadU32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    // b[3] is widened to 32 bits before the shift by 24 so its top bit does not reach an int's
    // sign bit; bytes 78 56 34 12 give 0x12345678.
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool SoundFile::ReadU32BigEndian(std::uint32_t& value) {
    std::uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    // Most significant byte first: bytes 12 34 56 78 give 0x12345678.
    value = (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}

SoundSourceStamp GetSoundSourceStamp(const std::string& path) {
    SoundSourceStamp stamp;
    PakFilePtr file(PakFOpen(path, "rb"));
    if (!file)
        return stamp;
    if (file->mRecord) {
        // Served from the archive: a new archive brings new times and sizes.
        stamp.time = file->mRecord->mFileTime;
        stamp.size = file->mRecord->mSize;
        stamp.found = true;
        return stamp;
    }
    // The file is loose on the disk, so its stamp comes from the native file system.
    const std::string native = platform::native_path(path);
    std::int64_t seconds = 0;
    std::uint64_t size = 0;
    // found is set only when both the write time and the size could be read.
    if (platform::file_write_time(native, seconds) && platform::file_size(native, size)) {
        stamp.time = FileTimeFromUnix(seconds);
        stamp.size = size;
        stamp.found = true;
    }
    return stamp;
}

} // namespace Zesty
