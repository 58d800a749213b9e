/*
 * Turns a plain word list into the game's dictionary in three steps that dictgen calls in order.
 * parse_word_lengths reads the shortest and longest bounds from a small key and value text.
 * filter_words streams the list and keeps lowercase words within those bounds, dropping repeats
 * and keeping first-seen order. dictionary_text then joins the survivors. No state is shared
 * between the functions; only the WordLengths bounds pass from the first step to the second.
 */
#include "tools/lib/Dictionary.h"

#include <set>
#include <sstream>

namespace lexorb::tools {

bool parse_word_lengths(const std::string& text, WordLengths& lengths, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    bool have_shortest = false;
    bool have_longest = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines whose first word starts with '#' are skipped; any text after the
        // number is ignored.
        if (!(words >> key) || key[0] == '#')
            continue;
        int value = 0;
        if (!(words >> value) || value <= 0) {
            error = "A length needs a positive number: " + line;
            return false;
        }
        // A repeated key overwrites the earlier value, so the last one given wins.
        if (key == "shortest") {
            lengths.shortest = value;
            have_shortest = true;
        } else if (key == "longest") {
            lengths.longest = value;
            have_longest = true;
        } else {
            error = "Unknown key " + key;
            return false;
        }
    }
    if (!have_shortest || !have_longest || lengths.shortest > lengths.longest) {
        error = "The lengths need a shortest and a longest value, shortest first";
        return false;
    }
    return true;
}

std::vector<std::string> filter_words(std::istream& list, const WordLengths& lengths)
{
    std::vector<std::string> words;
    std::set<std::string> seen;
    std::string line;
    while (std::getline(list, line)) {
        // Dropping a trailing CR makes CRLF lists measure correctly, so "cat\r" counts as the
        // length-3 word "cat".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const int length = static_cast<int>(line.size());
        if (length < lengths.shortest || length > lengths.longest)
            continue;
        bool letters_only = true;
        for (char c : line)
            letters_only = letters_only && c >= 'a' && c <= 'z';
        // insert's second is false for a word already seen, so only the first copy is kept.
        if (letters_only && seen.insert(line).second)
            words.push_back(line);
    }
    return words;
}

std::string dictionary_text(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words) {
        text += w;
        text += '\n';
    }
    return text;
}

} // namespace lexorb::tools
