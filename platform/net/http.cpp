/*
 * Parses an HTTP/1.x response as it arrives. feed appends bytes to pending_, and parse walks them
 * from pos_: first as CRLF lines that header_line reads, then as body bytes. The body is counted
 * against Content-Length, split into chunks, or taken until finish is called. The state moves from
 * Headers to Body to a final state. Each branch of parse returns as soon as the buffered bytes run
 * short and resumes on the next feed. Consumed bytes are erased after every feed, so pos_ always
 * counts from the unparsed remainder.
 */
#include "platform/net/http.h"

#include <algorithm>

namespace platform::net {

namespace {

// Each digit is checked against this bound before the next multiply, so value * 16 + 15 always
// stays well inside int64.
constexpr std::int64_t kMaxSize = 0x7FFFFFFF;

bool starts_with(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can only match at the start, so this tests a prefix
    // without scanning the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    // An empty or all-blank text gives an empty result; otherwise last is at or after first, so
    // the kept length is at least 1.
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A whole decimal or hexadecimal number no larger than kMaxSize; false otherwise.
bool parse_size(const std::string& text, int base, std::int64_t& value)
{
    if (text.empty())
        return false;
    value = 0;
    // Signs, spaces and prefixes such as "0x" are not digits and fail, so callers trim first.
    // Example: "1a" in base 16 gives 1 * 16 + 10 = 26.
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * base + digit;
        if (value > kMaxSize)
            return false;
    }
    return true;
}

} // namespace

HttpResponseReader::State HttpResponseReader::feed(const char* bytes, std::size_t count)
{
    // Once a final state is reached, further bytes are ignored, so trailing data never changes the
    // outcome.
    if (finished() || count == 0)
        return state_;
    pending_.append(bytes, count);
    parse();
    // Drop what is parsed so a long body does not pile up.
    if (pos_ > 0) {
        pending_.erase(0, pos_);
        pos_ = 0;
    }
    return state_;
}

HttpResponseReader::State HttpResponseReader::finish()
{
    // Only a body delimited by the end of the connection can end Done here. That needs the headers
    // complete, neither chunks nor a length announced, and every buffered byte consumed; anything
    // else still open becomes Cut.
    if (state_ == State::Body && !chunked_ && !has_length_ && pos_ == pending_.size())
        state_ = State::Done;
    else if (!finished())
        state_ = State::Cut;
    return state_;
}

bool HttpResponseReader::take_line(std::string& line)
{
    const auto end = pending_.find("\r\n", pos_);
    if (end == std::string::npos) {
        // A CR at the end may be the start of the line's end: it is not counted, so a
        // line gets the same answer however its bytes arrive.
        std::size_t length = pending_.size() - pos_;
        if (length > 0 && pending_.back() == '\r')
            --length;
        // An over-long line fails as soon as enough bytes are buffered, without waiting for its
        // CRLF, so pending_ cannot grow without bound on a line that never ends.
        if (length > kMaxLine)
            state_ = State::Malformed;
        return false;
    }
    if (end - pos_ > kMaxLine) {
        state_ = State::Malformed;
        return false;
    }
    line.assign(pending_, pos_, end - pos_);
    // The CRLF is skipped too, so the next line starts right after it.
    pos_ = end + 2;
    return true;
}

void HttpResponseReader::header_line(const std::string& line)
{
    // The CRLF counts toward the limit, so the blank line that ends the headers costs 2 bytes.
    header_bytes_ += line.size() + 2;
    if (header_bytes_ > kMaxHeaderBytes) {
        state_ = State::Malformed;
        return;
    }
    if (line.compare(0, 7, "HTTP/1.") == 0) {
        status_seen_ = true;
        // The code follows "HTTP/1.x ": in "HTTP/1.1 200 OK", positions 9 to 11 hold "200". A
        // shorter line yields an empty code and so HttpError. Any status other than 200 finishes
        // the reader at once, so its body is never read.
        const std::string status = line.size() > 9 ? line.substr(9, 3) : std::string();
        if (status == "404")
            state_ = State::NotFound;
        else if (status != "200")
            state_ = State::HttpError;
    } else if (line == "Transfer-Encoding: chunked" ||
               (starts_with(line, "Transfer-Encoding: ") && line.substr(19) != "identity")) {
        // Any Transfer-Encoding other than identity is taken as chunked.
        chunked_ = true;
    } else if (starts_with(line, "Content-Length: ")) {
        std::int64_t length = 0;
        // Example: "Content-Length:  42 " trims to "42". A sign, a space inside the number or a
        // value above kMaxSize makes the response Malformed.
        if (!parse_size(trim(line.substr(16)), 10, length)) {
            state_ = State::Malformed;
            return;
        }
        has_length_ = true;
        content_length_ = length;
        length_left_ = length;
    } else if (line.empty()) {
        if (!status_seen_) {
            state_ = State::Malformed;
            return;
        }
        state_ = State::Body;
        // With a zero length there are no body bytes to wait for, so Done is set here. Otherwise
        // parse would return on available == 0 and never finish.
        if (!chunked_ && has_length_ && length_left_ == 0)
            state_ = State::Done;
    }
}

void HttpResponseReader::keep(std::size_t count)
{
    // Bytes past kMaxKeptBody are still consumed. Example: with 1,048,570 bytes kept and count
    // 100, 6 bytes are appended and pos_ advances by 100.
    if (body_.size() < kMaxKeptBody)
        body_.append(pending_, pos_, std::min(count, kMaxKeptBody - body_.size()));
    pos_ += count;
}

void HttpResponseReader::parse()
{
    std::string line;
    while (!finished()) {
        const std::size_t available = pending_.size() - pos_;
        if (state_ == State::Headers) {
            if (!take_line(line))
                return;
            header_line(line);
        } else if (chunked_) {
            // The CRLF after a chunk's data must be matched before the next size line is read.
            if (chunk_tail_) {
                if (available < 2)
                    return;
                if (pending_.compare(pos_, 2, "\r\n") != 0) {
                    state_ = State::Malformed;
                    return;
                }
                pos_ += 2;
                chunk_tail_ = false;
            } else if (chunk_left_ == 0) {
                if (!take_line(line))
                    return;
                std::int64_t size = 0;
                if (!parse_size(trim(line), 16, size)) {
                    state_ = State::Malformed;
                    return;
                }
                // The zero-size chunk ends the body; any trailer lines after it are not read.
                if (size == 0) {
                    state_ = State::Done;
                    return;
                }
                chunk_left_ = size;
            } else {
                if (available == 0)
                    return;
                // No more is taken than the chunk has left, so the next chunk's CRLF and size line
                // stay in pending_.
                const auto take = static_cast<std::size_t>(std::min<std::int64_t>(chunk_left_,
                                                                                  static_cast<std::int64_t>(available)));
                keep(take);
                chunk_left_ -= static_cast<std::int64_t>(take);
                chunk_tail_ = chunk_left_ == 0;
            }
        } else if (has_length_) {
            if (available == 0)
                return;
            const auto take = static_cast<std::size_t>(std::min<std::int64_t>(length_left_,
                                                                              static_cast<std::int64_t>(available)));
            keep(take);
            length_left_ -= static_cast<std::int64_t>(take);
            // Bytes after the announced length stay unparsed, because the loop stops at Done.
            if (length_left_ == 0)
                state_ = State::Done;
        } else {
            if (available == 0)
                return;
            // Without a length or chunks, everything received is body until finish is called.
            keep(available);
        }
    }
}

} // namespace platform::net
