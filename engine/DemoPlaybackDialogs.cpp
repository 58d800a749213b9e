/*
 * Builds one of two modal dialogs, chosen at construction: a text entry for a jump target or a
 * list of markers ahead. The dialog and its widgets go into the application's dialog and widget
 * manager. While the dialog is open, HandleInput forwards live window messages to the widget
 * manager. Listener callbacks from the dialog, the field and the list then lead to Accept or
 * Close. Close takes the widgets out, defers their deletion, removes the dialog and tells the
 * application with DemoDialogClosed; the mOpen flag makes every later call a no-op.
 */
#include "engine/DemoPlaybackDialogs.h"

#include <algorithm>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/SysFont.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/ListWidget.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/Widget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/window/messages.h"

namespace Zesty {

namespace {

// The dialogs' measures: dialog units of an 8-point font, 3/2 pixel across and 13/8 down.
constexpr int UnitsX(int units) { return units * 3 / 2; }
// Integer division rounds down: UnitsX(200) is 300, and UnitsY(15) is 195/8, which gives 24.
constexpr int UnitsY(int units) { return units * 13 / 8; }

// The Escape key's code, used both as a key-down code and as a character.
constexpr int kEscape = 27;

} // namespace

DemoPlaybackDialog::DemoPlaybackDialog(ZestyAppBase& app, Kind kind) : mApp(app), mKind(kind)
{
    if (kind == Kind::JumpToTime)
        OpenJumpToTime();
    else
        OpenMarkerList();
}

DemoPlaybackDialog::~DemoPlaybackDialog() = default;

// Null once closed, without a lookup of the dialog id.
Dialog* DemoPlaybackDialog::GetDialog() const { return mOpen ? mApp.FindDialog(kDialogId) : nullptr; }

void DemoPlaybackDialog::OpenJumpToTime()
{
    auto* dialog = new Dialog(nullptr, nullptr, kDialogId, true, L"Jump To Time", L"", L"", Dialog::BUTTONS_OK_CANCEL);
    dialog->mDialogListener = this;
    dialog->mYesButton->mLabel = "Ok";
    dialog->mNoButton->mLabel = "Cancel";
    // 300 pixels wide.
    const int width = UnitsX(200);
    // Room for the entry between the caption and the buttons.
    dialog->Resize(UnitsX(10), UnitsY(10), width, dialog->PreferredHeight(width) + UnitsY(15) + 8);
    // Marked open right after the dialog is added, so that Close also removes it.
    mApp.AddDialog(kDialogId, dialog);
    mOpen = true;

    mEdit = new EditWidget(kFieldId, this);
    mEdit->mMaxChars = kMaxJumpText;
    const int left = dialog->mX + dialog->mTextMarginLeft;
    // Without an OK button, the field is placed 40 pixels above the dialog's bottom.
    const int bottom = dialog->mYesButton ? dialog->mYesButton->mY : dialog->mY + dialog->mHeight - 40;
    // Sits 8 pixels above the buttons, 24 pixels high, and is inset by the text margin on both
    // sides.
    mEdit->Resize(left, bottom - 8 - UnitsY(15), width - 2 * dialog->mTextMarginLeft, UnitsY(15));
    // Prefilled with the stored jump text, which Accept writes back.
    mEdit->SetText(mApp.ReadDemoJumpTime(), true);
    // All of it selected, so typing replaces it.
    mEdit->mAnchor = 0;
    mEdit->mCursor = static_cast<int>(mEdit->mText.size());
    // Without a widget manager, the field exists but is never shown or focused.
    if (WidgetManager* manager = mApp.mWidgetManager) {
        manager->AddWidget(mEdit);
        manager->SetFocusWidget(mEdit);
    }
}

void DemoPlaybackDialog::OpenMarkerList()
{
    auto* dialog = new Dialog(nullptr, nullptr, kDialogId, true, L"Marker List", L"", L"Close", Dialog::BUTTONS_FOOTER);
    dialog->mDialogListener = this;
    dialog->Resize(UnitsX(10), UnitsY(10), UnitsX(200), UnitsY(200));
    mApp.AddDialog(kDialogId, dialog);
    mOpen = true;

    // Kept here because the list receives only a raw pointer; the font must live as long as the
    // list draws with it.
    mListFont = std::make_unique<SysFont>(&mApp, "Tahoma", 8, 0, false, false, false);
    mList = new ListWidget(kFieldId, mListFont.get(), this);
    mScrollbar = new ScrollbarWidget(kScrollbarId, mList);
    // The bar hides itself when all lines fit.
    mScrollbar->SetHideWhenUseless(true);
    mList->mScrollbar = mScrollbar;
    // The panel's inside, less 10 on each side, below the caption and above the button.
    const int inset = dialog->mTextMarginLeft;
    dialog->PreferredHeight(dialog->mWidth); // makes the dialog's fonts
    // The list starts 10 pixels below the caption line, whose height is measured without the
    // font's ascent padding.
    const int top = dialog->mY + dialog->mTextMarginTop + dialog->mHeaderFont->GetHeight() -
                    dialog->mHeaderFont->GetAscentPadding() + 10;
    const int bottom = dialog->mYesButton ? dialog->mYesButton->mY - 10 : dialog->mY + dialog->mHeight - inset;
    const int barWidth = 16;
    const int left = dialog->mX + inset;
    const int listWidth = dialog->mWidth - 2 * inset - barWidth;
    const int height = std::max(bottom - top, 0);
    // mUpdates runs parallel to the lines: line i jumps to mUpdates[i].
    for (const auto& [text, update] : mApp.DemoMarkersAhead()) {
        mList->AddLine(text, false);
        mUpdates.push_back(update);
    }
    if (WidgetManager* manager = mApp.mWidgetManager) {
        manager->AddWidget(mList);
        manager->AddWidget(mScrollbar);
    }
    mList->Resize(left, top, listWidth, height);
    mScrollbar->ResizeBar(left + listWidth, top, barWidth, height);
    // The bar's range is one step per line.
    mScrollbar->SetMaxValue(static_cast<double>(mUpdates.size()));
}

void DemoPlaybackDialog::Accept()
{
    if (!mOpen || !mEdit)
        return;
    // Cut to 500 characters again, since the text can also come from outside the field's typing
    // limit.
    std::string text = mEdit->mText.substr(0, kMaxJumpText);
    mApp.WriteDemoJumpTime(text);
    // The stored text is turned into an update number by the application and becomes the
    // fast-forward target.
    mApp.mFastForwardToUpdateNum = mApp.DemoJumpTarget(text);
    Close();
}

void DemoPlaybackDialog::Close()
{
    // Makes Close harmless when it is called again, for example after Accept.
    if (!mOpen)
        return;
    // Cleared first, so a Close nested inside the teardown returns at once.
    mOpen = false;
    WidgetManager* manager = mApp.mWidgetManager;
    auto retire = [&](Widget* widget) {
        if (!widget)
            return;
        if (manager)
            manager->RemoveWidget(widget);
        // Input handling may still be inside the widget: it goes after the frame.
        mApp.DeferDelete(widget);
    };
    // The list's links are cut so that neither the bar nor this object is reached through it after
    // removal.
    if (mList) {
        mList->mScrollbar = nullptr;
        mList->mListener = nullptr;
    }
    retire(mScrollbar);
    retire(mList);
    retire(mEdit);
    mScrollbar = nullptr;
    mList = nullptr;
    mEdit = nullptr;
    mApp.RemoveDialog(kDialogId);
    // Called last, once the widgets and the dialog are gone.
    mApp.DemoDialogClosed();
}

void DemoPlaybackDialog::HandleInput(const platform::WindowMessage& message)
{
    namespace msg = platform::msg;
    WidgetManager* manager = mApp.mWidgetManager;
    // Input is dropped when there is no widget manager or the dialog is closed.
    if (!manager || !mOpen)
        return;
    switch (message.message) {
    case msg::KeyDown:
        // Escape closes the dialog instead of reaching the field; AcceptsChar also refuses the
        // matching character.
        if (message.wparam == kEscape)
            Close();
        else
            manager->DispatchKeyDown(static_cast<int>(message.wparam));
        return;
    case msg::KeyUp:
        manager->DispatchKeyUp(static_cast<int>(message.wparam));
        return;
    case msg::Char:
        manager->DispatchChar(static_cast<int>(message.wparam));
        return;
    case msg::MouseWheel:
        // The raw wheel delta is divided by one notch's delta before dispatch.
        manager->DispatchWheel(platform::wheel_delta_of(message.wparam) / platform::wheel_delta);
        return;
    default:
        break;
    }
    // Any other message outside the mouse range is ignored.
    if (message.message < msg::MouseFirst || message.message > msg::MouseLast)
        return;
    int x = platform::lparam_x(message.lparam);
    int y = platform::lparam_y(message.lparam);
    // Window coordinates are mapped into the manager's space before dispatch.
    manager->MapWindowPoint(x, y);
    // Each mouse message first moves or drags, so a button event sees the pointer's current
    // position.
    manager->DispatchMouseMoveOrDrag(x, y);
    switch (message.message) {
    // Click counts: left is positive, right negative, double clicks 2 and -2, and middle 3.
    case msg::LButtonDown: manager->DispatchMouseDown(x, y, 1); break;
    case msg::LButtonDoubleClick: manager->DispatchMouseDown(x, y, 2); break;
    case msg::RButtonDown: manager->DispatchMouseDown(x, y, -1); break;
    case msg::RButtonDoubleClick: manager->DispatchMouseDown(x, y, -2); break;
    case msg::MButtonDown: manager->DispatchMouseDown(x, y, 3); break;
    case msg::LButtonUp: manager->DispatchMouseUp(x, y, 1); break;
    case msg::RButtonUp: manager->DispatchMouseUp(x, y, -1); break;
    case msg::MButtonUp: manager->DispatchMouseUp(x, y, 3); break;
    default: break;
    }
}

void DemoPlaybackDialog::DialogButtonReleased(int dialogId, int buttonId)
{
    if (dialogId != kDialogId)
        return;
    // Only OK on the jump dialog accepts; Cancel, Close and any other button close without a
    // change.
    if (buttonId == Dialog::ID_OK && mKind == Kind::JumpToTime)
        Accept();
    else
        Close();
}

void DemoPlaybackDialog::EditTextEntered(int id, const std::string& text)
{
    (void)text;
    // Return presses the default button.
    if (id == kFieldId)
        Accept();
}

bool DemoPlaybackDialog::AcceptsChar(int id, char character)
{
    (void)id;
    // Keeps the Escape character out of the field.
    return character != kEscape;
}

void DemoPlaybackDialog::ListLineClicked(int id, int index, int clickCount)
{
    // Only double clicks on an existing line jump.
    if (id != kFieldId || clickCount < 2 || index < 0 || index >= static_cast<int>(mUpdates.size()))
        return;
    const std::int32_t update = mUpdates[static_cast<std::size_t>(index)];
    // The run may have passed the marker since the list was made.
    if (update <= mApp.mUpdateCount)
        return;
    // Sets the fast-forward target and closes the dialog.
    mApp.mFastForwardToUpdateNum = update;
    Close();
}

} // namespace Zesty
