// The dictionary against references measured in the same run. Loading is compared with
// fopen/fread of the same file split into lines (counter load_over_fread: dictionary
// time / reference time, at most 3). Lookups report how many a second a pattern without
// a star gets (at least a million) and the microseconds a pattern with two stars takes
// (at most 1000, for the slowest of 256 patterns). The word list is the one the game's dictionary is made from, filtered
// the same way; without it, generated words of the same lengths stand in.
#include <benchmark/benchmark.h>

#include "game/words/Dictionary.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using quarn::lexorb::Dictionary;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::vector<std::string> word_list()
{
    std::vector<std::string> words;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string word; std::getline(in, word);) {
        bool plain = word.size() >= 3 && word.size() <= 8;
        for (char c : word)
            plain = plain && c >= 'a' && c <= 'z';
        if (plain)
            words.push_back(word);
    }
    if (words.empty()) {
        std::mt19937 random(5);
        for (int i = 0; i < 35000; ++i) {
            std::string word(3 + random() % 6, ' ');
            for (char& c : word)
                c = static_cast<char>('a' + random() % 26);
            words.push_back(word);
        }
    }
    return words;
}

struct Fixture {
    std::string folder = platform::temp_folder() + "/lexorb-dictionary-bench";
    std::string path = folder + "/diction.en.lx";
    std::vector<std::string> words = word_list();

    Fixture()
    {
        platform::make_folders(folder);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (const std::string& word : words) {
            std::fwrite(word.data(), 1, word.size(), f);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    ~Fixture()
    {
        platform::delete_file(path);
        platform::remove_folder(folder);
    }
};

// The reference: the whole file read and cut into its lines.
std::size_t fread_and_split(const std::string& path, std::string& data, std::vector<std::string_view>& lines)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    data.resize(static_cast<std::size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const std::size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    lines.clear();
    const char* at = data.data();
    const char* end = at + got;
    while (at < end) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* line_end = newline ? newline : end;
        lines.emplace_back(at, line_end - at);
        at = newline ? newline + 1 : end;
    }
    return lines.size();
}

void BM_DictionaryLoad(benchmark::State& state)
{
    Fixture fixture;
    std::string data;
    std::vector<std::string_view> lines;
    double load_time = 0, reference_time = 0;
    bool read = true;
    for (auto _ : state) {
        // The game loads into an empty table once; taking the words down is not timed.
        auto dictionary = std::make_unique<Dictionary>();
        const auto t0 = Clock::now();
        dictionary->load(fixture.path);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(fread_and_split(fixture.path, data, lines));
        const auto t2 = Clock::now();
        load_time += seconds(t0, t1);
        reference_time += seconds(t1, t2);
        read = read && dictionary->words_of_length(5) != nullptr;
        dictionary.reset();
    }
    if (lines.size() != fixture.words.size() || !read)
        state.SkipWithError("the dictionary did not read the words");
    state.counters["words"] = static_cast<double>(lines.size());
    state.counters["load_over_fread"] = load_time / reference_time;
    state.counters["load_ms"] = load_time * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond);

// Lookups of patterns made from dictionary words, half of them with one letter changed
// so that they miss.
std::vector<std::string> patterns(const std::vector<std::string>& words, int stars, std::size_t count)
{
    std::mt19937 random(11);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string pattern = words[random() % words.size()];
        if (i % 2 == 1)
            pattern[random() % pattern.size()] = 'q';
        for (int s = 0; s < stars; ++s)
            pattern[random() % pattern.size()] = '*';
        out.push_back(pattern);
    }
    return out;
}

void BM_FindWithoutStar(benchmark::State& state)
{
    Fixture fixture;
    Dictionary dictionary;
    dictionary.load(fixture.path);
    const std::vector<std::string> queries = patterns(fixture.words, 0, 4096);
    dictionary.find(queries.front()); // builds the index outside the timing
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const std::string word = dictionary.find(queries[i++ & 4095]);
        found += word.empty() ? 0 : 1;
        benchmark::DoNotOptimize(word.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["lookups_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindWithoutStar);

void BM_FindWithTwoStars(benchmark::State& state)
{
    Fixture fixture;
    Dictionary dictionary;
    dictionary.load(fixture.path);
    const std::vector<std::string> queries = patterns(fixture.words, 2, 256);
    // Each pattern's mean time; the slowest pattern is reported (a single sample may
    // include the thread being preempted).
    std::vector<double> total(256, 0.0);
    std::vector<double> runs(256, 0.0);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t q = i++ & 255;
        const auto t0 = Clock::now();
        const std::string word = dictionary.find(queries[q]);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(word.data());
        total[q] += seconds(t0, t1);
        runs[q] += 1.0;
    }
    double slowest = 0;
    for (std::size_t q = 0; q < 256; ++q)
        slowest = std::max(slowest, runs[q] > 0 ? total[q] / runs[q] : 0.0);
    state.counters["slowest_pattern_us"] = slowest * 1e6;
}
BENCHMARK(BM_FindWithTwoStars)->Unit(benchmark::kMicrosecond);

// Building the index for patterns without a star happens once, at the first such lookup.
void BM_FirstExactLookupBuildsTheIndex(benchmark::State& state)
{
    Fixture fixture;
    Dictionary dictionary;
    for (auto _ : state) {
        state.PauseTiming();
        dictionary.load(fixture.path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dictionary.find("house").data());
    }
}
BENCHMARK(BM_FirstExactLookupBuildsTheIndex)->Unit(benchmark::kMillisecond);

} // namespace
