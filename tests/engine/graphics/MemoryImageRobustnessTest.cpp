/*
 * Fuzzes the MemoryImage drawing routines with a fixed-seed generator. The first test sends 400
 * random mixes of source, rectangles, clip, colour, mode and float position through each blit and
 * line routine in turn, then checks the guard word after the last pixel of both images. The second
 * passes NaN and infinity as positions, angle and a matrix entry, and expects the destination to
 * be left untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"

using namespace Zesty;
using namespace memimage_test;

namespace {

// The classic C runtime recurrence, so the cases are the same on every run.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : mState(seed) {}
    // Advances the state, takes bits 16..30 (0..32767) and maps them onto lo..hi inclusive by
    // remainder, so hi must not be below lo; for lo = -3, hi = 6 a raw 32767 gives -3 + 32767 % 10
    // = 4.
    int Next(int lo, int hi) {
        mState = mState * 214013u + 2531011u;
        return lo + static_cast<int>((mState >> 16) & 0x7FFF) % (hi - lo + 1);
    }

private:
    uint32_t mState;
};

// Reads the word one past GetPixelCount(), where the image keeps kGuardWord, so a write that ran
// off the end of the buffer shows up here.
void ExpectGuard(MemoryImage& image) {
    EXPECT_EQ(image.GetPixels()[image.GetPixelCount()], MemoryImage::kGuardWord);
}

} // namespace

// Every drawing operation with arbitrary positions, rectangles, clips, angles and
// colours must stay inside both images (the sanitizers watch every access) and leave
// the guard word after the last pixel alone.
TEST(MemoryImageRobustness, ArbitraryGeometryStaysInsideTheImages) {
    Lcg rng(12345);
    std::vector<uint32_t> data(7 * 5);
    // Multiplying a 15-bit value by 131071 spreads it over the whole word, which gives the source
    // a mix of alpha bytes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint32_t>(rng.Next(0, 0x7FFF)) * 131071u;
    auto src = MakeImage(7, 5, data);
    auto palettised = MakeImage(7, 5, data);
    palettised->Palettize();
    auto dst = MakeImage(9, 6, 0xFF000000);
    const Color colors[] = {Color::White, Color(10, 200, 30, 128), Color(90, 90, 90), Color(255, 255, 255, 0)};

    for (int i = 0; i < 400; ++i) {
        MemoryImage* source = i % 3 == 0 ? palettised.get() : src.get();
        // The ranges go below zero and past both images (source 7 x 5, destination 9 x 6), and
        // they include zero and negative sizes, so every clipping branch sees input outside the
        // images.
        const Rect srcRect(rng.Next(-3, 6), rng.Next(-3, 4), rng.Next(-2, 9), rng.Next(-2, 7));
        const Rect destRect(rng.Next(-12, 12), rng.Next(-12, 12), rng.Next(-3, 20), rng.Next(-3, 20));
        const Rect clip(rng.Next(-4, 8), rng.Next(-4, 5), rng.Next(-2, 14), rng.Next(-2, 10));
        const Color& color = colors[rng.Next(0, 3)];
        // Modes are taken as raw values 0..2 rather than by name.
        const DrawMode mode = rng.Next(0, 2);
        // Steps of 1/16 between -12.5 and 12.5 give both whole and fractional positions.
        const float fx = static_cast<float>(rng.Next(-200, 200)) / 16.0f;
        const float fy = static_cast<float>(rng.Next(-200, 200)) / 16.0f;
        // i % 8 picks the routine, so each one runs 50 times, and because 8 and 3 share no factor
        // every routine also gets the palettised source.
        switch (i % 8) {
        case 0: dst->Blit(source, destRect.mX, destRect.mY, srcRect, color, mode); break;
        case 1: dst->BlitMirrored(source, destRect.mX, destRect.mY, srcRect, color, mode); break;
        case 2: dst->BlitStretched(source, destRect, srcRect, clip, color, mode, rng.Next(0, 1) == 1); break;
        case 3: dst->BlitStretchedMirrored(source, destRect, srcRect, clip, color, mode, rng.Next(0, 1) == 1); break;
        case 4: dst->BlitF(source, fx, fy, srcRect, clip, color, mode); break;
        case 5:
            dst->BlitRotated(source, fx, fy, srcRect, clip, color, mode, rng.Next(-700, 700) / 100.0, fx / 2, fy / 3);
            break;
        case 6: {
            Matrix3 m;
            m.Rotate(static_cast<float>(rng.Next(-300, 300)) / 100.0f);
            // Factors from -3 to 3, zero included, produce mirrored and collapsed matrices.
            m.Scale(static_cast<float>(rng.Next(-30, 30)) / 10.0f, static_cast<float>(rng.Next(-30, 30)) / 10.0f);
            dst->BlitMatrix(source, fx, fy, m, clip, color, mode, srcRect, rng.Next(0, 1) == 1);
            break;
        }
        default:
            dst->DrawLineAA(fx, fy, fy * 2, fx * 3, color, mode);
            dst->DrawLine(fy, fx, fx * 2, fy * 3, color, mode);
            dst->FillRect(destRect, color, mode);
            break;
        }
    }
    ExpectGuard(*dst);
    ExpectGuard(*src);
}

// A NaN position, an infinite angle, an infinite position and a NaN matrix entry must each be
// rejected before any pixel is written, so all 64 pixels stay opaque black.
TEST(MemoryImageRobustness, UnusableFloatsDrawNothing) {
    auto src = MakeImage(4, 4, 0xFFFFFFFF);
    auto dst = MakeImage(8, 8, 0xFF000000);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    dst->BlitF(src.get(), nan, 1, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL);
    dst->BlitRotated(src.get(), 1, 1, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, INFINITY, 0,
                     0);
    dst->BlitRotated(src.get(), inf, 1, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, 0.5, 0, 0);
    Matrix3 m;
    m.m[0] = nan;
    dst->BlitMatrix(src.get(), 4, 4, m, Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, Rect(0, 0, 4, 4), false);
    EXPECT_EQ(Pixels(*dst), std::vector<uint32_t>(64, 0xFF000000));
}
