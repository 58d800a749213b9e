#pragma once
#include <string>
#include <typeinfo>

namespace platform {

// The readable name of a type ("quarn::Exception", "std::logic_error"), for messages.
// Falls back to the compiler's own spelling when it cannot be made readable.
std::string type_name(const std::type_info& type);

} // namespace platform
