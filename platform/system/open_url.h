#pragma once
#include <string>

namespace platform {

// Opens a web address in the user's browser: xdg-open is started with the address as its
// one argument, without a shell, and not waited for. Only "http://" and "https://"
// addresses are opened; one with blanks or control characters is refused. True when the
// opener was started. The address is 8-bit code page text.
bool open_url(const std::string& url);

// The program started to open addresses ("xdg-open", looked up on PATH); tests point it
// at a recorder. An empty text restores the default.
void set_url_opener(const std::string& program);

} // namespace platform
