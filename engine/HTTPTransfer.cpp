/*
 * Runs one HTTP request per transfer object. SetTarget splits the URL into scheme, host, port and
 * path, and StartRaw stores the prepared request and starts WorkerMain on a thread. The worker
 * opens, resolves, connects, sends and reads, then publishes its outcome in the atomic result.
 * Callers poll PollStatus: during demo playback no thread starts and results come from demo
 * records, and during recording each change of result is written out. Cancel and the destructor
 * set stop and abortRequested and wait on the worker's flags before dropping the thread handle,
 * and each start takes a fresh id so demo records match their transfer.
 */
#include "engine/HTTPTransfer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/ZestyAppBase.h"
#include "platform/net/http.h"
#include "platform/net/tcp.h"

namespace Zesty {

namespace {

// Ids start at 1 and are not reused within a run; fetch_add keeps concurrent takes distinct.
std::atomic<std::int32_t> gNextTransferId{1};
// Set through SetDemoLink; while null, GetDemoLink falls back to the application's demo.
std::atomic<TransferDemoLink*> gDemoLink{nullptr};

// The running application's demo.
class AppDemoLink : public TransferDemoLink {
public:
    bool IsPlaying() override { return gZestyApp && gZestyApp->mPlayingDemo; }
    bool IsRecording() override { return gZestyApp && gZestyApp->mRecordingDemo; }
    // With no application there is no record to read, so this gives false.
    bool ReadRecord(std::int32_t transferId, std::uint8_t& result, std::string& content) override
    {
        return gZestyApp && gZestyApp->ReadDemoHttpRecord(transferId, result, content);
    }
    void WriteRecord(std::int32_t transferId, std::uint8_t result, const std::string& content) override
    {
        if (gZestyApp)
            gZestyApp->WriteDemoHttpRecord(transferId, result, content);
    }
};

// The single instance GetDemoLink hands out when no link has been set.
AppDemoLink gAppDemoLink;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

struct HTTPTransfer::Socket {
    platform::net::TcpSocket tcp;
};

std::int32_t TakeTransferId()
{
    return gNextTransferId.fetch_add(1);
}

void HTTPTransfer::SetDemoLink(TransferDemoLink* link)
{
    gDemoLink = link;
}

TransferDemoLink* HTTPTransfer::GetDemoLink()
{
    TransferDemoLink* link = gDemoLink;
    // A set link wins; otherwise the application's demo if an application exists, else null, which
    // makes PollStatus do nothing.
    return link ? link : gZestyApp ? &gAppDemoLink : nullptr;
}

HTTPTransfer::HTTPTransfer() : id(TakeTransferId()), socket_(std::make_unique<Socket>()) {}

HTTPTransfer::~HTTPTransfer()
{
    // Setting stop ends WaitSocket and the worker's loops at their next check, and abortRequested
    // makes the worker finish with TransferAborted. The wait on threadRunning is needed because
    // the worker uses this object's members until it clears that flag.
    stop = true;
    abortRequested = true;
    while (threadRunning)
        SleepMs(20);
    worker_.reset();
}

void HTTPTransfer::Cancel()
{
    // Only a started worker needs stopping; during playback no thread runs, so inProgress is not
    // awaited here.
    if (threadRunning) {
        abortRequested = true;
        stop = true;
        // PollStatus runs while waiting so a recording demo can still see result changes the
        // worker makes.
        while (inProgress) {
            PollStatus();
            SleepMs(20);
        }
    }
    // The thread handle is dropped only after the worker is done; then the fields are reset and a
    // new id taken, so later demo records cannot match the cancelled transfer.
    worker_.reset();
    result = TransferIdle;
    lastRecorded = TransferIdle;
    id = TakeTransferId();
    content.clear();
    abortRequested = false;
    stop = false;
    url.clear();
    sendData.clear();
    path.clear();
}

void HTTPTransfer::SetTarget(const std::string& target)
{
    // Cancel ends any earlier transfer before its fields are overwritten.
    Cancel();
    id = TakeTransferId();
    url = target;
    abortRequested = false;
    stop = false;
    result = TransferRunning;
    content.clear();
    contentLength = 0;
    port = 80;
    scheme.clear();
    std::size_t start = 0;
    const auto slashes = url.find("//");
    if (url.size() >= 2 && slashes != std::string::npos) {
        scheme = url.substr(0, slashes == 0 ? 0 : slashes - 1);
        start = slashes + 2;
    }
    const auto slash = url.find('/', start);
    if (slash == std::string::npos) {
        host = url.substr(start);
        // A URL with no path requests the root.
        path.assign(1, '/');
    } else {
        host = url.substr(start, slash - start);
        path = url.substr(slash);
    }
    const auto colon = host.find(':');
    if (colon != std::string::npos) {
        // atoi gives 0 for a port that is not a number.
        port = std::atoi(host.c_str() + colon + 1);
        host.erase(colon);
    }
}

void HTTPTransfer::StartRaw(const std::string& target, const std::string& request)
{
    SetTarget(target);
    sendData = request;
    // inProgress is set before the worker exists, so a poller never sees a just-started transfer
    // as finished.
    inProgress = true;
    TransferDemoLink* link = GetDemoLink();
    if (link && link->IsPlaying())
        return; // the result comes from the demo
    // threadRunning is set before the thread starts, so Cancel and the destructor wait for it even
    // if the worker has not run yet.
    threadRunning = true;
    worker_ = std::make_unique<platform::Thread>([this] { WorkerMain(); });
}

void HTTPTransfer::PollStatus()
{
    TransferDemoLink* link = GetDemoLink();
    if (!link)
        return;
    if (link->IsPlaying()) {
        // One record per poll, as the recording wrote at most one per poll.
        std::uint8_t played = 0;
        std::string playedContent;
        // A final result ends the transfer; a record that still shows TransferRunning only updates
        // content.
        if (link->ReadRecord(id, played, playedContent)) {
            content = playedContent;
            result = played;
            lastRecorded = played;
            if (played != TransferRunning)
                inProgress = false;
        }
    } else if (link->IsRecording() && result != lastRecorded) {
        // The result is read once, so the written value and lastRecorded agree even if the worker
        // changes it meanwhile.
        const std::int32_t now = result;
        link->WriteRecord(id, static_cast<std::uint8_t>(now), content);
        lastRecorded = now;
    }
}

// Waits in 100 ms slices so stop is rechecked. It gives false only on a socket error, which also
// fails the transfer; it gives true after stop too, so callers must check stop themselves.
bool HTTPTransfer::WaitSocket(bool forRead, bool forWrite)
{
    while (!stop) {
        const auto state = socket_->tcp.wait(forRead, forWrite, 100);
        if (state == platform::net::TcpSocket::Wait::Error) {
            result = TransferSocketError;
            stop = true;
            return false;
        }
        if (state == platform::net::TcpSocket::Wait::Ready)
            return true;
    }
    return true;
}

void HTTPTransfer::WorkerMain()
{
    using platform::net::HttpResponseReader;
    using platform::net::TcpSocket;
    // fail records the error and sets stop, which skips every later step up to closing the socket.
    auto fail = [this](std::int32_t code) {
        result = code;
        stop = true;
    };
    TcpSocket& tcp = socket_->tcp;
    if (!tcp.open())
        fail(TransferSocketError);

    std::uint32_t address = 0;
    // Each step runs only if no earlier step failed.
    if (!stop && !platform::net::resolve_ipv4(host, address))
        fail(TransferHostUnknown);

    if (!stop) {
        // A pending connect is complete once the socket is writable; its pending error then tells
        // success from failure.
        const auto state = tcp.connect(address, port);
        if (state == TcpSocket::Connect::Failed)
            fail(TransferConnectFailed);
        else if (state == TcpSocket::Connect::Pending && (!WaitSocket(false, true) || (!stop && tcp.pending_error() != 0)))
            fail(TransferConnectFailed);
    }

    while (!stop && !sendData.empty()) {
        WaitSocket(false, true);
        if (stop)
            break;
        const long sent = tcp.send(sendData.data(), sendData.size());
        // A -2 is retried after the next wait; each sent part is erased from sendData until
        // nothing is left.
        if (sent == -2)
            continue;
        if (sent < 1) {
            fail(TransferSendFailed);
            break;
        }
        sendData.erase(0, static_cast<std::size_t>(sent));
    }

    HttpResponseReader reader;
    while (!stop && !reader.finished()) {
        if (!WaitSocket(true, false) || stop)
            break;
        char bytes[256];
        const long got = tcp.receive(bytes, sizeof bytes);
        if (got == -2)
            continue;
        // End of stream or a receive error is handed to the reader as the end of the response.
        if (got < 1)
            reader.finish();
        else
            reader.feed(bytes, static_cast<std::size_t>(got));
        // Updated after every chunk so a poller can watch the expected size.
        contentLength = static_cast<std::int32_t>(reader.content_length());
    }
    // The body is kept and the reader's state mapped to a result only when nothing stopped the
    // transfer.
    if (!stop) {
        content = reader.body();
        switch (reader.state()) {
        case HttpResponseReader::State::Done:
            break;
        case HttpResponseReader::State::NotFound:
            fail(TransferNotFound);
            break;
        default:
            fail(TransferHttpError);
            break;
        }
    }

    tcp.close();
    // An abort overrides any result; otherwise the compare-exchange turns a still running result
    // into TransferDone and leaves any error in place.
    if (abortRequested) {
        result = TransferAborted;
        stop = true;
    } else {
        std::int32_t running = TransferRunning;
        result.compare_exchange_strong(running, TransferDone);
    }
    // inProgress is cleared before threadRunning: Cancel waits on the first and the destructor on
    // the second. The object may be destroyed as soon as threadRunning is false, so nothing
    // follows it.
    inProgress = false;
    threadRunning = false;
}

} // namespace Zesty
