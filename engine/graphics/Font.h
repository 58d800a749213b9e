#pragma once
#include <string>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"

namespace Zesty {

class Graphics;

// Base of the fonts: metrics and text drawing. Text is 8-bit.
class Font {
public:
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;

    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font();

    virtual int GetAscent();
    virtual int GetAscentPadding();
    virtual int GetDescent();          // height - ascent
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    virtual int GetLineSpacing();      // height + line spacing offset
    virtual int GetStringWidth(const std::string& text);
    virtual int GetCharWidth(char ch); // the string width of the one-character text
    virtual int GetKernedCharWidth(char ch, char previous);
    // Draws with the baseline at y; x and y are untranslated, the font adds the
    // context's translation.
    virtual void DrawString(Graphics* graphics, int x, int y, const std::string& text, const Color& color,
                            const Rect& clip);
    virtual Font* Clone() = 0;         // a new copy; the caller owns it
};

} // namespace Zesty
