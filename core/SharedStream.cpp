#include "core/SharedStream.h"

namespace quarn::io {

namespace stream {

void BoostRegistry::release_block(PtrRefs* block)
{
    // Gives back the table's reference by the weak count alone: the use count is never
    // lowered here, so the block cannot delete an object that shared pointers own.
    if (block && --block->weak <= 0)
        block->destroy();
}

BoostRegistry::~BoostRegistry()
{
    entries_.for_each([](const void*, Entry& entry) {
        release_block(entry.block);
        entry.block = nullptr;
    });
    for (PtrRefs* block : blocks_)
        release_block(block);
    blocks_.clear();
}

bool BoostRegistry::owns(const void* address) const
{
    const Entry* entry = address ? entries_.find(address) : nullptr;
    return entry && entry->shared;
}

void BoostRegistry::track_block(PtrRefs* block)
{
    if (!block)
        return;
    blocks_.push_back(block);
    ++block->use;
    ++block->weak;
}

} // namespace stream

namespace detail {

void discard_object(IStream& in, Object* object, bool made_here)
{
    if (!object || !made_here)
        return;
    if (in.boost_registry().owns(static_cast<const void*>(object)))
        return;
    in.forget_object(object);
    delete object;
}

} // namespace detail

} // namespace quarn::io
