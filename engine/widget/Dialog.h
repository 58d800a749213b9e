#pragma once
#include <string>

#include "engine/widget/Widget.h"

namespace Zesty {

class Image;
class DialogListener;

// The least of the dialog box that the application object's dialog table needs: id,
// modality, result and the preferred height. The dialog widget completes it.
class Dialog : public Widget {
public:
    // Button modes.
    static constexpr int BUTTONS_NONE = 0;
    static constexpr int BUTTONS_YES_NO = 1;
    static constexpr int BUTTONS_OK_CANCEL = 2;
    static constexpr int BUTTONS_FOOTER = 3;

    Dialog(Image* boxImage, Image* buttonImage, int id, bool modal, const std::wstring& header,
           const std::wstring& lines, const std::wstring& footer, int buttonMode)
        : mBoxImage(boxImage), mButtonImage(buttonImage), mId(id), mIsModal(modal), mHeader(header),
          mLines(lines), mFooter(footer), mButtonMode(buttonMode)
    {
    }

    virtual int GetPreferredHeight(int width) { (void)width; return 0; }

    Image* mBoxImage = nullptr;
    Image* mButtonImage = nullptr;
    int mId = 0;
    bool mIsModal = false;
    std::wstring mHeader;
    std::wstring mLines;
    std::wstring mFooter;
    int mButtonMode = BUTTONS_NONE;
    int mResult = -1; // -1 while unanswered
    DialogListener* mDialogListener = nullptr;
};

} // namespace Zesty
