#pragma once
// Words for the runs that play the real game by clicks: a word of the game's dictionary
// that the board's free cells spell, and the cells to click for it.
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/words/Dictionary.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace gametest {

// A word of the dictionary and the board cells, in its order, that spell it.
struct Spelling {
    std::string word;
    quarn::lexorb::CellList cells;
};

// The cells a player may click now: shown, not in the word, not locked, and inside the
// board's area.
inline quarn::lexorb::CellList free_cells(quarn::lexorb::GameBoard& board)
{
    quarn::lexorb::CellList cells;
    for (const quarn::lexorb::CellRef& cell : board.cells())
        if (!cell->is_hidden() && !cell->has_flags(quarn::lexorb::cell_selected) && board.is_selectable(cell) &&
            cell->position().mY >= 0)
            cells.push_back(cell);
    return cells;
}

// The line of the board a cell stands in (0 is the top line), the line count when none.
inline std::size_t line_of(quarn::lexorb::GameBoard& board, const quarn::lexorb::CellRef& cell)
{
    const quarn::lexorb::LineList& lines = board.lines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const quarn::lexorb::CellList& in_line = lines[k]->cells();
        if (std::find(in_line.begin(), in_line.end(), cell) != in_line.end())
            return k;
    }
    return lines.size();
}

// Cells for the word from the free cells, preferring the upper lines (a new row comes
// when the top line is used up) and a star only where no letter is left; empty when the
// word cannot be spelt.
inline quarn::lexorb::CellList cells_for(quarn::lexorb::GameBoard& board, const quarn::lexorb::CellList& free, std::string_view word)
{
    quarn::lexorb::CellList sorted = free;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const quarn::lexorb::CellRef& a, const quarn::lexorb::CellRef& b) {
        return line_of(board, a) < line_of(board, b);
    });
    quarn::lexorb::CellList chosen;
    std::vector<bool> used(sorted.size(), false);
    for (char letter : word) {
        std::size_t pick = sorted.size();
        for (std::size_t i = 0; i < sorted.size() && pick == sorted.size(); ++i)
            if (!used[i] && sorted[i]->letter() == letter)
                pick = i;
        for (std::size_t i = 0; i < sorted.size() && pick == sorted.size(); ++i)
            if (!used[i] && sorted[i]->letter() == '*')
                pick = i;
        if (pick == sorted.size())
            return {};
        used[pick] = true;
        chosen.push_back(sorted[pick]);
    }
    return chosen;
}

// What the player looks for on the board.
struct WordChoice {
    // Short words away from the top line, as a beginner spells them in the tutorial;
    // otherwise the longest word, then the one with most cells on the top line.
    bool gentle = false;
    // A word with a dearer letter before any other.
    bool priced = false;
    // Only these words, when given.
    std::vector<std::string> among;
};

// The best word of the game's dictionary that the board's free cells spell.
inline Spelling find_word(quarn::lexorb::GameBoard& board, int max_length, const WordChoice& choice = {})
{
    const quarn::lexorb::CellList free = free_cells(board);
    std::array<int, 256> have{};
    for (const quarn::lexorb::CellRef& cell : free)
        ++have[static_cast<unsigned char>(cell->letter())];
    const int stars = have[static_cast<unsigned char>('*')];
    Spelling best;
    int best_score = -1;
    for (const auto& [length, words] : quarn::lexorb::Dictionary::game().words_by_length()) {
        if (length < 3 || length > max_length || length > static_cast<int>(free.size()))
            continue;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view word = words[i];
            if (!choice.among.empty() && std::find(choice.among.begin(), choice.among.end(), word) == choice.among.end())
                continue;
            std::array<int, 256> need{};
            int missing = 0;
            for (char letter : word)
                if (++need[static_cast<unsigned char>(letter)] > have[static_cast<unsigned char>(letter)])
                    ++missing;
            if (missing > stars)
                continue;
            const quarn::lexorb::CellList cells = cells_for(board, free, word);
            if (cells.empty())
                continue;
            int top = 0;
            bool priced = false;
            for (const quarn::lexorb::CellRef& cell : cells) {
                top += line_of(board, cell) == 0 ? 1 : 0;
                priced = priced || cell->price_group() != 0;
            }
            const int size = choice.gentle ? 20 - length : length;
            const int upper = choice.gentle ? 10 - top : top;
            const int score = (choice.priced && priced ? 10000 : 0) + size * 100 + upper * 10 - missing;
            if (score > best_score) {
                best_score = score;
                best = {std::string(word), cells};
            }
        }
    }
    return best;
}

} // namespace gametest
