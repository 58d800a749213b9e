#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/SoundManager.h"

namespace soundtest {

// A RIFF WAVE file of 16-bit (or 8-bit) PCM samples.
std::string MakeWav(const std::vector<std::int16_t>& samples, std::uint16_t channels = 1,
                    std::uint32_t rate = 44100);
std::string MakeWav8(const std::vector<std::uint8_t>& samples, std::uint32_t rate = 22050);

// A Sun AU file: header, then the data bytes as given.
std::string MakeAu(std::uint32_t encoding, std::uint32_t rate, std::uint32_t channels,
                   const std::vector<std::uint8_t>& data);

// A window handle for managers under test: the sound layer only keeps it.
inline Zesty::SoundWindow AnyWindow()
{
    static int window;
    return &window;
}

// The largest magnitude among the samples.
int Peak(const std::vector<std::int16_t>& samples);

// Renders frames of the process mixer (its device paused by the caller).
std::vector<std::int16_t> Render(std::uint32_t frames);

// Switches the working folder for the life of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder);
    ~WorkingFolder();

private:
    std::string mOld;
};

// Points the application-data folder (and so the sound cache) at a folder of the test's
// own for the life of the object, so that tests running side by side never share it.
class DataHome {
public:
    explicit DataHome(const std::string& folder);
    ~DataHome();

private:
    std::string mOld;
    bool mHadOld = false;
};

} // namespace soundtest
