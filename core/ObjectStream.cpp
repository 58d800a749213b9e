/*
 * Implements the object streams: Stream holds the buffer, the state bits, the exception mask, the
 * mode word and a registry that hands out handles; OStream writes values, strings, objects and
 * blobs, and IStream reads them back. Writing an object asks the registry's write_header whether a
 * body follows. In length mode the body is gathered in memory behind a 4-byte length, the length
 * is patched there, and the bytes go to the buffer when the outermost object closes. Reading
 * starts with read_header, which finds the signature and mode or else switches to a legacy
 * registry without lengths. Each failure sets state bits and throws Failure once the state meets
 * the exception mask.
 */
#include "core/ObjectStream.h"

#include <typeinfo>

#include "platform/system/type_name.h"

#include "core/Allocator.h"
#include "core/SharedStream.h"
#include "core/StreamBufEx.h"
#include "core/StreamLog.h"
#include "core/StreamRegistry.h"

namespace quarn::io {

namespace {

// Begins every headed stream; read_header compares its first 4 bytes, then all 17. It is used only
// by its size, never as a C string.
const char signature[17] = {'q', 'u', 'a', 'r', 'n', ':', ':', 'i', 'o', ':', ':',
                            'S', 't', 'r', 'e', 'a', 'm'};

// Placeholder written before an object body and replaced once the body's size is known. Readers
// treat it as "no length": load_object skips the data-left check for it and skip_object refuses
// it. Bodies of this size or larger are stored as this value.
constexpr std::uint32_t unpatched_length = 0xFFFFFFFFu;

} // namespace

// ---------------------------------------------------------------- Failure

Failure::Failure(const char* text) : Exception((text && *text) ? text : "i/o error") {}

Failure::Failure(const ErrorInfo& info) : Exception(info) {}

// ---------------------------------------------------------------- Stream

Stream::Stream() = default;

Stream::~Stream()
{
    // Shared tables are released before an owned registry is deleted, in the same order that init
    // and set_registry use.
    free_shared_tables();
    if (owns_registry_)
        delete registry_;
}

void Stream::free_shared_tables()
{
    // The table gives back its references to the blocks first; the keep-alive set then
    // lets go of objects reached only through weak pointers.
    boost_registry_.reset();
    keep_alive_.reset();
}

std::int64_t Stream::tell(std::ios_base::openmode which)
{
    if (!buffer_ || failed())
        return -1;
    return buffer_->pubseekoff(0, std::ios_base::cur, which);
}

std::int64_t Stream::seek(std::int64_t position, std::ios_base::openmode which)
{
    // A position of -1 is refused, so a failed tellp or tellg passed straight back here never
    // moves the buffer.
    if (!buffer_ || failed() || position == -1)
        return -1;
    return buffer_->pubseekpos(position, which);
}

// Resets everything to a fresh stream. The given registry is never owned. Without a buffer the
// state is badbit. base_buffer_ stays null unless the buffer is a StreamBufEx, and that turns off
// the put_into_area and get_from_area paths.
void Stream::init(std::streambuf* buffer, Registry* registry)
{
    free_shared_tables();
    if (owns_registry_)
        delete registry_;
    buffer_ = buffer;
    base_buffer_ = dynamic_cast<StreamBufEx*>(buffer);
    exceptions_ = default_exceptions;
    state_ = buffer ? 0 : badbit;
    mode_ = mode_lengths;
    registry_ = registry;
    owns_registry_ = false;
}

void Stream::set_registry(Registry* registry)
{
    // Setting the current registry again keeps the shared tables. Any other registry frees them
    // and deletes the old registry if this stream owned it.
    if (registry == registry_)
        return;
    free_shared_tables();
    if (owns_registry_)
        delete registry_;
    registry_ = registry;
    owns_registry_ = false;
}

Registry& Stream::registry()
{
    // Made on first use and owned, so read_header's set_registry(nullptr) leads to a fresh
    // current-form registry at the next object read.
    if (!registry_) {
        registry_ = new Registry2();
        owns_registry_ = true;
    }
    return *registry_;
}

void Stream::reset()
{
    // Keeps the registry object and the state bits; only the registry's contents and the shared
    // tables go.
    free_shared_tables();
    if (registry_)
        registry_->clear();
}

void Stream::setstate(int bits)
{
    // Goes through the throw rule, so under the default mask even softbit alone throws.
    fail_with(bits);
}

void Stream::clear()
{
    // Without a buffer the stream stays bad, and this throws if badbit is in the mask.
    state_ = buffer_ ? 0 : badbit;
    if (state_ & exceptions_)
        throw_failure_();
}

void Stream::fail_with(int bits, const ErrorInfo* info)
{
    // Bits accumulate, and the throw test uses the whole state, so a stream that already holds a
    // masked bit throws again on any later failure.
    state_ |= bits;
    if (!buffer_)
        state_ |= badbit;
    if (state_ & exceptions_)
        throw_failure_(info);
}

void Stream::fail_data(int bits, const char* text)
{
    log_io_error(text);
    TextualErrorInfo info(text);
    fail_with(bits, &info);
}

void Stream::throw_failure_(const ErrorInfo* info)
{
    TextualErrorInfo fallback("i/o error");
    if (!info)
        info = &fallback;
    std::string stream_name;
    // The context name is the StreamBufEx's own name, else the buffer's dynamic type name, else
    // the name set with set_stream_name.
    if (base_buffer_)
        stream_name = base_buffer_->name();
    else if (buffer_)
        stream_name = platform::type_name(typeid(*buffer_));
    else
        stream_name = name_;
    ErrorInfo outer;
    outer.inner = info;
    // The stream name is added only when the inner error carries no context of its own.
    if (!info->context || !*info->context)
        outer.context = stream_name.c_str();
    Failure failure(outer);
    report_failure(SourceLocation{__FILE__, 75, "quarn::io::Stream::throw_failure_"}, failure);
    throw failure;
}

stream::BoostRegistry& Stream::boost_registry()
{
    if (!boost_registry_)
        boost_registry_ = std::make_unique<stream::BoostRegistry>();
    return *boost_registry_;
}

KeepAliveSet& Stream::keep_alive_set()
{
    if (!keep_alive_)
        keep_alive_ = std::make_unique<KeepAliveSet>();
    return *keep_alive_;
}

// ---------------------------------------------------------------- OStream

OStream::OStream(std::streambuf* buffer, Registry* registry)
{
    // Stream is a virtual base and was default-constructed; init attaches the buffer and registry.
    OStream::init(buffer, registry);
}

void OStream::init(std::streambuf* buffer, Registry* registry)
{
    Stream::init(buffer, registry);
}

OStream& OStream::write_bytes(const void* bytes, std::size_t n)
{
    if (!can_proceed())
        return *this;
    if (!buffer_) {
        fail_with(badbit | failbit);
        return *this;
    }
    if (n == 0)
        return *this;
    // While an object is being gathered, every byte goes to the pending buffer and not to the
    // streambuf.
    if (open_objects_ > 0) {
        append_pending(bytes, n);
        return *this;
    }
    if (base_buffer_ && base_buffer_->put_into_area(bytes, n))
        return *this;
    std::streamsize put = 0;
    try {
        put = buffer_->sputn(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
    // A short put sets eofbit and failbit.
    if (put < static_cast<std::streamsize>(n))
        fail_with(eofbit | failbit);
    return *this;
}

void OStream::append_pending(const void* bytes, std::size_t n)
{
    if (pending_capacity_ - pending_size_ < n) {
        // Capacity starts at 4096 and doubles until the bytes fit. For example, with size 0 and n
        // 10000 it goes 4096, 8192, 16384.
        std::size_t capacity = pending_capacity_ ? pending_capacity_ * 2 : 4096;
        while (capacity - pending_size_ < n)
            capacity *= 2;
        try {
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (pending_size_)
                std::memcpy(grown.get(), pending_.get(), pending_size_);
            pending_ = std::move(grown);
        } catch (...) {
            state_ |= badbit | failbit;
            throw;
        }
        pending_capacity_ = capacity;
    }
    std::memcpy(pending_.get() + pending_size_, bytes, n);
    pending_size_ += n;
}

void OStream::flush_pending()
{
    const std::size_t n = pending_size_;
    // The size is cleared before writing, so a throw from the buffer leaves nothing pending.
    pending_size_ = 0;
    if (n > 0 && buffer_) {
        // Written even after a failure inside the object, as far as the object got.
        const bool report = can_proceed();
        if (!(base_buffer_ && base_buffer_->put_into_area(pending_.get(), n))) {
            std::streamsize put = 0;
            try {
                put = buffer_->sputn(pending_.get(), static_cast<std::streamsize>(n));
            } catch (...) {
                state_ |= badbit | failbit;
                throw;
            }
            if (report && put < static_cast<std::streamsize>(n))
                fail_with(eofbit | failbit);
        }
    }
    // One very large object does not keep its memory for the stream's lifetime.
    if (pending_capacity_ > (std::size_t{1} << 20)) {
        // Capacities above 1 MiB are freed after each flush.
        pending_.reset();
        pending_capacity_ = 0;
    }
}

OStream& OStream::write_string(const char* bytes, std::size_t n)
{
    if (n >= 0xFFFFFFFFu) {
        // The length would not fit its field (and 0xFFFFFFFF reads as empty).
        if (can_proceed())
            fail_data(failbit, "String too long to store.");
        return *this;
    }
    write_u32(static_cast<std::uint32_t>(n));
    // The bytes follow only if the length went out.
    if (!failed())
        write_bytes(bytes, n);
    return *this;
}

void OStream::write_header()
{
    // When the position cannot be told (unseekable or failed), length mode is dropped, and the
    // mode word written next tells the reader that bodies carry no length.
    if (tellp() == -1)
        mode_ &= ~mode_lengths;
    write_bytes(signature, sizeof signature);
    write_u32(static_cast<std::uint32_t>(mode_));
}

OStream& OStream::write_object(const Object* object, bool untracked)
{
    static const std::string no_name;
    if (!object)
        return write_object(object, no_name, untracked);
    // Streams mostly write runs of one class: its name is looked up once per run.
    const std::type_info& type = typeid(*object);
    // The pointer test comes first; the equality test catches distinct type_info objects for the
    // same type. An unknown class is written with an empty name and leaves the cache as it was.
    if (last_type_ != &type && !(last_type_ && *last_type_ == type)) {
        const std::string* name = AbstractFactory::stream_name_of(type);
        if (!name)
            return write_object(object, no_name, untracked);
        last_type_ = &type;
        last_type_name_ = name;
    }
    return write_object(object, *last_type_name_, untracked);
}

OStream& OStream::write_object(const Object* object, const std::string& type_name, bool untracked)
{
    if (!can_proceed())
        return *this;
    // A null object is always the null handle, even when asked to be untracked.
    if (!object)
        untracked = false;
    // False means no body is to be written for this object.
    if (!registry().write_header(*this, object, type_name, untracked))
        return *this;

    if (!(mode_ & mode_lengths)) {
        try {
            // Without lengths, save writes straight through write_bytes, because open_objects_ is
            // not raised.
            object->save(*this);
        } catch (...) {
            state_ |= badbit | failbit;
            throw;
        }
        return *this;
    }

    // The body is gathered behind its length field and the length patched in memory.
    const std::size_t start = pending_size_;
    ++open_objects_;
    try {
        write_u32(unpatched_length);
        if (!failed())
            object->save(*this);
    } catch (...) {
        state_ |= badbit | failbit;
        // Only the outermost object discards the partly gathered bytes; inner ones leave them to
        // it.
        if (--open_objects_ == 0)
            pending_size_ = 0;
        throw;
    }
    --open_objects_;
    // No patch when the stream failed or the length field never reached pending. The length is
    // stored in native byte order, which the header asserts is little-endian.
    if (!failed() && pending_size_ >= start + 4) {
        const std::size_t body = pending_size_ - start - 4;
        const std::uint32_t length =
            body >= unpatched_length ? unpatched_length : static_cast<std::uint32_t>(body);
        std::memcpy(pending_.get() + start, &length, 4);
    }
    // The outermost object flushes even after a failure, as far as it got.
    if (open_objects_ == 0)
        flush_pending();
    return *this;
}

OStream& OStream::write_blob(const void* address, std::uint32_t size, const std::string& type_name,
                             bool untracked)
{
    if (!can_proceed())
        return *this;
    if (!address)
        untracked = false;
    // The size and raw bytes follow the header; inside an object they are gathered like any other
    // bytes.
    if (registry().write_header(*this, address, type_name, untracked)) {
        write_u32(size);
        write_bytes(address, size);
    }
    return *this;
}

std::int64_t OStream::tellp()
{
    const std::int64_t at = tell(std::ios_base::out);
    // Pending bytes have not reached the buffer yet, so they are added to its position.
    return at == -1 ? -1 : at + static_cast<std::int64_t>(pending_size_);
}

std::int64_t OStream::seekp(std::int64_t position)
{
    // Moving the buffer while bytes are pending would put them at the wrong place.
    if (open_objects_ > 0)
        return -1;
    return seek(position, std::ios_base::out);
}

// ---------------------------------------------------------------- IStream

IStream::IStream(std::streambuf* buffer, Registry* registry)
{
    IStream::init(buffer, registry);
}

IStream::~IStream()
{
    // The stream base may still point at the legacy registry; it does not own it.
    if (legacy_registry_ && registry_ == legacy_registry_) {
        free_shared_tables();
        // Cleared so that the base destructor, which runs after this one, never sees the deleted
        // legacy registry.
        registry_ = nullptr;
    }
    delete legacy_registry_;
}

void IStream::init(std::streambuf* buffer, Registry* registry)
{
    Stream::init(buffer, registry);
    // The legacy registry survives only if it was passed back in as the new registry.
    if (legacy_registry_ && registry_ != legacy_registry_) {
        delete legacy_registry_;
        legacy_registry_ = nullptr;
    }
    // The end position is asked again for the new buffer.
    end_position_ = -2;
}

void IStream::drop_legacy_registry()
{
    if (legacy_registry_) {
        // Detaching first frees the shared tables while the legacy registry still exists.
        if (registry_ == legacy_registry_)
            set_registry(nullptr);
        delete legacy_registry_;
        legacy_registry_ = nullptr;
    }
}

bool IStream::read_rule()
{
    // Any state bit other than softbit refuses the read and adds failbit. For example, eofbit
    // alone becomes eofbit|failbit and throws under the default mask.
    if (state_ & ~softbit) {
        fail_with(failbit);
        return false;
    }
    if (!buffer_) {
        fail_with(badbit | failbit);
        return false;
    }
    return true;
}

std::streamsize IStream::get_bytes(void* target, std::size_t n)
{
    try {
        return buffer_->sgetn(static_cast<char*>(target), static_cast<std::streamsize>(n));
    } catch (...) {
        state_ |= badbit | failbit;
        throw;
    }
}

// No read rule here; read_value, read_some and read_blob apply it first.
IStream& IStream::read_bytes(void* target, std::size_t n)
{
    if (!buffer_) {
        fail_with(badbit | failbit);
        return *this;
    }
    if (n == 0)
        return *this;
    if (base_buffer_ && base_buffer_->get_from_area(target, n))
        return *this;
    const std::streamsize got = get_bytes(target, n);
    if (got < static_cast<std::streamsize>(n))
        fail_with(eofbit | failbit);
    return *this;
}

std::size_t IStream::read_some(void* target, std::size_t n)
{
    if (!read_rule())
        return 0;
    const std::streamsize got = get_bytes(target, n);
    if (got < static_cast<std::streamsize>(n))
        fail_with(got == 0 ? (eofbit | failbit) : eofbit);
    return static_cast<std::size_t>(got);
}

IStream& IStream::read_value(void* target, std::size_t n)
{
    if (!read_rule())
        return *this;
    // Read into a scratch copy so that a short read leaves the target as it was.
    unsigned char scratch[8];
    // n must not exceed the 8 bytes of scratch.
    read_bytes(scratch, n);
    if (!failed())
        std::memcpy(target, scratch, n);
    return *this;
}

IStream& IStream::read_string(std::string& text)
{
    text.clear();
    std::uint32_t length = 0;
    read_u32(length);
    // Both 0 and 0xFFFFFFFF read as the empty string.
    if (failed() || length == 0xFFFFFFFFu || length == 0)
        return *this;
    if (!read_rule())
        return *this;
    // The limit and the data left are checked before resize, so a damaged length cannot force a
    // huge allocation.
    if (length > max_string_length) {
        fail_data(failbit, "String length exceeds the limit.");
        return *this;
    }
    const std::int64_t left = bytes_left();
    if (left >= 0 && length > left) {
        fail_data(eofbit | failbit, "String length exceeds the data left.");
        return *this;
    }
    text.resize(length);
    read_bytes(text.data(), length);
    return *this;
}

std::int64_t IStream::tellg()
{
    return tell(std::ios_base::in);
}

std::int64_t IStream::seekg(std::int64_t position)
{
    return seek(position, std::ios_base::in);
}

std::int64_t IStream::bytes_left()
{
    if (!buffer_)
        return -1;
    const std::int64_t here = buffer_->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here < 0)
        return -1;
    // The end is found once by seeking to it and back, then cached. For example, at position 100
    // with the end at 250, 150 is left; a position past the end gives 0.
    if (end_position_ == -2) {
        const std::int64_t end = buffer_->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        end_position_ = end < 0 ? -1 : end;
        // Failing to return to the read position leaves it unknown, so the stream is marked bad.
        if (buffer_->pubseekpos(here, std::ios_base::in) != here) {
            end_position_ = -1;
            fail_with(badbit | failbit);
            return -1;
        }
    }
    if (end_position_ < 0)
        return -1;
    return end_position_ > here ? end_position_ - here : 0;
}

bool IStream::check_count(std::uint32_t count, std::size_t min_element_bytes)
{
    if (count > max_count) {
        fail_data(failbit, "Element count exceeds the limit.");
        return false;
    }
    const std::int64_t left = bytes_left();
    // The product is taken in 64 bits so it cannot overflow. Example: count 1000 at 8 bytes each
    // needs 8000; with 4000 left the count is refused.
    if (left >= 0 && static_cast<std::int64_t>(count) * static_cast<std::int64_t>(min_element_bytes) > left) {
        fail_data(eofbit | failbit, "Element count exceeds the data left.");
        return false;
    }
    return true;
}

void IStream::reset()
{
    Stream::reset();
    // The end position is asked again after a reset.
    end_position_ = -2;
}

void IStream::forget_object(const void* address)
{
    if (registry_)
        registry_->forget_object(address);
}

void IStream::read_header()
{
    end_position_ = -2;
    const std::int64_t start = tellg();
    // An unknown start drops length mode; in the legacy path it also makes the seek back fail.
    if (start == -1)
        mode_ &= ~mode_lengths;
    drop_legacy_registry();
    set_registry(nullptr);

    const int kept_state = state_;
    const int kept_exceptions = exceptions_;
    // Only badbit throws during the probe, so a short first read, such as on an empty stream, does
    // not throw.
    exceptions_ = badbit;
    if (!buffer_)
        state_ |= badbit;
    if (state_ & exceptions_)
        throw_failure_();
    char head[17] = {};
    std::uint32_t first = 0;
    read_u32(first);
    const bool first_read = !failed();
    std::memcpy(head, &first, 4);
    // The probe's eofbit and failbit are dropped, and the earlier state is restored before the
    // caller's mask is checked again.
    state_ = kept_state | (buffer_ ? 0 : badbit);
    if (state_ & exceptions_)
        throw_failure_();
    exceptions_ = kept_exceptions;
    if (state_ & exceptions_)
        throw_failure_();

    if (first_read && std::memcmp(head, signature, 4) == 0) {
        // read_some is used so that a short remainder does not set failbit.
        const std::size_t got = read_some(head + 4, 13);
        if (got == 13 && std::memcmp(head, signature, sizeof signature) == 0) {
            std::uint32_t stored = 0;
            read_u32(stored);
            if (!failed()) {
                // The stored word decides the lengths bit, with its lowest bit cleared.
                mode_ = (mode_ & ~mode_lengths) | static_cast<int>(stored & ~1u);
                return;
            }
        }
    }

    // Legacy: no header, factory references in the old form and no body lengths.
    state_ = buffer_ ? 0 : badbit;
    if (state_ & exceptions_)
        throw_failure_();
    // Owned by legacy_registry_, not through owns_registry_, so Stream never deletes it.
    legacy_registry_ = new Registry1();
    set_registry(legacy_registry_);
    mode_ &= ~mode_lengths;
    // Seeks back so that the probed bytes are read again as data; an unseekable buffer fails here.
    if (seekg(start) == -1) {
        TextualErrorInfo info("Failed to open legacy stream.");
        fail_with(failbit, &info);
    }
}

Object* IStream::read_object(AbstractFactory* factory, bool shared_owner)
{
    last_object_new_ = false;
    Registry& reg = registry();
    std::uint32_t scratch = 0;
    ReadResult result;
    result.factory = factory;
    if (!reg.read_header(*this, result, scratch)) {
        // A known handle recorded as a blob is refused here, not returned as an object.
        if (result.known && result.object && result.kind != HandleKind::object) {
            fail_data(failbit, "Object handle refers to a block of data.");
            return nullptr;
        }
        return static_cast<Object*>(result.object);
    }
    // A factory given by the caller takes precedence over one named in the stream.
    AbstractFactory* maker = factory ? factory : result.factory;
    if (maker)
        return load_object(maker, scratch, shared_owner);

    std::uint32_t length = 0;
    read_u32(length);
    if (!skip_object(length))
        return nullptr;
    // The handle is recorded as null, so later references to it read as null. Setting softbit then
    // throws under the default mask.
    reg.register_object(nullptr, HandleKind::object, scratch);
    log_io_warning("Object skipped.");
    setstate(softbit);
    return nullptr;
}

namespace {

// Compares the bytes an object's load consumed with its stored body length.
struct LengthCheck {
    IStream& stream;
    // Read position just after the length field; -1 when unknown.
    std::int64_t start;
    std::uint32_t length;
    const std::string& name;
};

} // namespace

Object* IStream::load_object(AbstractFactory* factory, std::uint32_t& handle_scratch, bool shared_owner)
{
    std::uint32_t length = 0;
    const bool lengths = (mode_ & mode_lengths) != 0;
    if (lengths) {
        read_u32(length);
        if (failed())
            return nullptr;
        const std::int64_t left = bytes_left();
        // The placeholder length cannot be checked against the data left.
        if (length != unpatched_length && left >= 0 && length > left) {
            fail_data(eofbit | failbit, "Object length exceeds the data left.");
            return nullptr;
        }
    }
    LengthCheck check{*this, tellg(), length, factory->name()};

    // The depth counts nested load_object calls made from inside object->load; the guard lowers it
    // again on every exit, including throws.
    if (depth_ >= max_depth) {
        fail_data(badbit | failbit, "Objects nested too deeply.");
        return nullptr;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depth_guard(depth_);

    Object* object = nullptr;
    if (shared_owner) {
        std::shared_ptr<Object> owner = factory->create_shared_object();
        object = owner.get();
        // The shared pointer is held by the stream's table; a null result just drops it.
        if (object)
            boost_registry().hold(std::move(owner));
    } else {
        object = factory->create_object();
    }
    if (!object) {
        fail_data(failbit, "Factory does not make stream objects.");
        return nullptr;
    }
    Registry& reg = registry();
    try {
        // Registered before load, so references to this object from inside its own body resolve to
        // it.
        reg.register_object(object, HandleKind::object, handle_scratch);
        object->load(*this);
        if (lengths) {
            const std::int64_t position = tellg();
            // Example: start 120 and length 40 expect position 160; stopping at 150 logs "loaded
            // less than must" and marks the stream bad.
            const bool ok = check.start != -1 && position != -1 &&
                            position - check.start == static_cast<std::int64_t>(check.length);
            if (!ok) {
                const bool more = position > check.start + static_cast<std::int64_t>(check.length);
                log_default_error("Object: " + check.name + " - " +
                                  (more ? "loaded more than must" : "loaded less than must"));
                fail_with(badbit | failbit);
            }
        }
    } catch (...) {
        try {
            // Errors while unregistering are swallowed so the original exception passes on.
            reg.unregister_object(handle_scratch);
        } catch (...) {
        }
        // An object that a shared pointer of this stream already owns (it referred to
        // itself while loading) is left to that pointer; any other is deleted here.
        if (!(boost_registry_ && boost_registry_->owns(object))) {
            forget_object(object);
            // Through its virtual destructor: the object came from create_object.
            delete object;
        }
        throw;
    }
    last_object_new_ = true;
    return object;
}

bool IStream::skip_object(std::uint32_t length)
{
    // Without lengths there is nothing to skip by.
    if (!(mode_ & mode_lengths)) {
        log_io_error("Failed to skip object.");
        fail_with(failbit);
        return false;
    }
    if (length == unpatched_length) {
        log_io_error("Data length is not available for skipping.");
        fail_with(failbit);
        return false;
    }
    const std::int64_t left = bytes_left();
    // A length above the data left is refused before seeking.
    bool ok = buffer_ && !failed() && (left < 0 || length <= left);
    if (ok)
        ok = buffer_->pubseekoff(length, std::ios_base::cur, std::ios_base::in) != -1;
    if (!ok) {
        log_io_error("Seek failed while skipping data.");
        fail_with(failbit);
        return false;
    }
    return true;
}

void* IStream::read_blob(AbstractFactory* factory, std::uint32_t exact_size, HandleKind kind)
{
    Registry& reg = registry();
    std::uint32_t scratch = 0;
    ReadResult result;
    result.factory = factory;
    if (!reg.read_header(*this, result, scratch)) {
        if (result.known && result.object && result.kind != kind) {
            fail_data(failbit, result.kind == HandleKind::object ? "Block handle refers to an object."
                                                                 : "Block handle refers to other data.");
            return nullptr;
        }
        return result.object;
    }
    AbstractFactory* maker = factory ? factory : result.factory;
    std::uint32_t size = 0;
    read_u32(size);
    if (failed())
        return nullptr;
    // All size checks come before any storage is made.
    if (exact_size != any_size && size != exact_size) {
        fail_data(failbit, "Stored block size does not match.");
        return nullptr;
    }
    // Without a factory the bound is max_blob_size, 64 MiB, which also keeps the int cast in
    // allocate in range.
    if (maker ? size > maker->storage_size() : size > max_blob_size) {
        fail_data(failbit, "Stored block size exceeds its storage.");
        return nullptr;
    }
    const std::int64_t left = bytes_left();
    if (left >= 0 && size > left) {
        fail_data(eofbit | failbit, "Stored block size exceeds the data left.");
        return nullptr;
    }
    void* storage = nullptr;
    // Returns storage to whichever source made it: the factory or the allocator.
    auto release = [&] {
        if (!storage)
            return;
        if (maker)
            maker->destroy(storage);
        else
            Allocator::deallocate(storage);
        storage = nullptr;
    };
    try {
        storage = maker ? maker->create_obj() : Allocator::allocate(static_cast<int>(size));
        // A refused read leaves the stream failed, so the storage is released below.
        if (read_rule())
            read_bytes(storage, size);
        if (!failed()) {
            // Only a fully read blob is registered under its handle.
            reg.register_object(storage, kind, scratch);
            return storage;
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return nullptr;
}

} // namespace quarn::io
