/*
 * Implements a single-line text box. The shared state is the text, the caret index mCursor, the
 * selection anchor mAnchor (-1 for none) and the first shown index mFirstVisible. The mouse
 * handlers and HandleKey move these, ScrollToCursor keeps the caret in view, and Paint draws from
 * them. All width measurements go through DisplayedText, which is either the text or a run of the
 * password character of the same length. Keys and characters both end in HandleKey, which edits
 * the text, applies the length and pixel limits, asks the listener to accept the result and keeps
 * one level of undo.
 */
#include "engine/widget/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/widget/EditListener.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

EditWidget::EditWidget(int id, EditListener* listener) : mId(id), mListener(listener)
{
    static const int kColors[5][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorsRgb(kColors, 5);
}

EditWidget::~EditWidget() = default;

void EditWidget::EnsureFont()
{
    if (!mFont)
        mFont.reset(MakeSystemFont(10, 0));
}

// The mask is cached as a member and rebuilt when the text length or the mask character changes.
const std::string& EditWidget::DisplayedText()
{
    if (mPasswordChar == 0)
        return mText;
    if (mMaskedText.size() != mText.size() || (!mMaskedText.empty() && mMaskedText[0] != mPasswordChar))
        mMaskedText.assign(mText.size(), mPasswordChar);
    return mMaskedText;
}

// Gives the width in pixels of the first n shown characters; n is capped at the length, and the
// result is 0 when there is no font or n is not positive.
int EditWidget::PrefixWidth(int n)
{
    if (!mFont || n <= 0)
        return 0;
    const std::string& shown = DisplayedText();
    return mFont->GetStringWidth(shown.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), shown.size())));
}

// An unparented widget only sets a flag. An opaque background lets the parent repaint just this
// widget; a translucent one also needs what lies behind it redrawn.
void EditWidget::Invalidate()
{
    if (!mParent) {
        mInvalid = true;
        return;
    }
    if (GetColor(COLOR_BKG).mAlpha == 255)
        mParent->InvalidateChild(this);
    else
        mParent->InvalidateChildWithBackdrop(this);
}

int EditWidget::TicksUntilDue() const
{
    // The caret's next blink.
    if (!mFocused)
        return kNeverDue;
    // Example: period 30, counter 10: 21 more ticks bring the counter to 31, past the period,
    // which toggles the blink. At least 1 is always returned.
    return std::max(mBlinkPeriod - mBlinkCounter + 1, 1);
}

void EditWidget::Tick()
{
    ++mTickCount;
    if (!mFocused)
        return;
    // The system caret of tablet computers has no counterpart here.
    if (++mBlinkCounter > mBlinkPeriod) {
        // The blink toggles only after the counter passes the period, so each phase lasts period +
        // 1 ticks.
        Invalidate();
        mBlinkCounter = 0;
        mBlinkOn = !mBlinkOn;
    }
}

void EditWidget::Paint(Graphics* graphics)
{
    EnsureFont();
    graphics->SetColor(GetColor(COLOR_BKG));
    graphics->FillRect(0, 0, mWidth, mHeight);

    const std::string shown = DisplayedText();
    const std::string visible = mFirstVisible < static_cast<int>(shown.size())
                                    ? shown.substr(static_cast<std::size_t>(std::max(mFirstVisible, 0)))
                                    : std::string();
    const int fontHeight = mFont->GetHeight();
    const int textY = mFont->GetAscent() + (mHeight - fontHeight) / 2;
    {
        // Paints in two passes: the first draws the visible text in the text colour, clipped to
        // the inner area 4 pixels in from each side. The second fills the caret or selection area
        // and redraws the same text over it, clipped to that area.
        Graphics pass(*graphics);
        pass.SetFont(mFont.get());
        pass.IntersectClip(4, 0, mWidth - 8, mHeight);
        pass.SetColor(GetColor(COLOR_TEXT));
        pass.DrawString(visible, 4, textY);
    }
    {
        const int base = PrefixWidth(mFirstVisible);
        // With no selection, the area runs from the caret to 2 pixels right of it while the blink
        // is on, and shrinks to zero width at caret + 2 while it is off, which hides the caret.
        // With a selection, it runs between the caret and the anchor.
        int c = PrefixWidth(mCursor) - base + (mBlinkOn ? 0 : 2);
        int e = HasSelection() ? PrefixWidth(mAnchor) - base : PrefixWidth(mCursor) - base + 2;
        const int limit = std::max(mWidth - 8, 0);
        // Both ends are clamped to the inner width, so a caret or anchor scrolled out of view is
        // drawn at the edge.
        c = std::clamp(c, 0, limit);
        e = std::clamp(e, 0, limit);
        Graphics pass(*graphics);
        pass.SetFont(mFont.get());
        pass.IntersectClip(std::min(c, e) + 4, (mHeight - fontHeight) / 2, std::abs(e - c), fontHeight);
        // When unfocused, the redraw uses the plain text colour with no fill, unless
        // mKeepSelectionVisible is set.
        if (mFocused || mKeepSelectionVisible) {
            pass.SetColor(GetColor(COLOR_HILITE));
            pass.FillRect(std::min(c, e) + 4, (mHeight - fontHeight) / 2, std::abs(e - c), fontHeight);
            pass.SetColor(GetColor(COLOR_HILITE_TEXT));
        } else {
            pass.SetColor(GetColor(COLOR_TEXT));
        }
        pass.DrawString(visible, 4, textY);
    }
    graphics->SetColor(GetColor(COLOR_OUTLINE));
    graphics->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A new width changes how many characters fit, so the scroll is worked out again.
    ScrollToCursor(false);
}

bool EditWidget::TakesFocusOnPress() { return true; }

void EditWidget::FocusGained()
{
    Widget::FocusGained();
    // The caret shows at once on gaining focus; on losing focus it is hidden, and Tick stops
    // counting.
    mBlinkOn = true;
    mBlinkCounter = 0;
    Invalidate();
}

void EditWidget::FocusLost()
{
    Widget::FocusLost();
    mBlinkOn = false;
    Invalidate();
}

void EditWidget::CharTyped(char character) { HandleKey(0, character); }

void EditWidget::KeyPressed(int key)
{
    // Letters arrive as characters; their key presses are not handled.
    if ((key < 65 || key > 90) && (!mListener || mListener->AcceptsKey(mId, key)))
        HandleKey(key, 0);
    // Key 9 also reaches the base handler, whether or not HandleKey ran.
    if (key == 9)
        Widget::KeyPressed(key);
}

void EditWidget::MouseEntered() { SetAppCursor(3); }

void EditWidget::MouseLeft() { SetAppCursor(0); }

// A single press places the caret and clears the selection. A double press selects the word under
// the caret and marks a word selection, which the release repeats at the release point.
void EditWidget::MouseDownButton(int x, int y, int, int count)
{
    mAnchor = -1;
    mCursor = CharIndexAt(x, y);
    if (count > 1) {
        mWordSelecting = true;
        SelectWordAtCursor();
    }
    Invalidate();
    ScrollToCursor(false);
}

void EditWidget::MouseUpButton(int x, int y, int, int)
{
    // A drag that ends where it began leaves an empty selection, which is cleared here.
    if (mAnchor == mCursor)
        mAnchor = -1;
    if (mWordSelecting) {
        mAnchor = -1;
        mCursor = CharIndexAt(x, y);
        mWordSelecting = false;
        SelectWordAtCursor();
    }
    Invalidate();
}

void EditWidget::MouseDragged(int x, int y)
{
    // The first drag event fixes the anchor at the press position.
    if (mAnchor == -1)
        mAnchor = mCursor;
    mCursor = CharIndexAt(x, y);
    Invalidate();
    ScrollToCursor(false);
}

bool EditWidget::IsWordChar(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '_';
}

// Returns the caret index nearest x in widget coordinates: the caret goes after character i once x
// reaches that character's midpoint plus 5 (the 4-pixel text inset plus 1). Example: with 10-pixel
// characters counted from the first shown one, x 10 gives 1 and x 9 gives 0. The y coordinate is
// ignored.
int EditWidget::CharIndexAt(int x, int)
{
    int result = 0;
    const int count = static_cast<int>(DisplayedText().size());
    const int base = PrefixWidth(mFirstVisible);
    for (int i = std::max(mFirstVisible, 0); i < count; ++i) {
        const int a = PrefixWidth(i) - base;
        const int b = PrefixWidth(i + 1) - base;
        if (x >= (a + b) / 2 + 5)
            result = i + 1;
    }
    return result;
}

// Coarse scrolling moves the first shown index 10 characters at a time, fine scrolling one. The
// first loop brings a caret left of the view back into it; the second advances until the caret
// lies within the inner width of mWidth - 8.
void EditWidget::ScrollToCursor(bool coarse)
{
    const int step = coarse ? 10 : 1;
    while (mCursor < mFirstVisible) {
        mFirstVisible = std::max(mFirstVisible - step, 0);
        Invalidate();
    }
    if (!mFont || mWidth < 9)
        return;
    // Never scroll past the cursor: a character wider than the box would otherwise keep
    // the loop going, or leave the cursor left of the box.
    const int length = static_cast<int>(DisplayedText().size());
    const int last = std::min(mCursor, std::max(length - 1, 0));
    while (mFirstVisible < last && PrefixWidth(mCursor) - PrefixWidth(mFirstVisible) >= mWidth - 8) {
        mFirstVisible = std::min(mFirstVisible + step, last);
        Invalidate();
    }
}

// Works on the displayed text. Starting from the character at the caret, the anchor walks back and
// the caret walks forward over word characters, and the caret ends one past the last of them.
// Example: in "ab cd" with the caret at 3, the selection becomes 3 to 5. A caret at the end
// selects nothing.
void EditWidget::SelectWordAtCursor()
{
    const std::string& shown = DisplayedText();
    const int n = static_cast<int>(shown.size());
    if (mCursor < 0 || mCursor >= n)
        return;
    mAnchor = mCursor;
    while (mAnchor > 0 && IsWordChar(shown[static_cast<std::size_t>(mAnchor - 1)]))
        --mAnchor;
    while (mCursor < n - 1 && IsWordChar(shown[static_cast<std::size_t>(mCursor + 1)]))
        ++mCursor;
    ++mCursor;
}

// The box keeps clones of both fonts. A width-check font replaces any earlier ones and gets limit
// -1, so HandleKey uses mMaxPixelWidth for it.
void EditWidget::SetTextFont(Font* font, Font* widthCheckFont)
{
    mFont.reset(font ? font->Clone() : nullptr);
    mWidthChecks.clear();
    if (widthCheckFont)
        mWidthChecks.emplace_back(std::unique_ptr<Font>(widthCheckFont->Clone()), -1);
}

// Bypasses the listener, the limits and the undo record. The anchor at 0 and the caret at the end
// span the whole text.
void EditWidget::SetText(const std::string& text, bool scrollToStart)
{
    mText = text;
    mCursor = static_cast<int>(mText.size());
    mAnchor = 0;
    if (scrollToStart)
        mFirstVisible = 0;
    else
        ScrollToCursor(true);
    Invalidate();
}

// Removes the range between the anchor and the caret and leaves the caret at its start; every
// caller checks for a selection first.
void EditWidget::DeleteSelection()
{
    const int start = std::min(mAnchor, mCursor);
    const int end = std::max(mAnchor, mCursor);
    mText.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    mCursor = start;
    mAnchor = -1;
}

// CharTyped passes key 0 and KeyPressed passes character 0, so the character switch handles
// control characters and the key switch runs only in its default case. Presses of keys 16 and 17
// themselves, which are read below as shift and ctrl, do nothing.
void EditWidget::HandleKey(int key, char character)
{
    if (key == 16 || key == 17)
        return;
    EnsureFont();
    // A derived class may have changed the text under the cursor and the anchor.
    mCursor = std::clamp(mCursor, 0, static_cast<int>(mText.size()));
    mAnchor = std::clamp(mAnchor, -1, static_cast<int>(mText.size()));
    const bool shift = mWidgetManager && mWidgetManager->mKeyDown[16];
    const bool ctrl = mWidgetManager && mWidgetManager->mKeyDown[17];
    bool dropSelection = !shift;
    bool recordUndo = false;
    // Shift starts a selection at the caret, so a shifted move extends it from where the caret
    // was.
    if (shift && mAnchor == -1)
        mAnchor = mCursor;
    // The state before the edit is kept so it can be restored if the listener rejects the result,
    // or become the undo snapshot.
    const std::string oldText = mText;
    const int oldCursor = mCursor;
    const int oldAnchor = mAnchor;
    const int length = static_cast<int>(mText.size());
    auto isWordAt = [this](int i) { return IsWordChar(DisplayedText()[static_cast<std::size_t>(i)]); };

    switch (static_cast<unsigned char>(character)) {
    // Characters 3 and 24 copy the selection to the clipboard; 3 keeps the selection, while 24
    // also deletes it and records undo.
    case 3:
    case 24:
        if (HasSelection()) {
            const int start = std::min(mAnchor, mCursor);
            const int end = std::max(mAnchor, mCursor);
            if (ZestyAppBase* app = App())
                app->CopyToClipboard(DisplayedText().substr(static_cast<std::size_t>(start),
                                                            static_cast<std::size_t>(end - start)));
            if (character == 3) {
                dropSelection = false;
            } else {
                DeleteSelection();
                recordUndo = true;
            }
        }
        break;
    case 22: {
        ZestyAppBase* app = App();
        std::string clip = app ? app->GetClipboardText() : std::string();
        // Pastes only the first line of the clipboard, and only the characters the font can draw
        // and the listener accepts; if none remain, nothing changes.
        clip = clip.substr(0, clip.find_first_of("\r\n"));
        std::string accepted;
        for (char c : clip)
            if (mFont->GetCharWidth(c) != 0 && (!mListener || mListener->AcceptsChar(mId, c)))
                accepted += c;
        if (accepted.empty())
            break;
        if (mAnchor != -1)
            DeleteSelection();
        mText.insert(static_cast<std::size_t>(mCursor), accepted);
        mCursor += static_cast<int>(accepted.size());
        recordUndo = true;
        break;
    }
    case 26:
        // Undo swaps the current state with the saved one, so a second undo brings the edit back.
        // Resetting mLastEditPos makes the next typed character start a new undo step.
        std::swap(mText, mUndoText);
        std::swap(mCursor, mUndoCursor);
        std::swap(mAnchor, mUndoAnchor);
        mLastEditPos = -1;
        dropSelection = false;
        break;
    default:
        switch (key) {
        case 8:
            if (length == 0)
                break;
            if (HasSelection()) {
                DeleteSelection();
                recordUndo = true;
            } else if (mCursor > 0) {
                mText.erase(static_cast<std::size_t>(mCursor - 1), 1);
                --mCursor;
                mAnchor = -1;
                // mLastEditPos groups a run of edits into one undo step: a snapshot is taken only
                // when this edit is not next to the previous one. Example: backspace at 8 erases
                // index 7 and stores 6; the next backspace, at 7, equals 6 + 1, so the run keeps
                // its first snapshot.
                recordUndo = oldCursor != mLastEditPos + 1;
                mLastEditPos = oldCursor - 2;
            }
            break;
        case 13:
            if (mListener)
                mListener->EditTextEntered(mId, mText);
            break;
        case 35:
            mCursor = length;
            break;
        case 36:
            mCursor = 0;
            break;
        case 37:
            // With ctrl, the caret skips non-word characters and then word characters, landing at
            // the start of a word. Without ctrl or shift, a selection collapses to its left end.
            // The caret may reach -1 here; it is clamped after the switch.
            if (ctrl) {
                while (mCursor > 0 && !isWordAt(mCursor - 1))
                    --mCursor;
                while (mCursor > 0 && isWordAt(mCursor - 1))
                    --mCursor;
            } else if (shift || mAnchor == -1) {
                --mCursor;
            } else {
                mCursor = std::min(mCursor, mAnchor);
            }
            break;
        case 39:
            // With ctrl, the caret runs through the rest of the word and the non-word characters
            // after it, and the ordinary step below still applies; a position past the end is
            // clamped after the switch.
            if (ctrl) {
                while (mCursor < length - 1 && isWordAt(mCursor + 1))
                    ++mCursor;
                while (mCursor < length - 1 && !isWordAt(mCursor + 1))
                    ++mCursor;
            }
            if (shift || mAnchor == -1)
                ++mCursor;
            else
                mCursor = std::max(mCursor, mAnchor);
            break;
        case 46:
            if (length == 0)
                break;
            if (HasSelection()) {
                DeleteSelection();
                recordUndo = true;
            } else if (mCursor >= 0 && mCursor < length) {
                mText.erase(static_cast<std::size_t>(mCursor), 1);
                // Forward deletes leave the caret in place, so repeated deletes share one position
                // and one undo step.
                recordUndo = mCursor != mLastEditPos;
                mLastEditPos = mCursor;
            }
            break;
        default: {
            const auto code = static_cast<unsigned char>(character);
            // Control codes and characters the font gives no width are not inserted, and in that
            // case the selection is kept.
            const bool insert = code > 31 && mFont->GetCharWidth(character) > 0 &&
                                (!mListener || mListener->AcceptsChar(mId, character));
            if (!insert) {
                dropSelection = false;
                break;
            }
            if (mAnchor == -1 || mAnchor == mCursor) {
                mText.insert(static_cast<std::size_t>(std::clamp(mCursor, 0, length)), 1, character);
                // Typing continues an undo step when it lands just after the previous character;
                // for example, a character typed at 5 stores 5, and the next one at 6 takes no
                // snapshot.
                recordUndo = mCursor != mLastEditPos + 1;
                mLastEditPos = mCursor;
            } else {
                DeleteSelection();
                mText.insert(static_cast<std::size_t>(mCursor), 1, character);
                recordUndo = true;
            }
            mAnchor = -1;
            ++mCursor;
            ScrollToCursor(false);
            break;
        }
        }
        break;
    }

    // The character limit applies first (-1 means no limit). Then each width-check font, or the
    // text font when there is none, trims characters from the end until the text fits its pixel
    // limit. A check whose own limit is not positive uses mMaxPixelWidth, and a limit that is
    // still not positive skips the trim.
    if (mMaxChars != -1 && static_cast<int>(mText.size()) > mMaxChars)
        mText.resize(static_cast<std::size_t>(std::max(mMaxChars, 0)));
    auto fitTo = [this](Font* font, int limit) {
        while (!mText.empty() && font->GetStringWidth(mText) > limit)
            mText.pop_back();
    };
    if (mWidthChecks.empty()) {
        if (mMaxPixelWidth > 0)
            fitTo(mFont.get(), mMaxPixelWidth);
    } else {
        for (const WidthCheck& check : mWidthChecks) {
            const int limit = check.second > 0 ? check.second : mMaxPixelWidth;
            if (limit > 0 && check.first)
                fitTo(check.first.get(), limit);
        }
    }
    const int newLength = static_cast<int>(mText.size());
    mCursor = std::clamp(mCursor, 0, newLength);
    if (mAnchor > newLength)
        mAnchor = newLength;
    // A moved caret restarts its blink so that it shows at once.
    if (mCursor != oldCursor) {
        mBlinkCounter = 0;
        mBlinkOn = true;
    }
    ScrollToCursor(true);
    // Without shift, every action drops the selection except copy, undo and a rejected character,
    // which clear dropSelection.
    if (dropSelection || mAnchor == mCursor)
        mAnchor = -1;
    // A rejected result restores the text, caret and anchor but leaves the undo snapshot
    // untouched. An accepted result saves the state from before this call, when the edit asked for
    // a snapshot.
    if (mListener && !mListener->AcceptsText(mId, mText)) {
        mText = oldText;
        mCursor = oldCursor;
        mAnchor = oldAnchor;
    } else if (recordUndo) {
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoAnchor = oldAnchor;
    }
    Invalidate();
}

} // namespace Zesty
