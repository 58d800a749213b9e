#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Exception.h"

namespace quarn {
class AbstractFactory;
}

namespace quarn::io {

class Stream;
class OStream;
class IStream;

// What a handle read from a stream stands for.
enum class HandleKind : std::uint8_t { object, blob };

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
    std::uint32_t name_id(const std::string& name) const;
    void report_invalid_id(IStream& stream, std::uint32_t id);

    struct Entry {
        void* object;
        HandleKind kind;
    };
    // Reading side.
    std::unordered_map<std::uint32_t, Entry> objects_;
    std::vector<AbstractFactory*> factories_;
    // Writing side: handles are drawn from a counter per stream, never from addresses;
    // each remembers whether its object has been written.
    struct Written {
        std::uint32_t handle;
        bool done;
    };
    std::unordered_map<const void*, Written> handles_;
    std::uint32_t next_handle_ = 2;
    std::unordered_map<std::string, std::uint32_t> name_ids_;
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
