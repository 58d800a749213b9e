#include "engine/CrashReportDialogs.h"

#include <algorithm>

#include "engine/graphics/SysFont.h"
#include "engine/misc/StringUtils.h"
#include "engine/sound/MusicInterface.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/ListWidget.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/crash/crash_handler.h"
#include "platform/window/window.h"

namespace Zesty {

namespace {

constexpr int kTabWidth = 8;
constexpr int kGap = 8;

} // namespace

std::vector<std::string> CrashReportDialogs::ReportLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : report) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else if (c == '\t') {
            line.append(kTabWidth - line.size() % kTabWidth, ' ');
        } else {
            line += c;
        }
    }
    // A last line without its line break still counts; a final break adds no empty line.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

CrashReportDialogs::CrashReportDialogs(CrashReportFlow& flow) : mFlow(flow)
{
    mTitle = "Fatal Error!";
    mProductName = flow.Handover().product.empty() ? mProductName : flow.Handover().product;
    mWidth = 640;
    mHeight = 480;
    // The report may stay up beside a later start of the game: it holds no name of the game's.
    mIsProductCopy = false;
    mNoSoundNeeded = true;
    mAutoStartLoadingThread = false;
}

CrashReportDialogs::~CrashReportDialogs()
{
    DropScreenWidgets();
}

MusicInterface* CrashReportDialogs::MakeMusicInterface(SoundWindow window)
{
    (void)window;
    return new MusicInterface();
}

void CrashReportDialogs::Retire(Widget* widget)
{
    if (!widget)
        return;
    if (mWidgetManager)
        mWidgetManager->RemoveWidget(widget);
    mRetired.emplace_back(widget);
}

void CrashReportDialogs::DropScreenWidgets()
{
    if (mWidgetManager && (mDetails || mReport))
        mWidgetManager->SetFocusWidget(nullptr);
    Retire(mDetails);
    mDetails = nullptr;
    if (mReport)
        mReport->mScrollbar = nullptr;
    // The bar reports to the list: it leaves first.
    Retire(mReportBar);
    Retire(mReport);
    mReportBar = nullptr;
    mReport = nullptr;
}

Font* CrashReportDialogs::ReportFont(Dialog* dialog)
{
    if (!mReportFontTried) {
        mReportFontTried = true;
        // The system may stand in a proportional face for the named one; the generic
        // fixed-width family comes next.
        for (const char* face : {"Courier New", "monospace"}) {
            auto font = std::make_unique<SysFont>(this, face, 8, 0, false, false, false);
            // Only a face whose narrow and wide letters take the same room keeps the columns.
            const int narrow = font->GetStringWidth("iiii");
            if (font->mFont && narrow > 0 && narrow == font->GetStringWidth("MMMM")) {
                mReportFont = std::move(font);
                break;
            }
        }
    }
    return mReportFont ? mReportFont.get() : dialog->mLinesFont.get();
}

void CrashReportDialogs::AddReportList(Dialog* dialog)
{
    if (!mWidgetManager)
        return;
    // The dialog's header and text end where its preferred height, less the button row
    // and the bottom margin, ends; the list fills the room down to the buttons.
    const int buttonRow = dialog->mYesButton ? dialog->mButtonHeight + 2 * kGap : 0;
    const int textEnd = dialog->PreferredHeight(dialog->mWidth) - dialog->mTextMarginBottom -
                        dialog->mFaceInsetBottom - buttonRow;
    const int top = dialog->mY + textEnd + kGap;
    const int bottom = dialog->mYesButton ? dialog->mYesButton->mY - kGap
                                          : dialog->mY + dialog->mHeight - dialog->mTextMarginBottom;
    const int left = dialog->mX + dialog->mFaceInsetLeft + dialog->mTextMarginLeft;
    const int width = dialog->mWidth - dialog->mFaceInsetLeft - dialog->mTextMarginLeft - dialog->mFaceInsetRight -
                      dialog->mTextMarginRight - kReportBarWidth;
    const int height = std::max(bottom - top, 0);

    mReport = new ListWidget(kReportListId, ReportFont(dialog), nullptr);
    // Read-only: no listener takes clicks, and the line under the pointer looks like the rest.
    mReport->mHandCursorOverLines = false;
    mReport->mTakesFocus = true;
    mReport->SetColor(ListWidget::COLOR_HILITE, mReport->GetColor(ListWidget::COLOR_TEXT));
    mReport->SetColor(ListWidget::COLOR_OUTLINE, Color(128, 128, 128));
    for (const std::string& line : ReportLines(mFlow.Handover().report))
        mReport->AddLine(line, false);
    mReportBar = new ScrollbarWidget(kReportBarId, mReport);
    mReport->mScrollbar = mReportBar;
    mWidgetManager->AddWidget(mReport);
    mWidgetManager->AddWidget(mReportBar);
    mReport->Resize(left, top, width, height);
    mReportBar->ResizeBar(left + width, top, kReportBarWidth, height);
    mReportBar->SetMaxValue(static_cast<double>(mReport->LineCount()));
    // The wheel goes to the widget with the focus.
    mWidgetManager->SetFocusWidget(mReport);
}

bool CrashReportDialogs::RunChain()
{
    Init();
    if (mShutdown || !mWindow)
        return false;
    // The crashed program's last picture, frozen (perhaps full screen), would cover the report.
    platform::crash::withdraw_window(mWindow->native(), mFlow.Handover().window);
    if (!mFlow.Handover().rawReport.empty())
        CopyToClipboard(mFlow.Handover().rawReport);
    mLoaded = true;
    mRunning = true;
    ShowScreen();
    mWindow->show(true);
    // The crashed program waits while the report is up; it hears once the first frame is.
    int shownPipe = mFlow.Handover().shownPipe;
    while (mFlow.GetScreen() != CrashReportFlow::Screen::Done) {
        bool updated = false;
        if (!UpdateStep(updated) || mShutdown)
            break;
        if (shownPipe >= 0 && mDrawCount.load() > 0) {
            platform::crash::report_shown(shownPipe);
            shownPipe = -1;
        }
    }
    // A window closed by the system ends the chain as its close box would.
    while (mFlow.GetScreen() != CrashReportFlow::Screen::Done && mFlow.GetScreen() != CrashReportFlow::Screen::Progress)
        mFlow.Close();
    if (mFlow.GetScreen() == CrashReportFlow::Screen::Progress)
        mFlow.Close();
    RemoveDialog(kDialogId);
    DropScreenWidgets();
    return true;
}

void CrashReportDialogs::CloseRequested()
{
    mFlow.Close();
    if (mFlow.GetScreen() != mShown)
        ShowScreen();
}

void CrashReportDialogs::ShowScreen()
{
    using Screen = CrashReportFlow::Screen;
    DropScreenWidgets();
    mShown = mFlow.GetScreen();
    if (mShown == Screen::Done) {
        RemoveDialog(kDialogId);
        return;
    }
    const auto buttons = mFlow.Buttons();
    const std::wstring lines = mFlow.HeaderText();
    const bool one = buttons.size() == 1;
    Dialog* dialog = ShowDialog(kDialogId, true, WideFromString(mFlow.WindowTitle()), lines,
                                one ? WideFromString(buttons[0].label) : std::wstring(),
                                one ? Dialog::BUTTONS_FOOTER : Dialog::BUTTONS_YES_NO);
    if (!dialog)
        return;
    if (dialog->mYesButton && !buttons.empty()) {
        dialog->mYesButton->mLabel = buttons[0].label;
        dialog->mYesButton->SetDisabled(!buttons[0].enabled);
    }
    if (dialog->mNoButton && buttons.size() > 1) {
        dialog->mNoButton->mLabel = buttons[1].label;
        dialog->mNoButton->SetDisabled(!buttons[1].enabled);
    }
    dialog->Resize(16, 16, mWidth - 32, mHeight - 32);
    if (mShown == Screen::Error)
        AddReportList(dialog);
    if (mShown == Screen::Submit && mWidgetManager) {
        mDetails = new EditWidget(kEditId, this);
        mDetails->Resize(48, mHeight / 2, mWidth - 96, 24);
        mDetails->SetText(mFlow.UserText(), true);
        mWidgetManager->AddWidget(mDetails);
        mWidgetManager->SetFocusWidget(mDetails);
    }
}

void CrashReportDialogs::ButtonReleased(int id)
{
    const auto buttons = mFlow.Buttons();
    std::size_t index = buttons.size();
    if (id == kDialogId + 2000)
        index = 0;
    else if (id == kDialogId + 3000)
        index = 1;
    if (index >= buttons.size())
        return;
    if (mDetails)
        mFlow.SetUserText(mDetails->mText);
    mFlow.Press(buttons[index].label);
    if (mFlow.GetScreen() != mShown)
        ShowScreen();
}

void CrashReportDialogs::UpdateTick()
{
    ZestyAppBase::UpdateTick();
    if (mFlow.GetScreen() != CrashReportFlow::Screen::Progress)
        return;
    const std::string line = mFlow.ProgressLine();
    for (mTickTime += mFrameTime; mTickTime >= 20; mTickTime -= 20)
        mFlow.Tick();
    for (mSecondTime += mFrameTime; mSecondTime >= 1000; mSecondTime -= 1000)
        mFlow.Second();
    if (mFlow.GetScreen() != mShown) {
        ShowScreen();
    } else if (mFlow.ProgressLine() != line) {
        if (Dialog* dialog = FindDialog(kDialogId)) {
            dialog->mLines = mFlow.ProgressLine();
            dialog->Invalidate();
        }
    }
}

} // namespace Zesty
