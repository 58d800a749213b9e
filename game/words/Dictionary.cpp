/*
 * Reads a file of one word per line in 64 KiB chunks into lists grouped by word length, keeping
 * file order, and logs the problems it meets. Lookups scan the list of the pattern's length, or,
 * for a pattern without a star, use a set of views into those lists that is built at the first
 * such lookup. shared holds one process-wide table, and game fills it from the language's file
 * while it is empty, so an empty or unreadable file is read again at every call.
 */
#include "game/words/Dictionary.h"

#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace quarn::lexorb {

namespace {

// Used with unique_ptr so the file is closed on every return and on exceptions; unique_ptr never
// calls it for a null pointer.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

void Dictionary::clear()
{
    // The index holds views into the word lists' storage, so it is dropped together with them and
    // rebuilt on the next lookup without a star.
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
        // The file is read in chunks; a line cut by a chunk's end is carried over to the
        // next one, which the limit on line length keeps small.
        constexpr std::size_t chunk = 1 << 16;
        // A carried partial line is at most max_line_length+1 = 1024 bytes, and a chunk is read in
        // after it, so 65536+1023+2 bytes always hold both.
        std::vector<char> buffer(chunk + max_line_length + 2);
        // Caches each length's list so most lines skip the map lookup. Map nodes stay in place
        // when others are added, and a word is at most 1023 bytes long, so its index stays within
        // the 1024 slots.
        std::array<Words*, max_line_length + 1> lists{};
        int line_number = 0;
        // False when the line ends the reading.
        auto take_line = [&](const char* line, std::size_t length) {
            ++line_number;
            // The file is read as text: a CR before the line end belongs to the line end.
            if (length > 0 && line[length - 1] == '\r')
                --length;
            if (length > max_line_length) {
                log_text(game_log(), "Dictionary line ")
                    << line_number << " is longer than " << max_line_length
                    << " bytes; the words after it are not read: " << path << '\n';
                return false;
            }
            // The word ends at its first NUL byte: "ab\0cd" is stored as "ab" in the list of
            // length 2.
            const std::size_t word_length = ::strnlen(line, length);
            Words*& list = lists[word_length];
            if (!list)
                list = &by_length_.try_emplace(static_cast<std::int32_t>(word_length), word_length).first->second;
            list->push_back(line);
            return true;
        };
        std::size_t carried = 0;
        bool more = true;
        while (more) {
            const std::size_t got = std::fread(buffer.data() + carried, 1, chunk, file.get());
            // A short read means end of file or an error. A file whose size is an exact multiple
            // of the chunk size ends with one more read of 0 bytes, which still processes the
            // carried bytes.
            const bool at_end = got < chunk;
            const char* at = buffer.data();
            const char* const end = at + carried + got;
            carried = 0;
            while (more && at < end) {
                const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
                if (newline) {
                    more = take_line(at, newline - at);
                    at = newline + 1;
                } else if (at_end || static_cast<std::size_t>(end - at) > max_line_length + 1) {
                    // The last line, or one already too long to end in time.
                    more = take_line(at, end - at);
                    at = end;
                } else {
                    carried = end - at;
                    // The source and destination may overlap, hence memmove.
                    std::memmove(buffer.data(), at, carried);
                    at = end;
                }
            }
            if (at_end) {
                if (std::ferror(file.get()))
                    log_text(game_log(), "The dictionary could not be read to its end: ") << path << '\n';
                more = false;
            }
        }
    } catch (const std::exception& error) {
        log_text(game_log(), "Reading the dictionary failed: ") << path << ": " << error.what() << '\n';
    }
    // True once the file has opened, even when a long line or an exception stopped the reading
    // early; those cases are only logged.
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
        // Only a '*' in the pattern is a wildcard; a '*' in the word must be matched by a '*'.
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
        for (std::size_t i = 0; i < entry.second.size(); ++i)
            index_.insert(entry.second[i]);
    }
    indexed_ = true;
}

std::string Dictionary::find(std::string_view pattern) const
{
    // Without a star, the only word that can match is one equal to the pattern, so a hash lookup
    // replaces the scan.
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
    // Scans in file order, so the first matching word of that length is returned.
    for (std::size_t i = 0; i < words->size(); ++i) {
        if (matches(pattern, (*words)[i]))
            return std::string((*words)[i]);
    }
    return {};
}

Dictionary& Dictionary::shared()
{
    // A function-local static, created once at its first use.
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
