#pragma once
#include <functional>
#include <string>

namespace Zesty {

// Sound and music failures that the player should hear about once, not once per call
// (a missing music library, a buffer that cannot be shared). The application installs
// its error popup here; until it does, the platform's message box shows it.
using SoundErrorHandler = std::function<void(const std::string& text, const std::string& caption)>;
void SetSoundErrorHandler(SoundErrorHandler handler);

// Shows the text unless the same text was shown before.
void ReportSoundErrorOnce(const std::string& text, const std::string& caption);

// Forgets which texts were shown (tests).
void ResetSoundErrors();

} // namespace Zesty
