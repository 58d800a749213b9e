/*
 * Implements the per-stream tables that let an object graph be written with each object and each
 * class name only once. On writing, write_header maps an address to a counter handle and, the
 * first time it sees an object, has the subclass write a factory reference. On reading,
 * read_header maps the handle back to a registered object or reads the factory reference; the
 * caller then makes the object and passes the scratch handle it received to register_object.
 * Registry2 and Registry1 differ only in how a factory reference is laid out, and both number
 * names from 1 in first-seen order on each side.
 */
#include "core/StreamRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/StreamLog.h"

namespace quarn::io {

namespace {

// Objects the caller marks untracked get this handle; they are never entered in handles_ or the
// read tables, so each of them is written with its factory reference every time. Handle 0 stands
// for a null object, and counted handles start at 2.
constexpr std::uint32_t untracked_handle = 1;

// Appends as much of text as fits while keeping a terminator inside size, and returns the new used
// count. Example: with size 8 and used 5 there are 2 bytes of room, so "abc" adds "ab" and returns
// 7; once used reaches size-1, nothing more is added.
int append_text(char* out, int size, int used, const char* text)
{
    if (used >= size - 1)
        return used;
    const int room = size - 1 - used;
    int n = static_cast<int>(std::strlen(text));
    if (n > room)
        n = room;
    std::memcpy(out + used, text, static_cast<std::size_t>(n));
    out[used + n] = '\0';
    return used + n;
}

// Puts this error's own text first, then lets the ErrorInfo base format append its part into the
// space left, through a qualified call so the override is not called again. Returns the sum of
// both counts, or 0 with nothing written when out is null or size is not positive.
int format_with_base(const ErrorInfo& info, const std::string& text, char* out, int size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    int used = append_text(out, size, 0, text.c_str());
    return used + info.ErrorInfo::format(out + used, size - used);
}

} // namespace

int InvalidFactoryNameLengthError::format(char* out, int size) const
{
    return format_with_base(*this, "Invalid factory name length (" + std::to_string(length) + ").", out,
                            size);
}

int InvalidFactoryIdError::format(char* out, int size) const
{
    return format_with_base(*this,
                            "Invalid factory id (" + std::to_string(id) + ") while loading object. There are " +
                                std::to_string(count) + " factories loaded at this time.",
                            out, size);
}

// ---------------------------------------------------------------- BasicRegistry

BasicRegistry::BasicRegistry() = default;

void BasicRegistry::clear()
{
    clear_objects();
    clear_factories();
}

void BasicRegistry::clear_objects()
{
    // Storage is given back too: a closed stream keeps nothing of a large graph.
    decltype(dense_)().swap(dense_);
    dense_used_ = 0;
    sparse_.clear();
    handles_.clear();
    next_handle_ = 2;
}

void BasicRegistry::clear_factories()
{
    factories_.clear();
    name_ids_.clear();
    // recent_ points into name_ids_ entries, so it must be emptied together with the map or
    // name_id would compare against freed entries.
    for (auto& recent : recent_)
        recent = nullptr;
    recent_next_ = 0;
}

// Looks in the vector first, where a slot counts only if marked used, then in the hash map; the
// empty check skips the hash lookup when every handle so far was dense.
BasicRegistry::Entry* BasicRegistry::find_entry(std::uint32_t handle)
{
    if (handle < dense_.size() && dense_[handle].used)
        return &dense_[handle];
    return sparse_.empty() ? nullptr : sparse_.find(handle);
}

void BasicRegistry::set_entry(std::uint32_t handle, const Entry& entry)
{
    // A handle already held in the sparse map is updated there, so a handle never lives in both
    // tables.
    if (!sparse_.empty()) {
        if (Entry* there = sparse_.find(handle)) {
            *there = entry;
            return;
        }
    }
    // Grows the vector only for handles below 64 plus twice the used slots, at least doubling it.
    // Example: with 10 used slots, handle 50 (below 84) grows an empty vector to 51 slots, while
    // handle 100000 goes to sparse_.
    if (handle >= dense_.size() && handle < 64 + 2 * dense_used_)
        dense_.resize(std::max<std::size_t>(handle + 1, dense_.size() * 2));
    if (handle < dense_.size()) {
        // Counts a slot only the first time it becomes used, so registering the same handle again
        // keeps dense_used_ exact.
        if (!dense_[handle].used)
            ++dense_used_;
        dense_[handle] = entry;
    } else {
        sparse_[handle] = entry;
    }
}

void BasicRegistry::erase_entry(std::uint32_t handle)
{
    // Resetting the slot to Entry{} marks it unused; a handle not in the vector is removed from
    // the sparse map instead.
    if (handle < dense_.size() && dense_[handle].used) {
        dense_[handle] = Entry{};
        --dense_used_;
        return;
    }
    sparse_.erase(handle);
}

// Writes the u32 handle and returns true only when the caller must go on to write the object's
// body: on the first write of a tracked object or any write of an untracked one, and only after
// the factory reference went out. A null object writes handle 0 and a repeated object writes its
// handle alone; both return false, as does any write failure.
bool BasicRegistry::write_header(OStream& stream, const void* object, const std::string& type_name,
                                 bool untracked)
{
    std::uint32_t handle = 0;
    Written* entry = nullptr;
    if (untracked) {
        handle = untracked_handle;
    } else if (object) {
        bool inserted = false;
        entry = &handles_.find_or_insert(object, inserted);
        if (inserted) {
            if (next_handle_ == 0) {
                // Every 32-bit handle has been given out in this stream.
                handles_.erase(object);
                stream.fail_data(Stream::failbit, "Too many objects in one stream.");
                return false;
            }
            // The first object gets 2, the next 3; after 0xFFFFFFFF the counter wraps to 0, which
            // the check above catches for the next new object.
            entry->handle = next_handle_++;
        }
        handle = entry->handle;
    }
    stream.write_u32(handle);
    if (stream.failed())
        return false;
    // If write_factory fails, done stays false, so a later write of the same object writes its
    // factory reference again.
    if (!untracked && (!object || entry->done))
        return false;
    if (!write_factory(stream, type_name))
        return false;
    // Marked only once its factory reference is out; untracked objects never are.
    if (entry)
        entry->done = true;
    return true;
}

// Returns true only when the caller must make and load a new object: the handle was neither 0 nor
// registered, and the factory reference was read without failure. scratch keeps the handle for
// register_object or unregister_object; a known handle fills result and reads nothing more.
bool BasicRegistry::read_header(IStream& stream, ReadResult& result, std::uint32_t& scratch)
{
    scratch = 0;
    std::uint32_t handle = 0;
    stream.read_u32(handle);
    if (stream.failed() || handle == 0)
        return false;
    scratch = handle;
    if (handle != untracked_handle) {
        if (const Entry* known = find_entry(handle)) {
            result.object = known->object;
            result.kind = known->kind;
            result.known = true;
            return false;
        }
    }
    // A factory imposed by the caller is kept, but the reference is still read so the stream
    // position and the factory table stay in step.
    const bool want = result.factory == nullptr;
    AbstractFactory* factory = read_factory(stream, want);
    if (want)
        result.factory = factory;
    return !stream.failed();
}

void BasicRegistry::register_object(void* object, HandleKind kind, std::uint32_t scratch)
{
    // Later headers with the same handle then resolve to this object; handles 0 and 1 are never
    // stored.
    if (scratch != untracked_handle && scratch != 0)
        set_entry(scratch, Entry{object, kind, true});
}

void BasicRegistry::unregister_object(std::uint32_t scratch)
{
    if (scratch != untracked_handle && scratch != 0)
        erase_entry(scratch);
}

void BasicRegistry::forget_object(const void* address)
{
    // Scans both tables in full. The entries stay marked used, so a later header with that handle
    // still reports known, now with a null object.
    if (!address)
        return;
    for (Entry& entry : dense_)
        if (entry.used && entry.object == address)
            entry.object = nullptr;
    sparse_.for_each([&](std::uint32_t, Entry& entry) {
        if (entry.object == address)
            entry.object = nullptr;
    });
}

// Moves past a header without making anything: a known tracked handle has no factory reference
// after it, and any other handle does. Returns false for handle 0 or a failed handle read; a
// failure inside read_factory is left on the stream.
bool BasicRegistry::skip_header(IStream& stream)
{
    std::uint32_t handle = 0;
    stream.read_u32(handle);
    if (stream.failed() || handle == 0)
        return false;
    if (handle == untracked_handle || !find_entry(handle))
        read_factory(stream, false);
    return true;
}

// Returns the id given to name when it was first written, or 0 for a name not yet written. The
// recent pointers are compared first; a hash-map hit replaces them in round-robin order. Pointers
// to unordered_map elements stay valid as the map grows.
std::uint32_t BasicRegistry::name_id(const std::string& name)
{
    for (const NameIds::value_type* recent : recent_)
        if (recent && recent->first.size() == name.size() &&
            std::memcmp(recent->first.data(), name.data(), name.size()) == 0)
            return recent->second;
    auto it = name_ids_.find(name);
    if (it == name_ids_.end())
        return 0;
    recent_[recent_next_] = &*it;
    recent_next_ = (recent_next_ + 1) % recent_names;
    return it->second;
}

bool BasicRegistry::write_factory_name(OStream& stream, const std::string& name, std::uint32_t length)
{
    stream.write_bytes(name.data(), length);
    if (stream.failed())
        return false;
    // Ids follow the order in which names are first written, from 1: the third new name gets id 3.
    // The reader appends to factories_ in the same order, so id n reads back as factories_[n-1]. A
    // name is registered only after its bytes went out.
    const auto id = static_cast<std::uint32_t>(name_ids_.size() + 1);
    name_ids_.emplace(name, id);
    return true;
}

AbstractFactory* BasicRegistry::read_factory_name(IStream& stream, std::uint32_t length, bool want)
{
    // Length 0 and lengths over max_name_length are rejected before anything is allocated; a
    // negative bytes_left skips the second check.
    if (length == 0 || length > Stream::max_name_length) {
        log_io_error("Invalid factory name length (" + std::to_string(length) + ").");
        InvalidFactoryNameLengthError info(length);
        stream.fail_with(Stream::failbit, &info);
        return nullptr;
    }
    const std::int64_t left = stream.bytes_left();
    if (left >= 0 && length > left) {
        stream.fail_data(Stream::eofbit | Stream::failbit, "Factory name length exceeds the data left.");
        return nullptr;
    }
    // The extra zero byte guarantees a terminator, and the name is then cut at its first zero
    // byte, so any bytes after an embedded zero are dropped.
    std::string name(length + 1, '\0');
    stream.read_bytes(name.data(), length);
    if (stream.failed()) {
        log_io_error("Reading factory name failed.");
        return nullptr;
    }
    name.resize(std::strlen(name.c_str()));
    AbstractFactory* factory = AbstractFactory::find(name);
    // Appended even when no factory is found, so ids stay aligned with the writer's numbering; the
    // warning is logged only when the caller wants this factory.
    factories_.push_back(factory);
    if (!factory && want)
        log_io_warning("`" + name + "' factory not found.");
    return factory;
}

void BasicRegistry::report_invalid_id(IStream& stream, std::uint32_t id)
{
    const auto count = static_cast<std::uint32_t>(factories_.size());
    log_io_error("Invalid factory id (" + std::to_string(id) + ") while loading object. There are " +
                 std::to_string(count) + " factories loaded at the time.");
    InvalidFactoryIdError info(id, count);
    stream.fail_with(Stream::failbit, &info);
}

// ---------------------------------------------------------------- Registry2

bool Registry2::write_factory(OStream& stream, const std::string& name)
{
    // A known name costs one u32; a new name writes 0, its length and its bytes, so a 5-byte name
    // takes 13 bytes.
    const std::uint32_t id = name_id(name);
    if (id == 0) {
        // An empty name could not be read back, since read_factory_name rejects length 0, so it is
        // reported and thrown rather than set on the stream.
        if (name.empty()) {
            Exception failure("Invalid attempt to store empty factory name.");
            report_failure(SourceLocation{__FILE__, 45, "quarn::io::Registry2::write_factory"}, failure);
            throw failure;
        }
        if (name.size() > Stream::max_name_length) {
            stream.fail_data(Stream::failbit, "Factory name too long to store.");
            return false;
        }
        const auto length = static_cast<std::uint32_t>(name.size());
        stream.write_u32(0);
        if (!stream.failed())
            stream.write_u32(length);
        if (!stream.failed() && write_factory_name(stream, name, length))
            return true;
        log_io_error("Failed to write factory name.");
        return false;
    }
    stream.write_u32(id);
    if (!stream.failed())
        return true;
    log_io_error("Failed to write factory id.");
    return false;
}

AbstractFactory* Registry2::read_factory(IStream& stream, bool want)
{
    std::uint32_t id = 0;
    stream.read_u32(id);
    if (stream.failed())
        return nullptr;
    // Any nonzero id must name a factory already read: with 3 names read, id 4 fails through
    // report_invalid_id.
    if (id != 0) {
        if (id <= factories_.size())
            return factories_[id - 1];
        report_invalid_id(stream, id);
        return nullptr;
    }
    std::uint32_t length = 0;
    stream.read_u32(length);
    if (!stream.failed())
        return read_factory_name(stream, length, want);
    log_io_error("Failed to read factory name length.");
    return nullptr;
}

// ---------------------------------------------------------------- Registry1

bool Registry1::write_factory(OStream& stream, const std::string& name)
{
    // The marker is reversed here: a new name starts with its nonzero length, and a known one with
    // a zero u32 followed by its id, 8 bytes in all.
    const std::uint32_t id = name_id(name);
    if (id == 0) {
        if (name.empty()) {
            Failure failure("Invalid attempt to store empty factory name.");
            report_failure(SourceLocation{__FILE__, 43, "quarn::io::Registry1::write_factory"}, failure);
            throw failure;
        }
        if (name.size() > Stream::max_name_length) {
            stream.fail_data(Stream::failbit, "Factory name too long to store.");
            return false;
        }
        const auto length = static_cast<std::uint32_t>(name.size());
        stream.write_u32(length);
        if (!stream.failed() && write_factory_name(stream, name, length))
            return true;
        log_io_error("Failed to write factory name.");
        return false;
    }
    const std::uint32_t zero = 0;
    stream.write_bytes(&zero, 4);
    if (!stream.failed())
        stream.write_u32(id);
    if (!stream.failed())
        return true;
    log_io_error("Failed to write factory id.");
    return false;
}

AbstractFactory* Registry1::read_factory(IStream& stream, bool want)
{
    std::uint32_t first = 0;
    stream.read_u32(first);
    if (stream.failed())
        return nullptr;
    // A nonzero first word is a name length. After the zero marker, id 0 is rejected like an id
    // past the table, since ids start at 1.
    if (first != 0)
        return read_factory_name(stream, first, want);
    std::uint32_t id = 0;
    stream.read_u32(id);
    if (stream.failed()) {
        log_io_error("Failed to read factory id.");
        return nullptr;
    }
    if (id >= 1 && id <= factories_.size())
        return factories_[id - 1];
    report_invalid_id(stream, id);
    return nullptr;
}

} // namespace quarn::io
