#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

// Reads an HTTP/1.x response as its bytes arrive: the status line, the headers, then a
// body delimited by its length, by chunks or by the end of the connection. Only a
// response that arrived whole ends Done; one that stops early is Cut.
class HttpResponseReader {
public:
    enum class State {
        Headers,   // more header bytes wanted
        Body,      // more body bytes wanted
        Done,      // status 200 and the whole body
        NotFound,  // status 404
        HttpError, // any other status
        Cut,       // the connection ended before the response was whole
        Malformed, // a line, length or chunk size that cannot be read
    };

    // The most body bytes kept; the rest is read and dropped.
    static constexpr std::size_t kMaxKeptBody = 1u << 20;
    // The longest header or chunk-size line accepted, and the most header bytes.
    static constexpr std::size_t kMaxLine = 8192;
    static constexpr std::size_t kMaxHeaderBytes = 65536;

    State feed(const char* bytes, std::size_t count);
    // The peer closed the connection: a body without a length ends here, anything
    // unfinished is Cut.
    State finish();

    State state() const { return state_; }
    bool finished() const { return state_ != State::Headers && state_ != State::Body; }
    const std::string& body() const { return body_; }
    // The Content-Length header's value, 0 without one.
    std::int64_t content_length() const { return content_length_; }
    bool chunked() const { return chunked_; }

private:
    bool take_line(std::string& line);
    void header_line(const std::string& line);
    void parse();
    void keep(std::size_t count);

    State state_ = State::Headers;
    std::string pending_;
    std::size_t pos_ = 0;
    std::size_t header_bytes_ = 0;
    bool status_seen_ = false;
    bool chunked_ = false;
    bool has_length_ = false;
    std::int64_t content_length_ = 0;
    std::int64_t length_left_ = 0;
    std::int64_t chunk_left_ = 0;
    bool chunk_tail_ = false; // the CRLF after a chunk's data is due
    std::string body_;
};

} // namespace platform::net
