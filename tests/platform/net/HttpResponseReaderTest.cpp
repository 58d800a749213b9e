/*
 * Tests HttpResponseReader as an incremental parser. Bytes go in through feed() in arbitrary
 * pieces, finish() marks the closed connection, and state() reports the outcome. The tests cover
 * chunked decoding regardless of how the input is split, bodies ended by Content-Length or by the
 * close, identity encoding, limits on lines, headers, chunk sizes and the kept body, and the
 * mapping of status codes to states.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::net {
namespace {

using State = HttpResponseReader::State;

// Feeds the response in pieces of the given size, then the end of the connection.
HttpResponseReader Read(const std::string& response, std::size_t piece, bool close = true)
{
    HttpResponseReader reader;
    // Feeding stops once the reader has finished, and the last piece is trimmed: a 45-byte
    // response in pieces of 7 goes in as six 7s and then a 3.
    for (std::size_t i = 0; i < response.size() && !reader.finished(); i += piece)
        reader.feed(response.data() + i, std::min(piece, response.size() - i));
    // With close false, only a length or the terminating chunk can finish the body.
    if (close)
        reader.finish();
    return reader;
}

TEST(HttpResponseReader, TheSameResultWhateverThePieces)
{
    // Chunk sizes are hex: 5, then 1A (26), then 0 to end.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1A\r\n" +
                                std::string(26, 'z') + "\r\n0\r\n\r\n";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
        const auto reader = Read(chunked, piece);
        EXPECT_EQ(reader.state(), State::Done) << piece;
        EXPECT_EQ(reader.body(), "hello" + std::string(26, 'z')) << piece;
    }
}

TEST(HttpResponseReader, ALengthEndsTheBodyWithoutTheClose)
{
    const auto reader = Read("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc", 5, false);
    EXPECT_EQ(reader.state(), State::Done);
    EXPECT_EQ(reader.content_length(), 3);
    EXPECT_EQ(reader.body(), "abc");
    // Without a length only the close ends it.
    const auto open = Read("HTTP/1.1 200 OK\r\n\r\nabc", 5, false);
    // Without a length or a close, the reader is still reading the body.
    EXPECT_EQ(open.state(), State::Body);
}

TEST(HttpResponseReader, IdentityIsNotChunked)
{
    const auto reader = Read("HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n5\r\nhi", 64);
    EXPECT_FALSE(reader.chunked());
    // Under identity the body is taken raw, chunk-like bytes included.
    EXPECT_EQ(reader.body(), "5\r\nhi");
}

TEST(HttpResponseReader, OverlongLinesAndHeadersAreRefused)
{
    EXPECT_EQ(Read("HTTP/1.1 200 OK\r\nX: " + std::string(HttpResponseReader::kMaxLine, 'a') + "\r\n\r\n", 512).state(),
              State::Malformed);
    // An unterminated line longer than kMaxLine is refused without waiting for the close.
    EXPECT_EQ(Read("HTTP/1.1 200 OK\r\n" + std::string(HttpResponseReader::kMaxLine + 10, 'a'), 512, false).state(),
              State::Malformed);
    std::string many = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 100; ++i)
        many += "X-Header: " + std::string(1000, 'b') + "\r\n";
    // A hundred header lines of about 1 KB each must also be refused.
    EXPECT_EQ(Read(many + "\r\n", 4096).state(), State::Malformed);
}

TEST(HttpResponseReader, ALineAtTheLimitGetsTheSameAnswerWhereverItsBytesAreCut)
{
    struct Case {
        std::size_t lineLength;
        State expected;
    };
    for (const Case c : {Case{HttpResponseReader::kMaxLine, State::Done}, Case{HttpResponseReader::kMaxLine + 1, State::Malformed}}) {
        const std::string head = "HTTP/1.1 200 OK\r\n";
        // The line length includes "X: ", so exactly lineLength bytes come before the CR, which
        // sits at offset cr.
        const std::string response = head + "X: " + std::string(c.lineLength - 3, 'a') + "\r\n\r\n";
        const std::size_t cr = head.size() + c.lineLength;
        // Cut before the CR, between the CR and the LF, and after the LF.
        for (const std::size_t cut : {cr, cr + 1, cr + 2}) {
            HttpResponseReader reader;
            reader.feed(response.data(), cut);
            reader.feed(response.data() + cut, response.size() - cut);
            reader.finish();
            // The cut is reported relative to the CR: 0, 1 or 2.
            EXPECT_EQ(reader.state(), c.expected) << "line of " << c.lineLength << ", cut at " << cut - cr;
        }
        EXPECT_EQ(Read(response, response.size()).state(), c.expected) << "line of " << c.lineLength << " in one piece";
    }
}

TEST(HttpResponseReader, AChunkSizeBeyondRangeIsRefused)
{
    // Ten hex digits of F are out of range; in the second response the chunk data is followed by
    // bytes other than CRLF.
    EXPECT_EQ(Read("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", 64).state(), State::Malformed);
    EXPECT_EQ(Read("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", 64).state(),
              State::Malformed);
}

TEST(HttpResponseReader, KeepsOneMebibyteAndReadsTheRest)
{
    // Five bytes past the limit are read and dropped: the state is Done, and the body keeps only
    // kMaxKeptBody bytes.
    const std::size_t size = HttpResponseReader::kMaxKeptBody + 5;
    const auto reader = Read("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
                                 std::string(size, 'q'),
                             65536, false);
    EXPECT_EQ(reader.state(), State::Done);
    EXPECT_EQ(reader.body().size(), HttpResponseReader::kMaxKeptBody);
}

TEST(HttpResponseReader, TheStatusDecides)
{
    // A status line alone decides: 404 gives NotFound, a redirect or an unparsable status gives
    // HttpError, and only 200 with its headers ended and the connection closed gives Done.
    EXPECT_EQ(Read("HTTP/1.1 404 Not Found\r\n", 64, false).state(), State::NotFound);
    EXPECT_EQ(Read("HTTP/1.1 301 Moved\r\n", 64, false).state(), State::HttpError);
    EXPECT_EQ(Read("HTTP/1.1 2\r\n", 64, false).state(), State::HttpError);
    EXPECT_EQ(Read("HTTP/1.1 200\r\n\r\n", 64).state(), State::Done);
}

} // namespace
} // namespace platform::net
