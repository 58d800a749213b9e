/*
 * Builds a nine-piece frame from one skin picture and draws it around one content control. The
 * constructor reads the border and padding of each side from the skin path and cuts the picture
 * into corner, edge and centre images once. draw copies the corners unscaled and stretches the
 * edges and centre to the current size. set_content places the content inside the paddings and
 * sets the tooltip's size from it.
 */
#include "tinbox/gui/Tooltip.h"

#include "core/Exception.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>

namespace quarn::tinbox {

namespace {

Skin& skin()
{
    Skin* skin = Skin::instance();
    if (!skin)
        throw_logic_error({"tinbox/gui/Tooltip", __LINE__, "quarn::tinbox::Tooltip::Tooltip"}, "There is no skin.");
    return *skin;
}

} // namespace

Tooltip::Tooltip() = default;

Tooltip::Tooltip(const std::string& skin_path) : skin_path_(skin_path)
{
    Skin& s = skin();
    static const char* const sides[4] = {"left", "top", "right", "bottom"};
    for (std::size_t i = 0; i < 4; ++i) {
        border_[i] = s.int_attribute(skin_path + "/border", sides[i]);
        // A side without its own padding uses its border width, so content starts right inside the
        // frame.
        padding_[i] = s.has_attribute(skin_path + "/padding", sides[i])
                          ? s.int_attribute(skin_path + "/padding", sides[i])
                          : border_[i];
    }
    Zesty::Image* frame = s.image(skin_path);
    const int W = frame->GetWidth(), H = frame->GetHeight();
    const int l = border_[0], t = border_[1], r = border_[2], b = border_[3];
    // With a 32×32 picture and borders of 8, the centre source is {8, 8, 16, 16} and the
    // bottom-right corner is {24, 24, 8, 8}.
    const Zesty::Rect sources[9] = {
        {0, 0, l, t},         {l, 0, W - l - r, t},         {W - r, 0, r, t},
        {0, t, l, H - t - b}, {l, t, W - l - r, H - t - b}, {W - r, t, r, H - t - b},
        {0, H - b, l, b},     {l, H - b, W - l - r, b},     {W - r, H - b, r, b},
    };
    for (std::size_t i = 0; i < 9; ++i) {
        pieces_[i] = std::make_unique<Zesty::MemoryImage>();
        // Borders wider than the picture give negative sizes, which are clamped to 0.
        pieces_[i]->Create(std::max(sources[i].mWidth, 0), std::max(sources[i].mHeight, 0));
        Zesty::Graphics graphics(pieces_[i].get());
        graphics.DrawImageRegion(frame, 0, 0, sources[i]);
    }
    widget()->mHasTransparentParts = true;
}

Tooltip::~Tooltip()
{
    // Shown as the popup: the manager must not keep a widget that goes now.
    if (Zesty::WidgetManager* manager = widget()->mWidgetManager)
        if (manager->mPopup == widget())
            manager->ClosePopup();
    // The content goes before the tooltip whose child it is.
    content_.reset();
}

void Tooltip::set_content(std::shared_ptr<Control> content)
{
    if (!content)
        return;
    add_child(content.get());
    content->set_position({padding_left(), padding_top()});
    const Zesty::Point inner = content->size();
    // Paddings of 6 on every side around a 100×40 content give a 112×52 tooltip.
    set_size({padding_left() + inner.mX + padding_right(), padding_top() + inner.mY + padding_bottom()});
    content_ = std::move(content);
}

void Tooltip::draw(Zesty::Graphics* graphics)
{
    // A bare tooltip has no frame to draw.
    if (!graphics || !pieces_[0])
        return;
    const int w = size().mX, h = size().mY;
    const int l = border_[0], t = border_[1], r = border_[2], b = border_[3];
    graphics->DrawImage(pieces_[0].get(), 0, 0);
    graphics->DrawImage(pieces_[2].get(), w - pieces_[2]->mWidth, 0);
    graphics->DrawImage(pieces_[6].get(), 0, h - pieces_[6]->mHeight);
    graphics->DrawImage(pieces_[8].get(), w - pieces_[2]->mWidth, h - pieces_[6]->mHeight);
    // Edges and centre are stretched to fill what lies between the border widths.
    graphics->DrawImageStretched(pieces_[3].get(), 0, t, l, h - b - t);
    graphics->DrawImageStretched(pieces_[1].get(), l, 0, w - r - l, t);
    graphics->DrawImageStretched(pieces_[5].get(), w - r, t, r, h - b - t);
    graphics->DrawImageStretched(pieces_[7].get(), l, h - b, w - r - l, b);
    graphics->DrawImageStretched(pieces_[4].get(), l, t, w - r - l, h - b - t);
}

} // namespace quarn::tinbox
