#pragma once
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

#include <string>
#include <vector>

namespace spottest {

// One blit that reached the destination image.
struct Blit {
    std::string kind; // "blit", "stretched", "mirrored", "float", "rotated", "matrix"
    Zesty::Image* source = nullptr;
    Zesty::Rect dest; // position and, for stretches, size
    Zesty::Rect src;
    Zesty::DrawMode mode = Zesty::DRAWMODE_NORMAL;
};

// A destination image that records what is drawn on it instead of drawing.
class RecordingImage : public Zesty::Image {
public:
    RecordingImage(int width = 800, int height = 600)
    {
        mWidth = width;
        mHeight = height;
    }

    void Blit(Zesty::Image* source, int x, int y, const Zesty::Rect& srcRect, const Zesty::Color&,
              Zesty::DrawMode mode) override
    {
        blits.push_back({"blit", source, Zesty::Rect(x, y, srcRect.mWidth, srcRect.mHeight), srcRect, mode});
    }
    void BlitMirrored(Zesty::Image* source, int x, int y, const Zesty::Rect& srcRect, const Zesty::Color&,
                      Zesty::DrawMode mode) override
    {
        blits.push_back({"mirrored", source, Zesty::Rect(x, y, srcRect.mWidth, srcRect.mHeight), srcRect, mode});
    }
    void BlitStretched(Zesty::Image* source, const Zesty::Rect& destRect, const Zesty::Rect& srcRect,
                       const Zesty::Rect&, const Zesty::Color&, Zesty::DrawMode mode, bool) override
    {
        blits.push_back({"stretched", source, destRect, srcRect, mode});
    }
    void BlitF(Zesty::Image* source, float x, float y, const Zesty::Rect& srcRect, const Zesty::Rect&,
               const Zesty::Color&, Zesty::DrawMode mode) override
    {
        blits.push_back({"float", source, Zesty::Rect(static_cast<int>(x), static_cast<int>(y), 0, 0), srcRect, mode});
    }
    void BlitRotated(Zesty::Image* source, float x, float y, const Zesty::Rect& srcRect, const Zesty::Rect&,
                     const Zesty::Color&, Zesty::DrawMode mode, double, float, float) override
    {
        blits.push_back(
            {"rotated", source, Zesty::Rect(static_cast<int>(x), static_cast<int>(y), 0, 0), srcRect, mode});
    }
    void BlitMatrix(Zesty::Image* source, float x, float y, const Zesty::Matrix3&, const Zesty::Rect&,
                    const Zesty::Color&, Zesty::DrawMode mode, const Zesty::Rect& srcRect, bool) override
    {
        blits.push_back(
            {"matrix", source, Zesty::Rect(static_cast<int>(x), static_cast<int>(y), 0, 0), srcRect, mode});
    }

    std::vector<spottest::Blit> blits;
};

// A plain source image of the given size and cel grid; it holds no pixels, which a
// recording destination never reads.
class SheetImage : public Zesty::Image {
public:
    SheetImage(int width, int height, int rows = 1, int columns = 1)
    {
        mWidth = width;
        mHeight = height;
        mNumRows = rows;
        mNumCols = columns;
    }
};

// One text drawn by the test font.
struct Text {
    int x;
    int y;
    std::string text;
    Zesty::Color color;
    Zesty::Rect clip;
};

// A fixed test font: every character is 10 pixels wide except 'W' (30) and 'i' (4);
// ascent 9, height 12, line spacing offset 2. Kerning takes 1 pixel off a character
// that follows 'a'. Drawing is recorded.
class TestFont : public Zesty::Font {
public:
    TestFont()
    {
        mAscent = 9;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }

    static int char_width(char c) { return c == 'W' ? 30 : c == 'i' ? 4 : 10; }

    int GetStringWidth(const std::string& text) override
    {
        int width = 0;
        for (char c : text)
            width += char_width(c);
        return width;
    }
    int GetCharWidth(char c) override { return char_width(c); }
    int GetKernedCharWidth(char c, char previous) override { return char_width(c) - (previous == 'a' ? 1 : 0); }
    void DrawString(Zesty::Graphics*, int x, int y, const std::string& text, const Zesty::Color& color,
                    const Zesty::Rect& clip) override
    {
        drawn.push_back({x, y, text, color, clip});
    }
    Zesty::Font* Clone() override { return new TestFont(*this); }

    std::vector<Text> drawn;
};

} // namespace spottest
