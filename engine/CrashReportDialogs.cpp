#include "engine/CrashReportDialogs.h"

#include <algorithm>

#include "engine/misc/StringUtils.h"
#include "engine/sound/MusicInterface.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/window/window.h"

namespace Zesty {

namespace {

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The first lines of the report, without carriage returns.
std::string ReportHead(const std::string& report, int lines)
{
    std::string head;
    int count = 0;
    for (const char c : report) {
        if (c == '\r')
            continue;
        if (c == '\n' && ++count >= lines)
            break;
        head += c;
    }
    return head;
}

} // namespace

CrashReportDialogs::CrashReportDialogs(CrashReportFlow& flow) : mFlow(flow)
{
    mTitle = "Fatal Error!";
    mProductName = flow.Handover().product.empty() ? mProductName : flow.Handover().product;
    mWidth = 640;
    mHeight = 480;
    mOnlyAllowOneCopyToRun = false;
    mNoSoundNeeded = true;
    mAutoStartLoadingThread = false;
}

CrashReportDialogs::~CrashReportDialogs()
{
    DropDetails();
}

MusicInterface* CrashReportDialogs::MakeMusicInterface(SoundWindow window)
{
    (void)window;
    return new MusicInterface();
}

void CrashReportDialogs::DropDetails()
{
    if (!mDetails)
        return;
    if (mWidgetManager) {
        mWidgetManager->SetFocusWidget(nullptr);
        mWidgetManager->RemoveWidget(mDetails);
    }
    // The manager may still point at it until the update ends; it goes with this object.
    mRetired.emplace_back(mDetails);
    mDetails = nullptr;
}

bool CrashReportDialogs::RunChain()
{
    Init();
    if (mShutdown || !mWindow)
        return false;
    mLoaded = true;
    mRunning = true;
    ShowScreen();
    while (mFlow.GetScreen() != CrashReportFlow::Screen::Done) {
        bool updated = false;
        if (!UpdateStep(updated) || mShutdown)
            break;
    }
    // A window closed by the system ends the chain as its close box would.
    while (mFlow.GetScreen() != CrashReportFlow::Screen::Done && mFlow.GetScreen() != CrashReportFlow::Screen::Progress)
        mFlow.Close();
    if (mFlow.GetScreen() == CrashReportFlow::Screen::Progress)
        mFlow.Close();
    RemoveDialog(kDialogId);
    DropDetails();
    return true;
}

void CrashReportDialogs::ShowScreen()
{
    using Screen = CrashReportFlow::Screen;
    DropDetails();
    mShown = mFlow.GetScreen();
    if (mShown == Screen::Done) {
        RemoveDialog(kDialogId);
        return;
    }
    const auto buttons = mFlow.Buttons();
    std::wstring lines = mFlow.HeaderText();
    if (mShown == Screen::Error)
        lines += L"\n\n" + Widen(ReportHead(mFlow.Handover().report, kReportLines));
    const bool one = buttons.size() == 1;
    Dialog* dialog = ShowDialog(kDialogId, true, Widen(mFlow.WindowTitle()), lines,
                                one ? Widen(buttons[0].label) : std::wstring(),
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
