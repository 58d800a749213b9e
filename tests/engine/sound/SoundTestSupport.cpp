/*
 * Builds in-memory WAV and Sun AU files byte by byte for the sound tests, writing WAV fields
 * little-endian through U16 and U32 and AU fields big-endian through U32BE. It also provides
 * scoped helpers that switch the working folder and XDG_DATA_HOME for a test's lifetime. Render
 * pulls frames straight from the process mixer, and Peak measures their largest magnitude.
 */
#include "SoundTestSupport.h"

#include "platform/sound/sound.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <cstdlib>

namespace soundtest {

// Sound tests run on SDL's dummy audio driver unless told otherwise, so that they need
// no sound card.
[[maybe_unused]] const bool dummy_audio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;


namespace {

void U16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void U32(std::string& s, std::uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
}
void U32BE(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
}

// Writes a 44-byte PCM header. The RIFF size is 36 plus the data, which is the file length minus
// the 8-byte RIFF header. The format tag is 1, and byte rate and block align follow from the
// arguments: stereo at 32000 Hz and 16 bits gives 128000 and 4.
std::string Riff(const std::string& data, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::string s = "RIFF";
    U32(s, static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    U32(s, 16);
    U16(s, 1);
    U16(s, channels);
    U32(s, rate);
    U32(s, rate * channels * bits / 8);
    U16(s, channels * bits / 8);
    U16(s, bits);
    s += "data";
    U32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

} // namespace

std::string MakeWav(const std::vector<std::int16_t>& samples, std::uint16_t channels, std::uint32_t rate) {
    std::string data;
    // Casting to unsigned writes a negative sample as the low and high bytes of its
    // two's-complement form.
    for (std::int16_t v : samples)
        U16(data, static_cast<std::uint16_t>(v));
    return Riff(data, channels, rate, 16);
}

std::string MakeWav8(const std::vector<std::uint8_t>& samples, std::uint32_t rate) {
    return Riff(std::string(samples.begin(), samples.end()), 1, rate, 8);
}

std::string MakeAu(std::uint32_t encoding, std::uint32_t rate, std::uint32_t channels,
                   const std::vector<std::uint8_t>& data) {
    std::string s = ".snd";
    // The header length is 24, six 4-byte fields, so the data begins right after the header.
    U32BE(s, 24);
    U32BE(s, static_cast<std::uint32_t>(data.size()));
    U32BE(s, encoding);
    U32BE(s, rate);
    U32BE(s, channels);
    return s + std::string(data.begin(), data.end());
}

std::vector<std::int16_t> Render(std::uint32_t frames) {
    // Sized for two 16-bit samples per frame.
    std::vector<std::int16_t> out(frames * 2);
    platform::sound::Mixer::instance().render(out.data(), frames);
    return out;
}

WorkingFolder::WorkingFolder(const std::string& folder) : mOld(platform::current_folder()) {
    platform::set_current_folder(folder);
}

WorkingFolder::~WorkingFolder() { platform::set_current_folder(mOld); }

// Remembers whether XDG_DATA_HOME existed, so the destructor can unset it again rather than leave
// the test's value behind.
DataHome::DataHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        mOld = old;
        mHadOld = true;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

DataHome::~DataHome() {
    if (mHadOld)
        setenv("XDG_DATA_HOME", mOld.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

int Peak(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (auto s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

} // namespace soundtest
