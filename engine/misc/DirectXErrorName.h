#pragma once
#include <cstdint>
#include <string>

namespace Zesty {

// The DirectX 7 constant name of a DirectDraw, Direct3D or DirectSound result code
// ("DDERR_SURFACELOST"); any other code as lower-case hexadecimal without a prefix
// ("88760099").
std::string DirectXErrorName(std::int32_t result);

} // namespace Zesty
