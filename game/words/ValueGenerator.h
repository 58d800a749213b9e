#pragma once
#include "core/StreamObject.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/words/Letters.h"

namespace quarn::lexorb {

class BoardStat;
class TaskLetterProbMultiplier;
class VocabularySymbolStat;

// Draws the letter of each new cell.
class ValueGenerator : public io::Object {
public:
    // Replaces the weight of a letter in the table; other letters are ignored.
    virtual void set_probability(char letter, float weight) = 0;
    // The letter's weight, 0.0 for a letter not in the table.
    virtual float probability(char letter) const = 0;
    // A letter drawn by weight; 0 when the table is empty.
    virtual char generate() = 0;
};

// The data files the generator reads when it is built.
struct GeneratorFiles {
    std::string levels; // symbols_prob
    std::string local;  // root/symbols_multiplier
    // "xml/levels.xml" and the language's local settings file.
    static GeneratorFiles game();
};

// Letters by their share of the dictionary's letters, with the levels file's overrides
// (the star among them), the language's factors, and at each draw the letters the tasks
// need pushed up and those crowding the board held back.
class SymbolStatValueGenerator : public ValueGenerator {
public:
    using Entry = std::pair<char, float>;

    // Empty, for loading.
    SymbolStatValueGenerator() = default;
    SymbolStatValueGenerator(const VocabularySymbolStat& stat, std::weak_ptr<TaskLetterProbMultiplier> task,
                             std::weak_ptr<BoardStat> board);
    SymbolStatValueGenerator(const VocabularySymbolStat& stat, std::weak_ptr<TaskLetterProbMultiplier> task,
                             std::weak_ptr<BoardStat> board, const GeneratorFiles& files);

    // Record version 0; the entries (per entry u32 0, letter, weight); the overrides;
    // the task multiplier and the board statistics as weak references; the maximum
    // weight.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    void set_probability(char letter, float weight) override;
    float probability(char letter) const override;
    // Throws "can't generate cell value" when every weight is 0.
    char generate() override;

    const std::vector<Entry>& entries() const { return entries_; }
    const LetterWeights& overrides() const { return overrides_; }
    float max_weight() const { return max_weight_; }

private:
    void read_overrides(const std::string& levels_file);
    void apply_local_factors(const std::string& local_file);

    std::vector<Entry> entries_;
    LetterWeights overrides_;
    float max_weight_ = 0.0f;
    std::weak_ptr<TaskLetterProbMultiplier> task_;
    std::weak_ptr<BoardStat> board_;
};

} // namespace quarn::lexorb
