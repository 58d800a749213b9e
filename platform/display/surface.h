#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A 16- or 32-bit pixel layout given by its channel masks (alpha is never stored).
struct PixelFormat {
    int bits = 32;
    std::uint32_t red_mask = 0x00FF0000;
    std::uint32_t green_mask = 0x0000FF00;
    std::uint32_t blue_mask = 0x000000FF;

    static constexpr PixelFormat rgb565() { return PixelFormat{16, 0xF800, 0x07E0, 0x001F}; }
    static constexpr PixelFormat rgb555() { return PixelFormat{16, 0x7C00, 0x03E0, 0x001F}; }
    static constexpr PixelFormat xrgb8888() { return PixelFormat{32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }

    int bytes_per_pixel() const { return bits / 8; }
    std::uint32_t color_mask() const { return red_mask | green_mask | blue_mask; }
    bool operator==(const PixelFormat&) const = default;

    // A pixel of this layout as opaque ARGB: each channel's bits move to the top of its
    // byte and the bits below stay zero (5-6-5 white reads as 248, 252, 248).
    std::uint32_t to_argb(std::uint32_t pixel) const;
    // An ARGB colour in this layout, each channel keeping its top bits.
    std::uint32_t from_argb(std::uint32_t argb) const;
};

// Rectangles on surfaces are given by their edges; right and bottom are exclusive.
struct SurfaceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Results of surface and display operations. The engine turns them into its own codes.
enum class SurfaceResult : int {
    Ok = 0,
    InvalidRect,        // a rectangle is empty or reaches outside its surface
    InvalidPixelFormat, // a depth other than 16 or 32 bits, or two surfaces of different layouts
    DisplayModeFailed,  // the full-screen mode cannot be set
    SurfaceLost,        // the surface was lost; restore() it and draw it again
    NotLocked,          // unlock() without a lock
    NoFlipChain,        // flip() on a surface that has no back buffer
    SurfaceBusy,        // flip() while the primary or its back buffer is locked
    InvalidParams,
    OutOfMemory,
    NotAvailable,       // nothing to present on (no window system, no renderer)
};

// The name of a result, for error texts ("SurfaceLost").
const char* result_name(SurfaceResult result);

enum class SurfaceMemory { System, Video };

struct SurfaceLock {
    std::uint8_t* pixels = nullptr; // the top-left pixel
    int pitch = 0;                  // bytes from one row to the next
    int width = 0;
    int height = 0;
    PixelFormat format;
};

class Display;

// A rectangle of pixels in memory in one of the display's layouts. Surfaces are shared
// (std::shared_ptr): a surface image holds one reference, the display another while it
// lives. None of the operations takes a lock: callers that share a surface between
// threads hold the display's lock around them, as the engine's display does.
//
// A display that loses its surfaces (its window system reset what it had uploaded)
// marks every surface lost: lock, blt and flip then answer SurfaceLost until restore(),
// which keeps the memory but zeroes the picture.
class Surface {
public:
    // A size that is not positive, larger than 16384 or a depth other than 16 or 32 bits
    // gives an empty surface (Display::create_surface refuses those instead).
    Surface(int width, int height, const PixelFormat& format, SurfaceMemory memory);

    int width() const { return width_; }
    int height() const { return height_; }
    const PixelFormat& format() const { return format_; }
    int pitch() const { return pitch_; }
    SurfaceMemory memory() const { return memory_; }
    bool is_primary() const { return primary_; }

    // Locks may nest; every lock hands out the same pixels.
    SurfaceResult lock(SurfaceLock& out);
    SurfaceResult unlock();
    int lock_count() const { return lock_count_; }

    // The source colour key: blt with use_source_key skips source pixels whose colour
    // bits equal the key's.
    void set_color_key(std::uint32_t key);
    void clear_color_key();
    bool has_color_key() const { return has_key_; }
    std::uint32_t color_key() const { return key_; }

    // Copies the source rectangle of source into the destination rectangle of this
    // surface, stretching (nearest pixel) when the sizes differ. Both rectangles must lie
    // inside their surfaces and both surfaces must have one layout. source may be this
    // surface; overlapping rectangles copy as if through a temporary.
    SurfaceResult blt(const SurfaceRect& dest, Surface& source, const SurfaceRect& src, bool use_source_key = false);

    // Swaps the pictures of the primary surface and its back buffer.
    SurfaceResult flip();
    Surface* back_buffer() const { return back_.get(); }

    bool is_lost() const { return lost_.load(); }
    SurfaceResult restore();

    // The pixels without a lock, for the display's presentation.
    const std::uint8_t* bits() const { return data_; }

    // Grows whenever the picture may have changed: a blt onto it, an unlock, a flip, a
    // restore.
    std::uint64_t changes() const { return changes_.load(); }

    // The part of the picture written since the last take_dirty (empty when none): the
    // destination of each blt, the whole surface for a lock, a flip or a restore.
    SurfaceRect dirty() const { return dirty_; }
    SurfaceRect take_dirty();

private:
    friend class Display;
    // Off screen the display keeps the last presented frame. Until the primary is next
    // written that frame is the primary's own picture; the first write after a present
    // moves it into the keeper (a write over the whole surface trades buffers instead
    // of copying).
    void keep_before_write(bool whole);
    void add_dirty(const SurfaceRect& r);
    // The display may keep a primary without back buffer in memory of the window system
    // (rows of pitch bytes), so that writing the primary is writing the window; release
    // copies the picture back into memory of the surface's own.
    void use_memory(std::uint8_t* pixels, int pitch);
    void release_memory();
    bool external() const { return data_ != pixels_.data(); }

    int width_, height_;
    PixelFormat format_;
    SurfaceMemory memory_;
    int pitch_;
    std::vector<std::uint8_t> pixels_;
    std::uint8_t* data_ = nullptr; // pixels_, or the window system's memory
    int own_pitch_ = 0;
    SurfaceRect dirty_;
    int lock_count_ = 0;
    bool has_key_ = false;
    std::uint32_t key_ = 0;
    bool primary_ = false;
    std::shared_ptr<Surface> back_;
    std::atomic<bool> lost_{false};
    std::atomic<std::uint64_t> changes_{0};
    std::vector<std::uint8_t>* keeper_ = nullptr;
    bool kept_in_place_ = false;
};

} // namespace platform
