/*
 * Connects engine text entries to skinned boxes. Each EditBox registers itself in a process-wide
 * map under a fresh id and passes that id and one shared listener to its EditWidget base. The
 * engine reports to the listener with the id, and the listener looks up the box and forwards the
 * call. The constructor places, fonts and colours the box from the skin and adds it to its parent.
 * The destructor removes the id first, so later notices for it find no box.
 */
#include "tinbox/gui/EditBox.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/widget/EditListener.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/SkinColors.h"

#include <map>

namespace quarn::tinbox {

namespace impl {

class EBListener : public Zesty::EditListener {
public:
    void EditTextEntered(int id, const std::string& text) override;
    bool AcceptsKey(int id, int key) override;
    bool AcceptsChar(int id, char character) override;
    bool AcceptsText(int id, const std::string& text) override;
};

} // namespace impl

namespace {

// Ids start at 1 and only grow, so an erased id is not handed out again during a run.
struct EditBoxRegistry {
    std::map<int, EditBox*> boxes;
    int last_id = 0;
    impl::EBListener listener;

    int add(EditBox* box)
    {
        boxes[++last_id] = box;
        return last_id;
    }
    EditBox* find(int id) const
    {
        const auto it = boxes.find(id);
        return it == boxes.end() ? nullptr : it->second;
    }
};

EditBoxRegistry& edit_box_registry()
{
    // A function-local static, so the registry and its listener exist by the time the first box's
    // base constructor receives them.
    static EditBoxRegistry registry;
    return registry;
}

} // namespace

void impl::EBListener::EditTextEntered(int id, const std::string& text)
{
    (void)text;
    // The entered text argument is ignored; notify_entered passes the box's own text instead.
    if (EditBox* box = edit_box_registry().find(id))
        box->notify_entered();
}

bool impl::EBListener::AcceptsKey(int id, int key)
{
    EditBox* box = edit_box_registry().find(id);
    // An id with no box, such as one already destroyed, refuses the key; the character and text
    // checks below do the same.
    return box && box->allow_key(key);
}

bool impl::EBListener::AcceptsChar(int id, char character)
{
    EditBox* box = edit_box_registry().find(id);
    return box && box->allow_char(character);
}

bool impl::EBListener::AcceptsText(int id, const std::string& text)
{
    EditBox* box = edit_box_registry().find(id);
    return box && box->allow_text(text);
}

EditBox::EditBox(Zesty::WidgetContainer* parent, const std::string& skin_path)
    : EditWidget(edit_box_registry().add(this), &edit_box_registry().listener),
      skin_path_(skin_path),
      parent_(parent)
{
    Skin* skin = Skin::instance();
    if (skin) {
        const Zesty::Point at = skin->position(skin_path), size = skin->dimensions(skin_path);
        Resize(at.mX, at.mY, size.mX, size.mY);
        // Clearing first leaves the box with no font when the skin has none under skin_path +
        // "/font"; otherwise it gets a clone of the skin's font.
        mFont.reset();
        if (Zesty::Font* font = skin->find_font(skin_path + "/font"))
            mFont.reset(font->Clone());
        background_ = skin->find_image(skin_path);
    }
    // Runs even without a skin; the flag tells it whether a background image was found.
    apply_box_colors(*this, skin_path, background_ != nullptr);
    set_color_if_given(*this, COLOR_HILITE_TEXT, skin_path + "/hilite_text");
    if (parent_)
        parent_->AddChild(this);
}

EditBox::~EditBox()
{
    // Erased before leaving the parent, so any listener notice from here on finds no box.
    edit_box_registry().boxes.erase(mId);
    if (parent_)
        parent_->RemoveChild(this);
    on_enter_ = nullptr;
    on_char_ = nullptr;
}

void EditBox::Paint(Zesty::Graphics* graphics)
{
    if (background_)
        graphics->DrawImage(background_, 0, 0);
    EditWidget::Paint(graphics);
}

void EditBox::CharTyped(char character)
{
    // The engine handles the character first, and only then does on_char_ run.
    EditWidget::CharTyped(character);
    if (on_char_)
        on_char_();
}

bool EditBox::allow_key(int key)
{
    (void)key;
    return true;
}

bool EditBox::allow_char(char character)
{
    (void)character;
    return true;
}

bool EditBox::allow_text(const std::string& text)
{
    (void)text;
    return true;
}

void EditBox::take_focus()
{
    if (mWidgetManager)
        mWidgetManager->SetFocusWidget(this);
}

void EditBox::notify_entered()
{
    if (on_enter_)
        on_enter_(mText);
}

} // namespace quarn::tinbox
