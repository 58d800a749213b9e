#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Cursor;

namespace platform {

// The system's cursor shapes the engine's cursor kinds use.
enum class SystemCursor { Arrow, TextBeam, Forbidden, Move, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait, Hand };

// A mouse cursor: one of the system's shapes, or a two-colour picture built from an AND
// and an XOR bit mask. The window system's cursor object is made when the cursor is
// first shown, so cursors can be built before any window exists and off screen.
class Cursor {
public:
    static std::unique_ptr<Cursor> system(SystemCursor shape);

    // Masks hold one bit per pixel, rows of width / 8 bytes, the leftmost pixel in the
    // most significant bit; width must be a multiple of 8. Per pixel: AND 1 XOR 0
    // transparent, AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 1 inverted. Null when
    // the size is not positive, the width not a multiple of 8, or the hot spot outside.
    static std::unique_ptr<Cursor> monochrome(int width, int height, const std::uint8_t* and_mask,
                                              const std::uint8_t* xor_mask, int hot_x, int hot_y);

    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool is_system() const { return system_; }
    SystemCursor shape() const { return shape_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int hot_x() const { return hot_x_; }
    int hot_y() const { return hot_y_; }

    // The window system's cursor, made on first use; null when it cannot be made.
    SDL_Cursor* native();

private:
    Cursor() = default;
    bool system_ = true;
    SystemCursor shape_ = SystemCursor::Arrow;
    int width_ = 0, height_ = 0, hot_x_ = 0, hot_y_ = 0;
    std::vector<std::uint8_t> and_mask_, xor_mask_;
    SDL_Cursor* native_ = nullptr;
};

} // namespace platform
