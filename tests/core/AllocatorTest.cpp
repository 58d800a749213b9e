/*
 * Checks the allocator stack. Constructing an Allocator makes it current, and the static allocate
 * and deallocate go through whichever one is current. Destroying an allocator restores the one
 * before it, even when allocators are destroyed out of order. A failed allocation throws Exception
 * and is reported on exception_log.
 */
#include "core/Allocator.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quarn;

namespace {

// Counts its blocks; gives nothing for sizes above a limit.
struct CountingAllocator : Allocator {
    // Sizes over 1000 return null, so the failure test can force a failure without asking the
    // system for a huge block. Smaller sizes are counted and passed to the base.
    void* alloc(int size) override
    {
        if (size > 1000)
            return nullptr;
        ++allocations;
        return Allocator::alloc(size);
    }
    void free(void* block) override
    {
        ++frees;
        Allocator::free(block);
    }
    int allocations = 0;
    int frees = 0;
};

TEST(AllocatorTest, DefaultAllocatorServesBlocks)
{
    void* block = Allocator::allocate(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    Allocator::deallocate(block);
    EXPECT_NE(current_allocator(), nullptr);
}

TEST(AllocatorTest, NewAllocatorBecomesCurrentUntilDestroyed)
{
    Allocator* before = current_allocator();
    {
        CountingAllocator counting;
        EXPECT_EQ(current_allocator(), &counting);
        EXPECT_EQ(counting.previous(), before);
        void* block = Allocator::allocate(16);
        Allocator::deallocate(block);
        // One static allocate and one deallocate both reached counting, which shows the static
        // calls use the current allocator.
        EXPECT_EQ(counting.allocations, 1);
        EXPECT_EQ(counting.frees, 1);
    }
    EXPECT_EQ(current_allocator(), before);
}

TEST(AllocatorTest, OutOfOrderDestructionLeavesNoDanglingAllocator)
{
    Allocator* before = current_allocator();
    auto first = std::make_unique<CountingAllocator>();
    {
        CountingAllocator second;
        // first was made before second, so it is not current here. Destroying it must not leave
        // second's previous() pointing at it.
        first.reset(); // destroyed while not current
        EXPECT_EQ(second.previous(), before);
    }
    EXPECT_EQ(current_allocator(), before);
}

TEST(AllocatorTest, FailureIsReportedAndThrown)
{
    coretest::LevelsSnapshot levels{"exception"};
    coretest::CapturedLog log;
    coretest::Redirect redirect({&exception_log}, log.stream());
    read_log_settings("[!] * [exception] *");
    CountingAllocator counting;
    try {
        // 5000 is above CountingAllocator's limit of 1000, so alloc returns null and allocate
        // throws.
        Allocator::allocate(5000);
        FAIL() << "no throw";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
    }
    EXPECT_THROW(Allocator::allocate(-1), Exception);
    const std::string text = log.text();
    EXPECT_EQ(text.rfind("[exception] error: quarn::Exception\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("quarn::Allocator::allocate : \r\n"), std::string::npos);
    EXPECT_NE(text.find("    Allocator: Memory allocation failed.\r\n"), std::string::npos);
}

} // namespace
