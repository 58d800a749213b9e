#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <ios>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/Exception.h"
#include "core/Factory.h"
#include "core/StreamObject.h"
#include "core/StreamRegistry.h"

namespace quarn::io {

class StreamBufEx;
namespace stream {
class BoostRegistry;
}

static_assert(std::endian::native == std::endian::little,
              "object streams store values as they lie in memory, little-endian");

// The exception every object stream throws.
class Failure : public Exception {
public:
    explicit Failure(const char* text = nullptr);
    explicit Failure(const ErrorInfo& info);
};

// Holds the objects a stream reached only through weak pointers, one copy per owned
// object, until the stream is reset or destroyed.
using KeepAliveSet = std::set<std::shared_ptr<void>, std::owner_less<std::shared_ptr<void>>>;

// State shared by the input and the output object stream.
class Stream {
public:
    enum : int { goodbit = 0, badbit = 1, eofbit = 2, failbit = 4, softbit = 8 };
    // Mode word bits: object bodies carry their length; no stream header.
    enum : int { mode_lengths = 2, mode_raw = 4 };
    static constexpr int default_exceptions = badbit | failbit | softbit;

    // Limits on what a stream may ask the reader to allocate.
    static constexpr std::uint32_t max_name_length = 4096;
    static constexpr std::uint32_t max_string_length = 16u << 20;
    static constexpr std::uint32_t max_blob_size = 64u << 20;
    static constexpr std::uint32_t max_count = 64u << 20;
    // Object bodies nested inside each other; a damaged stream must not exhaust the
    // stack, and no saved graph of the game comes near it.
    static constexpr int max_depth = 512;

    Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual const char* name() const { return ""; }
    virtual ~Stream();

    void init(std::streambuf* buffer, Registry* registry);
    void set_registry(Registry* registry);
    // The stream's registry; an owned current-form registry is made on first use.
    Registry& registry();
    void reset();

    int rdstate() const { return state_; }
    int exceptions() const { return exceptions_; }
    void exceptions(int mask) { exceptions_ = mask; }
    void setstate(int bits);
    void clear();
    bool good() const { return state_ == 0; }
    bool failed() const { return (state_ & failbit) != 0; }
    int mode() const { return mode_; }
    void set_mode(int mode) { mode_ = mode; }
    std::streambuf* rdbuf() const { return buffer_; }
    void set_stream_name(const std::string& text) { name_ = text; }

    // Throws io::Failure built from info ("i/o error" when none), naming the stream.
    [[noreturn]] void throw_failure_(const ErrorInfo* info = nullptr);

    stream::BoostRegistry& boost_registry();
    KeepAliveSet& keep_alive_set();

    // Reads and writes proceed only in a good or merely soft-failed stream.
    bool can_proceed() const { return state_ == 0 || state_ == softbit; }
    // state |= bits (and badbit without a buffer), then the throw rule with info.
    void fail_with(int bits, const ErrorInfo* info = nullptr);
    // Refuses bad stored data: logs text on "quarn.io", then fail_with(bits) naming it.
    void fail_data(int bits, const char* text);

protected:
    void free_shared_tables();
    // The buffer's position for which (in or out), and moving it there; -1 without a
    // buffer, in a failed stream, or for position -1.
    std::int64_t tell(std::ios_base::openmode which);
    std::int64_t seek(std::int64_t position, std::ios_base::openmode which);

    std::string name_;
    std::streambuf* buffer_ = nullptr;
    StreamBufEx* base_buffer_ = nullptr;
    Registry* registry_ = nullptr;
    bool owns_registry_ = false;
    int state_ = badbit;
    int exceptions_ = default_exceptions;
    int mode_ = mode_lengths;
    std::unique_ptr<stream::BoostRegistry> boost_registry_;
    std::unique_ptr<KeepAliveSet> keep_alive_;
};

// Writes plain values, strings, polymorphic objects and blobs.
class OStream : public virtual Stream {
public:
    explicit OStream(std::streambuf* buffer = nullptr, Registry* registry = nullptr);

    void init(std::streambuf* buffer, Registry* registry);

    OStream& write_bytes(const void* bytes, std::size_t n);
    OStream& write_u8(std::uint8_t value) { return write_bytes(&value, 1); }
    OStream& write_u32(std::uint32_t value) { return write_bytes(&value, 4); }
    OStream& write_u64(std::uint64_t value) { return write_bytes(&value, 8); }
    // Any plain value (bool, char, int, unsigned, float, double, 64-bit integers) as its
    // bytes in memory.
    template <class T>
    OStream& write(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
        return write_bytes(&value, sizeof(T));
    }
    OStream& write_string(const char* bytes, std::size_t n);
    OStream& write_string(const std::string& text) { return write_string(text.data(), text.size()); }

    void write_header();
    // Writes an object under its fixed stream name; the first form takes the name of the
    // object's dynamic class from its factory.
    OStream& write_object(const Object* object, bool untracked = false);
    OStream& write_object(const Object* object, const std::string& type_name, bool untracked = false);
    // Keeps a literal name from converting to the untracked flag.
    OStream& write_object(const Object* object, const char* type_name, bool untracked = false)
    {
        return write_object(object, std::string(type_name ? type_name : ""), untracked);
    }
    OStream& write_blob(const void* address, std::uint32_t size, const std::string& type_name,
                        bool untracked = false);

    // The position counts the bytes of an object still being written. Inside an object
    // the position cannot be moved (-1).
    std::int64_t tellp();
    std::int64_t seekp(std::int64_t position);
    void reset() { Stream::reset(); }

private:
    // An object with a body length is gathered whole in memory, its length patched
    // there, and handed to the buffer in one piece once the outermost object is done:
    // no seeking back per object, and the buffer never holds half an object.
    void append_pending(const void* bytes, std::size_t n);
    void flush_pending();
    std::unique_ptr<char[]> pending_;
    std::size_t pending_size_ = 0;
    std::size_t pending_capacity_ = 0;
    int open_objects_ = 0;
    // The stream name of the class written last, by its C++ type.
    const std::type_info* last_type_ = nullptr;
    const std::string* last_type_name_ = nullptr;
};

// Reads what OStream writes, in the current or the legacy header form.
class IStream : public virtual Stream {
public:
    static constexpr std::uint32_t any_size = 0xFFFFFFFFu;

    explicit IStream(std::streambuf* buffer = nullptr, Registry* registry = nullptr);
    ~IStream() override;

    void init(std::streambuf* buffer, Registry* registry);

    IStream& read_bytes(void* target, std::size_t n);
    std::size_t read_some(void* target, std::size_t n);
    IStream& read_u8(std::uint8_t& value) { return read_value(&value, 1); }
    IStream& read_u32(std::uint32_t& value) { return read_value(&value, 4); }
    IStream& read_u64(std::uint64_t& value) { return read_value(&value, 8); }
    template <class T>
    IStream& read(T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
        if constexpr (std::is_same_v<T, bool>) {
            // Any stored byte other than 0 is true; never a bool holding another value.
            std::uint8_t byte = value ? 1 : 0;
            read_value(&byte, 1);
            value = byte != 0;
            return *this;
        } else {
            return read_value(&value, sizeof(T));
        }
    }
    IStream& read_string(std::string& text);

    void read_header();
    Object* read_object(AbstractFactory* factory = nullptr) { return read_object(factory, false); }
    // With shared_owner, a new object is made owned by a shared pointer that the stream's
    // shared-pointer table holds (read_shared takes its pointer from there).
    Object* read_object(AbstractFactory* factory, bool shared_owner);
    Object* load_object(AbstractFactory* factory, std::uint32_t& handle_scratch, bool shared_owner = false);
    bool skip_object(std::uint32_t length);
    // Reads a blob into storage from factory (or the allocator without one). A stored
    // size above the factory's storage, or other than exact_size when given, is refused.
    // The handle is recorded as standing for data of the given kind, and a known handle
    // recorded as another kind is refused.
    void* read_blob(AbstractFactory* factory = nullptr, std::uint32_t exact_size = any_size,
                    HandleKind kind = HandleKind::blob);

    std::int64_t tellg();
    std::int64_t seekg(std::int64_t position);
    void reset();

    // Bytes between the read position and the end, -1 when the buffer cannot tell.
    std::int64_t bytes_left();
    // Refuses (failing the stream) a stored count that the bytes left cannot hold at
    // min_element_bytes per element, or that exceeds max_count.
    bool check_count(std::uint32_t count, std::size_t min_element_bytes);

    // Whether the last read_object made a new object (false for back references, null
    // and skipped objects).
    bool last_object_was_new() const { return last_object_new_; }
    // Forgets every handle that stands for address (an object deleted after a failure).
    void forget_object(const void* address);

private:
    // The read rule, then read_bytes.
    IStream& read_value(void* target, std::size_t n);
    bool read_rule();
    // sgetn; an exception from the buffer marks the stream bad and failed on its way out.
    std::streamsize get_bytes(void* target, std::size_t n);
    void drop_legacy_registry();

    Registry* legacy_registry_ = nullptr;
    std::int64_t end_position_ = -2; // -2 not yet asked, -1 unknown
    int depth_ = 0;
    bool last_object_new_ = false;
};

} // namespace quarn::io
