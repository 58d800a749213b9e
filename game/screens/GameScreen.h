#pragma once
#include "game/core/GameEventListener.h"
#include "game/screens/GameMenuScreen.h"
#include "game/screens/Screen.h"
#include "engine/graphics/Rect.h"
#include "tinbox/gui/ImageSpot.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Font;
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class AnimationSpot;
class ImagePushButton;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class BoardInputEventHandler;
class BonusTooltipsControl;
class Chameleon;
class ChameleonClickPhraseControl;
class ChameleonPhraseManager;
class Drops;
class Game;
class Gear;
class LevelProgressTooltipControl;
class LivesControl;
class Medal;
class MedalsControl;
class RPGLevelControl;
class RPGTask;
class ScoreCounter;
class SimpleTutorial;
class SnowfallControl;
class TutorialScript;

// The screen a game is played on, from the main menu's start to the player's exit. Each
// step it advances the game and everything that moves around the board; each frame it
// draws the board, the decor and the pause picture. It owns the mascot, the in-game
// controls, the board input, the snowfall, the decor and, for a new player, the tutorial;
// the menu, options, how-to, player statistics and the map open as its only child.
class GameScreen : public Screen {
public:
    // Opens the global map on level start and restart.
    class GameScreenEventListener : public GameEventListener {
    public:
        explicit GameScreenEventListener(GameScreen* screen) : screen_(screen) {}
        void on_level_start() override;
        void on_level_restart() override;

    private:
        GameScreen* screen_;
    };

    // The decor pieces in the order they are made and advanced.
    enum DecorPiece {
        center_gear,
        right_gear,
        golden_wheel,
        jewel_wheel,
        top_two_stones,
        left_rope_wheel,
        right_two_gears,
        left_rope_wheel_shadow,
        right_gear_shadow,
        right_two_gears_shadow,
        decor_piece_count
    };

    GameScreen(Game* game, const std::string& root_path);
    ~GameScreen() override;

    void on_activate() override;
    void on_deactivate() override;
    void on_calculate() override;
    void on_cancel() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void toggle_pause();
    void submit_word();
    void open_menu();
    void on_menu_result(GameMenuDialogResult result);
    void show_user_info();
    void cancel_word();
    void say_medal(const Medal& medal);
    void say_task(RPGTask* task);

    Game* game() const { return game_; }
    Chameleon& chameleon() const { return *chameleon_; }
    bool is_paused() const { return paused_; }
    float step_seconds() const { return step_seconds_; }
    Screen* child_screen() const { return child_screen_.get(); }
    int menu_result() const { return menu_result_; }
    tinbox::ImagePushButton& submit_button() const { return *submit_; }
    tinbox::ImagePushButton& cancel_word_button() const { return *cancel_word_; }
    tinbox::StringPushButton& menu_button() const { return *menu_; }
    tinbox::StringPushButton& user_info_button() const { return *user_info_; }
    BoardInputEventHandler& board_input() const { return *board_input_; }
    SnowfallControl& snowfall() const { return *snowfall_; }
    ScoreCounter& score_counter() const { return *score_counter_; }
    MedalsControl& medals_control() const { return *medals_control_; }
    LivesControl& lives_control() const { return *lives_control_; }
    RPGLevelControl& rpg_level_control() const { return *rpg_level_control_; }
    // Null unless the player is in the tutorial.
    SimpleTutorial* tutorial() const { return tutorial_.get(); }
    TutorialScript* tutorial_script() const { return tutorial_script_.get(); }
    const std::vector<std::shared_ptr<Drops>>& drops() const { return drops_; }
    const std::vector<std::shared_ptr<tinbox::AnimationSpot>>& decor() const { return decor_spots_; }
    const std::vector<std::shared_ptr<Gear>>& gears() const { return gears_; }

private:
    void open_child(std::unique_ptr<Screen> screen, bool modal);
    void open_global_map(bool with_skills);
    bool is_top_screen() const;
    void draw_decor(Zesty::Graphics* graphics, DecorPiece piece) const;
    // The rectangles of the board lines holding the cells hinted now.
    std::vector<Zesty::Rect> pointed_lines() const;
    // Paused (without the cheat switch), or under a dialog of its own or the close
    // confirmation: the screen draws no board then.
    bool is_board_hidden() const;
    void remove_listeners();

    Game* game_;
    std::unique_ptr<Chameleon> chameleon_;
    std::unique_ptr<ChameleonClickPhraseControl> click_phrase_;
    std::unique_ptr<ChameleonPhraseManager> phrase_manager_;
    std::unique_ptr<ScoreCounter> score_counter_;
    Zesty::Point score_position_;
    std::unique_ptr<MedalsControl> medals_control_;
    std::unique_ptr<LivesControl> lives_control_;
    std::shared_ptr<RPGLevelControl> rpg_level_control_;
    std::unique_ptr<tinbox::ImagePushButton> submit_;
    std::unique_ptr<tinbox::StringPushButton> menu_;
    std::unique_ptr<tinbox::ImagePushButton> cancel_word_;
    tinbox::ImageSpot menu_sign_;
    std::unique_ptr<tinbox::StringPushButton> user_info_;
    std::unique_ptr<BoardInputEventHandler> board_input_;
    bool paused_ = false;
    float step_seconds_;
    Zesty::Image* foreground_ = nullptr;
    Zesty::Image* decor_image_ = nullptr;
    Zesty::Image* letter_shadow_ = nullptr;
    Zesty::Image* pause_image_ = nullptr;
    Zesty::Image* pause_image_down_ = nullptr;
    Zesty::Image* pause_cover_ = nullptr;
    Zesty::Font* pause_font_ = nullptr;
    std::string pause_text_;
    std::string resume_text_;
    Zesty::Point pause_position_;
    Zesty::Point pause_down_position_;
    Zesty::Point pause_cover_position_;
    Zesty::Point pause_text_position_;
    Zesty::Point resume_text_position_;
    Zesty::Point shadow_up_position_;
    Zesty::Point shadow_down_position_;
    Zesty::Point time_position_;
    std::unique_ptr<Screen> child_screen_;
    std::vector<std::shared_ptr<Drops>> drops_;
    std::vector<std::shared_ptr<tinbox::AnimationSpot>> decor_spots_;
    std::vector<std::shared_ptr<Gear>> gears_;
    std::unique_ptr<SimpleTutorial> tutorial_;
    std::unique_ptr<TutorialScript> tutorial_script_;
    int menu_result_ = 0;
    std::unique_ptr<SnowfallControl> snowfall_;
    std::unique_ptr<LevelProgressTooltipControl> level_progress_tooltip_;
    std::unique_ptr<BonusTooltipsControl> bonus_tooltips_;
    GameScreenEventListener event_listener_;
    // The listeners added to the game's events, removed again when the screen goes.
    std::vector<GameEventListener*> listeners_;
};

// debug/@show_global_map_screen: level start and restart open the global map.
bool show_global_map_screen_switch();

} // namespace quarn::lexorb
