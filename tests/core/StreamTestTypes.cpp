#include "StreamTestTypes.h"

#include "core/Factory.h"

namespace streamtest {

int Leaf::alive = 0;
int Node::alive = 0;
int Misreader::read_delta = -1;

std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string header(std::uint32_t mode)
{
    return "quarn::io::Stream" + u32(mode);
}

} // namespace streamtest

QUARN_STREAM_FACTORY(streamtest::Leaf, "class streamtest::Leaf");
QUARN_STREAM_FACTORY(streamtest::Node, "class streamtest::Node");
QUARN_STREAM_FACTORY(streamtest::Empty, "struct streamtest::Empty");
QUARN_STREAM_FACTORY(streamtest::Misreader, "class streamtest::Misreader");
