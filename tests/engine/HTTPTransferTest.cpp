#include "engine/HTTPTransfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

namespace Zesty {
namespace {

using testsupport::LoopbackServer;

// Waits for the worker to end; the result then.
std::int32_t Finish(HTTPTransfer& transfer)
{
    // Polls at most 1000 times at 10 ms, so it waits about 10 s at the longest. It returns result
    // even if the worker is still running, so a hung transfer fails the comparison instead of
    // blocking the test.
    for (int i = 0; i < 1000 && transfer.threadRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return transfer.result;
}

std::string Target(const LoopbackServer& server)
{
    return "127.0.0.1:" + std::to_string(server.port());
}

// One table row: name becomes the test name suffix, response is sent byte for byte, result is the
// expected final code, and content is checked only when result is TransferDone.
struct ResponseCase {
    const char* name;
    std::string response;
    std::int32_t result;
    std::string content;
};

class HTTPTransferResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(HTTPTransferResponse, EndsWithItsResultAndContent)
{
    const ResponseCase& c = GetParam();
    LoopbackServer server(c.response);
    HTTPTransfer transfer;
    // A request with no headers: the server stops reading at the blank line, since there is no
    // Content-Length, and then sends the row's bytes.
    transfer.StartRaw(Target(server), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Finish(transfer), c.result);
    // Failure rows make no claim about content, so it is compared only for rows that end in
    // TransferDone.
    if (c.result == TransferDone) {
        EXPECT_EQ(transfer.content, c.content);
    }
    // inProgress must be cleared whatever the outcome, success or error.
    EXPECT_FALSE(transfer.inProgress);
}

// A response cut off anywhere (inside the headers, before the blank line, short of its
// Content-Length, inside a chunk or before the zero chunk) gives TransferHttpError rather than a
// partial success. Without a length or chunks the body runs until close, and with Content-Length:
// 5 only "hello" of the 14 body bytes is kept. In TwoChunks the hex size A is ten, so the chunks
// give "abc" then "0123456789". A missing status line, an empty reply, a non-hex chunk size, a
// negative length or a length of eleven digits also give TransferHttpError.
const ResponseCase kResponses[] = {
    {"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", TransferNotFound, ""},
    {"ServerError", "HTTP/1.1 500 Internal Server Error\r\n\r\n", TransferHttpError, ""},
    {"BodyUntilClose", "HTTP/1.1 200 OK\r\n\r\nthe whole body", TransferDone, "the whole body"},
    {"BodyByLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", TransferDone, "hello"},
    {"EmptyBodyByLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", TransferDone, ""},
    {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", TransferDone, "hello"},
    {"TwoChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n3\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n",
     TransferDone, "abc0123456789"},
    {"CutInHeaders", "HTTP/1.1 200 OK\r\nContent-Le", TransferHttpError, ""},
    {"CutBeforeBlankLine", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", TransferHttpError, ""},
    {"CutInBody", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", TransferHttpError, ""},
    {"CutInChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", TransferHttpError, ""},
    {"CutBeforeLastChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", TransferHttpError, ""},
    {"NoStatusLine", "Content-Length: 2\r\n\r\nhi", TransferHttpError, ""},
    {"NothingAtAll", "", TransferHttpError, ""},
    {"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", TransferHttpError,
     ""},
    {"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", TransferHttpError, ""},
    {"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nhello", TransferHttpError, ""},
};

// Names each instance after its row, so a failure reads as
// Cases/HTTPTransferResponse.EndsWithItsResultAndContent/CutInBody.
INSTANTIATE_TEST_SUITE_P(Cases, HTTPTransferResponse, testing::ValuesIn(kResponses),
                         [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

TEST(HTTPTransfer, SendsTheRequestBytesUnchangedToTheNamedPort)
{
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    std::string request = "POST /plush_error.php HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    // The two-argument std::string constructor keeps the NUL byte, which a plain C string would
    // end at. Content-Length: 4 tells the server to read exactly these four body bytes.
    request += std::string("a\0\r\n", 4);
    HTTPTransfer transfer;
    transfer.StartRaw(Target(server), request);
    EXPECT_EQ(Finish(transfer), TransferDone);
    // request() waits until the server has answered, so the whole request has arrived and can be
    // compared byte for byte.
    EXPECT_EQ(server.request(), request);
    // StartRaw also splits the target into host and port, and contentLength comes from the
    // response's Content-Length header.
    EXPECT_EQ(transfer.host, "127.0.0.1");
    EXPECT_EQ(transfer.port, server.port());
    EXPECT_EQ(transfer.contentLength, 2);
}

TEST(HTTPTransfer, KeepsAtMostOneMebibyteOfBody)
{
    // 1048576 + 1000 = 1049576 bytes are sent. The transfer keeps exactly 1048576 and still ends
    // TransferDone, so the excess is dropped rather than treated as an error.
    const std::size_t size = (1u << 20) + 1000;
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
                          std::string(size, 'x'));
    HTTPTransfer transfer;
    transfer.StartRaw(Target(server), "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Finish(transfer), TransferDone);
    EXPECT_EQ(transfer.content.size(), std::size_t{1} << 20);
}

TEST(HTTPTransfer, ConnectionAndNameFailuresHaveTheirResults)
{
    HTTPTransfer closed;
    int port = 0;
    {
        // The server only lends its port: one transfer connects so that Serve can finish, and the
        // destructor at the end of this block closes the listener.
        LoopbackServer server("");
        port = server.port();
        HTTPTransfer opener;
        opener.StartRaw(Target(server), "x");
        Finish(opener);
    }
    // The port belongs to a server that is already destroyed, so the connection is expected to
    // fail with TransferConnectFailed.
    closed.StartRaw("127.0.0.1:" + std::to_string(port), "x");
    EXPECT_EQ(Finish(closed), TransferConnectFailed);

    HTTPTransfer badPort;
    // Port 0 cannot be connected to, which also gives TransferConnectFailed.
    badPort.StartRaw("127.0.0.1:0", "x");
    EXPECT_EQ(Finish(badPort), TransferConnectFailed);

    HTTPTransfer unknown;
    // A name that cannot be resolved gives TransferHostUnknown, which is kept apart from a refused
    // connection.
    unknown.StartRaw("no..such..host", "x");
    EXPECT_EQ(Finish(unknown), TransferHostUnknown);
}

TEST(HTTPTransfer, AbortEndsARunningTransfer)
{
    // hold keeps the connection open after only "part" of the 100 announced bytes, so the worker
    // stays blocked waiting for the rest of the body.
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart", true);
    HTTPTransfer transfer;
    transfer.StartRaw(Target(server), "GET / HTTP/1.1\r\n\r\n");
    // Returns once the server has sent its reply, so the transfer is known to be in the middle of
    // the body when result is checked.
    server.request();
    EXPECT_EQ(transfer.result, TransferRunning);
    // The test sets both flags before waiting. The worker then ends with TransferAborted instead
    // of the TransferHttpError that a cut body gives, and its connection closes, which lets the
    // held server thread finish.
    transfer.abortRequested = true;
    transfer.stop = true;
    EXPECT_EQ(Finish(transfer), TransferAborted);
}

TEST(HTTPTransfer, TargetsAreSplitIntoHostPortAndPath)
{
    HTTPTransfer transfer;
    // SetTarget alone, with no request sent, fills scheme, host, port and path and sets result to
    // TransferRunning.
    transfer.SetTarget("http://example.org:8080/a/b");
    EXPECT_EQ(transfer.scheme, "http");
    EXPECT_EQ(transfer.host, "example.org");
    EXPECT_EQ(transfer.port, 8080);
    EXPECT_EQ(transfer.path, "/a/b");
    EXPECT_EQ(transfer.result, TransferRunning);
    // With no scheme, port or path, the defaults are port 80 and path "/".
    transfer.SetTarget("reports.example.org");
    EXPECT_EQ(transfer.host, "reports.example.org");
    EXPECT_EQ(transfer.port, 80);
    EXPECT_EQ(transfer.path, "/");
    // Cancel sets the result to TransferIdle, clears url and moves id forward. Demo records kept
    // under the old id therefore no longer match this transfer.
    const std::int32_t before = transfer.id;
    transfer.Cancel();
    EXPECT_EQ(transfer.result, TransferIdle);
    EXPECT_GT(transfer.id, before);
    EXPECT_TRUE(transfer.url.empty());
}

// A demo that hands out and collects record-17 payloads.
class FakeDemo : public TransferDemoLink {
public:
    // One demo record: the id of the transfer it belongs to, its result code and its body.
    struct Record {
        std::int32_t id;
        std::uint8_t result;
        std::string content;
    };
    bool playing = false;
    bool recording = false;
    // due is handed out front first by ReadRecord; written collects every WriteRecord call in
    // order.
    std::vector<Record> due;
    std::vector<Record> written;

    bool IsPlaying() override { return playing; }
    bool IsRecording() override { return recording; }
    // Like the demo: only the front record, and only for its own transfer.
    bool ReadRecord(std::int32_t transferId, std::uint8_t& result, std::string& content) override
    {
        // A record for another id stays at the front and blocks every later record until its own
        // transfer polls; the playback test depends on this.
        if (due.empty() || due.front().id != transferId)
            return false;
        result = due.front().result;
        content = due.front().content;
        due.erase(due.begin());
        return true;
    }
    void WriteRecord(std::int32_t transferId, std::uint8_t result, const std::string& content) override
    {
        written.push_back({transferId, result, content});
    }
};

// Installs the static demo link for one test and resets it to nullptr in the destructor, so a
// failed assertion cannot leave the link set for later tests.
class DemoLinkScope {
public:
    explicit DemoLinkScope(TransferDemoLink* link) { HTTPTransfer::SetDemoLink(link); }
    ~DemoLinkScope() { HTTPTransfer::SetDemoLink(nullptr); }
};

TEST(HTTPTransferDemo, PlaybackTakesTheResultFromTheDemoWithoutAThread)
{
    FakeDemo demo;
    demo.playing = true;
    DemoLinkScope scope(&demo);
    HTTPTransfer transfer;
    // In playback StartRaw starts no worker but still marks the transfer in progress, so the
    // target port is never used.
    transfer.StartRaw("127.0.0.1:1", "request");
    EXPECT_FALSE(transfer.threadRunning);
    EXPECT_TRUE(transfer.inProgress);

    // With no due records the poll changes nothing and the result stays TransferRunning.
    transfer.PollStatus();
    EXPECT_EQ(transfer.result, TransferRunning);

    // Another transfer's record changes nothing and stays for its owner.
    HTTPTransfer other;
    other.StartRaw("127.0.0.1:1", "request");
    // other's record is at the front, so transfer's poll below finds no record of its own and both
    // records stay.
    demo.due = {{other.id, TransferNotFound, "other"}, {transfer.id, TransferDone, "answer"}};
    transfer.PollStatus();
    EXPECT_EQ(transfer.result, TransferRunning);
    ASSERT_EQ(demo.due.size(), 2u);
    // other takes its record from the front, which leaves transfer's record first for the next
    // poll.
    other.PollStatus();
    EXPECT_EQ(other.result, TransferNotFound);
    EXPECT_EQ(other.content, "other");
    transfer.PollStatus();
    EXPECT_TRUE(demo.due.empty());
    EXPECT_EQ(transfer.result, TransferDone);
    EXPECT_EQ(transfer.content, "answer");
    EXPECT_FALSE(transfer.inProgress);
}

TEST(HTTPTransferDemo, RecordingWritesEachNewResultOnce)
{
    FakeDemo demo;
    demo.recording = true;
    DemoLinkScope scope(&demo);
    HTTPTransfer transfer;
    // SetTarget sets TransferRunning. The first poll writes that result; the second writes
    // nothing, because the result has not changed since.
    transfer.SetTarget("host");
    transfer.PollStatus();
    transfer.PollStatus();
    ASSERT_EQ(demo.written.size(), 1u);
    // Changing the result to TransferDone makes the next poll write a second record, and that
    // record carries the current content.
    transfer.content = "body";
    transfer.result = TransferDone;
    transfer.PollStatus();
    ASSERT_EQ(demo.written.size(), 2u);
    EXPECT_EQ(demo.written[0].id, transfer.id);
    EXPECT_EQ(demo.written[0].result, TransferRunning);
    EXPECT_EQ(demo.written[1].result, TransferDone);
    EXPECT_EQ(demo.written[1].content, "body");
}

} // namespace
} // namespace Zesty
