// Code loaded at run time: a module file and its entry points by name.
#pragma once
#include <string>

namespace os {

// Loaded for good (never unloaded); null with the host's reason.
void* LoadModule(const std::string& path, std::string* error);
void* ModuleSymbol(void* module, const char* name);

}  // namespace os
