#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/CrashCatcher.h"
#include "engine/ZestyAppBase.h"
#include "engine/widget/EditListener.h"

namespace Zesty {

class Dialog;
class EditWidget;
class Font;
class ListWidget;
class ScrollbarWidget;
class Widget;

// The report windows as engine dialogs, in a window of the reporter process's own: each
// screen of the flow is one dialog (its buttons are the flow's), the submit screen adds
// a text field, the error screen the whole report in a scrolling list, and the progress
// screen's timers run in the updates.
class CrashReportDialogs : public ZestyAppBase, public EditListener {
public:
    static constexpr int kDialogId = 31000;
    static constexpr int kEditId = 31001;
    static constexpr int kReportListId = 31002;
    static constexpr int kReportBarId = 31003;
    static constexpr int kReportBarWidth = 16;

    // The report as the list shows it: one entry per line, carriage returns dropped and
    // tabs expanded to spaces.
    static std::vector<std::string> ReportLines(const std::string& report);

    explicit CrashReportDialogs(CrashReportFlow& flow);
    ~CrashReportDialogs() override;

    // Opens the window, copies the report as the crashed program wrote it to the
    // clipboard and runs the chain until it is done; false when there is no window.
    bool RunChain();
    // Puts up the dialog of the flow's current screen.
    void ShowScreen();
    // The dialog's buttons arrive as the dialog id + 2000 (first) and + 3000 (second).
    using ZestyAppBase::ButtonReleased;
    void ButtonReleased(int id) override;
    void UpdateTick() override;
    // The window's close box does what the screen's close box does.
    void CloseRequested() override;
    MusicInterface* MakeMusicInterface(SoundWindow window) override;

    EditWidget* mDetails = nullptr;
    // The error screen's report and its scroll bar; null on the other screens.
    ListWidget* mReport = nullptr;
    ScrollbarWidget* mReportBar = nullptr;

private:
    // Takes the current screen's own widgets out of the window.
    void DropScreenWidgets();
    void Retire(Widget* widget);
    void AddReportList(Dialog* dialog);
    Font* ReportFont(Dialog* dialog);

    CrashReportFlow& mFlow;
    std::unique_ptr<Font> mReportFont;
    bool mReportFontTried = false;
    // Widgets taken out of the window; the manager may still point at them until the
    // update ends, so they go with this object.
    std::vector<std::unique_ptr<Widget>> mRetired;
    CrashReportFlow::Screen mShown = CrashReportFlow::Screen::Done;
    int mTickTime = 0;
    int mSecondTime = 0;
};

} // namespace Zesty
