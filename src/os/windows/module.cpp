/*
 * Loads a library by its UTF-8 path and looks up symbols in it: the handle from LoadModule goes to
 * ModuleSymbol, and null from either means failure.
 */
#include "os/module.h"

#include "os/windows/wide.h"

namespace os {

void* LoadModule(const std::string& path, std::string* error)
{
    HMODULE module = LoadLibraryW(windows::WidePath(path).c_str());
    if (!module) {
        // Taken at once, before another call can overwrite it.
        DWORD code = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        *error = path + ": " + (text ? windows::Narrow(text) : "error " + std::to_string(code));
        // System messages end in a line break, which is cut off here.
        while (!error->empty() && (error->back() == '\n' || error->back() == '\r'))
            error->pop_back();
        LocalFree(text);
    }
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace os
