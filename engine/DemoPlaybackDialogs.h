#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/widget/DialogListener.h"
#include "engine/widget/EditListener.h"
#include "engine/widget/ListListener.h"

namespace platform {
struct WindowMessage;
}

namespace Zesty {

class Dialog;
class EditWidget;
class Font;
class ListWidget;
class ScrollbarWidget;
class ZestyAppBase;

// The playback's two dialogs ('J' and 'L' while a demo plays), as engine dialogs modal
// over the game. While one is open the playback holds its updates and the live input
// goes to the dialog, never into the replayed run.
class DemoPlaybackDialog : public DialogListener, public EditListener, public ListListener {
public:
    enum class Kind { JumpToTime, MarkerList };

    static constexpr int kDialogId = 31100;
    static constexpr int kFieldId = 100;
    static constexpr int kScrollbarId = 101;
    static constexpr int kMaxJumpText = 500;
    static constexpr const char* kJumpSetting = "DemoJumpTime";

    DemoPlaybackDialog(ZestyAppBase& app, Kind kind);
    ~DemoPlaybackDialog() override;
    DemoPlaybackDialog(const DemoPlaybackDialog&) = delete;
    DemoPlaybackDialog& operator=(const DemoPlaybackDialog&) = delete;

    Kind GetKind() const { return mKind; }
    bool IsOpen() const { return mOpen; }
    Dialog* GetDialog() const;

    // "Ok": stores the text, jumps to that time before the end and closes.
    void Accept();
    // Any other way out: closes without a change.
    void Close();
    // Live window input while open.
    void HandleInput(const platform::WindowMessage& message);

    void DialogButtonReleased(int dialogId, int buttonId) override;
    void EditTextEntered(int id, const std::string& text) override;
    bool AcceptsChar(int id, char character) override;
    void ListLineClicked(int id, int index, int clickCount) override;

    EditWidget* mEdit = nullptr;
    ListWidget* mList = nullptr;
    ScrollbarWidget* mScrollbar = nullptr;
    // The marker update of each list line.
    std::vector<std::int32_t> mUpdates;

private:
    void OpenJumpToTime();
    void OpenMarkerList();

    ZestyAppBase& mApp;
    Kind mKind;
    bool mOpen = false;
    std::unique_ptr<Font> mListFont;
};

} // namespace Zesty
