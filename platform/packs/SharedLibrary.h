#pragma once

#include <dlfcn.h>

namespace tervala::packs {

// A shared library opened when first needed and kept for the life of the program, so that the
// idle program does not carry the libraries it uses only for a download.
class SharedLibrary {
public:
    // Opens the library by its soname; opened() tells whether it is installed.
    explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

    bool opened() const { return handle_ != nullptr; }

    // Points function at the library's function of that name; false when it lacks it.
    template <typename Function>
    bool bind(const char* name, Function& function) const {
        // dlsym hands out functions as object pointers; POSIX guarantees the conversion.
        function = reinterpret_cast<Function>(dlsym(handle_, name));
        return function != nullptr;
    }

private:
    void* handle_;
};

}  // namespace tervala::packs
