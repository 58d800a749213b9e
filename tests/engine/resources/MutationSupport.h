#pragma once
// Deterministic byte mutations for the fuzz tests: the same seed gives the same copies.
#include <cstdint>
#include <string>

namespace mutation {

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : state_(seed) {}

    std::uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

    // A copy of the input with one to four random edits: bit flips, byte overwrites
    // with interesting values, truncation, insertion, deletion or a duplicated run.
    std::string mutate(const std::string& in)
    {
        std::string s = in;
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t n = s.size();
            const std::size_t at = n ? next() % n : 0;
            switch (next() % 7) {
            case 0:
                if (n)
                    s[at] = static_cast<char>(s[at] ^ (1u << (next() % 8)));
                break;
            case 1: {
                static const unsigned char interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x20, 0x3C, 0x3E};
                if (n)
                    s[at] = static_cast<char>(interesting[next() % sizeof interesting]);
                break;
            }
            case 2:
                if (n)
                    s[at] = static_cast<char>(next());
                break;
            case 3:
                s.resize(n ? next() % n : 0);
                break;
            case 4:
                s.insert(at, 1 + next() % 8, static_cast<char>(next()));
                break;
            case 5:
                if (n)
                    s.erase(at, 1 + next() % 8);
                break;
            case 6:
                if (n) {
                    const std::size_t len = 1 + next() % 16;
                    s.insert(next() % (n + 1), s.substr(at, len));
                }
                break;
            }
        }
        return s;
    }

private:
    std::uint32_t state_;
};

} // namespace mutation
