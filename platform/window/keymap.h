#pragma once
#include <cstdint>

namespace platform {

// The virtual-key code of an SDL key (its SDL_Keycode and SDL_Scancode); 0 for a key
// that has none. Letters and digits follow the keyboard layout, as they do on the
// system the engine was written for; the keypad and the modifiers keep their own codes
// whatever the layout.
std::uint32_t virtual_key(std::int32_t sdl_keycode, int sdl_scancode);

} // namespace platform
