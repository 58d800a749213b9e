/*
 * Keeps a chain of allocators in which the most recently constructed one is current; allocate and
 * deallocate go through whichever is current, with a default made on first need.
 */
#include "core/Allocator.h"

#include "core/Exception.h"

#include <new>

namespace quarn {

namespace {

Allocator* current = nullptr;

} // namespace

Allocator::Allocator() : previous_(current)
{
    current = this;
}

Allocator::~Allocator()
{
    if (current == this) {
        current = previous_;
        return;
    }
    // Destroyed out of order: unlink it from the chain so no allocator is left pointing
    // at it.
    for (Allocator* a = current; a; a = a->previous_) {
        if (a->previous_ == this) {
            a->previous_ = previous_;
            break;
        }
    }
}

void* Allocator::alloc(int size)
{
    // With nothrow, a failure comes back as null, and allocate turns that into the reported
    // Exception.
    return ::operator new(static_cast<std::size_t>(size), std::nothrow);
}

void Allocator::free(void* block)
{
    ::operator delete(block);
}

Allocator* current_allocator()
{
    // On first use the default's own constructor makes it current; the inner check covers later
    // calls made after current has become null.
    if (!current) {
        static Allocator default_allocator;
        if (!current)
            current = &default_allocator;
    }
    return current;
}

void set_current_allocator(Allocator* allocator)
{
    current = allocator;
}

void* Allocator::allocate(int size)
{
    // A negative size is handled like a failed allocation.
    void* block = size >= 0 ? current_allocator()->alloc(size) : nullptr;
    if (!block) {
        Exception e("Allocator: Memory allocation failed.");
        report_failure(SourceLocation{__FILE__, __LINE__, "quarn::Allocator::allocate"}, e);
        throw e;
    }
    return block;
}

void Allocator::deallocate(void* block)
{
    current_allocator()->free(block);
}

} // namespace quarn
