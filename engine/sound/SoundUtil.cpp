/*
 * Small helpers for the sound code: a clamped double-to-int conversion, a lower-cased extension,
 * little-endian byte writers for the cache WAVs, a whole-file replacing write, and one step of a
 * music fade.
 */
#include "engine/sound/SoundUtil.h"

#include "platform/system/files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace Zesty {

int TruncToInt(double v) {
    if (std::isnan(v))
        return 0;
    // Clamps, then truncates toward zero: 3.9 gives 3, -3.9 gives -3, and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::string LowerExtension(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return {};
    // "a.B.Wav" gives "wav".
    std::string ext = file.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The low half goes first, so 0x12345678 is written as 78 56 34 12.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Always copies exactly four bytes from tag.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return platform::write_file_replacing(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
}

// A fade-in from 0.95 with step 0.1 and cap 1.0 lands on 1.0 with step 0 and returns false. A
// fade-out from 0.05 with step -0.1 lands on 0 with step 0 and returns stopOnFade.
bool StepMusicFade(double& volume, double& step, double cap, bool stopOnFade) {
    volume += step;
    if (volume > cap) {
        volume = cap;
        step = 0.0;
    } else if (volume < 0.0) {
        volume = 0.0;
        step = 0.0;
        return stopOnFade;
    }
    return false;
}

} // namespace Zesty
