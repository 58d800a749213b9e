#pragma once
// Where a picture's drawn pixels lie, and where a text's do as a font draws it: for the
// tests that check a picture holds all of a text, outline and shadow included. Worked out
// here on its own, not through the game's code, so that it can check that code.
#include "engine/graphics/Color.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline std::uint32_t pixel_at(Zesty::MemoryImage& picture, int x, int y)
{
    return picture.GetPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.mWidth) +
                               static_cast<std::size_t>(x)];
}

// The picture as pixels, drawn onto a clear image of its size.
inline std::unique_ptr<Zesty::MemoryImage> pixels_of(Zesty::Image* image)
{
    auto copy = std::make_unique<Zesty::MemoryImage>();
    copy->Create(image->GetWidth(), image->GetHeight());
    Zesty::Graphics graphics(copy.get());
    graphics.DrawImage(image, 0, 0);
    return copy;
}

// The smallest box holding every drawn pixel of a picture, and those pixels row by row;
// all empty when nothing is drawn.
struct Ink {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The ink of the picture at or right of column from.
inline Ink ink_of(Zesty::MemoryImage& picture, int from = 0)
{
    int left = picture.mWidth, top = picture.mHeight, right = -1, bottom = -1;
    for (int y = 0; y < picture.mHeight; ++y)
        for (int x = from; x < picture.mWidth; ++x)
            if ((pixel_at(picture, x, y) >> 24) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right < 0)
        return ink;
    ink.x = left;
    ink.y = top;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            ink.pixels.push_back(pixel_at(picture, x, y));
    return ink;
}

// The ink of the text as the font draws it in white into a picture with a line's height
// to spare on every side: x from its pen, y from the top of its line.
inline Ink text_ink(Zesty::Font* font, const std::string& text)
{
    const int pad = font->GetHeight();
    Zesty::MemoryImage picture;
    picture.Create(font->GetStringWidth(text) + 2 * pad, font->GetHeight() + 2 * pad);
    {
        Zesty::Graphics graphics(&picture);
        font->DrawString(&graphics, pad, pad + font->GetAscent(), text, Zesty::Color(255, 255, 255, 255),
                         Zesty::Rect(0, 0, 0, 0));
    }
    Ink ink = ink_of(picture);
    if (ink.width > 0) {
        ink.x -= pad;
        ink.y -= pad;
    }
    return ink;
}

} // namespace testsupport
