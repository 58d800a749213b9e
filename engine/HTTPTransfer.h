#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/misc/Buffer.h"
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

// What a transfer needs of a running demo: whether it plays or records, the next due
// record of a type (positioned after its type), and a record to write.
class TransferDemoLink {
public:
    virtual ~TransferDemoLink() = default;
    virtual bool IsPlaying() = 0;
    virtual bool IsRecording() = 0;
    // The demo stream at the payload of the next record when that record is due now,
    // not consumed yet and of this type; null otherwise.
    virtual Buffer* DueRecord(int type) = 0;
    virtual void RecordConsumed() = 0;
    // Puts the read position back to the start of the due record.
    virtual void RewindRecord() = 0;
    // The stream with a record header and type already written; EndRecord closes it.
    virtual Buffer& BeginRecord(int type) = 0;
    virtual void EndRecord() = 0;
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

    // Record 17's payload after its type: the transfer number, the result and the content.
    void WriteRecord(Buffer& out) const;

    // The demo the transfers follow; none outside a demo-aware application.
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
