#pragma once
#include <cstdint>
#include <string>

namespace Zesty {

// The name of a DirectX-style result code ("DDERR_SURFACELOST") for the codes the engine
// knows by value; any other code as lower-case hexadecimal without a prefix ("88760099").
std::string DirectXErrorName(std::int32_t result);

} // namespace Zesty
