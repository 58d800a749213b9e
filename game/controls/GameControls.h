#pragma once
#include "engine/graphics/Color.h"
#include "tinbox/gui/Control.h"

#include <string>

namespace Zesty {
class Font;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

class Chameleon;
class LevelProgress;
class Lives;

// The lives as icons in a row, or, without room for all of them, one icon and "x" with
// the count. The control redraws whenever the count changes; the lives must outlive it.
class LivesControl : public tinbox::Control {
public:
    // The icon is the skin's image of the path, the font path + "/font", the colour the
    // path's; a missing picture or font throws the skin's error.
    LivesControl(Lives& lives, tinbox::Control* parent, const std::string& skin_path);
    ~LivesControl() override;

    void draw(Zesty::Graphics* graphics) override;

private:
    Lives& lives_;
    Zesty::Image* icon_;
    Zesty::Font* font_;
    Zesty::Color colour_;
};

// A click on the mascot: it drops what it was saying and tells how many rows are left.
class ChameleonClickPhraseControl : public tinbox::Control {
public:
    static constexpr float phrase_seconds = 5.0f;

    // Neither the chameleon nor the level progress is owned; both must outlive the control.
    ChameleonClickPhraseControl(tinbox::Control* parent, const std::string& skin_path, Chameleon& chameleon,
                                const LevelProgress& level_progress);
    ~ChameleonClickPhraseControl() override;

    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;

private:
    Chameleon& chameleon_;
    const LevelProgress& level_progress_;
};

// Placed over the level progress bar by the game screen: its hover tooltip tells the rows
// done and needed.
class LevelProgressTooltipControl : public tinbox::Control {
public:
    // The level progress must outlive the control.
    explicit LevelProgressTooltipControl(const LevelProgress& level_progress);
    ~LevelProgressTooltipControl() override;

    // A new tooltip of the tooltip style each time, with the counts of the moment.
    std::shared_ptr<tinbox::Tooltip> tooltip() override;

private:
    const LevelProgress& level_progress_;
};

} // namespace quarn::lexorb
