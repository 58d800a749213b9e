/*
 * Copies colour attributes from the process-wide skin onto engine widgets by colour index. The box
 * helper passes the edit widget's indices to list widgets too, which the compile-time check below
 * keeps valid. Without a skin, or without the attribute, a colour is left untouched.
 */
#include "tinbox/gui/SkinColors.h"

#include "engine/widget/EditWidget.h"
#include "engine/widget/ListWidget.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

namespace {
using Edit = Zesty::EditWidget;
using List = Zesty::ListWidget;
static_assert(Edit::COLOR_BKG == List::COLOR_BKG && Edit::COLOR_OUTLINE == List::COLOR_OUTLINE &&
                  Edit::COLOR_TEXT == List::COLOR_TEXT && Edit::COLOR_HILITE == List::COLOR_HILITE,
              "the box colours are shared by index");
} // namespace

void set_color_if_given(Zesty::Widget& widget, int index, const std::string& path)
{
    Skin* skin = Skin::instance();
    if (skin && skin->has_attribute(path, "color"))
        widget.SetColor(index, skin->color(path));
}

void apply_box_colors(Zesty::Widget& widget, const std::string& skin_path, bool has_background_picture)
{
    // Both are cleared first, so a box with a background picture, or a skin without these colours,
    // shows no fill or border.
    widget.SetColor(Edit::COLOR_BKG, Zesty::Color(0, 0, 0, 0));
    widget.SetColor(Edit::COLOR_OUTLINE, Zesty::Color(0, 0, 0, 0));
    if (!has_background_picture) {
        set_color_if_given(widget, Edit::COLOR_BKG, skin_path + "/background");
        set_color_if_given(widget, Edit::COLOR_OUTLINE, skin_path + "/border");
    }
    set_color_if_given(widget, Edit::COLOR_TEXT, skin_path + "/text");
    set_color_if_given(widget, Edit::COLOR_HILITE, skin_path + "/hilite");
}

} // namespace quarn::tinbox
