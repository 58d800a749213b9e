#pragma once
#include <cstdint>
#include <type_traits>

namespace quarn {

// The counts of a reference block. `weak` counts every reference, strong ones
// included; a handle holds one of each.
struct PtrRefsData {
    std::int32_t use = 0;
    std::int32_t weak = 0;
};

// Reference block: counts the references to one object and knows how to delete it.
// The counts are plain integers, so a block and its handles belong to one thread at a
// time.
class PtrRefs : public PtrRefsData {
public:
    PtrRefs() = default;
    PtrRefs(const PtrRefs&) = delete;
    PtrRefs& operator=(const PtrRefs&) = delete;

    // Deletes the referenced object.
    virtual void dispose() = 0;
    // Deletes the block itself.
    virtual void destroy() { delete this; }
    // Never touches the object.
    virtual ~PtrRefs() = default;

    // Null-safe form of destroy().
    static void destroy(PtrRefs* block)
    {
        if (block)
            block->destroy();
    }
};

template <class T>
struct CheckedDeleter {
    void operator()(T* p) const
    {
        static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
        delete p;
    }
};

template <class P, class D>
class PtrRefsImpl;

// The block made for a T*.
template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
public:
    explicit PtrRefsImpl(T* p, std::int32_t initial_count = 0) : object(p)
    {
        use = initial_count;
        weak = initial_count;
    }

    void dispose() override
    {
        if (object) {
            T* p = object;
            object = nullptr;
            deleter(p);
        }
    }

    T* object;
    D deleter;
};

// Shared reference: an object pointer paired with its reference block. An empty handle
// has both null; a handle with an object always has a block.
template <class T>
class RefsHandle {
public:
    RefsHandle() = default;

    // Takes ownership of a new object: a new block with use 1 and weak 1.
    explicit RefsHandle(T* p) { reset(p); }

    // Adopts an existing block for p.
    RefsHandle(T* p, PtrRefs* existing) { reset(p, existing); }

    RefsHandle(const RefsHandle& other) : object_(other.object_), block_(other.block_)
    {
        if (block_) {
            ++block_->use;
            ++block_->weak;
        }
    }

    RefsHandle& operator=(const RefsHandle& other)
    {
        reset(other.object_, other.block_);
        return *this;
    }

    ~RefsHandle() { release(); }

    // Gives up this handle's reference and leaves it empty. The tests are for 0 or
    // less, so a count that went below zero still disposes and destroys.
    void release()
    {
        PtrRefs* b = block_;
        object_ = nullptr;
        block_ = nullptr;
        if (!b)
            return;
        if (--b->use <= 0)
            b->dispose();
        if (--b->weak <= 0)
            b->destroy();
    }

    // Points the handle at p, adopting `existing` when given, else making a new block.
    // The same object as now changes nothing at all.
    void reset(T* p, PtrRefs* existing = nullptr)
    {
        if (p == object_)
            return;
        if (!p) {
            release();
            return;
        }
        if (existing) {
            // Counted before the old reference goes, in case the old object owns the
            // new block's last holder.
            ++existing->use;
            ++existing->weak;
            release();
            object_ = p;
            block_ = existing;
            return;
        }
        if constexpr (std::is_void_v<T>) {
            // An untyped pointer has no deleter: it can only share an existing block.
            release();
        } else {
            PtrRefs* made = nullptr;
            try {
                made = new PtrRefsImpl<T*, CheckedDeleter<T>>(p, 1);
            } catch (...) {
                CheckedDeleter<T>()(p);
                throw;
            }
            release();
            object_ = p;
            block_ = made;
        }
    }

    T* object() const { return object_; }
    PtrRefs* block() const { return block_; }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    template <class U = T>
    std::enable_if_t<!std::is_void_v<U>, U&> operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    T* object_ = nullptr;
    PtrRefs* block_ = nullptr;
};

} // namespace quarn
