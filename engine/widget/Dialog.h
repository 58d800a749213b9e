#pragma once
#include <memory>
#include <string>

#include "engine/widget/ButtonListener.h"
#include "engine/widget/Widget.h"

namespace Zesty {

class DialogButton;
class DialogListener;
class Font;
class Image;

// The engine's message box: a movable panel with a header line, word-wrapped lines, an
// optional footer line and up to two buttons along its bottom edge. The buttons are
// top-level widgets of the manager, kept just above the dialog.
class Dialog : public Widget, public ButtonListener {
public:
    // Button modes.
    static constexpr int BUTTONS_NONE = 0;
    static constexpr int BUTTONS_YES_NO = 1;
    static constexpr int BUTTONS_OK_CANCEL = 2;
    static constexpr int BUTTONS_FOOTER = 3;
    // Button ids.
    static constexpr int ID_YES = 1000;
    static constexpr int ID_NO = 1001;
    static constexpr int ID_OK = 1000;
    static constexpr int ID_CANCEL = 1001;
    // The result while no button has been released.
    static constexpr int NO_RESULT = 2147483647;

    // The texts are wide; they are shown in the program's 8-bit code page.
    Dialog(Image* faceImage, Image* buttonImage, int id, bool modal, const std::wstring& header,
           const std::wstring& lines, const std::wstring& footer, int buttonMode);
    ~Dialog() override;

    void AttachManager(WidgetManager* manager) override;
    void DetachManager(WidgetManager* manager) override;
    void Paint(Graphics* graphics) override;
    void OrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;
    void MouseDragged(int x, int y) override;
    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int PreferredHeight(int width);
    virtual bool IsModal();
    virtual int RunUntilAnswered(bool removeWhenDone);

    using ButtonListener::ButtonPressed;
    void ButtonPressed(int id) override;
    void ButtonReleased(int id) override;

    DialogListener* mDialogListener = nullptr;
    Image* mFaceImage = nullptr;
    std::unique_ptr<DialogButton> mYesButton;
    std::unique_ptr<DialogButton> mNoButton;
    std::string mHeader;
    std::string mFooter;
    std::string mLines;
    int mButtonMode = BUTTONS_NONE;
    std::unique_ptr<Font> mHeaderFont;
    std::unique_ptr<Font> mLinesFont;
    int mLinesJustification = 0;
    int mExtraLineSpacing = 0;
    int mButtonHeight = 24;
    int mFaceInsetLeft = 0;
    int mFaceInsetTop = 0;
    int mFaceInsetRight = 0;
    int mFaceInsetBottom = 0;
    int mTextMarginLeft = 24;
    int mTextMarginTop = 24;
    int mTextMarginRight = 24;
    int mTextMarginBottom = 24;
    int mHeaderGap = 10;
    bool mDragging = false;
    int mDragX = 0;
    int mDragY = 0;
    int mId = 0;
    bool mIsModal = false;
    int mResult = NO_RESULT;
    int mButtonGap = 8;
    int mButtonSideMargin = 0;

protected:
    void EnsureFonts();
    void LayoutButtons();
};

} // namespace Zesty
