/*
 * Wraps a dlopen handle that closes itself when destroyed and can be moved but never copied. open
 * replaces any loaded library and keeps the loader's reason when it fails.
 */
#include "platform/system/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() { close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedLibrary::open(const std::string& path) {
    close();
    error_.clear();
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here and not at a
    // later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "cannot load " + path;
        return false;
    }
    return true;
}

void SharedLibrary::close() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* SharedLibrary::symbol(const std::string& name) const {
    if (!handle_)
        return nullptr;
    // Clears any stale loader error before the lookup.
    dlerror();
    return dlsym(handle_, name.c_str());
}

} // namespace platform
