#pragma once
#include "core/StreamObject.h"

#include <memory>
#include <string>
#include <vector>

#include "game/words/Dictionary.h"

namespace quarn::lexorb {

// What the vocabulary asks of the current tasks: the words of the tasks that ask for
// one given word, in the order of the tasks. The task level implements it.
class TaskWordSource : public io::Object {
public:
    virtual void task_words(std::vector<std::string>& out) const = 0;
};

// The dictionary of the current language, task words first.
class Vocabulary : public io::Object {
public:
    // The word the pattern matches ('*' matches any letter) with the real letters at the
    // star positions; "" when none does.
    virtual std::string find(const std::string& pattern) = 0;
    // Iterates over the whole dictionary, shortest length first, file order within a
    // length; false when there is no (further) word.
    virtual bool first_word(std::string& word) = 0;
    virtual bool next_word(std::string& word) = 0;
    // A random dictionary word of that length, "" when there is none.
    virtual std::string random_word(int length) = 0;
};

class SimpleVocabulary : public Vocabulary {
public:
    // Both read the game's dictionary unless it is already loaded.
    SimpleVocabulary();
    explicit SimpleVocabulary(std::weak_ptr<TaskWordSource> level);
    // Over a dictionary of the caller's, which must outlive the vocabulary.
    SimpleVocabulary(std::weak_ptr<TaskWordSource> level, const Dictionary& dictionary);

    // Record version 0, then the level link as a weak reference.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    std::string find(const std::string& pattern) override;
    bool first_word(std::string& word) override;
    bool next_word(std::string& word) override;
    std::string random_word(int length) override;

    const std::weak_ptr<TaskWordSource>& level() const { return level_; }

private:
    const Dictionary* dictionary_;
    Dictionary::WordsByLength::const_iterator list_;
    std::int32_t index_ = 0;
    std::weak_ptr<TaskWordSource> level_;
};

} // namespace quarn::lexorb
