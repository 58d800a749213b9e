#pragma once
// Fixtures shared by the words suites: dictionaries and data files written to a
// temporary folder, the log of the game, and stand-ins for the board and the tasks.
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"
#include "game/words/Dictionary.h"
#include "game/words/SymbolStat.h"
#include "game/words/Vocabulary.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wordstest {

// Collects what the game logs while it lives.
using LogSink = gametest::GameLogSink;

// A dictionary read from a file holding exactly these bytes.
inline void load_bytes(quarn::lexorb::Dictionary& dictionary, const std::string& bytes)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("diction.lx");
    testsupport::write_file(path, bytes);
    dictionary.load(path);
}

inline void load_words(quarn::lexorb::Dictionary& dictionary, const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words)
        bytes += word + "\n";
    load_bytes(dictionary, bytes);
}

// Every word of an iteration, in its order.
inline std::vector<std::string> iterate(quarn::lexorb::Vocabulary& vocabulary)
{
    std::vector<std::string> words;
    std::string word;
    for (bool more = vocabulary.first_word(word); more; more = vocabulary.next_word(word))
        words.push_back(word);
    return words;
}

// The board's visible letters, one byte per cell.
class FakeBoard : public quarn::lexorb::BoardLetters {
public:
    void save(quarn::io::OStream& out) const override { out.write_string(letters); }
    void load(quarn::io::IStream& in) override { in.read_string(letters); }
    Count count_letter(char letter) const override
    {
        Count count;
        count.visible = static_cast<int>(letters.size());
        for (char c : letters)
            count.with_letter += c == letter ? 1 : 0;
        return count;
    }
    std::string letters;
};

// The letters the current tasks still need.
class FakeDemand : public quarn::lexorb::LetterDemandSource {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    int letter_demand(char letter) const override
    {
        const auto it = demand.find(letter);
        return it == demand.end() ? 0 : it->second;
    }
    std::map<char, int> demand;
};

// The words of the current word tasks.
class FakeTaskWords : public quarn::lexorb::TaskWordSource {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    void task_words(std::vector<std::string>& out) const override { out = words; }
    std::vector<std::string> words;
};

} // namespace wordstest
