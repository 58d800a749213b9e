#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quarn::lexorb {

// The words of one length in the order of the file, kept end to end: every word of the
// list has the list's length.
class WordList {
public:
    explicit WordList(std::size_t length = 0) : length_(length) {}

    std::size_t length() const { return length_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t index) const { return {bytes_.data() + index * length_, length_}; }

    void push_back(const char* word)
    {
        bytes_.append(word, length_);
        ++count_;
    }

private:
    std::size_t length_;
    std::size_t count_ = 0;
    std::string bytes_;
};

// The words of one language by length, each length's words in the order of the file.
// One process-wide instance serves every vocabulary; tests and tools may make their own.
class Dictionary {
public:
    using Words = WordList;
    using WordsByLength = std::map<std::int32_t, Words>;

    // Longest line the reader takes; a longer one ends the reading.
    static constexpr std::size_t max_line_length = 1023;

    Dictionary() = default;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Replaces the words with those of the file: one word per line (LF or CR LF), kept
    // whole up to its first NUL byte; an empty line is an empty word. False, with the
    // table left empty and the failure logged, when the file cannot be opened.
    bool load(const std::string& path);
    void clear();

    bool empty() const { return by_length_.empty(); }
    const WordsByLength& words_by_length() const { return by_length_; }
    // The words of that length, or null when there are none.
    const Words* words_of_length(std::int32_t length) const;

    // The first word in file order that the pattern matches ('*' matches any byte,
    // every other byte must be equal), "" when none does.
    std::string find(std::string_view pattern) const;

    static bool matches(std::string_view pattern, std::string_view word);

    // The process-wide table.
    static Dictionary& shared();
    // The process-wide table, read from the language's dictionary file while it holds
    // no words (an unreadable file is tried again at the next call).
    static const Dictionary& game();

private:
    void build_index() const;

    WordsByLength by_length_;
    // Every word, for patterns without a star; built at the first such lookup.
    mutable std::unordered_set<std::string_view> index_;
    mutable bool indexed_ = false;
};

} // namespace quarn::lexorb
