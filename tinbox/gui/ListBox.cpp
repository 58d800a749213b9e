/*
 * Connects engine list widgets to skinned list boxes. Each ListBox registers under a fresh id in a
 * process-wide map, and the engine reports clicks and highlight changes with that id to one shared
 * listener, which forwards them to the box. Boxes are placed and coloured from the skin and join
 * their parent. Adding, removing or clearing lines rechecks the scroll bar: one is created when
 * the lines are taller than the box and dropped when they fit.
 */
#include "tinbox/gui/ListBox.h"

#include "engine/graphics/Graphics.h"
#include "engine/widget/ListListener.h"
#include "tinbox/gui/ScrollBar.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/SkinColors.h"

#include <map>

namespace quarn::tinbox {

namespace impl {

class LBListener : public Zesty::ListListener {
public:
    void ListLineClicked(int id, int index, int click_count) override;
    void ListHighlightChanged(int id, int old_index, int new_index) override;
};

} // namespace impl

namespace {

struct ListBoxRegistry {
    std::map<int, ListBox*> lists;
    int last_id = 0;
    impl::LBListener listener;

    ListBox* find(int id) const
    {
        const auto it = lists.find(id);
        return it == lists.end() ? nullptr : it->second;
    }
};

ListBoxRegistry& list_box_registry()
{
    static ListBoxRegistry registry;
    return registry;
}

int register_list(ListBox* list)
{
    ListBoxRegistry& registry = list_box_registry();
    // Ids start at 1 and are not reused during a run.
    registry.lists[++registry.last_id] = list;
    return registry.last_id;
}

Zesty::Font* font_of(const std::string& path)
{
    Skin* skin = Skin::instance();
    // With no skin the font is null, and nothing is looked up.
    return skin ? skin->font(path + "/font") : nullptr;
}

} // namespace

void impl::LBListener::ListLineClicked(int id, int index, int click_count)
{
    ListBox* list = list_box_registry().find(id);
    if (!list)
        return;
    // Click counts other than 1 and 2 are ignored.
    if (click_count == 1)
        list->on_line_clicked(index);
    else if (click_count == 2)
        list->on_line_double_clicked(index);
}

void impl::LBListener::ListHighlightChanged(int id, int old_index, int new_index)
{
    if (ListBox* list = list_box_registry().find(id))
        list->on_hilite_changed(old_index, new_index);
}

// The font is looked up first: a missing one throws before anything is registered.
ListBox::ListBox(Zesty::WidgetContainer* parent, const std::string& skin_path)
    : ListBox(parent, skin_path, font_of(skin_path))
{
}

ListBox::ListBox(Zesty::WidgetContainer* parent, const std::string& skin_path, Zesty::Font* font)
    : ListWidget(register_list(this), nullptr, &list_box_registry().listener), skin_path_(skin_path), parent_(parent)
{
    mFont = font;
    if (Skin* skin = Skin::instance()) {
        const Zesty::Point at = skin->position(skin_path), size = skin->dimensions(skin_path);
        Resize(at.mX, at.mY, size.mX, size.mY);
        // Whether this background exists is passed to apply_box_colors below.
        background_ = skin->find_image(skin_path + "/background");
    }
    apply_box_colors(*this, skin_path, background_ != nullptr);
    set_color_if_given(*this, COLOR_SELECT, skin_path + "/select");
    set_color_if_given(*this, COLOR_SELECT_TEXT, skin_path + "/select_text");
    if (parent_)
        parent_->AddChild(this);
}

ListBox::~ListBox()
{
    // Erased first, so listener notices arriving during destruction find no list.
    list_box_registry().lists.erase(mId);
    if (parent_)
        parent_->RemoveChild(this);
    on_double_click_ = nullptr;
    on_select_ = nullptr;
    scroll_bar_.reset();
}

void ListBox::Paint(Zesty::Graphics* graphics)
{
    if (background_)
        graphics->DrawImage(background_, 0, 0);
    ListWidget::Paint(graphics);
}

void ListBox::MouseLeft()
{
    ListWidget::MouseLeft();
    InvalidateWithBackdrop();
}

void ListBox::on_line_clicked(int index)
{
    // The repaint is requested before the selection changes and on_select_ runs.
    InvalidateWithBackdrop();
    SetSelectedIndex(index);
    if (on_select_)
        on_select_(index);
}

void ListBox::on_line_double_clicked(int index)
{
    if (on_double_click_)
        on_double_click_(index);
}

void ListBox::on_hilite_changed(int old_index, int new_index)
{
    (void)old_index;
    (void)new_index;
    InvalidateWithBackdrop();
}

ScrollBar* ListBox::create_scroll_bar()
{
    return new ScrollBar(skin_path_ + "/scrollbar");
}

void ListBox::check_scroll_bar()
{
    // For example, a 100-high box whose lines need 120 gets a bar, which is destroyed once they
    // need 100 or less.
    if (mHeight < HeightForAllLines()) {
        if (!scroll_bar_) {
            scroll_bar_.reset(create_scroll_bar());
            // Guards against a null result from create_scroll_bar before attaching.
            if (scroll_bar_)
                scroll_bar_->attach(this);
        }
    } else if (scroll_bar_) {
        scroll_bar_.reset();
    }
}

void ListBox::add_line(const std::string& text)
{
    AddLine(text, false);
    check_scroll_bar();
}

void ListBox::remove_line(int index)
{
    RemoveLine(index);
    check_scroll_bar();
    const int count = line_count();
    if (count == 0)
        mSelection = -1;
    else if (mSelection >= count)
        mSelection = count - 1;
}

void ListBox::clear()
{
    RemoveAllLines();
    check_scroll_bar();
}

std::string ListBox::line(int index) const
{
    // Out-of-range indexes, negative ones included, return an empty string.
    if (index < 0 || index >= line_count())
        return std::string();
    return mLines[static_cast<std::size_t>(index)];
}

} // namespace quarn::tinbox
