#pragma once
#include "engine/graphics/Point.h"
#include "game/board/Controller.h"

#include <climits>
#include <string>

namespace quarn::lexorb {

// Slides the top line while a cell is missing at one of its ends; the line sways between
// its slot bounds and rests when both ends are filled.
class StrafeFirstLine : public Controller {
public:
    StrafeFirstLine() = default;
    StrafeFirstLine(std::shared_ptr<CellLine> line, int speed);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void update(float seconds) override;

private:
    std::shared_ptr<CellLine> line_;
    int speed_ = 0;
};

// Slides a line back and forth between two bounds; the cells follow their slots, gaps of
// hidden cells close from one side and falling cells are nudged out of the way.
class StrafeLineController : public Controller {
public:
    StrafeLineController() = default;
    StrafeLineController(std::shared_ptr<CellLine> line, int left, int right, int speed);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void update(float seconds) override;

    bool moving_left() const { return moving_left_; }
    float carried() const { return carried_; }

private:
    void move_left(float shift);
    void move_right(float shift);

    std::shared_ptr<CellLine> line_;
    int left_ = 0;
    int right_ = 0;
    int speed_ = 0;
    bool moving_left_ = false;
    float carried_ = 0.0f;
};

// Lays the word's cells out in the word row and lets a submitted word's cells leave to
// the left edge of the screen.
class WordEffectController : public Controller {
public:
    static constexpr int unset_base_x = INT_MIN;

    struct Group {
        CellList cells;
        int base_x = 0;
        int speed = 100;
    };

    // Reads the skin positions "root/game/word" and "root/game/cell_arrive".
    WordEffectController();
    WordEffectController(std::weak_ptr<GameBoard> board, std::weak_ptr<VocabularySymbolStat> stats);

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void update(float seconds) override;

    const Group& word_group() const { return word_; }
    const Group& leaving_group() const { return leaving_; }

private:
    void follow_word(GameBoard& board);

    std::weak_ptr<GameBoard> board_;
    std::weak_ptr<VocabularySymbolStat> stats_;
    std::string last_letters_;
    Zesty::Point word_point_;
    Zesty::Point arrival_point_;
    Group word_{{}, unset_base_x, 100};
    Group leaving_;
};

} // namespace quarn::lexorb
