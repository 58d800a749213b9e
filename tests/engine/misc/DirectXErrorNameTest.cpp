/*
 * Checks DirectXErrorName against a data file of DirectX result codes and their names. It then
 * checks that every other value in the two ranges those codes occupy, and a few values outside
 * them, come back as lowercase hex text with no prefix or leading zeros. A handful of fixed rows
 * pins down values outside the ranges that still get a name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/misc/DirectXErrorName.h"
#include "support/TestSupport.h"

using Zesty::DirectXErrorName;

namespace {

// The DirectX 7 result codes, value and name a line, as the SDK headers define them.
std::map<std::uint32_t, std::string> ListedCodes()
{
    std::map<std::uint32_t, std::string> codes;
    // Each line holds a hex value and a name. Blank lines and lines starting with '#' are skipped,
    // and a repeated value keeps the last name read.
    std::istringstream in(testsupport::read_file(testsupport::data_dir() + "/misc/directx-error-codes.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string value, name;
        fields >> value >> name;
        codes[static_cast<std::uint32_t>(std::stoul(value, nullptr, 16))] = name;
    }
    return codes;
}

std::string Hex(std::uint32_t code)
{
    std::ostringstream text;
    // Lowercase hex with no prefix or padding: the same text the function gives for a value it
    // cannot name, such as "ffffffff" or "0".
    text << std::hex << code;
    return text.str();
}

TEST(DirectXErrorNameTest, NamesEveryListedCode)
{
    const auto codes = ListedCodes();
    // The exact count catches a data file that is cut short or fails to load, which would
    // otherwise pass with few or no checks.
    ASSERT_EQ(codes.size(), 193u);
    for (const auto& [code, name] : codes)
        EXPECT_EQ(DirectXErrorName(static_cast<std::int32_t>(code)), name) << Hex(code);
}

TEST(DirectXErrorNameTest, NamesNothingElseInTheDirectXRanges)
{
    const auto codes = ListedCodes();
    // Every DirectDraw, Direct3D and DirectSound code lies in one of these two ranges.
    for (std::uint32_t base : {0x88760000u, 0x88780000u}) {
        for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
            const std::uint32_t code = base + n;
            if (codes.count(code) == 0) {
                // ASSERT stops at the first wrong value instead of reporting up to 131072
                // failures.
                ASSERT_EQ(DirectXErrorName(static_cast<std::int32_t>(code)), Hex(code));
            }
        }
    }
}

TEST(DirectXErrorNameTest, SharedAndUnknownCodes)
{
    // Covers named codes, values outside both ranges that still get a name such as 0x80004005, an
    // unlisted value inside a range, and values with no name, including 0 and all bits set.
    const std::vector<std::pair<std::uint32_t, std::string>> rows = {
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x88760248u, "DDERR_NOTLOCKED"},
        {0x887602E6u, "D3DERR_MATERIAL_SETDATA_FAILED"},
        {0x887600E1u, "DDERR_NOEXCLUSIVEMODE"},
        {0x88760028u, "DDERR_CURRENTLYNOTAVAIL"},
        {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
        {0x88760099u, "88760099"},
        {0x0u, "0"},
        {0x1u, "1"},
        {0x80004000u, "80004000"},
        {0xFFFFFFFFu, "ffffffff"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_EQ(DirectXErrorName(static_cast<std::int32_t>(code)), name) << Hex(code);
}

} // namespace
