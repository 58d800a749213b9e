/*
 * Default font behaviour: metrics come from the public fields, while text width is 0 and drawing
 * does nothing until a subclass overrides them.
 */
#include "engine/graphics/Font.h"

namespace Zesty {

Font::~Font() = default;

int Font::GetAscent() { return mAscent; }

int Font::GetAscentPadding() { return mAscentPadding; }

int Font::GetDescent() { return mHeight - mAscent; }

int Font::GetHeight() { return mHeight; }

int Font::GetLineSpacingOffset() { return mLineSpacingOffset; }

// For example, height 20 with offset 2 gives spacing 22.
int Font::GetLineSpacing() { return mHeight + mLineSpacingOffset; }

int Font::GetStringWidth(const std::string&) { return 0; }

int Font::GetCharWidth(char ch) { return GetStringWidth(std::string(1, ch)); }

// The previous character is ignored.
int Font::GetKernedCharWidth(char ch, char) { return GetCharWidth(ch); }

void Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) {}

} // namespace Zesty
