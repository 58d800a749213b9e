/*
 * A Word test double that holds only its letters: letters() and equals() answer from the string
 * given at construction, while every board operation does nothing, cells() is always empty and
 * validate() always succeeds.
 */
#pragma once
// A submitted word that only knows its letters, for listeners that react to words.
#include "core/ObjectStream.h"
#include "game/board/Word.h"

#include <string>
#include <utility>

namespace gametest {

class LettersWord : public quarn::lexorb::Word {
public:
    explicit LettersWord(std::string letters) : letters_(std::move(letters)) {}
    // Writes one zero u32 and load reads nothing, so a save and load does not bring the letters
    // back.
    void save(quarn::io::OStream& out) const override { out.write_u32(0); }
    void load(quarn::io::IStream&) override {}
    const quarn::lexorb::CellList& cells() const override { return cells_; }
    std::string letters() const override { return letters_; }
    bool equals(const std::string& text) const override { return text == letters_; }
    void append(const quarn::lexorb::CellRef&) override {}
    void remove(const quarn::lexorb::CellRef&) override {}
    void clear() override {}
    bool set_hovered(const quarn::lexorb::CellRef&) override { return false; }
    void swap(const quarn::lexorb::CellRef&, const quarn::lexorb::CellRef&) override {}
    void set_swap_enabled(bool) override {}
    bool validate() override { return true; }

private:
    std::string letters_;
    quarn::lexorb::CellList cells_;
};

} // namespace gametest
