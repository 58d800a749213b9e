/*
 * Draws the engine's scroll bar and its arrow buttons with skin pictures, falling back to the
 * engine's own drawing for any picture the skin lacks. The ScrollBar constructor replaces the
 * engine's up and down buttons with ScrollBarButton children, and each button's BL listener steps
 * the bar's value by one line on a press. attach makes the bar a child of one list widget, placed
 * at its right edge, and SBListener forwards scroll positions to that list. Pointer movement,
 * presses and drag ticks pick the normal, active or selected picture, and a repaint is requested
 * only when that picture changes.
 */
#include "tinbox/gui/ScrollBar.h"

#include "engine/graphics/Graphics.h"
#include "engine/widget/ListWidget.h"
#include "tinbox/gui/Skin.h"

#include <exception>

namespace quarn::tinbox {

namespace {

// Looks the pictures up in order; the first missing one ends the lookup and leaves it
// and the later ones null. True when all were found.
bool find_pictures(const std::string& path, const char* const* suffixes, Zesty::Image** out, int count)
{
    // Without a skin nothing is looked up and every entry keeps what the caller put there; both
    // callers zero their arrays first.
    Skin* skin = Skin::instance();
    if (!skin)
        return false;
    for (int i = 0; i < count; ++i) {
        // A lookup that throws a std::exception (Skin::image does when the id is unknown) becomes
        // a false result instead of ending the widget's construction.
        try {
            out[i] = skin->image(path + suffixes[i]);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

} // namespace

ScrollBarButton::ScrollBarButton(ScrollBar& bar, int kind, const std::string& skin_path)
    : ScrollbuttonWidget(kind, nullptr, kind), bar_(bar), kind_(kind)
{
    // The button's own listener gets its presses, so a click reaches the owning bar through
    // BL::ButtonPressed.
    mListener = &listener_;
    static const char* const suffixes[3] = {"/normal", "/active", "/selected"};
    Zesty::Image* pictures[3] = {};
    const bool all = find_pictures(skin_path, suffixes, pictures, 3);
    normal_ = pictures[0];
    active_ = pictures[1];
    selected_ = pictures[2];
    // Only a full set makes a skin picture current; otherwise current_ stays null and Paint draws
    // the engine's arrow.
    if (all)
        current_ = normal_;
    // The button adds itself to the bar's children, so the bar's constructor only stores the
    // pointer.
    bar.AddChild(this);
}

ScrollBarButton::~ScrollBarButton() = default;

void ScrollBarButton::show(Zesty::Image* picture)
{
    current_ = picture;
    InvalidateWithBackdrop();
}

void ScrollBarButton::Paint(Zesty::Graphics* graphics)
{
    // A null picture, including one that show was handed, falls back to the engine's drawing.
    if (current_)
        graphics->DrawImage(current_, 0, 0);
    else
        ScrollbuttonWidget::Paint(graphics);
}

void ScrollBarButton::MouseEntered()
{
    ScrollbuttonWidget::MouseEntered();
    show(active_);
}

void ScrollBarButton::MouseLeft()
{
    ScrollbuttonWidget::MouseLeft();
    show(normal_);
}

void ScrollBarButton::MouseDownButton(int x, int y, int button, int count)
{
    // Selected is shown before the engine handles the press, and active after the release, since
    // the pointer is still over the button then.
    show(selected_);
    ScrollbuttonWidget::MouseDownButton(x, y, button, count);
}

void ScrollBarButton::MouseUpButton(int x, int y, int button, int count)
{
    ScrollbuttonWidget::MouseUpButton(x, y, button, count);
    show(active_);
}

void ScrollBarButton::BL::ButtonPressed(int id)
{
    (void)id;
    ScrollBar& bar = button_.bar_;
    const int kind = button_.kind_;
    // Kinds 1 and 3 step back one line only while a list is attached; kinds 2 and 4 step forward
    // in any case; other kinds do nothing.
    if (kind == 1 || kind == 3) {
        if (bar.attached_list())
            bar.SetValue(bar.mValue - 1.0);
    } else if (kind == 2 || kind == 4) {
        bar.SetValue(bar.mValue + 1.0);
    }
}

void ScrollBar::SBListener::ScrollPositionChanged(int id, double position)
{
    // Forwarding stops once attach or the bar's destructor clears list.
    if (list)
        list->ScrollPositionChanged(id, position);
}

ScrollBar::ScrollBar(const std::string& skin_path)
    : ScrollbarWidget(0, nullptr), listener_(std::make_shared<SBListener>())
{
    mListener = listener_.get();
    Skin* skin = Skin::instance();
    // Without a skin the bar starts at zero size.
    const Zesty::Point size = skin ? skin->dimensions(skin_path) : Zesty::Point(0, 0);
    Resize(0, 0, size.mX, size.mY);
    // thumb_length_ stays -1 unless the skin gives the thumb dimensions; -1 keeps the engine's
    // thumb length, skips the drag ticking and makes over_thumb always false.
    if (skin && skin->has_attribute(skin_path + "/thumb", "dimensions"))
        thumb_length_ = skin->dimensions(skin_path + "/thumb").mY;

    // The skin's arrow buttons take the place of the engine's own.
    for (Zesty::ScrollbuttonWidget** old : {&mUpButton, &mDownButton}) {
        // Each engine button leaves the children and is deleted before its pointer is replaced, so
        // neither stays behind as a child.
        RemoveChild(*old);
        delete *old;
        *old = nullptr;
    }
    mUpButton = new ScrollBarButton(*this, 1, skin_path + "/buttons/up");
    mDownButton = new ScrollBarButton(*this, 2, skin_path + "/buttons/down");
    // The new buttons take the bar's current disabled state, and the layout is redone once they
    // exist.
    mUpButton->mDisabled = mDisabled;
    mDownButton->mDisabled = mDisabled;
    ResizeBar(0, 0, size.mX, size.mY);

    static const char* const suffixes[3] = {"/thumb_normal", "/thumb_active", "/thumb_selected"};
    Zesty::Image* pictures[3] = {};
    const bool all = find_pictures(skin_path, suffixes, pictures, 3);
    thumb_normal_ = pictures[0];
    thumb_active_ = pictures[1];
    thumb_selected_ = pictures[2];
    if (all)
        thumb_current_ = thumb_normal_;
    static const char* const background[1] = {"/background"};
    // A missing background leaves background_ null, and Paint then uses the engine's drawing.
    find_pictures(skin_path, background, &background_, 1);
}

ScrollBar::~ScrollBar()
{
    // The list's back pointer is cleared only while it still names this bar, so another bar set on
    // the same list is kept.
    if (list_) {
        list_->RemoveChild(this);
        if (list_->mScrollbar == this)
            list_->mScrollbar = nullptr;
        list_ = nullptr;
    }
    listener_->list = nullptr;
    mListener = nullptr;
}

void ScrollBar::attach(Zesty::ListWidget* list)
{
    // Leaving the old list repeats the destructor's steps; a null list ends here with the bar
    // unattached.
    if (list_) {
        list_->RemoveChild(this);
        if (list_->mScrollbar == this)
            list_->mScrollbar = nullptr;
    }
    list_ = nullptr;
    listener_->list = nullptr;
    if (!list)
        return;
    // The bar sits at the list's right edge: a 200-wide list and a 16-wide bar put it at x 184,
    // keeping the bar's own height.
    ResizeBar(list->mWidth - mWidth, 0, mWidth, mHeight);
    // Range and page size are read from the list once, at attach time.
    SetMaxValue(list->LineCount());
    SetPageSize(list->mPageSize);
    list->mScrollbar = this;
    listener_->list = list;
    list_ = list;
    list->AddChild(this);
}

void ScrollBar::show_thumb(Zesty::Image* picture)
{
    // Comparing first keeps the call made on every tick of a drag from invalidating each time.
    if (picture == thumb_current_)
        return;
    thumb_current_ = picture;
    InvalidateWithBackdrop();
}

bool ScrollBar::over_thumb(int x, int y)
{
    const int t = GetThumbPosition();
    // Coordinates are the bar's own: with thumb position 40 and length 20, y from 40 to 59 is over
    // the thumb.
    return 0 <= x && x < mWidth && t <= y && y < t + thumb_length_;
}

int ScrollBar::TicksUntilDue() const
{
    // A dragged thumb shows its selected picture on every tick.
    if (thumb_length_ != -1 && mThumbDragging)
        return 1;
    return ScrollbarWidget::TicksUntilDue();
}

void ScrollBar::Tick()
{
    ScrollbarWidget::Tick();
    if (thumb_length_ != -1 && mThumbDragging)
        show_thumb(thumb_selected_);
}

void ScrollBar::Paint(Zesty::Graphics* graphics)
{
    if (!background_) {
        ScrollbarWidget::Paint(graphics);
        return;
    }
    graphics->DrawImage(background_, 0, 0);
    // The thumb is drawn over the background at its current position, spanning the bar's width.
    PaintThumb(graphics, 0, GetThumbPosition(), mWidth, GetThumbSize());
}

void ScrollBar::PaintThumb(Zesty::Graphics* graphics, int x, int y, int width, int height)
{
    if (thumb_current_)
        graphics->DrawImage(thumb_current_, x, y);
    else
        ScrollbarWidget::PaintThumb(graphics, x, y, width, height);
}

int ScrollBar::ThumbLength()
{
    return thumb_length_ != -1 ? thumb_length_ : ScrollbarWidget::ThumbLength();
}

void ScrollBar::MouseLeft()
{
    ScrollbarWidget::MouseLeft();
    show_thumb(thumb_normal_);
}

void ScrollBar::MouseMoved(int x, int y)
{
    ScrollbarWidget::MouseMoved(x, y);
    // Moving across the bar switches the thumb between its active and normal pictures.
    show_thumb(over_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

void ScrollBar::MouseDownButton(int x, int y, int button, int count)
{
    ScrollbarWidget::MouseDownButton(x, y, button, count);
}

void ScrollBar::MouseUpButton(int x, int y, int button, int count)
{
    ScrollbarWidget::MouseUpButton(x, y, button, count);
    // The engine gives the point in the bar's own coordinates already.
    show_thumb(over_thumb(x, y) ? thumb_active_ : thumb_normal_);
}

} // namespace quarn::tinbox
