/*
 * Maps an SDL key to the engine's virtual-key code in three passes, and the first match wins. It
 * checks the scan code for keys named by their place whatever the layout, then the keycode for
 * letters, digits, function and named keys, and last the scan code again for letter and digit keys
 * the layout gave other characters. A key no pass matches yields 0.
 */
#include "platform/window/keymap.h"

#include "platform/window/messages.h"

#include <SDL.h>

namespace platform {

std::uint32_t virtual_key(std::int32_t sdl_keycode, int sdl_scancode)
{
    const auto sc = static_cast<SDL_Scancode>(sdl_scancode);
    // The keypad first: its keycodes look like the main keys' but its codes differ.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return vk::Numpad0 + 1 + static_cast<std::uint32_t>(sc - SDL_SCANCODE_KP_1);
    // Keypad 0, the keypad operators and Enter, and the extra key beside left Shift are also named
    // by their place.
    switch (sc) {
    case SDL_SCANCODE_KP_0: return vk::Numpad0;
    case SDL_SCANCODE_KP_PERIOD: return vk::Decimal;
    case SDL_SCANCODE_KP_DIVIDE: return vk::Divide;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::Multiply;
    case SDL_SCANCODE_KP_MINUS: return vk::Subtract;
    case SDL_SCANCODE_KP_PLUS: return vk::Add;
    case SDL_SCANCODE_KP_ENTER: return vk::Return;
    case SDL_SCANCODE_NONUSBACKSLASH: return vk::Oem102;
    default: break;
    }

    const SDL_Keycode k = sdl_keycode;
    // Lower-case keycodes become the upper-case virtual key, so 'q' gives 0x51.
    if (k >= 'a' && k <= 'z')
        return static_cast<std::uint32_t>(k - 'a' + 'A');
    if (k >= '0' && k <= '9')
        return static_cast<std::uint32_t>(k);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return vk::F1 + static_cast<std::uint32_t>(k - SDLK_F1);
    // F13 to F24 continue twelve codes past F1, so F13 gives 0x70 + 12 = 0x7C.
    if (k >= SDLK_F13 && k <= SDLK_F24)
        return vk::F1 + 12 + static_cast<std::uint32_t>(k - SDLK_F13);
    switch (k) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_CLEAR: return vk::Clear;
    case SDLK_RETURN: return vk::Return;
    // Left and right modifiers share one code, so the two sides are not told apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::Menu;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_CAPSLOCK: return vk::Capital;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_PRINTSCREEN: return vk::Snapshot;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    case SDLK_LGUI: return vk::LWin;
    case SDLK_RGUI: return vk::RWin;
    case SDLK_APPLICATION: return vk::Apps;
    case SDLK_NUMLOCKCLEAR: return vk::NumLock;
    case SDLK_SCROLLLOCK: return vk::Scroll;
    case SDLK_SEMICOLON: return vk::Oem1;
    // = and + share one key on US layouts, so both keycodes map to OemPlus.
    case SDLK_EQUALS:
    case SDLK_PLUS: return vk::OemPlus;
    case SDLK_COMMA: return vk::OemComma;
    case SDLK_MINUS: return vk::OemMinus;
    case SDLK_PERIOD: return vk::OemPeriod;
    case SDLK_SLASH: return vk::Oem2;
    case SDLK_BACKQUOTE: return vk::Oem3;
    case SDLK_LEFTBRACKET: return vk::Oem4;
    case SDLK_BACKSLASH: return vk::Oem5;
    case SDLK_RIGHTBRACKET: return vk::Oem6;
    case SDLK_QUOTE: return vk::Oem7;
    default: break;
    }
    // A layout whose letter keys give other characters (Cyrillic, for one): the key's
    // place on the keyboard names it, as the system's virtual keys do.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + static_cast<std::uint32_t>(sc - SDL_SCANCODE_A);
    // Digits are also named by place. SDL's scan codes run 1 to 9 and then 0, so 0 is handled on
    // its own.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + static_cast<std::uint32_t>(sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0)
        return '0';
    // Keys that none of the passes matched have no virtual key.
    return 0;
}

} // namespace platform
