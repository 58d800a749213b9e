/*
 * Implements surfaces in 16- or 32-bit layouts: conversion between a format's channel masks and
 * opaque ARGB, dirty-rectangle tracking, nested locks, plain, keyed and nearest-pixel scaled
 * blits, flips and clearing after loss. Each surface owns a buffer with padded rows but can point
 * data_ at memory lent from outside (use_memory, release_memory), copying the picture across each
 * time. Every write first calls keep_before_write, so a picture kept earlier is handed over before
 * it changes. Writes grow dirty_, which take_dirty hands out and resets, and count in changes_.
 */
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Index of the lowest set bit, e.g. 0xF800 gives 11; an empty mask gives 0 so the loop never runs
// past bit 31.
int lowest_bit(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int i = 0;
    while (!(mask & (1u << i)))
        ++i;
    return i;
}

// Each step clears the lowest set bit, so the loop runs once per set bit: 0xF800 gives 5.
int bit_count(std::uint32_t mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Scales the masked channel to 8 bits by shifting only, without repeating high bits into the low
// ones: a full 5-bit red (31) becomes 31 << 3 = 248, not 255. Wider channels drop their low bits.
std::uint32_t expand(std::uint32_t pixel, std::uint32_t mask)
{
    const int bits = bit_count(mask);
    if (bits == 0)
        return 0;
    const std::uint32_t v = (pixel & mask) >> lowest_bit(mask);
    return bits >= 8 ? (v >> (bits - 8)) & 0xFF : (v << (8 - bits)) & 0xFF;
}

// The inverse of expand: 255 into the 5-bit mask 0xF800 is 255 >> 3 = 31, moved up 11 bits to
// 0xF800. An empty mask packs nothing.
std::uint32_t pack(std::uint32_t channel, std::uint32_t mask)
{
    const int bits = bit_count(mask);
    if (bits == 0)
        return 0;
    const std::uint32_t v = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (v << lowest_bit(mask)) & mask;
}

// The rectangle must be non-empty and lie wholly inside, so a surface of size 0 rejects every
// rectangle.
bool inside(const SurfaceRect& r, const Surface& s)
{
    return r.left >= 0 && r.top >= 0 && r.right <= s.width() && r.bottom <= s.height() && r.left < r.right && r.top < r.bottom;
}

// Reads through memcpy, so a pixel at any byte offset can be read whatever its alignment; any
// depth but 2 reads 4 bytes.
std::uint32_t read_pixel(const std::uint8_t* p, int bytes)
{
    if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

std::uint32_t PixelFormat::to_argb(std::uint32_t pixel) const
{
    // Alpha is always forced to 0xFF, so bits outside the three colour masks never show.
    return 0xFF000000u | expand(pixel, red_mask) << 16 | expand(pixel, green_mask) << 8 | expand(pixel, blue_mask);
}

std::uint32_t PixelFormat::from_argb(std::uint32_t argb) const
{
    // Alpha is dropped; bits outside the colour masks stay zero.
    return pack((argb >> 16) & 0xFF, red_mask) | pack((argb >> 8) & 0xFF, green_mask) | pack(argb & 0xFF, blue_mask);
}

const char* result_name(SurfaceResult result)
{
    switch (result) {
    case SurfaceResult::Ok: return "Ok";
    case SurfaceResult::InvalidRect: return "InvalidRect";
    case SurfaceResult::InvalidPixelFormat: return "InvalidPixelFormat";
    case SurfaceResult::DisplayModeFailed: return "DisplayModeFailed";
    case SurfaceResult::SurfaceLost: return "SurfaceLost";
    case SurfaceResult::NotLocked: return "NotLocked";
    case SurfaceResult::NoFlipChain: return "NoFlipChain";
    case SurfaceResult::SurfaceBusy: return "SurfaceBusy";
    case SurfaceResult::InvalidParams: return "InvalidParams";
    case SurfaceResult::OutOfMemory: return "OutOfMemory";
    case SurfaceResult::NotAvailable: return "NotAvailable";
    }
    // Reached only for a value outside the enumerators.
    return "Unknown";
}

Surface::Surface(int width, int height, const PixelFormat& format, SurfaceMemory memory)
    : format_(format)
    , memory_(memory)
{
    // A size that makes no sense gives an empty surface that every rectangle misses.
    const bool usable = width > 0 && height > 0 && width <= 16384 && height <= 16384
        && (format.bits == 16 || format.bits == 32);
    // An unusable size or depth gives a 0 x 0 surface with an empty buffer rather than a failure.
    width_ = usable ? width : 0;
    height_ = usable ? height : 0;
    // Rows are padded to 16 bytes, so code that assumes pitch = width x depth shows up.
    pitch_ = (width_ * format.bytes_per_pixel() + 15) / 16 * 16;
    pixels_.assign(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_), 0);
    data_ = pixels_.data();
    // Remembered so release_memory can return to the own buffer's layout after an outside pitch
    // was used.
    own_pitch_ = pitch_;
}

void Surface::add_dirty(const SurfaceRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // An empty dirty rectangle is replaced, not merged, so (0, 0) never sneaks into the union.
    if (dirty_.width() <= 0 || dirty_.height() <= 0) {
        dirty_ = r;
        return;
    }
    dirty_ = SurfaceRect{std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
                         std::max(dirty_.bottom, r.bottom)};
}

SurfaceRect Surface::take_dirty()
{
    const SurfaceRect r = dirty_;
    dirty_ = SurfaceRect{};
    return r;
}

// The lent memory must hold height rows of pitch bytes, each at least one row of pixels wide. The
// whole surface is marked dirty because the picture now sits in new memory.
void Surface::use_memory(std::uint8_t* pixels, int pitch)
{
    const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(format_.bytes_per_pixel());
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                    data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_), row);
    data_ = pixels;
    pitch_ = pitch;
    add_dirty(SurfaceRect{0, 0, width_, height_});
}

// A no-op unless the pixels live in lent memory; the picture is copied back at the own pitch.
void Surface::release_memory()
{
    if (!external())
        return;
    const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(format_.bytes_per_pixel());
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(own_pitch_),
                    data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_), row);
    data_ = pixels_.data();
    pitch_ = own_pitch_;
}

// Runs once per kept picture: the keeper gets the current pixels before the first write. When the
// write replaces the whole surface and nothing is locked, the buffers are swapped instead of
// copied, since the old contents will be overwritten anyway.
void Surface::keep_before_write(bool whole)
{
    if (!kept_in_place_ || !keeper_)
        return;
    kept_in_place_ = false;
    // A lock holds on to the pixels it handed out, so those stay where they are.
    if (whole && lock_count_ == 0 && keeper_->size() == pixels_.size())
        keeper_->swap(pixels_);
    else
        keeper_->assign(pixels_.begin(), pixels_.end());
    data_ = pixels_.data();
}

SurfaceResult Surface::lock(SurfaceLock& out)
{
    if (lost_)
        return SurfaceResult::SurfaceLost;
    // The caller may write anywhere through the pointer, so the picture is handed over and the
    // whole surface counted dirty up front.
    keep_before_write(false);
    ++lock_count_;
    add_dirty(SurfaceRect{0, 0, width_, height_});
    out.pixels = data_;
    out.pitch = pitch_;
    out.width = width_;
    out.height = height_;
    out.format = format_;
    return SurfaceResult::Ok;
}

// A change is counted on each unlock rather than on lock; locks nest, and an unmatched unlock
// gives NotLocked.
SurfaceResult Surface::unlock()
{
    if (lock_count_ == 0)
        return SurfaceResult::NotLocked;
    --lock_count_;
    ++changes_;
    return SurfaceResult::Ok;
}

void Surface::set_color_key(std::uint32_t key)
{
    has_key_ = true;
    key_ = key;
}

void Surface::clear_color_key()
{
    has_key_ = false;
    key_ = 0;
}

// Checks run in order: lost, then format, then both rectangles, so a lost surface reports
// SurfaceLost even with bad rectangles.
SurfaceResult Surface::blt(const SurfaceRect& dest, Surface& source, const SurfaceRect& src, bool use_source_key)
{
    if (lost_ || source.lost_)
        return SurfaceResult::SurfaceLost;
    if (!(source.format_ == format_))
        return SurfaceResult::InvalidPixelFormat;
    if (!inside(dest, *this) || !inside(src, source))
        return SurfaceResult::InvalidRect;

    const int bpp = format_.bytes_per_pixel();
    // A copy within one surface reads from a snapshot, so overlaps cannot smear.
    std::vector<std::uint8_t> snapshot;
    const std::uint8_t* from = source.data_;
    if (&source == this) {
        snapshot.assign(data_, data_ + static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_));
        from = snapshot.data();
    }
    const bool keyed = use_source_key && source.has_key_;
    const std::uint32_t mask = format_.color_mask();
    // Key and pixels are both masked, so the unused top byte of a 32-bit pixel never decides
    // whether it is skipped.
    const std::uint32_t key = source.key_ & mask;
    const int dw = dest.width(), dh = dest.height(), sw = src.width(), sh = src.height();
    const std::size_t row_bytes = static_cast<std::size_t>(dw) * static_cast<std::size_t>(bpp);
    // Only an unkeyed write over the whole surface from another surface replaces every pixel, so
    // only then may keep_before_write swap.
    keep_before_write(&source != this && !keyed && dest.left == 0 && dest.top == 0 && dw == width_ && dh == height_);
    ++changes_;
    add_dirty(dest);

    // Same size without a key: straight row copies.
    if (dw == sw && dh == sh && !keyed) {
        for (int y = 0; y < dh; ++y)
            std::memcpy(data_ + static_cast<std::size_t>(dest.top + y) * static_cast<std::size_t>(pitch_) + dest.left * bpp,
                        from + static_cast<std::size_t>(src.top + y) * static_cast<std::size_t>(source.pitch_) + src.left * bpp,
                        row_bytes);
        return SurfaceResult::Ok;
    }

    // Nearest pixel: destination column x reads source column left + x * sw / dw, stepped
    // by whole and remainder parts instead of dividing for every pixel.
    thread_local std::vector<int> columns;
    columns.resize(static_cast<std::size_t>(dw));
    {
        int q = src.left, r = 0;
        const int whole = sw / dw, part = sw % dw;
        for (int x = 0; x < dw; ++x) {
            columns[static_cast<std::size_t>(x)] = q * bpp;
            q += whole;
            r += part;
            if (r >= dw) {
                r -= dw;
                ++q;
            }
        }
    }
    const int* cols = columns.data();
    int sy = src.top, ry = 0;
    const int whole_y = sh / dh, part_y = sh % dh;
    const std::uint8_t* previous = nullptr;
    int previous_sy = -1;
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* srow = from + static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.pitch_);
        std::uint8_t* drow = data_ + static_cast<std::size_t>(dest.top + y) * static_cast<std::size_t>(pitch_)
            + dest.left * bpp;
        if (keyed) {
            for (int x = 0; x < dw; ++x) {
                const std::uint8_t* sp = srow + cols[x];
                if ((read_pixel(sp, bpp) & mask) != key)
                    std::memcpy(drow + x * bpp, sp, static_cast<std::size_t>(bpp));
            }
        } else if (sy == previous_sy) {
            // A source row drawn again is the row just drawn.
            std::memcpy(drow, previous, row_bytes);
        } else if (bpp == 2) {
            for (int x = 0; x < dw; ++x)
                std::memcpy(drow + x * 2, srow + cols[x], 2);
        } else {
            for (int x = 0; x < dw; ++x)
                std::memcpy(drow + x * 4, srow + cols[x], 4);
        }
        previous = drow;
        previous_sy = sy;
        sy += whole_y;
        ry += part_y;
        if (ry >= dh) {
            ry -= dh;
            ++sy;
        }
    }
    return SurfaceResult::Ok;
}

// Only a primary with a back buffer can flip; either side being locked gives SurfaceBusy, since
// the pointer a lock handed out must stay valid.
SurfaceResult Surface::flip()
{
    if (!primary_ || !back_)
        return SurfaceResult::NoFlipChain;
    if (lost_ || back_->lost_)
        return SurfaceResult::SurfaceLost;
    // A lock holds on to the pixels it handed out.
    if (lock_count_ > 0 || back_->lock_count_ > 0)
        return SurfaceResult::SurfaceBusy;
    keep_before_write(false);
    if (external() || back_->external()) {
        // Memory of the window system stays where it is: the pictures are exchanged.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width_) * static_cast<std::size_t>(format_.bytes_per_pixel()));
        for (int y = 0; y < height_; ++y) {
            std::uint8_t* a = data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_);
            std::uint8_t* b = back_->data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(back_->pitch_);
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    } else {
        // Both buffers are owned, so swapping them exchanges the pictures without copying pixels.
        pixels_.swap(back_->pixels_);
        data_ = pixels_.data();
        back_->data_ = back_->pixels_.data();
    }
    add_dirty(SurfaceRect{0, 0, width_, height_});
    back_->add_dirty(SurfaceRect{0, 0, width_, height_});
    ++changes_;
    ++back_->changes_;
    return SurfaceResult::Ok;
}

SurfaceResult Surface::restore()
{
    // The exchange clears lost and tests it in one step, so only the first restore after a loss
    // clears the pixels to zero; later calls just return Ok.
    if (lost_.exchange(false)) {
        keep_before_write(true);
        for (int y = 0; y < height_; ++y)
            std::memset(data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_), 0,
                        static_cast<std::size_t>(width_) * static_cast<std::size_t>(format_.bytes_per_pixel()));
        add_dirty(SurfaceRect{0, 0, width_, height_});
        ++changes_;
    }
    return SurfaceResult::Ok;
}

} // namespace platform
