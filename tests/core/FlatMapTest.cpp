#include "core/FlatMap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

using quarn::FlatMap;

namespace {

// Keys laid out the ways a stream meets them: addresses one after the other, addresses
// a page apart (they pile up when placed by address), and random 32-bit handles.
struct KeyCase {
    const char* name;
    std::uintptr_t first;
    std::uintptr_t step;
    bool random;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FlatMapKeys : public ::testing::TestWithParam<KeyCase> {};

std::vector<std::uintptr_t> make_keys(const KeyCase& c, int n)
{
    std::vector<std::uintptr_t> keys;
    std::mt19937_64 random(7);
    for (int i = 0; i < n; ++i)
        keys.push_back(c.random ? (random() | 1) : c.first + c.step * static_cast<std::uintptr_t>(i));
    return keys;
}

} // namespace

TEST_P(FlatMapKeys, AgreesWithAnOrderedMapThroughInsertsAndErases)
{
    const auto keys = make_keys(GetParam(), 20000);
    FlatMap<const void*, int> flat;
    std::map<std::uintptr_t, int> model;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool inserted = false;
        flat.find_or_insert(reinterpret_cast<const void*>(keys[i]), inserted) = static_cast<int>(i);
        EXPECT_EQ(inserted, model.emplace(keys[i], static_cast<int>(i)).second);
        model[keys[i]] = static_cast<int>(i);
    }
    // Erasing every third key moves later entries of a run back; all must stay found.
    for (std::size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_TRUE(flat.erase(reinterpret_cast<const void*>(keys[i])));
        model.erase(keys[i]);
        EXPECT_FALSE(flat.erase(reinterpret_cast<const void*>(keys[i])));
    }
    ASSERT_EQ(flat.size(), model.size());
    for (std::uintptr_t key : keys) {
        const int* value = flat.find(reinterpret_cast<const void*>(key));
        auto it = model.find(key);
        ASSERT_EQ(value != nullptr, it != model.end()) << key;
        if (value) {
            EXPECT_EQ(*value, it->second);
        }
    }
    std::size_t visited = 0;
    flat.for_each([&](const void* key, int& value) {
        ++visited;
        EXPECT_EQ(model.at(reinterpret_cast<std::uintptr_t>(key)), value);
    });
    EXPECT_EQ(visited, model.size());
    flat.clear();
    EXPECT_TRUE(flat.empty());
    EXPECT_EQ(flat.find(reinterpret_cast<const void*>(keys[1])), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FlatMapKeys,
                         ::testing::Values(KeyCase{"Consecutive", 0x10000, 48, false},
                                           KeyCase{"PageApart", 0x10000, 4096, false},
                                           KeyCase{"TableWidthApart", 0x10000, 1u << 20, false},
                                           KeyCase{"Random", 0, 0, true}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(FlatMap, IntegerKeysAndValuesThatOwnResources)
{
    FlatMap<std::uint32_t, std::shared_ptr<int>> map;
    auto held = std::make_shared<int>(5);
    for (std::uint32_t handle = 2; handle < 5000; ++handle)
        map[handle] = held;
    EXPECT_EQ(held.use_count(), 4999);
    for (std::uint32_t handle = 2; handle < 5000; handle += 2)
        map.erase(handle);
    EXPECT_EQ(held.use_count(), 2500); // erased slots let go of their values
    EXPECT_EQ(map.find(0), nullptr);   // the free-slot key is never found
    map.clear();
    EXPECT_EQ(held.use_count(), 1);
}

TEST(FlatMap, LargeTablesReuseTheirStorage)
{
    // Filling, clearing and filling again must give the same answers with storage that
    // was kept from the first table.
    for (int round = 0; round < 3; ++round) {
        FlatMap<const void*, std::uint32_t> map;
        for (std::uintptr_t i = 1; i <= 100000; ++i)
            map[reinterpret_cast<const void*>(i * 64)] = static_cast<std::uint32_t>(i);
        ASSERT_EQ(map.size(), 100000u);
        for (std::uintptr_t i = 1; i <= 100000; i += 997)
            ASSERT_EQ(*map.find(reinterpret_cast<const void*>(i * 64)), i);
        EXPECT_EQ(map.find(reinterpret_cast<const void*>(64 * 100001)), nullptr);
    }
}
