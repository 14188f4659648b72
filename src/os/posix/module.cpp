/*
 * Loads shared libraries with all symbols resolved at once, so a missing function fails here, not
 * mid-call.
 */
#include "os/module.h"

#include <dlfcn.h>

namespace os {

void* LoadModule(const std::string& path, std::string* error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        *error = dlerror();
    return handle;
}

void* ModuleSymbol(void* module, const char* name) { return dlsym(module, name); }

}  // namespace os
