#pragma once
#include <string>

namespace platform {

// The system clipboard's text, in the program's 8-bit code page (converted to and from
// the window system's UTF-8). Characters the code page lacks read back as '?'.
// Without a running window system the clipboard is the process's own, so the program
// and its tests behave the same headless.
bool set_clipboard_text(const std::string& text);
// Empty when the clipboard holds no text.
std::string clipboard_text();

} // namespace platform
