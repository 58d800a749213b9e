#include "game/words/Dictionary.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace quarn::lexorb {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool read_whole_file(std::FILE* file, std::string& data)
{
    constexpr std::size_t chunk = 1 << 16;
    std::size_t used = 0;
    for (;;) {
        data.resize(used + chunk);
        const std::size_t got = std::fread(data.data() + used, 1, chunk, file);
        used += got;
        if (got < chunk)
            break;
    }
    data.resize(used);
    return std::ferror(file) == 0;
}

} // namespace

void Dictionary::clear()
{
    index_.clear();
    indexed_ = false;
    by_length_.clear();
}

bool Dictionary::load(const std::string& path)
{
    clear();
    try {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file) {
            log_text(game_log(), "Can't open the dictionary ") << path << '\n';
            return false;
        }
        std::string data;
        if (!read_whole_file(file.get(), data))
            log_text(game_log(), "The dictionary could not be read to its end: ") << path << '\n';
        file.reset();

        // The list of each length, found without a map lookup per line.
        std::array<Words*, max_line_length + 1> lists{};
        const char* const begin = data.data();
        const char* const end = begin + data.size();
        const char* at = begin;
        int line_number = 0;
        while (at < end) {
            ++line_number;
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* line_end = newline ? newline : end;
            std::size_t length = line_end - at;
            // The file is read as text: a CR before the line end belongs to the line end.
            if (length > 0 && at[length - 1] == '\r')
                --length;
            if (length > max_line_length) {
                log_text(game_log(), "Dictionary line ")
                    << line_number << " is longer than " << max_line_length
                    << " bytes; the words after it are not read: " << path << '\n';
                break;
            }
            const std::size_t word_length = ::strnlen(at, length);
            Words*& list = lists[word_length];
            if (!list)
                list = &by_length_[static_cast<std::int32_t>(word_length)];
            list->emplace_back(at, word_length);
            at = newline ? newline + 1 : end;
        }
    } catch (const std::exception& error) {
        log_text(game_log(), "Reading the dictionary failed: ") << path << ": " << error.what() << '\n';
    }
    return true;
}

const Dictionary::Words* Dictionary::words_of_length(std::int32_t length) const
{
    const auto it = by_length_.find(length);
    return it == by_length_.end() ? nullptr : &it->second;
}

bool Dictionary::matches(std::string_view pattern, std::string_view word)
{
    if (pattern.size() != word.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != word[i] && pattern[i] != '*')
            return false;
    }
    return true;
}

void Dictionary::build_index() const
{
    std::size_t count = 0;
    for (const auto& entry : by_length_)
        count += entry.second.size();
    index_.reserve(count);
    for (const auto& entry : by_length_) {
        for (const std::string& word : entry.second)
            index_.insert(word);
    }
    indexed_ = true;
}

std::string Dictionary::find(std::string_view pattern) const
{
    if (pattern.find('*') == std::string_view::npos) {
        // Without a star the first match is the pattern itself, when it is a word.
        if (!indexed_)
            build_index();
        const auto it = index_.find(pattern);
        return it == index_.end() ? std::string() : std::string(*it);
    }
    const Words* words = words_of_length(static_cast<std::int32_t>(pattern.size()));
    if (!words)
        return {};
    for (const std::string& word : *words) {
        if (matches(pattern, word))
            return word;
    }
    return {};
}

Dictionary& Dictionary::shared()
{
    static Dictionary dictionary;
    return dictionary;
}

const Dictionary& Dictionary::game()
{
    Dictionary& dictionary = shared();
    if (dictionary.empty())
        dictionary.load(dictionary_file_path());
    return dictionary;
}

} // namespace quarn::lexorb
