#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_set>

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/PtrRefs.h"

// Shared and weak pointers (the standard library's) written to object streams as the
// object followed by its reference block, so that every pointer to one object in a
// stream is written once and read back as sharing one object.

namespace quarn::io {

namespace stream {

// Per-stream table from an object's address to the shared pointer and the reference
// block under which the stream first wrote or read it. It gives its block references
// back by the weak count alone, so a block never deletes an object: the shared pointers
// own the objects.
class BoostRegistry {
public:
    BoostRegistry() = default;
    BoostRegistry(const BoostRegistry&) = delete;
    BoostRegistry& operator=(const BoostRegistry&) = delete;
    virtual ~BoostRegistry();

    template <class T>
    RefsHandle<T> find_refs(const std::shared_ptr<T>& p) const
    {
        RefsHandle<T> handle;
        auto it = entries_.find(key(p.get()));
        if (it != entries_.end() && it->second.block)
            handle.reset(p.get(), it->second.block);
        return handle;
    }

    template <class T>
    std::shared_ptr<T> find_shared(const RefsHandle<T>& handle) const
    {
        auto it = entries_.find(key(handle.object()));
        if (it == entries_.end())
            return {};
        return std::dynamic_pointer_cast<T>(it->second.shared);
    }

    template <class T>
    void add(const std::shared_ptr<T>& p, const RefsHandle<T>& handle)
    {
        Entry& entry = entries_[key(p.get())];
        entry.shared = p;
        const void* object = key(handle.object());
        if (entry.block && entry.object == object)
            return;
        release_block(entry.block);
        entry.object = object;
        entry.block = handle.block();
        if (entry.block) {
            ++entry.block->use;
            ++entry.block->weak;
        }
    }

    // Whether a shared pointer of this stream owns the object at this address.
    bool owns(const void* address) const;

    // Holds a reference to a block the stream made while reading, so that a block no
    // handle adopts (a damaged or skipped reference) is still freed with the table, and
    // so that no handle of the stream can bring its use count to 0 and delete an object
    // that a shared pointer owns. It is given back by the weak count alone.
    void track_block(PtrRefs* block);
    bool tracks_block(const PtrRefs* block) const { return blocks_.count(block) != 0; }

private:
    template <class T>
    static const void* key(T* p)
    {
        return static_cast<const Object*>(p);
    }
    static void release_block(PtrRefs* block);

    struct Entry {
        std::shared_ptr<Object> shared;
        const void* object = nullptr;
        PtrRefs* block = nullptr;
    };
    std::map<const void*, Entry> entries_;
    std::unordered_set<const PtrRefs*> blocks_;
};

} // namespace stream

// The temporary factory that rebuilds one reference block while it is read; it lives on
// the reader's stack and never enters the factory table.
template <class T>
class RefsIoFactory : public AbstractFactory {
public:
    using Block = PtrRefsImpl<T*, CheckedDeleter<T>>;

    explicit RefsIoFactory(T* object) : object_(object) { set_storage_size(sizeof(PtrRefsData)); }

    void* allocate() override { return ::operator new(sizeof(Block)); }
    // Frees a block this factory made whose body could not be read. The object is not
    // disposed through it: the reader decides, since another owner may hold it.
    void destroy(void* counts) override
    {
        if (!counts)
            return;
        PtrRefs* block = static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counts));
        if (block == made_)
            made_ = nullptr;
        block->destroy();
    }
    void* create_obj() override
    {
        made_ = new Block(object_, 0);
        return static_cast<PtrRefsData*>(made_);
    }

    PtrRefs* made() const { return made_; }

private:
    T* object_;
    PtrRefs* made_ = nullptr;
};

// Puts a block's use count to 0 while it is written and back afterwards.
class RefsUseGuard {
public:
    explicit RefsUseGuard(PtrRefs* block) : block_(block), use_(block ? block->use : 0)
    {
        if (block_)
            block_->use = 0;
    }
    ~RefsUseGuard()
    {
        if (block_)
            block_->use = use_;
    }
    RefsUseGuard(const RefsUseGuard&) = delete;
    RefsUseGuard& operator=(const RefsUseGuard&) = delete;

private:
    PtrRefs* block_;
    std::int32_t use_;
};

namespace detail {
// Deletes an object that the stream made for a reference that could not be used, unless
// a shared pointer of the stream already owns it.
void discard_object(IStream& in, Object* object, bool made_here);
} // namespace detail

template <class T>
OStream& write_refs(OStream& out, const RefsHandle<T>& handle)
{
    static_assert(std::is_base_of_v<Object, T>, "stream references need io::Object classes");
    const Object* object = handle.object();
    out.write_object(object, false);
    PtrRefs* block = handle.block();
    RefsUseGuard guard(block);
    out.write_blob(block ? static_cast<PtrRefsData*>(block) : nullptr, 4, "long", false);
    return out;
}

template <class T>
IStream& read_refs(IStream& in, RefsHandle<T>& handle)
{
    static_assert(std::is_base_of_v<Object, T>, "stream references need io::Object classes");
    Object* object = in.read_object(nullptr);
    const bool made_here = in.last_object_was_new();
    T* typed = nullptr;
    if (object) {
        typed = dynamic_cast<T*>(object);
        if (!typed) {
            // A damaged or foreign stream names an object of another class here.
            detail::discard_object(in, object, made_here);
            object = nullptr;
            in.fail_data(Stream::failbit, "Referenced object is of an unexpected class.");
            handle.release();
            return in;
        }
    }

    RefsIoFactory<T> factory(typed);
    void* counts = nullptr;
    try {
        counts = in.read_blob(&factory, 4);
    } catch (...) {
        detail::discard_object(in, object, made_here);
        throw;
    }
    PtrRefs* block = counts ? static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counts)) : nullptr;
    auto& table = in.boost_registry();
    const char* refused = nullptr;
    if (block && block == factory.made()) {
        // The stored use count is always 0; a damaged one must not reach the counts.
        block->use = 0;
        block->weak = 0;
        table.track_block(block);
    } else if (block && !table.tracks_block(block)) {
        refused = "Reference block handle refers to other data.";
    }
    if (typed && !block && !in.failed()) {
        // Writers always give an object its block; a block made here could delete an
        // object that a shared pointer of the stream already owns.
        refused = "Referenced object comes without its reference block.";
    }
    if (refused || in.failed()) {
        // Cleaned up before the failure is raised, since raising it may throw.
        detail::discard_object(in, object, made_here);
        handle.release();
        if (refused && !in.failed())
            in.fail_data(Stream::failbit, refused);
        return in;
    }
    if (!typed)
        handle.release();
    else
        handle.reset(typed, block);
    return in;
}

template <class T>
OStream& write_shared(OStream& out, const std::shared_ptr<T>& p)
{
    auto& table = out.boost_registry();
    RefsHandle<T> handle = table.find_refs(p);
    if (!handle.object()) {
        if (p) {
            // Made first and adopted after, so a failed allocation leaves p's object to p.
            PtrRefs* block = new PtrRefsImpl<T*, CheckedDeleter<T>>(p.get(), 0);
            handle.reset(p.get(), block);
        }
        table.add(p, handle);
    }
    write_refs(out, handle);
    return out;
}

template <class T>
IStream& read_shared(IStream& in, std::shared_ptr<T>& target)
{
    RefsHandle<T> handle;
    read_refs(in, handle);
    auto& table = in.boost_registry();
    target = table.find_shared(handle);
    if (!target) {
        if (handle.object())
            target.reset(handle.object());
        table.add(target, handle);
    }
    return in;
}

template <class T>
OStream& write_weak(OStream& out, const std::weak_ptr<T>& p)
{
    return write_shared(out, p.lock());
}

template <class T>
IStream& read_weak(IStream& in, std::weak_ptr<T>& target)
{
    std::shared_ptr<T> local;
    read_shared(in, local);
    if (local)
        in.keep_alive_set().insert(std::static_pointer_cast<void>(local));
    target = local;
    return in;
}

} // namespace quarn::io
