#pragma once

namespace quarn {

// Replaceable memory source for raw blocks. Constructing an allocator makes it current;
// destroying it gives the current place back to the one that was current before it.
class Allocator {
public:
    Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    virtual ~Allocator();

    // The default gives global operator new and delete; null means no memory.
    virtual void* alloc(int size);
    virtual void free(void* block);

    // The current allocator's alloc; a failure is reported through the failure hook
    // and thrown as an Exception, so callers never see a null block.
    static void* allocate(int size);
    static void deallocate(void* block);

    Allocator* previous() const { return previous_; }

private:
    Allocator* previous_ = nullptr;
};

Allocator* current_allocator();
void set_current_allocator(Allocator* allocator);

} // namespace quarn
