#pragma once
// Small serialisable classes shared by the object-stream tests.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "core/ContainerStream.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"

namespace streamtest {

// A value with an int body.
struct Leaf : quarn::io::Object {
    std::int32_t value = 0;
    static int alive;
    Leaf() { ++alive; }
    explicit Leaf(std::int32_t v) : value(v) { ++alive; }
    Leaf(const Leaf& other) : quarn::io::Object(), value(other.value) { ++alive; }
    ~Leaf() override { --alive; }
    void save(quarn::io::OStream& out) const override { out.write(value); }
    void load(quarn::io::IStream& in) override { in.read(value); }
};

// A graph node: a value, a shared child and a weak link.
struct Node : quarn::io::Object {
    std::int32_t value = 0;
    std::shared_ptr<Node> next;
    std::weak_ptr<Node> back;
    static int alive;
    Node() { ++alive; }
    explicit Node(std::int32_t v) : value(v) { ++alive; }
    ~Node() override { --alive; }
    void save(quarn::io::OStream& out) const override
    {
        out.write(value);
        quarn::io::write_shared(out, next);
        quarn::io::write_weak(out, back);
    }
    void load(quarn::io::IStream& in) override
    {
        in.read(value);
        quarn::io::read_shared(in, next);
        quarn::io::read_weak(in, back);
    }
};

// An object with an empty body.
struct Empty : quarn::io::Object {
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
};

// A class whose stream name has no factory while a test reads (registered on demand).
struct Stranger : quarn::io::Object {
    std::int32_t a = 7;
    std::int32_t b = 8;
    void save(quarn::io::OStream& out) const override { out.write(a).write(b); }
    void load(quarn::io::IStream& in) override { in.read(a).read(b); }
};

// Reads one byte fewer or more than it wrote, by its mode.
struct Misreader : quarn::io::Object {
    static int read_delta; // -1 reads less, +1 reads more
    void save(quarn::io::OStream& out) const override { out.write(std::int32_t(1)).write(std::int32_t(2)); }
    void load(quarn::io::IStream& in) override
    {
        std::int32_t x = 0;
        std::uint8_t byte = 0;
        in.read(x);
        if (read_delta > 0) {
            in.read(x);
            in.read_u8(byte);
        } else {
            for (int i = 0; i < 3; ++i)
                in.read_u8(byte);
        }
    }
};

// Output and input streams over one memory buffer.
struct MemoryStreams {
    std::stringbuf buffer{std::ios_base::in | std::ios_base::out | std::ios_base::binary};
    quarn::io::OStream out{&buffer};
    std::string bytes() const { return buffer.str(); }
};

// An input stream over a fixed text, with its own buffer.
struct Reader {
    // Without a header the stream keeps its default mode (body lengths on) unless one
    // is given.
    explicit Reader(const std::string& bytes, bool header = true, int mode = -1)
        : buffer(bytes, std::ios_base::in | std::ios_base::binary), in(&buffer)
    {
        if (header)
            in.read_header();
        else if (mode >= 0)
            in.set_mode(mode);
    }
    std::stringbuf buffer;
    quarn::io::IStream in;
};

// Little-endian u32 bytes.
std::string u32(std::uint32_t v);
// The stream header with a mode word.
std::string header(std::uint32_t mode = 2);
// The bytes of a hex fixture in the streams data folder: two hex digits a byte or
// "text", '#' starting a comment.
std::string hex_fixture(const std::string& name);

} // namespace streamtest
