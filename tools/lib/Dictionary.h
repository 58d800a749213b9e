#pragma once
// The game's word list, filtered from a system word list.
#include <istream>
#include <string>
#include <vector>

namespace lexorb::tools {

struct WordLengths {
    int shortest = 0;
    int longest = 0;
};

// Reads "shortest <n>" and "longest <n>" lines ('#' starts a comment line).
bool parse_word_lengths(const std::string& text, WordLengths& lengths, std::string& error);

// The words of the list that the game can use: only the letters a to z (so no proper
// nouns, no apostrophes, no accented letters), lengths within the bounds, each once, in
// the order of the list.
std::vector<std::string> filter_words(std::istream& list, const WordLengths& lengths);

// One word per line, lines ended by LF.
std::string dictionary_text(const std::vector<std::string>& words);

} // namespace lexorb::tools
