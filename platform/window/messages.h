#pragma once
#include <cstdint>

namespace platform {

// A window message as the engine's window procedure and input queue take it. The
// numbers below are the ones the engine's code and its recorded demos were written
// against; this layer defines them itself.
struct WindowMessage {
    std::uint32_t message = 0;
    std::uint32_t wparam = 0;
    std::int32_t lparam = 0;
};

namespace msg {
constexpr std::uint32_t Create = 0x0001;
constexpr std::uint32_t Destroy = 0x0002;
constexpr std::uint32_t Move = 0x0003;          // lparam: client top-left (x low, y high)
constexpr std::uint32_t Size = 0x0005;          // wparam: size_restored/minimized/maximized; lparam: client size
constexpr std::uint32_t Activate = 0x0006;
constexpr std::uint32_t Enable = 0x000A;
constexpr std::uint32_t Paint = 0x000F;
constexpr std::uint32_t Close = 0x0010;
constexpr std::uint32_t QueryOpen = 0x0013;
constexpr std::uint32_t EraseBackground = 0x0014;
constexpr std::uint32_t SysColorChange = 0x0015;
constexpr std::uint32_t EndSession = 0x0016;    // wparam: 1 the session (or the process) is ending
constexpr std::uint32_t ActivateApp = 0x001C;   // wparam: 1 activated, 0 deactivated
constexpr std::uint32_t SetCursor = 0x0020;
constexpr std::uint32_t DisplayChange = 0x007E;
constexpr std::uint32_t NcActivate = 0x0086;
constexpr std::uint32_t NcLButtonDown = 0x00A1;
constexpr std::uint32_t KeyDown = 0x0100;       // wparam: virtual-key code; lparam: key data
constexpr std::uint32_t KeyUp = 0x0101;
constexpr std::uint32_t Char = 0x0102;          // wparam: 8-bit character
constexpr std::uint32_t SysKeyDown = 0x0104;    // a key pressed while Alt is down, or F10
constexpr std::uint32_t SysKeyUp = 0x0105;
constexpr std::uint32_t SysChar = 0x0106;       // a character typed while Alt is down
constexpr std::uint32_t SysCommand = 0x0112;
constexpr std::uint32_t Timer = 0x0113;         // wparam: timer id
constexpr std::uint32_t MouseMove = 0x0200;     // wparam: mk_* buttons and keys; lparam: client point
constexpr std::uint32_t LButtonDown = 0x0201;
constexpr std::uint32_t LButtonUp = 0x0202;
constexpr std::uint32_t LButtonDoubleClick = 0x0203;
constexpr std::uint32_t RButtonDown = 0x0204;
constexpr std::uint32_t RButtonUp = 0x0205;
constexpr std::uint32_t RButtonDoubleClick = 0x0206;
constexpr std::uint32_t MButtonDown = 0x0207;
constexpr std::uint32_t MButtonUp = 0x0208;
constexpr std::uint32_t MButtonDoubleClick = 0x0209;
constexpr std::uint32_t MouseWheel = 0x020A;    // wparam: delta (high 16 bits, signed, wheel_delta a notch) | mk_* keys
constexpr std::uint32_t MouseFirst = MouseMove;
constexpr std::uint32_t MouseLast = MouseWheel; // the mouse messages lie in MouseFirst..MouseLast
constexpr std::uint32_t App = 0x8000;           // first number free for the program's own messages
} // namespace msg

// wparam of msg::SysCommand (its low four bits are the system's own).
namespace sc {
constexpr std::uint32_t Close = 0xF060;
constexpr std::uint32_t NextWindow = 0xF040;
constexpr std::uint32_t PrevWindow = 0xF050;
constexpr std::uint32_t ScreenSave = 0xF140;
constexpr std::uint32_t MonitorPower = 0xF170;
} // namespace sc

// wparam of msg::Size.
constexpr std::uint32_t size_restored = 0;
constexpr std::uint32_t size_minimized = 1;
constexpr std::uint32_t size_maximized = 2;

// One notch of the mouse wheel in msg::MouseWheel.
constexpr int wheel_delta = 120;

// Button and key state bits in the wparam of the mouse messages.
constexpr std::uint32_t mk_lbutton = 0x0001;
constexpr std::uint32_t mk_rbutton = 0x0002;
constexpr std::uint32_t mk_shift = 0x0004;
constexpr std::uint32_t mk_control = 0x0008;
constexpr std::uint32_t mk_mbutton = 0x0010;

// Bits of the lparam of the key messages (bits 0 to 15 hold the repeat count, 1 here).
constexpr std::int32_t key_alt_down = 1 << 29;
constexpr std::int32_t key_was_down = 1 << 30;
constexpr std::int32_t key_released = static_cast<std::int32_t>(0x80000000u);

// Virtual-key codes: letters and digits are their upper-case ASCII codes ('A' = 0x41,
// '0' = 0x30).
namespace vk {
constexpr std::uint32_t Back = 0x08;
constexpr std::uint32_t Tab = 0x09;
constexpr std::uint32_t Clear = 0x0C;
constexpr std::uint32_t Return = 0x0D;
constexpr std::uint32_t Shift = 0x10;
constexpr std::uint32_t Control = 0x11;
constexpr std::uint32_t Menu = 0x12; // Alt
constexpr std::uint32_t Pause = 0x13;
constexpr std::uint32_t Capital = 0x14;
constexpr std::uint32_t Escape = 0x1B;
constexpr std::uint32_t Space = 0x20;
constexpr std::uint32_t Prior = 0x21; // Page Up
constexpr std::uint32_t Next = 0x22;  // Page Down
constexpr std::uint32_t End = 0x23;
constexpr std::uint32_t Home = 0x24;
constexpr std::uint32_t Left = 0x25;
constexpr std::uint32_t Up = 0x26;
constexpr std::uint32_t Right = 0x27;
constexpr std::uint32_t Down = 0x28;
constexpr std::uint32_t Snapshot = 0x2C;
constexpr std::uint32_t Insert = 0x2D;
constexpr std::uint32_t Delete = 0x2E;
constexpr std::uint32_t LWin = 0x5B;
constexpr std::uint32_t RWin = 0x5C;
constexpr std::uint32_t Apps = 0x5D;
constexpr std::uint32_t Numpad0 = 0x60; // to Numpad9 = 0x69
constexpr std::uint32_t Multiply = 0x6A;
constexpr std::uint32_t Add = 0x6B;
constexpr std::uint32_t Subtract = 0x6D;
constexpr std::uint32_t Decimal = 0x6E;
constexpr std::uint32_t Divide = 0x6F;
constexpr std::uint32_t F1 = 0x70; // to F24 = 0x87
constexpr std::uint32_t F4 = 0x73;
constexpr std::uint32_t F10 = 0x79;
constexpr std::uint32_t F11 = 0x7A;
constexpr std::uint32_t F12 = 0x7B;
constexpr std::uint32_t NumLock = 0x90;
constexpr std::uint32_t Scroll = 0x91;
constexpr std::uint32_t Oem1 = 0xBA; // ;:
constexpr std::uint32_t OemPlus = 0xBB;
constexpr std::uint32_t OemComma = 0xBC;
constexpr std::uint32_t OemMinus = 0xBD;
constexpr std::uint32_t OemPeriod = 0xBE;
constexpr std::uint32_t Oem2 = 0xBF; // /?
constexpr std::uint32_t Oem3 = 0xC0; // `~
constexpr std::uint32_t Oem4 = 0xDB; // [{
constexpr std::uint32_t Oem5 = 0xDC; // \|
constexpr std::uint32_t Oem6 = 0xDD; // ]}
constexpr std::uint32_t Oem7 = 0xDE; // '"
constexpr std::uint32_t Oem102 = 0xE2; // the extra key beside left Shift
} // namespace vk

// Packing and unpacking of the message parameters.
constexpr std::int32_t make_point_lparam(int x, int y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFFu));
}
constexpr int lparam_x(std::int32_t lparam)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(lparam) & 0xFFFFu);
}
constexpr int lparam_y(std::int32_t lparam)
{
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(lparam) >> 16);
}
constexpr int wheel_delta_of(std::uint32_t wparam)
{
    return static_cast<std::int16_t>(wparam >> 16);
}

} // namespace platform
