#include "core/FlatMap.h"

#include <new>

namespace quarn::detail {

namespace {

// Arrays below this size come from the ordinary heap, which reuses them by itself.
constexpr std::size_t kept_minimum = 64u << 10;
// At most this much is kept per thread, in at most this many arrays.
constexpr std::size_t kept_maximum = 64u << 20;
constexpr int kept_arrays = 32;

struct KeptStorage {
    struct Array {
        void* storage = nullptr;
        std::size_t bytes = 0;
    };
    Array arrays[kept_arrays];
    std::size_t total = 0;

    ~KeptStorage()
    {
        for (Array& array : arrays)
            ::operator delete(array.storage);
    }
};

KeptStorage& kept()
{
    thread_local KeptStorage storage;
    return storage;
}

} // namespace

void* table_allocate(std::size_t bytes)
{
    if (bytes >= kept_minimum) {
        KeptStorage& k = kept();
        for (auto& array : k.arrays) {
            if (array.storage && array.bytes == bytes) {
                void* storage = array.storage;
                array = {};
                k.total -= bytes;
                return storage;
            }
        }
    }
    return ::operator new(bytes);
}

void table_release(void* storage, std::size_t bytes) noexcept
{
    if (!storage)
        return;
    if (bytes >= kept_minimum) {
        KeptStorage& k = kept();
        if (k.total + bytes <= kept_maximum) {
            for (auto& array : k.arrays) {
                if (!array.storage) {
                    array = {storage, bytes};
                    k.total += bytes;
                    return;
                }
            }
        }
    }
    ::operator delete(storage);
}

} // namespace quarn::detail
