#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "filesel/filesel_steps.h"
#include "items/edit.h"

namespace {

// The name part follows the last "\", else the first ":", else it is the whole text.
const char* NamePart(const char* text)
{
    if (const char* slash = std::strrchr(text, '\\'))
        return slash + 1;
    if (const char* colon = std::strchr(text, ':'))
        return colon + 1;
    return text;
}

bool HasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Cuts text down to its directory part. C:\, \ and C: keep their separator; C:\_DAT\X gives
// C:\_DAT; a text without a separator is a directory part as a whole.
void CutToDirectory(char* text)
{
    char* cut = std::strrchr(text, '\\');
    if (!cut)
        cut = std::strchr(text, ':');
    if (!cut)
        return;
    if (*cut == ':' || cut - text < 3)
        cut[1] = '\0';
    else
        *cut = '\0';
}

}  // namespace

bool FormatPath(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(out, size, format, args);
    va_end(args);
    return length >= 0 && static_cast<size_t>(length) < size;
}

const char* CurrentMask(FileSelectState* state, int16_t wildcardsOnly)
{
    static char text[FS_PATH_SIZE];
    GetItem(state->dialog, FS_NAME, EF_GETTEXT, text);
    const char* name = NamePart(text);
    if (wildcardsOnly && !HasWildcards(name))
        name = "";
    return *name ? name : state->mask;
}

int16_t AcceptFileName(FileSelectState* state, char* result)
{
    char text[FS_PATH_SIZE];
    GetItem(state->dialog, FS_NAME, EF_GETTEXT, text);
    if (text[0] == '\0')
        return 0;
    CutToDirectory(text);
    // For a plain file name the test or the change of directory fails and nothing moves.
    ChangeSelectorDir(state, text, 0);
    const char* name = CurrentMask(state, 0);
    FillFileLists(state, name);
    SetDialogFocus(state->dialog, FS_NAME);
    // A name with wildcards is a new mask: the lists now show it and the selector goes on.
    if (HasWildcards(name))
        return 0;
    // DOS names the directory in capitals, so the path is composed from curDir. A path longer
    // than the caller's 80 bytes hold is not accepted.
    const char* separator = std::strlen(state->curDir) > 3 ? "\\" : "";
    char path[FS_PATH_SIZE];
    if (!FormatPath(path, sizeof path, "%s%s%s", state->curDir, separator, name))
        return 0;
    std::memcpy(result, path, std::strlen(path) + 1);
    return 1;
}
