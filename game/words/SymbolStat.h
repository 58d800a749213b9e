#pragma once
#include "core/StreamObject.h"

#include <cstdint>
#include <memory>
#include <string>

#include "game/words/Letters.h"

namespace quarn::lexorb {

class Vocabulary;

// Letter counts of the whole dictionary, counted once per game.
class VocabularySymbolStat : public io::Object {
public:
    VocabularySymbolStat() = default;
    // Counts every word of the vocabulary's iteration.
    explicit VocabularySymbolStat(Vocabulary& vocabulary);

    // Record version 0; word count; letter total; longest length; the letter counts as
    // a u32 count and per letter its byte and a 32-bit count.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    std::int32_t word_count() const { return word_count_; }
    std::int32_t letter_total() const { return letter_total_; }
    std::int32_t max_word_length() const { return max_word_length_; }
    const LetterCounts& letter_counts() const { return letter_counts_; }
    // 0 for a letter that never occurs.
    std::int32_t letter_count(char letter) const;

private:
    std::int32_t word_count_ = 0;
    std::int32_t letter_total_ = 0;
    std::int32_t max_word_length_ = 0;
    LetterCounts letter_counts_;
};

// What the letter generator asks of the board: among its cells that are not hidden,
// how many there are and how many of them carry the letter. The board implements it.
class BoardLetters : public io::Object {
public:
    struct Count {
        int visible = 0;
        int with_letter = 0;
    };
    virtual Count count_letter(char letter) const = 0;
};

// How much of the visible board a letter already fills.
class BoardStat : public io::Object {
public:
    BoardStat() = default;
    explicit BoardStat(std::weak_ptr<BoardLetters> board) : board_(std::move(board)) {}

    // Record version 0, then the board as a weak reference.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // The fraction of the visible cells that carry the letter; exactly 0.0 when none
    // does (and without a board).
    float share(char letter) const;

private:
    std::weak_ptr<BoardLetters> board_;
};

// What the task multiplier asks of the current tasks: how many of a letter they still
// need. The task level manager implements it for its current level.
class LetterDemandSource : public io::Object {
public:
    virtual int letter_demand(char letter) const = 0;
};

// Pushes up the letters that the current tasks ask for.
class TaskLetterProbMultiplier : public io::Object {
public:
    // Multiplier 1.0, no link (before loading).
    TaskLetterProbMultiplier() = default;
    // Reads task_letter_prob_multiplier/@multiplier of the levels file; a missing key
    // keeps 1.0 (logged), as does a file that cannot be read. A value that is not a
    // number throws the conversion error, logged with its key.
    explicit TaskLetterProbMultiplier(std::weak_ptr<LetterDemandSource> tasks);
    TaskLetterProbMultiplier(std::weak_ptr<LetterDemandSource> tasks, const std::string& levels_file);

    // Record version 0; the task link as a weak reference; the multiplier.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // The multiplier for a letter the current tasks ask for, else 1.0.
    float multiplier(char letter) const;
    float configured_multiplier() const { return multiplier_; }

private:
    std::weak_ptr<LetterDemandSource> tasks_;
    float multiplier_ = 1.0f;
};

} // namespace quarn::lexorb
