#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/CrashCatcher.h"
#include "engine/ZestyAppBase.h"
#include "engine/widget/EditListener.h"

namespace Zesty {

class EditWidget;

// The report windows as engine dialogs, in a window of the reporter process's own: each
// screen of the flow is one dialog (its buttons are the flow's), the submit screen adds
// a text field, and the progress screen's timers run in the updates.
class CrashReportDialogs : public ZestyAppBase, public EditListener {
public:
    static constexpr int kDialogId = 31000;
    static constexpr int kEditId = 31001;
    // Report lines shown in the error dialog; the whole report is in "crash.txt".
    static constexpr int kReportLines = 12;

    explicit CrashReportDialogs(CrashReportFlow& flow);
    ~CrashReportDialogs() override;

    // Opens the window and runs the chain until it is done; false when there is no window.
    bool RunChain();
    // Puts up the dialog of the flow's current screen.
    void ShowScreen();
    // The dialog's buttons arrive as the dialog id + 2000 (first) and + 3000 (second).
    using ZestyAppBase::ButtonReleased;
    void ButtonReleased(int id) override;
    void UpdateTick() override;
    MusicInterface* MakeMusicInterface(SoundWindow window) override;

    EditWidget* mDetails = nullptr;

private:
    void DropDetails();

    CrashReportFlow& mFlow;
    std::vector<std::unique_ptr<EditWidget>> mRetired;
    CrashReportFlow::Screen mShown = CrashReportFlow::Screen::Done;
    int mTickTime = 0;
    int mSecondTime = 0;
};

} // namespace Zesty
