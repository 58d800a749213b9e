#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace quarn {

namespace detail {
// Storage for the arrays of large per-stream tables. Large arrays freed on a thread are
// kept (up to a bound) for the next table of the same size class on that thread, so a
// program that saves or loads again and again does not fault fresh pages in each time.
void* table_allocate(std::size_t bytes);
void table_release(void* storage, std::size_t bytes) noexcept;
} // namespace detail

// A standard allocator over the table storage, for vectors that grow with a stream.
template <class T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(detail::table_allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { detail::table_release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TableAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Hash map from an integer or pointer key to a value, for the per-stream tables that
// grow to one entry per object: the entries lie in one array (open addressing, linear
// probing), so filling a table makes no allocation per entry, growing it only moves
// entries, and freeing it is one deallocation. The key 0 (null) marks a free slot and
// cannot be stored. Inserting or erasing invalidates pointers to values.
//
// Pointer keys are first placed by their address, so that objects made one after the
// other sit in neighbouring slots and a large graph is walked without a cache miss per
// lookup; should addresses ever pile up (a run of more than max_run slots), the table
// rehashes once with the mixing hash that integer keys use from the start.
template <class K, class V>
class FlatMap {
    static_assert(std::is_integral_v<K> || std::is_pointer_v<K>, "integer or pointer keys only");

public:
    FlatMap() = default;
    FlatMap(const FlatMap&) = delete;
    FlatMap& operator=(const FlatMap&) = delete;
    ~FlatMap() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    V* find(K key)
    {
        if (size_ == 0 || is_free(key))
            return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.key == key)
                return &slot.value;
            if (is_free(slot.key))
                return nullptr;
        }
    }
    const V* find(K key) const { return const_cast<FlatMap*>(this)->find(key); }
    bool contains(K key) const { return find(key) != nullptr; }

    // The value under key, made by V's default constructor when the key was missing
    // (then inserted is true). key must not be 0.
    V& find_or_insert(K key, bool& inserted)
    {
        if ((size_ + 1) * 2 > capacity())
            grow(capacity() ? capacity() * 2 : 64);
        std::size_t i = home(key);
        for (std::size_t run = 0;; i = (i + 1) & mask_, ++run) {
            Slot& slot = slots_[i];
            if (slot.key == key) {
                inserted = false;
                return slot.value;
            }
            if (is_free(slot.key))
                break;
            if (run == max_run && !mixed_) {
                // A wider table spreads overlapping address ranges; a sparse one that
                // still piles up gets the mixing hash.
                if (size_ * 4 > capacity()) {
                    grow(capacity() * 2);
                } else {
                    mixed_ = true;
                    grow(capacity());
                }
                return find_or_insert(key, inserted);
            }
        }
        slots_[i].key = key;
        ++size_;
        inserted = true;
        return slots_[i].value;
    }
    V& operator[](K key)
    {
        bool inserted = false;
        return find_or_insert(key, inserted);
    }

    // Removes the key; false when it was not there. Later entries of its run move back,
    // so that no lookup ever needs a tombstone.
    bool erase(K key)
    {
        if (size_ == 0 || is_free(key))
            return false;
        std::size_t i = home(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key)
                break;
            if (is_free(slots_[i].key))
                return false;
        }
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            if (is_free(slots_[j].key))
                break;
            // An entry may fill the hole when its home does not lie after the hole in
            // its run.
            const std::size_t h = home(slots_[j].key);
            if (((j - h) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot{};
        --size_;
        return true;
    }

    // Empties the map and gives its storage back.
    void clear()
    {
        free_slots(slots_, capacity());
        slots_ = nullptr;
        mask_ = 0;
        shift_ = 64;
        size_ = 0;
        mixed_ = !std::is_pointer_v<K>;
    }

    // Calls f(key, value) for every entry, in no particular order. f must not insert
    // or erase.
    template <class F>
    void for_each(F&& f)
    {
        if (size_ == 0)
            return;
        for (std::size_t i = 0; i <= mask_; ++i)
            if (!is_free(slots_[i].key))
                f(slots_[i].key, slots_[i].value);
    }

private:
    struct Slot {
        K key{};
        V value{};
    };

    static bool is_free(K key) { return key == K{}; }
    std::size_t capacity() const { return slots_ ? mask_ + 1 : 0; }

    static constexpr std::size_t max_run = 128;

    std::size_t home(K key) const
    {
        std::uint64_t bits;
        if constexpr (std::is_pointer_v<K>)
            bits = reinterpret_cast<std::uintptr_t>(key);
        else
            bits = static_cast<std::uint64_t>(key);
        if (!mixed_)
            return static_cast<std::size_t>(bits >> 4) & mask_;
        // Fibonacci hashing: the top bits of the key times 2^64 / phi.
        return shift_ >= 64 ? 0 : static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    static Slot* make_slots(std::size_t n)
    {
        void* storage = detail::table_allocate(n * sizeof(Slot));
        try {
            std::uninitialized_value_construct_n(static_cast<Slot*>(storage), n);
        } catch (...) {
            detail::table_release(storage, n * sizeof(Slot));
            throw;
        }
        return static_cast<Slot*>(storage);
    }
    static void free_slots(Slot* slots, std::size_t n) noexcept
    {
        if (!slots)
            return;
        std::destroy_n(slots, n);
        detail::table_release(slots, n * sizeof(Slot));
    }

    // Moves the entries into a new array of new_capacity slots (a power of two).
    void grow(std::size_t new_capacity)
    {
        const std::size_t old_capacity = capacity();
        Slot* old = std::exchange(slots_, make_slots(new_capacity));
        mask_ = new_capacity - 1;
        shift_ = 64 - std::countr_zero(new_capacity);
        for (std::size_t k = 0; k < old_capacity; ++k) {
            if (is_free(old[k].key))
                continue;
            std::size_t i = home(old[k].key);
            while (!is_free(slots_[i].key))
                i = (i + 1) & mask_;
            slots_[i] = std::move(old[k]);
        }
        free_slots(old, old_capacity);
    }

    Slot* slots_ = nullptr;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t size_ = 0;
    bool mixed_ = !std::is_pointer_v<K>;
};

} // namespace quarn
