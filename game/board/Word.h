#pragma once
#include "core/StreamObject.h"
#include "game/board/Cell.h"

#include <memory>
#include <string>

namespace quarn::lexorb {

class VocabularySymbolStat;
class Vocabulary;

// The word being spelt on the board.
class Word : public io::Object {
public:
    virtual const CellList& cells() const = 0;
    // The resolved letters: stars replaced by the letters of the word found.
    virtual std::string letters() const = 0;
    virtual bool equals(const std::string& text) const = 0;
    virtual void append(const CellRef& cell) = 0;
    virtual void remove(const CellRef& cell) = 0;
    virtual void clear() = 0;
    // False when the cell is already the hovered one.
    virtual bool set_hovered(const CellRef& cell) = 0;
    virtual void swap(const CellRef& a, const CellRef& b) = 0;
    virtual void set_swap_enabled(bool enabled) = 0;
    // Cached until the word changes.
    virtual bool validate() = 0;
};

// The word's own cells (copies of board cells) with the letters they were typed with.
class SimpleWord : public Word {
public:
    // For loading: swap disabled.
    SimpleWord() = default;
    SimpleWord(std::shared_ptr<Vocabulary> vocabulary, std::weak_ptr<VocabularySymbolStat> stats);

    // Refuses a saved word whose cells and typed letters differ in number.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    const CellList& cells() const override { return cells_; }
    std::string letters() const override { return resolved_; }
    bool equals(const std::string& text) const override { return resolved_ == text; }
    void append(const CellRef& cell) override;
    void remove(const CellRef& cell) override;
    void clear() override;
    bool set_hovered(const CellRef& cell) override;
    void swap(const CellRef& a, const CellRef& b) override;
    void set_swap_enabled(bool enabled) override { swap_enabled_ = enabled; }
    bool validate() override;

    const std::string& typed_letters() const { return typed_; }
    bool swap_enabled() const { return swap_enabled_; }
    const CellRef& hovered() const { return hovered_; }
    // The dictionary the word is checked against (task words first).
    const std::shared_ptr<Vocabulary>& vocabulary() const { return vocabulary_; }

private:
    std::shared_ptr<Vocabulary> vocabulary_;
    std::weak_ptr<VocabularySymbolStat> stats_;
    CellList cells_;
    std::string typed_;
    CellRef hovered_;
    bool swap_enabled_ = false;
    std::string resolved_;
    bool needs_validation_ = true;
    bool valid_ = false;
};

} // namespace quarn::lexorb
