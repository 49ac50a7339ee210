/*
 * Wraps dlopen, dlsym and dlclose: open binds every symbol at once, and lookups record the first
 * symbol not found.
 */
#include "kit/utils/LateLibrary.hpp"

#include <dlfcn.h>

namespace nme {

bool LateLibrary::open(const char* file, const char* what, std::string& why) {
    handle_ = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle_) return true;
    const char* error = ::dlerror();
    why = std::string(what) + " cannot be loaded: " + (error ? error : file);
    return false;
}

void* LateLibrary::lookUp(const char* symbol) {
    void* address = handle_ ? ::dlsym(handle_, symbol) : nullptr;
    // Keeps only the first miss; with no handle, every lookup misses.
    if (!address && !missing_) missing_ = symbol;
    return address;
}

void LateLibrary::close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace nme
