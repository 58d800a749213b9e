#pragma once
#include "engine/graphics/Point.h"

#include <array>
#include <cstdint>

namespace quarn::tinbox {

// The input state of one screen system: the cursor and which keys are down. Every event
// of the system reads it at the time it is asked, not when the event was made.
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input() = default;

    Zesty::Point cursor_position() const { return cursor_; }
    void set_cursor_position(const Zesty::Point& point) { cursor_ = point; }

    // Codes outside 0..255 never index the table: they read as up and are not stored.
    void set_key_down(int key, bool down)
    {
        if (key >= 0 && key < static_cast<int>(keys_.size()))
            keys_[static_cast<std::size_t>(key)] = down ? 1 : 0;
    }
    bool is_key_down(int key) const
    {
        return key >= 0 && key < static_cast<int>(keys_.size()) && keys_[static_cast<std::size_t>(key)] != 0;
    }

private:
    Zesty::Point cursor_{0, 0};
    std::array<std::uint8_t, 256> keys_{};
};

} // namespace quarn::tinbox
