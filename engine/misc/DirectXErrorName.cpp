#include "engine/misc/DirectXErrorName.h"

#include <cstdio>

namespace Zesty {

namespace {

struct NamedCode {
    std::uint32_t code;
    const char* name;
};

// Codes shared with the general COM results keep the names the engine has always
// printed for them; the rest are the codes the engine's layers return.
constexpr NamedCode kNames[] = {
    {0x80004001u, "DDERR_UNSUPPORTED"},
    {0x80004002u, "DSERR_NOINTERFACE"},
    {0x80004005u, "DSERR_GENERIC"},
    {0x80040110u, "DSERR_NOAGGREGATION"},
    {0x800401F0u, "DDERR_NOTINITIALIZED"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "DDERR_INVALIDPARAMS"},
    {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
    {0x88760096u, "DDERR_INVALIDRECT"},
    {0x887600E1u, "DDERR_NOTAVAILABLE"},
    {0x887601C2u, "DDERR_SURFACELOST"},
    {0x887602E6u, "DDERR_NOTLOCKED"},
    {0x88780096u, "DSERR_BUFFERLOST"},
};

} // namespace

std::string DirectXErrorName(std::int32_t result) {
    const auto code = static_cast<std::uint32_t>(result);
    for (const NamedCode& entry : kNames)
        if (entry.code == code) return entry.name;
    char text[16];
    std::snprintf(text, sizeof text, "%x", code);
    return text;
}

} // namespace Zesty
