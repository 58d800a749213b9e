#include "platform/system/clipboard.h"

#include "platform/system/utf8.h"

#include <SDL.h>

#include <mutex>

namespace platform {

namespace {

std::mutex local_mutex;
std::string local_text;
bool local_holds_text = false; // the last text went to the process's own clipboard

} // namespace

bool set_clipboard_text(const std::string& text)
{
    // The clipboard ends a text at its first zero, as the system's does.
    const std::string cut = text.substr(0, text.find('\0'));
    std::lock_guard<std::mutex> guard(local_mutex);
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(utf8_from_8bit(cut).c_str()) == 0) {
        local_holds_text = false;
        return true;
    }
    local_text = cut;
    local_holds_text = true;
    return true;
}

std::string clipboard_text()
{
    std::lock_guard<std::mutex> guard(local_mutex);
    if (local_holds_text || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return local_holds_text ? local_text : std::string();
    std::string s;
    if (char* t = SDL_GetClipboardText()) {
        s = utf8_to_8bit(t);
        SDL_free(t);
    }
    return s;
}

} // namespace platform
