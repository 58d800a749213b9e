#pragma once
#include "engine/graphics/Point.h"
#include "game/board/Cell.h"
#include "tinbox/gui/Control.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quarn::lexorb {

class Chameleon;
class GameBoard;
class Game;

// The board's area on the screen; a point is inside when left <= x < right and top <= y <
// bottom.
struct BoardRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool contains(Zesty::Point point) const
    {
        return left <= point.mX && point.mX < right && top <= point.mY && point.mY < bottom;
    }
};

// What the board input takes from the application: sounds by skin key, the application's
// pause flag and the cheat switch. By default the skin's sounds (a random numbered
// variant, not looping), the application and "debug/@cheat_enable"; tests install their
// own.
struct BoardInputServices {
    std::function<void(const std::string& skin_key)> play_sound;
    std::function<bool()> is_paused;
    std::function<bool()> cheat_enabled;
};

BoardInputServices& board_input_services();
void reset_board_input_services();

// The invisible control over the whole game screen that turns the player's mouse and keys
// into board actions: spelling by clicking or holding the left button over cells,
// removing letters with the right button, reordering the word by dragging its cells,
// submitting with a double click and pausing with space. It also draws the layer above
// the other controls: the mascot, the interface hints, the floating points, the medals in
// flight and the level progress overlay.
class BoardInputEventHandler : public tinbox::Control {
public:
    static constexpr int key_space = 0x20;
    static constexpr int key_control = 0x11;
    static constexpr int key_f11 = 0x7A;

    // The chameleon may be null (nothing of it is drawn).
    BoardInputEventHandler(tinbox::Control* root, Game* game, Chameleon* chameleon, BoardRect board,
                           std::function<void()> pause_action, std::function<void()> submit_action);
    ~BoardInputEventHandler() override;

    // Every cursor and keyboard event, nothing else.
    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    // Per step: the hovered cells follow the cursor, and a held left button spells on.
    void update();

    Zesty::Point cursor() const { return cursor_; }
    const CellRef& drag_source() const { return drag_source_; }
    bool select_held() const { return select_held_; }
    const BoardRect& board_rect() const { return board_; }
    // Whether the screen hides the board (paused, or a dialog of its own open over it):
    // nothing of the layer that lies over the board is drawn then. Unset, the pause alone
    // hides it.
    void set_board_hidden(std::function<bool()> hidden) { board_hidden_ = std::move(hidden); }

private:
    bool is_paused() const;
    bool is_board_hidden() const;
    void play(const std::string& skin_key) const;
    void mark_root_dirty();
    void drag_step();
    // The board's and the word's hovered cells become those under the stored cursor.
    void follow_cursor(GameBoard& board);
    void on_select_press(Zesty::Point position);
    void on_context_press(Zesty::Point position);
    void on_open(Zesty::Point position);
    void on_key(int key, bool control_down);

    Game* game_;
    tinbox::Control* root_;
    Chameleon* chameleon_;
    std::function<void()> submit_action_;
    std::function<void()> pause_action_;
    BoardRect board_;
    Zesty::Point cursor_{0, 0};
    CellRef drag_source_;
    bool select_held_ = false;
    std::function<bool()> board_hidden_;
};

} // namespace quarn::lexorb
