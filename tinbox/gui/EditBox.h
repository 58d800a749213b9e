#pragma once
#include "engine/widget/EditWidget.h"

#include <functional>
#include <string>

namespace Zesty {
class Image;
class WidgetContainer;
} // namespace Zesty

namespace quarn::tinbox {

// The engine text entry placed and coloured from the skin. It adds itself to its
// parent and must be destroyed before it.
class EditBox : public Zesty::EditWidget {
public:
    EditBox(Zesty::WidgetContainer* parent, const std::string& skin_path);
    ~EditBox() override;

    void Paint(Zesty::Graphics* graphics) override;
    void CharTyped(char character) override;

    // Input filters of derived boxes; all true here.
    virtual bool allow_key(int key);
    virtual bool allow_char(char character);
    virtual bool allow_text(const std::string& text);

    const std::string& text() const { return mText; }
    // -1: no limit.
    void set_max_chars(int count) { mMaxChars = count; }
    // Gives the box the keyboard focus of its widget manager; nothing while the box is
    // in no manager's tree.
    void take_focus();
    const std::string& skin_path() const { return skin_path_; }
    Zesty::Image* background() const { return background_; }

    // Runs the callbacks the way the engine's notices do.
    void notify_entered();

private:
    std::string skin_path_;
    Zesty::Image* background_ = nullptr;
    std::function<void(const std::string&)> on_enter_;
    std::function<void()> on_char_;
    Zesty::WidgetContainer* parent_;
};

} // namespace quarn::tinbox
