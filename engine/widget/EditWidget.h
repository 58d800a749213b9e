#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/widget/Widget.h"

namespace Zesty {

class EditListener;
class Font;

// The engine's one-line text box: a blinking cursor, a selection by mouse or Shift, word
// jumps with Ctrl, clipboard copy, cut and paste, a one-step undo that toggles, an
// optional password mask, horizontal scrolling, and limits on characters and width.
class EditWidget : public Widget {
public:
    // Colour table entries.
    static constexpr int COLOR_BKG = 0;
    static constexpr int COLOR_OUTLINE = 1;
    static constexpr int COLOR_TEXT = 2;
    static constexpr int COLOR_HILITE = 3;
    static constexpr int COLOR_HILITE_TEXT = 4;

    // An extra font in which the text must fit, with its pixel limit (-1 or 0: the
    // widget's maxPixelWidth).
    using WidthCheck = std::pair<std::unique_ptr<Font>, int>;

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    void Invalidate() override;
    void Tick() override;
    int TicksUntilDue() const override;
    void Paint(Graphics* graphics) override;
    void Resize(int x, int y, int width, int height) override;
    bool TakesFocusOnPress() override;
    void FocusGained() override;
    void FocusLost() override;
    void CharTyped(char character) override;
    void KeyPressed(int key) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    void MouseDragged(int x, int y) override;
    virtual void HandleKey(int key, char character);
    virtual void SelectWordAtCursor();
    virtual void SetTextFont(Font* font, Font* widthCheckFont);
    virtual void SetText(const std::string& text, bool scrollToStart);
    virtual bool IsWordChar(char character);
    virtual int CharIndexAt(int x, int y);
    virtual void ScrollToCursor(bool coarse);

    // The text as shown: the mask when a password character is set, else the text.
    const std::string& DisplayedText();

    int mId = 0;
    std::string mText;
    std::string mMaskedText;
    std::unique_ptr<Font> mFont;
    std::vector<WidthCheck> mWidthChecks;
    EditListener* mListener = nullptr;
    bool mBlinkOn = false;
    bool mKeepSelectionVisible = false;
    bool mWordSelecting = false;
    int mCursor = 0;
    int mAnchor = -1;
    int mBlinkCounter = 0;
    int mBlinkPeriod = 40;
    int mFirstVisible = 0;
    int mMaxChars = -1;
    int mMaxPixelWidth = -1;
    char mPasswordChar = 0;
    std::string mUndoText;
    int mUndoCursor = 0;
    int mUndoAnchor = 0;
    int mLastEditPos = 0;

protected:
    void EnsureFont();
    // Width of the first n displayed characters.
    int PrefixWidth(int n);
    bool HasSelection() const { return mAnchor != -1 && mAnchor != mCursor; }
    void DeleteSelection();
};

} // namespace Zesty
