#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/thread.h"

namespace Zesty {

// Result codes of a transfer.
enum HTTPResult : std::int32_t {
    TransferDone = 0,
    TransferIdle = 1,
    TransferRunning = 2,
    TransferNotFound = 3,
    TransferHttpError = 4,
    TransferAborted = 5,
    TransferSocketError = 6,
    TransferHostUnknown = 7,
    TransferConnectFailed = 8,
    TransferSendFailed = 9,
};

// What a transfer needs of a running demo: whether it plays or records, the next record
// 17 due now when it belongs to the given transfer (false otherwise, and the record stays
// unread), and writing one.
class TransferDemoLink {
public:
    virtual ~TransferDemoLink() = default;
    virtual bool IsPlaying() = 0;
    virtual bool IsRecording() = 0;
    virtual bool ReadRecord(std::int32_t transferId, std::uint8_t& result, std::string& content) = 0;
    virtual void WriteRecord(std::int32_t transferId, std::uint8_t result, const std::string& content) = 0;
};

// The demo record type of a transfer's progress.
constexpr int kHttpTransferRecord = 17;

// A minimal HTTP/1.1 client: sends a prepared request to host[:port] on a worker thread
// and collects the response body. The flags and the result are shared with the worker
// without locks, so they are atomics.
class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void Cancel();
    void SetTarget(const std::string& url);
    void StartRaw(const std::string& url, const std::string& request);
    void PollStatus();
    bool WaitSocket(bool forRead, bool forWrite);
    void WorkerMain();

    // The demo the transfers follow: the running application's unless one is set here.
    static void SetDemoLink(TransferDemoLink* link);
    static TransferDemoLink* GetDemoLink();

    std::int32_t id = 0;
    std::string sendData;
    std::string url;
    std::string scheme;
    std::string host;
    std::int32_t port = 80;
    std::string path;
    std::atomic<std::int32_t> contentLength{0};
    // Written by the worker before it publishes a final result; read after it.
    std::string content;
    std::atomic<bool> inProgress{false};
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<std::int32_t> result{TransferIdle};
    std::int32_t lastRecorded = TransferIdle;

private:
    struct Socket;
    std::unique_ptr<Socket> socket_;
    std::unique_ptr<platform::Thread> worker_;
};

// Takes the next transfer number (the first is 1).
std::int32_t TakeTransferId();

} // namespace Zesty
