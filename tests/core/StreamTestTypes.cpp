/*
 * Support code for the object-stream tests. It defines the live-instance counters and Misreader's
 * default mode, and builds test bytes: little-endian words, stream headers and hex fixture files.
 * It ends by registering factories for Leaf, Node, Empty and Misreader under their stream names;
 * Stranger gets none here.
 */
#include "StreamTestTypes.h"

#include <cctype>
#include <sstream>

#include "core/Factory.h"
#include "support/TestSupport.h"

namespace streamtest {

int Leaf::alive = 0;
int Node::alive = 0;
// Starts in the short mode: save writes 8 bytes, and load then reads 4 + 3 = 7; with +1 it reads 4
// + 4 + 1 = 9.
int Misreader::read_delta = -1;

// Low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string header(std::uint32_t mode)
{
    // With the default mode 2, the literal text is followed by the bytes 02 00 00 00.
    return "quarn::io::Stream" + u32(mode);
}

std::string hex_fixture(const std::string& name)
{
    std::string bytes;
    std::istringstream lines(testsupport::read_file(testsupport::data_dir() + "/streams/" + name));
    std::string line;
    while (std::getline(lines, line)) {
        for (std::size_t i = 0; i < line.size();) {
            const char c = line[i];
            if (c == '#')
                break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '"') {
                const std::size_t end = line.find('"', i + 1);
                bytes += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                // Each pair of hex digits becomes one byte, so the line "4A 0b" gives 0x4A then
                // 0x0B.
                bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                i += 2;
            }
        }
    }
    return bytes;
}

} // namespace streamtest

QUARN_STREAM_FACTORY(streamtest::Leaf, "class streamtest::Leaf");
QUARN_STREAM_FACTORY(streamtest::Node, "class streamtest::Node");
QUARN_STREAM_FACTORY(streamtest::Empty, "struct streamtest::Empty");
QUARN_STREAM_FACTORY(streamtest::Misreader, "class streamtest::Misreader");
