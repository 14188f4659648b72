/*
 * Carries clipboard text between SDL and the palmtop, converting UTF-8 to code page 437 and back.
 */
#include "frontend/sdl/sdl_clipboard.h"

#include <SDL.h>

#include <memory>

#include "machine/codepage/cp437.h"

namespace {
// SDL allocates the clipboard string, so SDL_free must release it.
struct SdlFree {
    void operator()(char* p) const { SDL_free(p); }
};
}  // namespace

std::optional<std::string> SdlClipboardHost::Get()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    std::unique_ptr<char, SdlFree> text(SDL_GetClipboardText());
    if (!text || !*text)
        return std::nullopt;
    return Utf8ToCp437(text.get());
}

void SdlClipboardHost::Set(const std::string& bytes)
{
    SDL_SetClipboardText(Cp437ToUtf8(bytes).c_str());
}
