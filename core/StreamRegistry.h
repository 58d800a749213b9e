#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Exception.h"
#include "core/FlatMap.h"

namespace quarn {
class AbstractFactory;
}

namespace quarn::io {

class Stream;
class OStream;
class IStream;

// What a handle read from a stream stands for: an object, a block of data, or a
// reference block that the stream made for a shared reference.
enum class HandleKind : std::uint8_t { object, blob, refs };

// Result of reading a header: on entry the factory the caller imposes (null for none);
// for a handle seen before, the object or blob registered for it.
struct ReadResult {
    void* object = nullptr;
    AbstractFactory* factory = nullptr;
    bool known = false;
    HandleKind kind = HandleKind::object;
};

// Per-stream tables that write an object once and class names once, and map handles
// and ids back to objects and factories when reading.
class Registry {
public:
    virtual ~Registry() = default;
    virtual void clear() { clear_objects(); clear_factories(); }
    virtual void clear_objects() = 0;
    virtual void clear_factories() = 0;
    virtual bool write_header(OStream& stream, const void* object, const std::string& type_name,
                              bool untracked) = 0;
    virtual bool read_header(IStream& stream, ReadResult& result, std::uint32_t& scratch) = 0;
    virtual void register_object(void* object, HandleKind kind, std::uint32_t scratch) = 0;
    virtual void unregister_object(std::uint32_t scratch) = 0;
    virtual bool skip_header(IStream& stream) = 0;
    virtual int scratch_size() const { return 4; }
    // Sets every handle standing for address to stand for nothing.
    virtual void forget_object(const void* address) = 0;
};

class BasicRegistry : public Registry {
public:
    BasicRegistry();

    void clear() override;
    void clear_objects() override;
    void clear_factories() override;
    bool write_header(OStream& stream, const void* object, const std::string& type_name,
                      bool untracked) override;
    bool read_header(IStream& stream, ReadResult& result, std::uint32_t& scratch) override;
    void register_object(void* object, HandleKind kind, std::uint32_t scratch) override;
    void unregister_object(std::uint32_t scratch) override;
    bool skip_header(IStream& stream) override;
    void forget_object(const void* address) override;

    virtual bool write_factory(OStream& stream, const std::string& name) = 0;
    virtual AbstractFactory* read_factory(IStream& stream, bool want) = 0;

    bool write_factory_name(OStream& stream, const std::string& name, std::uint32_t length);
    AbstractFactory* read_factory_name(IStream& stream, std::uint32_t length, bool want);

    std::size_t factory_count() const { return factories_.size(); }

protected:
    std::uint32_t name_id(const std::string& name);
    void report_invalid_id(IStream& stream, std::uint32_t id);

    struct Entry {
        void* object = nullptr;
        HandleKind kind = HandleKind::object;
        bool used = false;
    };
    // Reading side: handle to object. The handles this library writes count up from 2
    // and sit in a vector by value; any other handle (older writers used addresses, and
    // damaged streams anything) goes to a hash map. The vector grows only while handles
    // stay within twice the entries it holds, so a stored handle cannot make it large.
    Entry* find_entry(std::uint32_t handle);
    void set_entry(std::uint32_t handle, const Entry& entry);
    void erase_entry(std::uint32_t handle);
    std::vector<Entry, TableAllocator<Entry>> dense_;
    std::size_t dense_used_ = 0;
    FlatMap<std::uint32_t, Entry> sparse_;
    std::vector<AbstractFactory*> factories_;
    // Writing side: handles are drawn from a counter per stream, never from addresses;
    // each remembers whether its object has been written.
    struct Written {
        std::uint32_t handle = 0;
        bool done = false;
    };
    FlatMap<const void*, Written> handles_;
    std::uint32_t next_handle_ = 2;
    using NameIds = std::unordered_map<std::string, std::uint32_t>;
    NameIds name_ids_;
    // The names used last, checked before the hash of name_ids_: a stream mostly
    // alternates between a few class names and the name of the reference blocks.
    static constexpr int recent_names = 4;
    const NameIds::value_type* recent_[recent_names] = {};
    int recent_next_ = 0;
};

// Current form: a new name is u32 0, u32 length, the bytes; a known name is its id.
class Registry2 : public BasicRegistry {
public:
    bool write_factory(OStream& stream, const std::string& name) override;
    AbstractFactory* read_factory(IStream& stream, bool want) override;
};

// Legacy form of header-less streams: a new name is u32 length and the bytes; a known
// name is u32 0 and its id.
class Registry1 : public BasicRegistry {
public:
    bool write_factory(OStream& stream, const std::string& name) override;
    AbstractFactory* read_factory(IStream& stream, bool want) override;
};

class InvalidFactoryNameLengthError : public ErrorInfo {
public:
    explicit InvalidFactoryNameLengthError(std::uint32_t length) : length(length) {}
    int format(char* out, int size) const override;
    std::uint32_t length;
};

class InvalidFactoryIdError : public ErrorInfo {
public:
    InvalidFactoryIdError(std::uint32_t id, std::uint32_t count) : id(id), count(count) {}
    int format(char* out, int size) const override;
    std::uint32_t id;
    std::uint32_t count;
};

} // namespace quarn::io
