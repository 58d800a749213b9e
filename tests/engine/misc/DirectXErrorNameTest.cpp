#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/misc/DirectXErrorName.h"

using Zesty::DirectXErrorName;

namespace {

TEST(DirectXErrorNameTest, NamesTheKnownCodesAndPrintsOthersInHex) {
    const std::vector<std::pair<std::uint32_t, std::string>> rows = {
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
        {0x88760096u, "DDERR_INVALIDRECT"},
        {0x887602E6u, "DDERR_NOTLOCKED"},
        {0x887600E1u, "DDERR_NOTAVAILABLE"},
        {0x88760099u, "88760099"},
        {0x0u, "0"},
        {0x1u, "1"},
        {0xFFFFFFFFu, "ffffffff"},
        {0x8876ABCDu, "8876abcd"},
    };
    for (const auto& [code, name] : rows) EXPECT_EQ(DirectXErrorName(static_cast<std::int32_t>(code)), name) << code;
}

} // namespace
