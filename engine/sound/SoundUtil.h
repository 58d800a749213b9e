#pragma once
// Small helpers shared by the sound and music code.
#include <cstdint>
#include <string>
#include <vector>

namespace Zesty {

// trunc(v) as an int for the libraries' integer arguments; NaN gives 0.
int TruncToInt(double v);

// The text after the last '.', lower-cased; empty when there is no '.'.
std::string LowerExtension(const std::string& file);

// Little-endian writers for the WAV files the cache keeps.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutTag(std::vector<std::uint8_t>& out, const char* tag);

// Writes bytes to a file beside path and moves it over path, so that a reader never
// meets half a file. False when any step fails.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One update of a song's fade: moves the volume by the step, ending the fade at the cap
// or at 0. True when a fade-out has just reached 0 and the song is to be stopped.
bool StepMusicFade(double& volume, double& step, double cap, bool stopOnFade);

} // namespace Zesty
