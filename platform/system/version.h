#pragma once
#include <string>

namespace platform {

// The program's product version as four dot-separated numbers ("1.0.0.0").
std::string product_version();

} // namespace platform
