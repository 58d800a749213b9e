/*
 * Three small game-screen controls: a lives counter that redraws on each change of the count, a
 * mascot hot spot that answers a click with a phrase giving the rows still to clear, and a hover
 * area whose tooltip shows rows done out of rows needed. Each holds its model by reference and
 * reads it at the moment of drawing or answering.
 */
#include "game/controls/GameControls.h"

#include "core/TextArguments.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/Utilities.h"
#include "game/core/LevelProgress.h"
#include "game/core/Lives.h"
#include "game/mascot/Chameleon.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextTooltip.h"

namespace quarn::lexorb {

LivesControl::LivesControl(Lives& lives, tinbox::Control* parent, const std::string& skin_path)
    : Control(parent, skin_path), lives_(lives)
{
    const tinbox::Skin& skin = tinbox::Skin::required("The lives control");
    icon_ = skin.image(skin_path);
    font_ = skin.font(skin_path + "/font");
    colour_ = skin.color(skin_path);
    lives_.set_on_change([this] { mark_dirty(); });
}

LivesControl::~LivesControl()
{
    // The callback captures this control, so it is emptied before the control goes away.
    lives_.set_on_change({});
}

void LivesControl::draw(Zesty::Graphics* graphics)
{
    const int width = icon_->GetWidth();
    const int count = lives_.count();
    // With a 30-pixel icon and 4 lives, a width of 120 or more draws four icons; at 100 it draws
    // one icon followed by "x4".
    if (size().mX >= width * count) {
        for (int i = 0; i < count; ++i)
            graphics->DrawImage(icon_, i * width, 0);
        return;
    }
    graphics->DrawImage(icon_, 0, 0);
    // The baseline is the ascent plus half the spare height, which centres the text vertically in
    // the control.
    const int y = font_->GetAscent() + (size().mY - font_->GetHeight()) / 2;
    std::string text = "x";
    text += std::to_string(count);
    font_->DrawString(graphics, width, y, text, colour_, Zesty::Rect());
}

ChameleonClickPhraseControl::ChameleonClickPhraseControl(tinbox::Control* parent, const std::string& skin_path,
                                                         Chameleon& chameleon, const LevelProgress& level_progress)
    : Control(parent, skin_path), chameleon_(chameleon), level_progress_(level_progress)
{
}

ChameleonClickPhraseControl::~ChameleonClickPhraseControl() = default;

tinbox::EventResult ChameleonClickPhraseControl::accept_event(events::Event& event)
{
    return tinbox::EventResult(dynamic_cast<tinbox::SelectPressEvent*>(&event) != nullptr);
}

tinbox::EventResult ChameleonClickPhraseControl::handle_event(events::Event& event)
{
    tinbox::EventResult result;
    auto* press = dynamic_cast<tinbox::SelectPressEvent*>(&event);
    if (!press || !contains(press->cursor_position()))
        return result;
    // A busy mascot has its phrases cleared so the new one takes their place.
    if (chameleon_.is_busy())
        chameleon_.clear_phrases();
    TextArguments arguments;
    // With 10 rows needed and 7 done, %count% becomes 3.
    arguments.add_int("%count%", level_progress_.rows_needed() - level_progress_.rows_done());
    chameleon_.say(random_skin_text_with_params("root/chameleon_click_phrase/@p", arguments), phrase_seconds);
    result.set_handled(true);
    return result;
}

LevelProgressTooltipControl::LevelProgressTooltipControl(const LevelProgress& level_progress)
    : level_progress_(level_progress)
{
}

LevelProgressTooltipControl::~LevelProgressTooltipControl() = default;

std::shared_ptr<tinbox::Tooltip> LevelProgressTooltipControl::tooltip()
{
    auto tooltip = tinbox::TextTooltip::create("root/tooltip");
    TextArguments arguments;
    arguments.add_int("%progress%", level_progress_.rows_done());
    arguments.add_int("%max_value%", level_progress_.rows_needed());
    const std::string key = "root/game/level_progress/@text";
    const tinbox::Skin* skin = tinbox::Skin::instance();
    // Without a skin, the tooltip shows the text key itself.
    tooltip->set_text(skin ? skin->text_with_args(key, arguments) : key);
    return tooltip;
}

} // namespace quarn::lexorb
