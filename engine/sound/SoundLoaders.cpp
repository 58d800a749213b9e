// Turning sound files into loaded buffers: the format search, the decoders and the
// decoded-sound cache.
#include "engine/sound/AudioLibraries.h"
#include "engine/sound/DSoundManager.h"
#include "engine/sound/SoundFile.h"
#include "engine/sound/SoundUtil.h"
#include "platform/sound/sound.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace Zesty {

namespace {

// Larger decoded sounds are refused rather than allocated.
constexpr std::uint64_t MAX_PCM_BYTES = 256u * 1024u * 1024u;

// Ids index the fixed-size per-sound arrays, so an id at or above MAX_SOURCE_SOUNDS is refused
// before any array is touched.
bool IsValidId(unsigned int id) { return id < DSoundManager::MAX_SOURCE_SOUNDS; }

// Refuses names that start with a slash or backslash or have a drive colon second, so the cache
// path stays under the cache folder; one- and two-character names such as "ab" are refused too.
bool IsRelativeName(const std::string& name) {
    return name.size() > 2 && name[0] != '\\' && name[0] != '/' && name[1] != ':';
}

// A name with a ".." component could place its copy outside the cache folder.
bool StaysInFolder(const std::string& name) {
    // Splits at either slash: "sfx/../boot" has a component exactly "..", so the result is false,
    // while "a..b" passes because only a whole component counts. Running while start <= size also
    // checks the empty part after a trailing slash.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// "c/sounds/x.wav" gives "c/sounds"; a path with no slash gives an empty string.
std::string DirPart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Tremor reads through the sound file layer.
size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
    // Tremor asks for count items of size bytes each, and the bytes read are divided back into
    // whole items: size 4 with 10 bytes read gives 2. A size of 0 returns before the division.
    if (size == 0)
        return 0;
    return static_cast<SoundFile*>(source)->Read(ptr, size * count) / size;
}

// Returns 0 on success and -1 on failure; whence is passed to Seek unchanged.
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<SoundFile*>(source);
    if (!file || !file->IsOpen())
        return -1;
    return file->Seek(static_cast<long>(offset), whence) ? 0 : -1;
}

// ov_clear calls this and closes LoadOGGSound's stack SoundFile; that object's destructor then
// finds no file and does nothing.
int OggClose(void* source) {
    static_cast<SoundFile*>(source)->Close();
    return 0;
}

long OggTell(void* source) { return static_cast<SoundFile*>(source)->Tell(); }

// Sets the top bit so both signs fold onto m in 128..255, picks a segment with its own slope for
// each range, and uses the original top bit for the sign. b = 0x00 gives m = 128 and v = 40672 -
// 32768 = 7904, so the result is -31616; b = 0x80 gives +31616, and b = 0xFF gives 0.
std::int16_t ExpandMuLaw(std::uint8_t b) {
    const int m = b | 0x80;
    int v;
    if (m >= 240)
        v = (255 - m) * 2;
    else if (m >= 224)
        v = (247 - m) * 4;
    else if (m >= 208)
        v = (235 - m) * 8;
    else if (m >= 192)
        v = (221 - m) * 16;
    else if (m >= 176)
        v = (206 - m) * 32;
    else if (m >= 160)
        v = 12192 - 64 * m;
    else if (m >= 144)
        v = 22368 - 128 * m;
    else
        v = 40672 - 256 * m;
    return static_cast<std::int16_t>(b >= 128 ? 4 * v : -4 * v);
}

} // namespace

// Returns empty when the platform has no application data folder, which turns the cache off in
// GetCachePath.
std::string DSoundManager::GetCacheFolder() {
    const std::string data = platform::app_data_folder();
    if (data.empty())
        return {};
    return data + "/Quarnworks/Lexorb/cached/";
}

// Returns empty when there is no cache folder or the name is absolute or climbs out. Otherwise
// "sfx\\click" gives the folder plus "sfx/click.wav", and every backslash in the whole path
// becomes a forward slash.
std::string DSoundManager::GetCachePath(const std::string& name) {
    const std::string folder = GetCacheFolder();
    if (folder.empty() || !IsRelativeName(name) || !StaysInFolder(name))
        return {};
    std::string path = folder + name + ".wav";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The slot is emptied first, so a failed creation leaves no old buffer and a size of 0; the size
// is stored only once a buffer exists.
bool DSoundManager::CreateSoundBuffer(unsigned int id, const platform::sound::PcmFormat& format,
                                      std::uint32_t bytes) {
    mSourceSounds[id].reset();
    mSourceDataSizes[id] = 0;
    if (!mDirectSound)
        return false;
    mSourceSounds[id] = mDirectSound->create_buffer(format, bytes);
    if (!mSourceSounds[id])
        return false;
    mSourceDataSizes[id] = bytes;
    return true;
}

// Tries, in order, the cached copy, a plain .wav, then .mp3 (only when the second library is on),
// .ogg and .au. Only a decoded file is written back to the cache.
bool DSoundManager::LoadSound(unsigned int id, const std::string& name) {
    if (!IsValidId(id))
        return false;
    ReleaseSound(id);
    // With no sound device the load counts as done, and the id simply has no buffer.
    if (!mDirectSound)
        return true;
    mSourceFileNames[id] = name;

    const std::string cachePath = GetCachePath(name);
    if (!cachePath.empty()) {
        if (LoadWAVSound(id, cachePath))
            return true;
        // Reaching here means the cached copy is missing or stale, so its folder is made now for
        // the WriteWAV call below.
        platform::make_folders(DirPart(cachePath));
    }
    // A plain WAV is used as it is and is not copied into the cache.
    if (LoadWAVSound(id, name + ".wav"))
        return true;

    std::string source;
    if (mUseSecondLibrary && LoadMP3Sound(id, name + ".mp3"))
        source = name + ".mp3";
    else if (LoadOGGSound(id, name + ".ogg"))
        source = name + ".ogg";
    else if (LoadAUSound(id, name + ".au"))
        source = name + ".au";
    else {
        // A half-filled buffer from a failed decoder is not a sound.
        mSourceSounds[id].reset();
        mSourceDataSizes[id] = 0;
        return false;
    }
    // The result of writing the cache is ignored, because the sound is loaded either way; an empty
    // cachePath makes WriteWAV refuse at once.
    WriteWAV(id, cachePath, source);
    return true;
}

// Walks the RIFF chunks until data. fmt gives the format and must be PCM, while WriteWAV's dep,
// dsz and xor chunks check the source's time and size and give the key for the data. Any failed
// read, mismatch or end of file before data gives false.
bool DSoundManager::LoadWAVSound(unsigned int id, const std::string& path) {
    SoundFile file;
    if (!file.Open(path))
        return false;
    const long length = file.Length();
    char tag[4];
    std::uint32_t riffSize = 0;
    if (file.Read(tag, 4) != 4 || std::memcmp(tag, "RIFF", 4) != 0 || !file.ReadU32(riffSize) ||
        file.Read(tag, 4) != 4 || std::memcmp(tag, "WAVE", 4) != 0)
        return false;

    // This format is used when no fmt chunk comes before data.
    platform::sound::PcmFormat format{1, 22050, 16};
    // A key of 0 leaves the data as read; any WAV without an xor chunk keeps it.
    std::uint8_t key = 0;
    bool sizeChecked = false;
    std::uint64_t storedSourceSize = 0;
    SoundSourceStamp sourceStamp;
    for (;;) {
        std::uint32_t chunkSize = 0;
        if (file.Read(tag, 4) != 4)
            return false;
        if (!file.ReadU32(chunkSize))
            return false;
        // The next chunk is found from this offset, so reads inside a chunk never move where the
        // next header is looked for.
        const long start = file.Tell();
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
            std::uint32_t rate = 0, bytesPerSecond = 0;
            if (!file.ReadU16(formatTag) || !file.ReadU16(channels) || !file.ReadU32(rate) ||
                !file.ReadU32(bytesPerSecond) || !file.ReadU16(blockAlign) || !file.ReadU16(bits))
                return false;
            if (formatTag != 1)
                return false;
            format = platform::sound::PcmFormat{channels, rate, bits};
        } else if (std::memcmp(tag, "dep ", 4) == 0) {
            std::uint16_t n = 0;
            if (!file.ReadU16(n))
                return false;
            // Caps the path at 255 bytes, the same limit WriteWAV keeps; the seek to the chunk's
            // end skips any longer rest.
            n = std::min<std::uint16_t>(n, 255);
            std::string source(n, '\0');
            std::uint32_t low = 0, high = 0;
            if (file.Read(source.data(), n) != n || !file.ReadU32(low) || !file.ReadU32(high))
                return false;
            sourceStamp = GetSoundSourceStamp(source);
            // The time is stored low word first.
            const SoundFileTime stored = (static_cast<std::uint64_t>(high) << 32) | low;
            if (stored != sourceStamp.time)
                return false; // the source changed since the copy was made
            // Set only after the time matched, so dsz checks the size only when dep came first;
            // WriteWAV writes dep before dsz.
            sizeChecked = true;
        } else if (std::memcmp(tag, "dsz ", 4) == 0) {
            std::uint32_t low = 0, high = 0;
            if (!file.ReadU32(low) || !file.ReadU32(high))
                return false;
            storedSourceSize = (static_cast<std::uint64_t>(high) << 32) | low;
            if (sizeChecked && storedSourceSize != sourceStamp.size)
                return false;
        } else if (std::memcmp(tag, "xor ", 4) == 0) {
            if (file.Read(&key, 1) != 1)
                return false;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // A 1000-byte file whose data starts at offset 60 can hold 940 bytes, so a chunkSize
            // of 2000 is refused before a buffer is made.
            if (length < 0 || chunkSize > static_cast<std::uint64_t>(length - start))
                return false; // claims more data than the file holds
            if (!CreateSoundBuffer(id, format, chunkSize))
                return false;
            std::uint8_t* pcm = mSourceSounds[id]->lock();
            if (!pcm)
                return false;
            const std::size_t read = file.Read(pcm, chunkSize);
            file.Close();
            // XOR with the stored key again restores the bytes that WriteWAV scrambled.
            if (key != 0)
                for (std::uint32_t i = 0; i < chunkSize; ++i)
                    pcm[i] ^= key;
            if (!mSourceSounds[id]->unlock())
                return false;
            // A short read returns false, and LoadSound then goes on to its other files.
            return read == chunkSize;
        }
        // Moves to the next chunk header; Eof after the seek ends the walk when no data chunk
        // exists.
        if (!file.Seek(start + static_cast<long>(chunkSize), SEEK_SET))
            return false;
        if (file.Eof())
            return false;
    }
}

bool DSoundManager::LoadOGGSound(unsigned int id, const std::string& path) {
    SoundFile file;
    if (!file.Open(path))
        return false;
    OggVorbis_File vorbis;
    ov_callbacks callbacks{OggRead, OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) < 0) {
        file.Close();
        return false;
    }
    bool ok = false;
    const vorbis_info* info = ov_info(&vorbis, -1);
    const ogg_int64_t frames = ov_pcm_total(&vorbis, -1);
    // Only mono or stereo streams with a known positive length are decoded.
    if (info && info->channels > 0 && info->channels <= 2 && frames > 0) {
        // The output is 16-bit, so each frame takes 2 bytes per channel: 44100 stereo frames make
        // 176400 bytes.
        const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * info->channels * 2;
        const platform::sound::PcmFormat format{static_cast<std::uint16_t>(info->channels),
                                                static_cast<std::uint32_t>(info->rate), 16};
        if (bytes <= MAX_PCM_BYTES && CreateSoundBuffer(id, format, static_cast<std::uint32_t>(bytes))) {
            std::uint8_t* pcm = mSourceSounds[id]->lock();
            std::uint64_t done = 0;
            while (pcm && done < bytes) {
                int bitstream = 0;
                // Asks for at most 1 MiB per call so the request fits an int. ov_read may return
                // fewer bytes, and the loop goes on from where it stopped.
                const int want = static_cast<int>(std::min<std::uint64_t>(bytes - done, 1 << 20));
                const long got = ov_read(&vorbis, reinterpret_cast<char*>(pcm + done), want, &bitstream);
                if (got <= 0)
                    break;
                done += static_cast<std::uint64_t>(got);
            }
            // ok is true only when every byte was decoded and the buffer unlocked, so a stream
            // that ends early gives false.
            ok = pcm && mSourceSounds[id]->unlock() && done == bytes;
        }
    }
    // Frees the decoder and, through OggClose, closes the file.
    ov_clear(&vorbis);
    return ok;
}

// After the ".snd" magic the header holds five big-endian words: data offset, data size, encoding,
// rate and channels. Encoding 1 (8-bit mu-law) is widened to 16-bit samples, and encoding 2 (8-bit
// linear) stays 8-bit.
bool DSoundManager::LoadAUSound(unsigned int id, const std::string& path) {
    SoundFile file;
    if (!file.Open(path))
        return false;
    char magic[4];
    std::uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, ".snd", 4) != 0)
        return false;
    if (!file.ReadU32BigEndian(offset) || !file.ReadU32BigEndian(size) || !file.ReadU32BigEndian(encoding) ||
        !file.ReadU32BigEndian(rate) || !file.ReadU32BigEndian(channels))
        return false;
    const long length = file.Length();
    // The offset must lie inside the file before the seek to the samples.
    if (length < 0 || offset > static_cast<std::uint64_t>(length) || !file.Seek(static_cast<long>(offset), SEEK_SET))
        return false;
    std::uint16_t bits;
    if (encoding == 1)
        bits = 16;
    else if (encoding == 2)
        bits = 8;
    else
        return false;
    // length - offset cannot wrap, because offset <= length was checked above.
    if (size > static_cast<std::uint64_t>(length) - offset || channels == 0 || channels > 2)
        return false;
    // Output bytes per input byte are 2 for mu-law and 1 for 8-bit, so 1000 mu-law bytes fill a
    // 2000-byte buffer.
    const std::uint64_t bytes = static_cast<std::uint64_t>(bits) * size / 8;
    if (bytes == 0 || bytes > MAX_PCM_BYTES)
        return false;
    const platform::sound::PcmFormat format{static_cast<std::uint16_t>(channels), rate, bits};
    if (!CreateSoundBuffer(id, format, static_cast<std::uint32_t>(bytes)))
        return false;
    std::uint8_t* pcm = mSourceSounds[id]->lock();
    if (!pcm)
        return false;
    // The vector starts zero-filled, so after a short read the remainder converts as zeros before
    // read is checked.
    std::vector<std::uint8_t> data(size);
    const std::size_t read = file.Read(data.data(), size);
    file.Close();
    if (encoding == 2) {
        // The file's 8-bit samples are signed; the buffer's are offset by 128.
        for (std::uint32_t i = 0; i < size; ++i)
            pcm[i] = static_cast<std::uint8_t>(data[i] ^ 0x80);
    } else {
        for (std::uint32_t i = 0; i < size; ++i) {
            const auto sample = static_cast<std::uint16_t>(ExpandMuLaw(data[i]));
            // Each expanded sample is stored low byte first.
            pcm[2 * i] = static_cast<std::uint8_t>(sample);
            pcm[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    if (!mSourceSounds[id]->unlock())
        return false;
    return read == size;
}

// Loads the file with the second audio library's sample calls. The mode flags choose mono or
// stereo and 8 or 16 bits, and the default frequency, floored at 0, becomes the rate. The length
// in samples times block_align gives the byte count.
bool DSoundManager::LoadMP3Sound(unsigned int id, const std::string& path) {
    if (!mUseSecondLibrary || !mSecondLibrary)
        return false;
    FMOD_INSTANCE& fmod = *mSecondLibrary;
    void* sample = fmod.FSOUND_Sample_Load(-1, platform::native_path(path).c_str(), 0, 0);
    if (!sample)
        return false;
    const std::uint32_t mode = fmod.FSOUND_Sample_GetMode(sample);
    const std::uint16_t channels = (mode & platform::audiolib::sample_mono) ? 1 : 2;
    const std::uint16_t bits = (mode & platform::audiolib::sample_8bits) ? 8 : 16;
    int frequency = 0, volume = 0, pan = 0, priority = 0;
    fmod.FSOUND_Sample_GetDefaults(sample, &frequency, &volume, &pan, &priority);
    const platform::sound::PcmFormat format{channels, static_cast<std::uint32_t>(std::max(frequency, 0)), bits};
    const std::uint64_t bytes = static_cast<std::uint64_t>(fmod.FSOUND_Sample_GetLength(sample)) * format.block_align();
    if (bytes == 0 || bytes > MAX_PCM_BYTES || !CreateSoundBuffer(id, format, static_cast<std::uint32_t>(bytes))) {
        fmod.FSOUND_Sample_Free(sample);
        return false;
    }
    std::uint8_t* pcm = mSourceSounds[id]->lock();
    void* part1 = nullptr;
    void* part2 = nullptr;
    std::uint32_t length1 = 0, length2 = 0;
    bool ok = false;
    if (pcm && fmod.FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &part1, &part2, &length1, &length2)) {
        // Only the first locked part is copied, and at most bytes of it.
        std::memcpy(pcm, part1, std::min<std::uint64_t>(length1, bytes));
        fmod.FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
        ok = true;
    }
    // The buffer is unlocked and the sample freed whether or not the copy happened.
    mSourceSounds[id]->unlock();
    fmod.FSOUND_Sample_Free(sample);
    return ok;
}

// Builds the whole cache file in memory: fmt, dep (source path and time), dsz (source size), xor
// (the key byte) and data XOR'ed with CACHE_XOR_KEY. LoadWAVSound reads these chunks back and
// checks them.
bool DSoundManager::WriteWAV(unsigned int id, const std::string& cachePath, const std::string& sourcePath) {
    // The 255-byte path limit matches LoadWAVSound's cap, so the stored path reads back whole.
    if (cachePath.empty() || !IsValidId(id) || !mSourceSounds[id] || sourcePath.size() > 255)
        return false;
    platform::sound::Buffer& buffer = *mSourceSounds[id];
    // The stored size is kept within the buffer's real size before the buffer is read.
    const std::uint32_t bytes = std::min(mSourceDataSizes[id], buffer.size());
    const std::uint8_t* pcm = buffer.lock();
    if (!pcm)
        return false;
    const platform::sound::PcmFormat& format = buffer.format();
    const SoundSourceStamp stamp = GetSoundSourceStamp(sourcePath);

    std::vector<std::uint8_t> out;
    out.reserve(bytes + 128 + sourcePath.size());
    PutTag(out, "RIFF");
    PutU32(out, 0); // patched below
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, format.channels);
    PutU32(out, format.sample_rate);
    PutU32(out, format.bytes_per_second());
    PutU16(out, format.block_align());
    PutU16(out, format.bits);
    PutTag(out, "dep ");
    // dep's size is 2 for the length word, plus the path, plus 8 for the time: "a.ogg" gives 15.
    PutU32(out, static_cast<std::uint32_t>(sourcePath.size() + 10));
    PutU16(out, static_cast<std::uint32_t>(sourcePath.size()));
    out.insert(out.end(), sourcePath.begin(), sourcePath.end());
    PutU32(out, static_cast<std::uint32_t>(stamp.time));
    PutU32(out, static_cast<std::uint32_t>(stamp.time >> 32));
    // The source's size, so that a different file with the same time is noticed.
    PutTag(out, "dsz ");
    PutU32(out, 8);
    PutU32(out, static_cast<std::uint32_t>(stamp.size));
    PutU32(out, static_cast<std::uint32_t>(stamp.size >> 32));
    PutTag(out, "xor ");
    // This is a 1-byte chunk with no pad byte; LoadWAVSound seeks to start + chunkSize, so it
    // finds the next tag right after it.
    PutU32(out, 1);
    out.push_back(CACHE_XOR_KEY);
    PutTag(out, "data");
    PutU32(out, bytes);
    const std::size_t header = out.size();
    out.resize(header + bytes);
    for (std::uint32_t i = 0; i < bytes; ++i)
        out[header + i] = pcm[i] ^ CACHE_XOR_KEY;
    // The RIFF size counts everything after the first 8 bytes and is written low byte first over
    // the placeholder at offset 4.
    const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    // The buffer is unlocked before the write, so it is released even when writing fails.
    const bool unlocked = buffer.unlock();

    if (!WriteFileReplacing(cachePath, out))
        return false;
    return unlocked;
}

} // namespace Zesty
