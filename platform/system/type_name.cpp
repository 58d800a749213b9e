/*
 * Demangles a type's compiler name through the C++ ABI and frees the library's buffer with
 * std::free.
 */
#include "platform/system/type_name.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace platform {

std::string type_name(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // A nonzero status or null result means it could not be demangled.
    if (status == 0 && readable)
        return readable.get();
    return type.name();
}

} // namespace platform
