#pragma once
#include <string>

namespace Zesty {
class Widget;
}

namespace quarn::tinbox {

// Sets one colour of an engine widget from the skin's "color" attribute at path, when the
// skin gives one.
void set_color_if_given(Zesty::Widget& widget, int index, const std::string& path);

// The colours the edit box and the list box share: background and border transparent, or
// from the skin's "background" and "border" when the box has no background picture; then
// text and highlight.
void apply_box_colors(Zesty::Widget& widget, const std::string& skin_path, bool has_background_picture);

} // namespace quarn::tinbox
