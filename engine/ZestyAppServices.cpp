// Dialogs by id, system message boxes, texts, clipboard, links, version, run
// information and screenshots.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/DDImage.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/system/open_url.h"
#include "platform/system/version.h"
#include "platform/window/window.h"
#include "platform/window/window.h"

namespace Zesty {

// Closes the box of a start's wait for another copy (ZestyAppSettings.cpp).
void EndHandOverNotice();

// Dialogs.

Dialog* ZestyAppBase::MakeDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                 const std::wstring& footer, int buttonMode)
{
    // Builds the dialog without showing or registering it, with the app as its listener; it is not
    // tracked until it is passed to AddDialog.
    Dialog* dialog = new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
    dialog->mDialogListener = this;
    return dialog;
}

Dialog* ZestyAppBase::ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                 const std::wstring& footer, int buttonMode)
{
    // An id holds at most one dialog. Any earlier one under it is taken out and handed to
    // DeferDelete before the new one is registered.
    RemoveDialog(id);
    Dialog* dialog = MakeDialog(id, modal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

Dialog* ZestyAppBase::FindDialog(int id)
{
    // An unknown id gives nullptr.
    auto it = mDialogMap.find(id);
    return it == mDialogMap.end() ? nullptr : it->second;
}

void ZestyAppBase::AddDialog(Dialog* dialog)
{
    if (dialog)
        AddDialog(dialog->mId, dialog);
}

void ZestyAppBase::AddDialog(int id, Dialog* dialog)
{
    if (!dialog)
        return;
    // Whatever dialog is already stored under this id is removed first, so the map and the list
    // never hold two dialogs for one id.
    RemoveDialog(id);
    // A dialog with no width gets the default layout: half the app's width, centred, a fifth of
    // the way down. With an 800×600 app, w = 400, x = (800-400)/2 = 200, y = 120, and the height
    // is PreferredHeight(400).
    if (dialog->mWidth == 0) {
        const int w = mWidth / 2;
        dialog->Resize((mWidth - w) / 2, mHeight / 5, w, dialog->PreferredHeight(w));
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    mWidgetManager->AddWidget(dialog);
    // A modal dialog goes on the widget manager's modal stack and ModalOpened is called;
    // RemoveDialog undoes both for it.
    if (dialog->mIsModal) {
        mWidgetManager->PushModal(dialog);
        ModalOpened();
    }
}

bool ZestyAppBase::RemoveDialog(Dialog* dialog)
{
    // This removes whatever dialog the map holds under this dialog's id.
    return dialog ? RemoveDialog(dialog->mId) : false;
}

bool ZestyAppBase::RemoveDialog(int id) { return RemoveDialog(id, true, true); }

bool ZestyAppBase::RemoveDialog(int id, bool removeWidget, bool deleteIt)
{
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    // A dialog taken away unanswered reads as result 0 from here on, so NO_RESULT never outlives
    // its removal.
    if (dialog->mResult == Dialog::NO_RESULT)
        dialog->mResult = 0;
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    // Deleting implies removing the widget, so a deleted dialog never stays in the widget tree.
    if (removeWidget || deleteIt)
        mWidgetManager->RemoveWidget(dialog);
    // ModalClosed runs before the modal stack is popped. For a removal that only detaches the
    // dialog, the modal state is still undone.
    if (dialog->mIsModal) {
        ModalClosed();
        mWidgetManager->PopModal(dialog);
    }
    if (deleteIt)
        DeferDelete(dialog);
    return true;
}

int ZestyAppBase::DialogCount() { return static_cast<int>(mDialogMap.size()); }

// System message boxes.

void ZestyAppBase::BeforeSystemDialog()
{
    // What a step has set is on the disk before the program waits on the player; a box
    // the session's end answers at once waits for nobody. The steps belong to the main
    // thread.
    const bool mainThread = mPrimaryThreadId == 0 || platform::current_thread_id() == mPrimaryThreadId;
    // A box of the start's own (it cannot start, say): the wait it told of is over.
    if (mainThread)
        EndHandOverNotice();
    // Settings writes held by HoldSettingsWrites are committed on the main thread before the
    // player is kept waiting, unless message boxes are ended.
    if (mainThread && !platform::message_boxes_ended())
        WriteHeldSettings();
    // In full screen the display flips to its GDI surface so a system box can be drawn over the
    // game, and mIsPopupShown marks that state until AfterSystemDialog clears it.
    if (!mIsPhysWindowed && mDisplay) {
        mDisplay->FlipToGDISurface();
        mIsPopupShown = true;
    }
}

void ZestyAppBase::AfterSystemDialog()
{
    if (!mIsPhysWindowed)
        mIsPopupShown = false;
    // Resetting the accumulator and the last time check keeps the time spent in the box from being
    // caught up as game updates.
    mUpdateFTimeAcc = 0.0;
    mLastTimeCheck = Now();
    ClearKeyStates();
    // Buttons still held when the box opened had their release go elsewhere, so they are released
    // here and the mouse capture is dropped.
    if (mWidgetManager->mHeldButtons != 0) {
        mWidgetManager->ReleaseHeldButtons();
        if (mWindow)
            mWindow->capture_mouse(false);
    }
}

namespace {

platform::MessageBoxRequest MakeRequest(const std::string& text, const std::string& caption, int flags)
{
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    // The low four bits of the flags choose the buttons and the next four the icon; values that
    // match no case fall back to Ok and no icon. kBoxYesNo | kBoxIconWarning gives Yes/No with a
    // warning icon.
    switch (flags & 0xF) {
    case ZestyAppBase::kBoxOkCancel: request.buttons = platform::MessageButtons::OkCancel; break;
    case ZestyAppBase::kBoxYesNoCancel: request.buttons = platform::MessageButtons::YesNoCancel; break;
    case ZestyAppBase::kBoxYesNo: request.buttons = platform::MessageButtons::YesNo; break;
    default: request.buttons = platform::MessageButtons::Ok; break;
    }
    switch (flags & 0xF0) {
    case ZestyAppBase::kBoxIconError: request.icon = platform::MessageIcon::Error; break;
    case ZestyAppBase::kBoxIconQuestion: request.icon = platform::MessageIcon::Question; break;
    case ZestyAppBase::kBoxIconWarning: request.icon = platform::MessageIcon::Warning; break;
    case ZestyAppBase::kBoxIconInformation: request.icon = platform::MessageIcon::Information; break;
    default: request.icon = platform::MessageIcon::None; break;
    }
    return request;
}

} // namespace

int ZestyAppBase::ShowMessage(const std::string& text, const std::string& caption, int flags)
{
    // Running as the screen saver, no box is shown: the text goes to ScrError.txt and 1 is
    // returned as the answer.
    if (mIsScreenSaver) {
        LogScreensaverError(text);
        return 1;
    }
    BeforeSystemDialog();
    const int result = platform::show_message_box(MakeRequest(text, caption, flags));
    AfterSystemDialog();
    return result;
}

int ZestyAppBase::ShowMessageW(const std::wstring& text, const std::wstring& caption, int flags)
{
    return ShowMessage(StringFromWide(text), StringFromWide(caption), flags);
}

void ZestyAppBase::ShowErrorPopup(const std::string& text)
{
    if (mIsScreenSaver) {
        LogScreensaverError(text);
        return;
    }
    BeforeSystemDialog();
    // After a shutdown the box is skipped, but BeforeSystemDialog still writes held settings and
    // AfterSystemDialog still resets timing.
    if (!mShutdown)
        platform::show_message_box(MakeRequest(text, LookupString("FATAL_ERROR", "FATAL ERROR"), kBoxIconError));
    AfterSystemDialog();
}

void ZestyAppBase::ShowErrorPopupW(const std::wstring& text) { ShowErrorPopup(StringFromWide(text)); }

void ZestyAppBase::CheckScreenSaver()
{
    // A pause that ends shows the whole tree again.
    const auto endPause = [this] {
        if (mScreenSaverPaused) {
            mScreenSaverPaused = false;
            mWidgetManager->MarkAllDirty();
        }
    };
    // Windowed mode only, and never as the screen saver itself.
    if (!mIsPhysWindowed || mIsScreenSaver || !mWindow) {
        endPause();
        return;
    }
    platform::ScreenSaverStatus status;
    const bool reported = mWindow->screen_saver(status);
    const std::uint32_t now = Now();
    // System settings are read again at most every 10000 ms; unsigned subtraction keeps this right
    // across a wrap of Now().
    if (!mScreenSaverSettingsRead || now - mLastScreenSaverSettings >= 10000) {
        mScreenSaverSettingsRead = true;
        mLastScreenSaverSettings = now;
        mScreenSaverActive = reported && status.active;
        const int timeout = status.timeout_seconds;
        // The pause threshold is two seconds short of the system timeout, in ms: a 60 s timeout
        // gives 58000. Timeouts under 3 s give 1000.
        mScreenSaverThreshold = timeout >= 3 ? static_cast<std::uint32_t>(timeout - 2) * 1000 : 1000;
    }
    if (!reported) {
        endPause();
        return;
    }
    // The system sees the input to every window, ours included.
    const std::uint32_t tick = platform::tick_count();
    // The last input time is derived from the system's idle time, so idle below equals
    // status.idle_ms, with wrap-around cancelling out in unsigned arithmetic.
    mLastUserInputTick = tick - status.idle_ms;
    // Held off while the game is played in the foreground, the screen saver cannot start.
    if (!mScreenSaverActive || mWindow->holds_screen_saver()) {
        endPause();
        return;
    }
    const std::uint32_t idle = tick - mLastUserInputTick;
    // The pause starts once idle passes the threshold. It ends only when no screen saver is
    // running and idle has fallen below the threshold again, meaning input came in.
    if (mScreenSaverPaused) {
        if (!status.running && idle < mScreenSaverThreshold)
            endPause();
    } else if (idle > mScreenSaverThreshold) {
        mScreenSaverPaused = true;
    }
}

void ZestyAppBase::LogScreensaverError(const std::string& text)
{
    // The first entry of a run truncates the file and later ones append. The flag is set only
    // after an open succeeds, so a failed open leaves the next call truncating.
    std::FILE* file = std::fopen("ScrError.txt", mScrErrorWritten ? "a" : "w");
    if (!file)
        return;
    mScrErrorWritten = true;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    // Each line holds the text, the local wall-clock time and the tick count.
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock, static_cast<unsigned>(platform::tick_count()));
    std::fclose(file);
}

// Texts.

std::string ZestyAppBase::LookupString(const std::string& id, const std::string& defaultText) const
{
    auto it = mStringProperties.find(id);
    // Stored texts are wide and are narrowed on return; an absent id returns defaultText
    // unchanged.
    return it == mStringProperties.end() ? defaultText : StringFromWide(it->second);
}

void ZestyAppBase::SetString(const std::string& id, const std::wstring& text) { mStringProperties[id] = text; }

// Clipboard, links, version, run information.

void ZestyAppBase::CopyToClipboard(const std::string& text)
{
    // A playback never writes to the player's clipboard.
    if (mPlayingDemo)
        return;
    platform::set_clipboard_text(text);
}

std::string ZestyAppBase::GetClipboardText()
{
    if (mPlayingDemo)
        return SyncStringWithDemo(std::string());
    // Only the first line is pasted; only it is recorded, masked for a masked entry.
    std::string text = platform::clipboard_text();
    // find_first_of gives npos when there is no break, and substr then keeps the whole text;
    // "ab\r\ncd" becomes "ab".
    text = text.substr(0, text.find_first_of("\r\n"));
    if (mRecordingDemo) {
        std::string recorded = text;
        if (const EditWidget* edit = MaskedFocus())
            recorded.assign(recorded.size(), edit->mPasswordChar);
        SyncStringWithDemo(recorded);
    }
    return text;
}

bool ZestyAppBase::OpenLink(const std::string& link, bool shutdownAfter)
{
    // A repeat request for the link still being opened reports success without opening it again.
    // The pending state is cleared by OnLinkOpened or OnLinkOpenFailed.
    if (mIsOpeningURL && link == mOpeningURL)
        return true;
    mShutdownOnURLOpen = shutdownAfter;
    mIsOpeningURL = true;
    mOpeningURL = link;
    mOpeningURLTime = platform::tick_count();
    if (platform::open_url(link))
        return true;
    // A failed open clears the pending state at once, so the same link can be tried again.
    OnLinkOpenFailed(link);
    return false;
}

void ZestyAppBase::OnLinkOpenFailed(const std::string&) { mIsOpeningURL = false; }

void ZestyAppBase::OnLinkOpened(const std::string&)
{
    mIsOpeningURL = false;
    // Shutdown follows only when the open was requested with shutdownAfter.
    if (mShutdownOnURLOpen)
        Shutdown();
}

std::string ZestyAppBase::ReadProductVersion(const std::string& path)
{
    // The program carries its version in the build; other files have none.
    return path.empty() || path == platform::program_path() ? platform::product_version() : std::string();
}

std::string ZestyAppBase::GetRunInfoText()
{
    // Seconds since loading, unsigned so a tick wrap still gives the elapsed time. 3725 s prints
    // as 01:02:05.
    const std::uint32_t seconds = (platform::tick_count() - mTimeLoaded) / 1000;
    std::string text;
    text += "Product: " + mProductName + "\r\n";
    text += "Version: " + mProductVersion + "\r\n";
    text += FormatString("Time Loaded: %02d:%02d:%02d\r\n", static_cast<int>(seconds / 3600),
                         static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    text += std::string("Fullscreen: ") + (mIsWindowed ? "No" : "Yes") + "\r\n";
    text += FormatString("Primary ThreadId: %llX\r\n", static_cast<unsigned long long>(mPrimaryThreadId));
    return text;
}

void ZestyAppBase::TakeScreenshot()
{
    if (!mDisplay || !mDisplay->HasScreenSurface())
        return;
    const std::string folder = GetDataFolder() + "_screenshots";
    MakeDirectories(folder);
    int highest = 0;
    std::error_code ec;
    // The next number is one past the highest existing imageN.png; an unreadable folder ends the
    // scan and gives image1.png. For "image3.png.bak", %7s reads ".png.ba", so it does not count.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int n = 0;
        char tail[8] = {};
        if (std::sscanf(name.c_str(), "image%d%7s", &n, tail) == 2 && std::string(tail) == ".png")
            highest = std::max(highest, n);
    }
    const std::string path = folder + "/" + FormatString("image%d.png", highest + 1);

    // The screen is opaque: its pixels are copied as they are, with full alpha.
    AppImage* screen = mDisplay->GetScreenImage();
    // The 3D screen's surface belongs to the renderer and is never locked: its picture is
    // read from a copy of the surface.
    std::unique_ptr<DDImage> aside;
    // The 3D screen is copied into a new surface first. If creating or blitting that surface
    // fails, aside stays empty, screen becomes null and no file is written.
    if (auto* surfaceScreen = dynamic_cast<DDImage*>(screen); surfaceScreen && surfaceScreen->IsScreen3D()) {
        DDInterface* display = surfaceScreen->mDisplay;
        const Rect all(0, 0, surfaceScreen->GetWidth(), surfaceScreen->GetHeight());
        DDSurface copy;
        if (display->MakeSurface(DDSurfaceDesc{all.mWidth, all.mHeight, false}, copy) == DD_OK &&
            DDBlt(*copy, all, *surfaceScreen->mSurface, all, false) == DD_OK) {
            aside = std::make_unique<DDImage>(display);
            aside->AdoptSurface(copy);
        }
        screen = aside.get();
    }
    const std::uint32_t* pixels = screen ? screen->GetPixels() : nullptr;
    if (pixels && screen->GetWidth() > 0 && screen->GetHeight() > 0) {
        std::vector<std::uint32_t> copy(pixels, pixels + static_cast<std::size_t>(screen->GetWidth()) *
                                                             static_cast<std::size_t>(screen->GetHeight()));
        for (std::uint32_t& pixel : copy)
            pixel |= 0xFF000000u;
        ImageLib::Image picture(screen->GetWidth(), screen->GetHeight(), copy.data());
        ImageLib::WritePNG(path, picture);
    }
    // As after a system box, the time spent saving is not caught up as game updates.
    mUpdateFTimeAcc = 0.0;
    mLastTimeCheck = Now();
}

} // namespace Zesty
