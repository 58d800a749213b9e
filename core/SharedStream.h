#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/Factory.h"
#include "core/FlatMap.h"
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
        const Entry* entry = p ? entries_.find(key(p.get())) : nullptr;
        if (entry && entry->block)
            handle.reset(p.get(), entry->block);
        return handle;
    }

    template <class T>
    std::shared_ptr<T> find_shared(const RefsHandle<T>& handle) const
    {
        const Entry* entry = handle.object() ? entries_.find(key(handle.object())) : nullptr;
        if (!entry || !entry->shared)
            return {};
        // The entry's pointer owns this very object: the handle's typed address shares it.
        return std::shared_ptr<T>(entry->shared, handle.object());
    }

    template <class T>
    void add(const std::shared_ptr<T>& p, const RefsHandle<T>& handle)
    {
        // A null pointer's entry would hold nothing: lookups answer empty either way.
        if (!p)
            return;
        Entry& entry = entries_[key(p.get())];
        entry.shared = p;
        adopt(entry, key(handle.object()), handle.block());
    }

    // The block under which p's object is written in this stream, made (counts 0 and
    // 0, then held by the table) at its first write. One lookup for both cases.
    template <class T>
    PtrRefs* block_for_writing(const std::shared_ptr<T>& p)
    {
        bool inserted = false;
        Entry& entry = entries_.find_or_insert(key(p.get()), inserted);
        if (!inserted && entry.block)
            return entry.block;
        PtrRefs* block = nullptr;
        try {
            block = new PtrRefsImpl<T*, CheckedDeleter<T>>(p.get(), 0);
        } catch (...) {
            if (inserted)
                entries_.erase(key(p.get()));
            throw;
        }
        entry.shared = p;
        adopt(entry, key(p.get()), block);
        return block;
    }

    // The stream's shared pointer to the handle's object: the one made at its first
    // read, else a new one that owns the object, kept with the handle. Empty for an
    // empty handle. One lookup for both cases.
    template <class T>
    std::shared_ptr<T> shared_for_reading(const RefsHandle<T>& handle)
    {
        T* object = handle.object();
        if (!object)
            return {};
        bool inserted = false;
        Entry& entry = entries_.find_or_insert(key(object), inserted);
        if (entry.shared) {
            // An object made for this pointer (hold) takes its block at its first read.
            if (!entry.block)
                adopt(entry, key(object), handle.block());
            return std::shared_ptr<T>(entry.shared, object);
        }
        std::shared_ptr<T> made;
        try {
            made.reset(object);
        } catch (...) {
            if (inserted)
                entries_.erase(key(object));
            throw;
        }
        entry.shared = made;
        adopt(entry, key(object), handle.block());
        return made;
    }

    // Keeps the owner of an object the stream made for a shared pointer, from before its
    // body is read.
    void hold(std::shared_ptr<Object> owner)
    {
        const void* object = owner.get();
        entries_[object].shared = std::move(owner);
    }

    // Whether a shared pointer of this stream owns the object at this address.
    bool owns(const void* address) const;

    // Holds a reference to a block the stream made while reading, so that a block no
    // handle adopts (a damaged or skipped reference) is still freed with the table, and
    // so that no handle of the stream can bring its use count to 0 and delete an object
    // that a shared pointer owns. It is given back by the weak count alone. Called once
    // per block, right after room was made for it.
    void track_block(PtrRefs* block);
    // Makes room to track one more block, so that tracking a block just read cannot
    // fail for want of memory.
    void reserve_block()
    {
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(blocks_.empty() ? 64 : blocks_.size() * 2);
    }

private:
    struct Entry {
        std::shared_ptr<Object> shared;
        const void* object = nullptr;
        PtrRefs* block = nullptr;
    };

    template <class T>
    static const void* key(T* p)
    {
        return static_cast<const Object*>(p);
    }
    static void release_block(PtrRefs* block);
    // The entry keeps object's block, unless it keeps it already.
    static void adopt(Entry& entry, const void* object, PtrRefs* block)
    {
        if (entry.block && entry.object == object)
            return;
        release_block(entry.block);
        entry.object = object;
        entry.block = block;
        if (block) {
            ++block->use;
            ++block->weak;
        }
    }

    FlatMap<const void*, Entry> entries_;
    std::vector<PtrRefs*, TableAllocator<PtrRefs*>> blocks_;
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

// With shared_owner, a new object is made owned by the stream's shared-pointer table
// (for read_shared).
template <class T>
IStream& read_refs(IStream& in, RefsHandle<T>& handle, bool shared_owner = false)
{
    static_assert(std::is_base_of_v<Object, T>, "stream references need io::Object classes");
    Object* object = in.read_object(nullptr, shared_owner);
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
    auto& table = in.boost_registry();
    void* counts = nullptr;
    try {
        table.reserve_block();
        counts = in.read_blob(&factory, 4, HandleKind::refs);
    } catch (...) {
        detail::discard_object(in, object, made_here);
        throw;
    }
    // A known handle gives a block this stream's registry recorded as one it made for
    // a reference, never other data.
    PtrRefs* block = counts ? static_cast<PtrRefs*>(static_cast<PtrRefsData*>(counts)) : nullptr;
    const char* refused = nullptr;
    if (block && block == factory.made()) {
        // The stored use count is always 0; a damaged one must not reach the counts.
        block->use = 0;
        block->weak = 0;
        table.track_block(block);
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
    RefsHandle<T> handle;
    if (p)
        handle.reset(p.get(), out.boost_registry().block_for_writing(p));
    write_refs(out, handle);
    return out;
}

template <class T>
IStream& read_shared(IStream& in, std::shared_ptr<T>& target)
{
    RefsHandle<T> handle;
    read_refs(in, handle, true);
    target = in.boost_registry().shared_for_reading(handle);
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
