#include "core/StreamRegistry.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/StreamLog.h"

namespace quarn::io {

namespace {

constexpr std::uint32_t untracked_handle = 1;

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

BasicRegistry::BasicRegistry() : objects_(100), handles_(100), name_ids_(100) {}

void BasicRegistry::clear()
{
    clear_objects();
    clear_factories();
}

void BasicRegistry::clear_objects()
{
    objects_.clear();
    handles_.clear();
    next_handle_ = 2;
}

void BasicRegistry::clear_factories()
{
    factories_.clear();
    name_ids_.clear();
}

bool BasicRegistry::write_header(OStream& stream, const void* object, const std::string& type_name,
                                 bool untracked)
{
    std::uint32_t handle = 0;
    Written* entry = nullptr;
    if (untracked) {
        handle = untracked_handle;
    } else if (object) {
        auto it = handles_.find(object);
        if (it == handles_.end()) {
            if (next_handle_ == 0) {
                // Every 32-bit handle has been given out in this stream.
                stream.fail_data(Stream::failbit, "Too many objects in one stream.");
                return false;
            }
            it = handles_.emplace(object, Written{next_handle_++, false}).first;
        }
        entry = &it->second;
        handle = entry->handle;
    }
    stream.write_u32(handle);
    if (stream.failed())
        return false;
    if (!untracked && (!object || entry->done))
        return false;
    if (!write_factory(stream, type_name))
        return false;
    // Marked only once its factory reference is out; untracked objects never are.
    if (entry)
        entry->done = true;
    return true;
}

bool BasicRegistry::read_header(IStream& stream, ReadResult& result, std::uint32_t& scratch)
{
    scratch = 0;
    std::uint32_t handle = 0;
    stream.read_u32(handle);
    if (stream.failed() || handle == 0)
        return false;
    scratch = handle;
    if (handle != untracked_handle) {
        auto it = objects_.find(handle);
        if (it != objects_.end()) {
            result.object = it->second.object;
            result.kind = it->second.kind;
            result.known = true;
            return false;
        }
    }
    const bool want = result.factory == nullptr;
    AbstractFactory* factory = read_factory(stream, want);
    if (want)
        result.factory = factory;
    return !stream.failed();
}

void BasicRegistry::register_object(void* object, HandleKind kind, std::uint32_t scratch)
{
    if (scratch != untracked_handle && scratch != 0)
        objects_[scratch] = Entry{object, kind};
}

void BasicRegistry::unregister_object(std::uint32_t scratch)
{
    if (scratch != untracked_handle)
        objects_.erase(scratch);
}

void BasicRegistry::forget_object(const void* address)
{
    if (!address)
        return;
    for (auto& [handle, entry] : objects_)
        if (entry.object == address)
            entry.object = nullptr;
}

bool BasicRegistry::skip_header(IStream& stream)
{
    std::uint32_t handle = 0;
    stream.read_u32(handle);
    if (stream.failed() || handle == 0)
        return false;
    if (handle == untracked_handle || !objects_.count(handle))
        read_factory(stream, false);
    return true;
}

std::uint32_t BasicRegistry::name_id(const std::string& name) const
{
    auto it = name_ids_.find(name);
    return it == name_ids_.end() ? 0 : it->second;
}

bool BasicRegistry::write_factory_name(OStream& stream, const std::string& name, std::uint32_t length)
{
    stream.write_bytes(name.data(), length);
    if (stream.failed())
        return false;
    const auto id = static_cast<std::uint32_t>(name_ids_.size() + 1);
    name_ids_.emplace(name, id);
    return true;
}

AbstractFactory* BasicRegistry::read_factory_name(IStream& stream, std::uint32_t length, bool want)
{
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
    std::string name(length + 1, '\0');
    stream.read_bytes(name.data(), length);
    if (stream.failed()) {
        log_io_error("Reading factory name failed.");
        return nullptr;
    }
    name.resize(std::strlen(name.c_str()));
    AbstractFactory* factory = AbstractFactory::find(name);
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
    const std::uint32_t id = name_id(name);
    if (id == 0) {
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
