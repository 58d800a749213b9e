// Makes the game's dictionary from a system word list:
//   dictgen <word list> <lengths file> <out>
#include "tools/lib/Dictionary.h"
#include "tools/lib/Picture.h"

#include <cstdio>
#include <fstream>

using namespace lexorb::tools;

// Exit status 2 means a wrong argument count, 1 means any read, parse, filter or write failure,
// and 0 means success.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dictgen <word list> <lengths file> <out>\n");
        return 2;
    }
    std::string text;
    std::string error;
    std::ifstream list(argv[1], std::ios::binary);
    // The word list is only opened here and later read line by line by filter_words, while the
    // lengths file is read whole into text; if both fail, the message names the word list.
    if (!list || !read_file(argv[2], text, error)) {
        std::fprintf(stderr, "dictgen: %s\n", !list ? (std::string("Cannot read ") + argv[1]).c_str() : error.c_str());
        return 1;
    }
    WordLengths lengths;
    if (!parse_word_lengths(text, lengths, error)) {
        std::fprintf(stderr, "dictgen: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::vector<std::string> words = filter_words(list, lengths);
    // An empty result counts as a failure, so no empty dictionary is ever written.
    if (words.empty()) {
        std::fprintf(stderr, "dictgen: %s gave no words\n", argv[1]);
        return 1;
    }
    // The whole dictionary text is built in memory and handed to one write of the output path.
    if (!write_file_atomic(argv[3], dictionary_text(words), error)) {
        std::fprintf(stderr, "dictgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
