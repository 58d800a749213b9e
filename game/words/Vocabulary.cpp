/*
 * Answers word queries for the game over one dictionary, putting the current tasks' words ahead of
 * it. find first tries each word the level link reports, in task order, and only then asks the
 * dictionary. first_word and next_word walk the dictionary's length table with a list iterator and
 * an index into that list, so first_word must run before next_word yields anything. Only the level
 * link is saved, so a loaded vocabulary starts with no walk in progress.
 */
#include "game/words/Vocabulary.h"

#include "core/Factory.h"
#include "core/Random.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "platform/system/crt_random.h"

#include <cstdint>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleVocabulary, "class quarn::lexorb::SimpleVocabulary");

namespace {

constexpr std::uint32_t record_version = 0;

} // namespace

SimpleVocabulary::SimpleVocabulary() : SimpleVocabulary(std::weak_ptr<TaskWordSource>()) {}

SimpleVocabulary::SimpleVocabulary(std::weak_ptr<TaskWordSource> level)
    : SimpleVocabulary(std::move(level), Dictionary::game())
{
}

// list_ starts at the table's end, so a next_word called before any first_word returns false.
SimpleVocabulary::SimpleVocabulary(std::weak_ptr<TaskWordSource> level, const Dictionary& dictionary)
    : dictionary_(&dictionary), list_(dictionary.words_by_length().end()), level_(std::move(level))
{
}

void SimpleVocabulary::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_weak(out, level_);
}

void SimpleVocabulary::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, level_);
}

// A matching task word wins even when the dictionary also has a word for the pattern.
std::string SimpleVocabulary::find(const std::string& pattern)
{
    // An expired level link has no task words.
    if (const std::shared_ptr<TaskWordSource> level = level_.lock()) {
        std::vector<std::string> words;
        level->task_words(words);
        for (const std::string& word : words) {
            if (Dictionary::matches(pattern, word))
                return word;
        }
    }
    // Reached with no level, an expired level or no task word matching.
    return dictionary_->find(pattern);
}

bool SimpleVocabulary::first_word(std::string& word)
{
    const auto& table = dictionary_->words_by_length();
    list_ = table.begin();
    index_ = 0;
    // Lists exist only for lengths that occur, so the first list has a word.
    if (list_ == table.end() || list_->second.empty())
        return false;
    word = list_->second[0];
    return true;
}

bool SimpleVocabulary::next_word(std::string& word)
{
    const auto& table = dictionary_->words_by_length();
    if (list_ == table.end())
        return false;
    ++index_;
    // A while rather than an if, so that any empty list after the current one is stepped over;
    // e.g. stepping past index 1 of a two-word list moves to index 0 of the next list that has a
    // word.
    while (static_cast<std::size_t>(index_) >= list_->second.size()) {
        ++list_;
        index_ = 0;
        if (list_ == table.end())
            return false;
    }
    word = list_->second[static_cast<std::size_t>(index_)];
    return true;
}

std::string SimpleVocabulary::random_word(int length)
{
    const Dictionary::Words* words = dictionary_->words_of_length(length);
    if (!words || words->empty())
        return {};
    // A value is drawn even for a single word, as for any other list.
    const int index = random_index_of(platform::crt_rand(), static_cast<int>(words->size()));
    return std::string((*words)[static_cast<std::size_t>(index)]);
}

} // namespace quarn::lexorb
