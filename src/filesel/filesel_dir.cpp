#include <cctype>
#include <cstdio>
#include <cstring>

#include "dialog/listops.h"
#include "filesel/dosdir.h"
#include "filesel/filesel_steps.h"
#include "items/edit.h"
#include "items/line.h"
#include "sys/critguard.h"
#include "keys/keys.h"

namespace {

// The guard turns a drive that is not ready into a failed test instead of a prompt.
int16_t GuardedExists(const char* path)
{
    CritErrGuard(1);
    const int16_t exists = PathExists(path);
    CritErrGuard(0);
    return exists;
}

void ShowDirLine(FileSelectState* state)
{
    char text[FS_PATH_SIZE];
    FormatPath(text, sizeof text, "Directory: %s", state->curDir);
    SetItem(state->dialog, FS_DIRLINE, LN_SETTEXT, ArgPtr(text));
}

// The selected entry of the Directories list, copied: refilling the list frees its texts.
bool SelectedDirEntry(FileSelectState* state, char* entry)
{
    const char* q = ListGetText(state->dialog, FS_DIRS, ListGetSelection(state->dialog, FS_DIRS));
    if (!q)
        return false;
    FormatPath(entry, FS_PATH_SIZE, "%s", q);
    return true;
}

// The drive a path with a drive letter names, 0 = A.
int16_t DriveOf(const char* path) { return static_cast<int16_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A'); }

// An entry that begins with "[" is a drive; its letter is its third character.
bool IsDriveEntry(const char* entry) { return entry[0] == '['; }

}  // namespace

void ChangeSelectorDir(FileSelectState* state, const char* path, int16_t save)
{
    const bool restoring = path == nullptr;
    if (restoring)
        path = state->savedDir;
    if (save)
        GetCurrentDir(-1, state->savedDir);
    // Browsing never moves where the program writes its files: the saved drive comes back
    // even when its directory has gone meanwhile.
    if (restoring)
        SetCurrentDrive(DriveOf(path));
    if (!GuardedExists(path))
        return;
    if (path[0] != '\0' && path[1] == ':') {
        SetCurrentDrive(DriveOf(path));
        path += 2;
    }
    // A path that names a file fails here and leaves the directory as it was.
    SetCurrentDir(path);
    GetCurrentDir(-1, state->curDir);
    if (!restoring)
        ShowDirLine(state);
}

void ChangeSelectorDrive(FileSelectState* state, char letter)
{
    char root[4];
    FormatPath(root, sizeof root, "%c:\\", letter);
    ChangeSelectorDir(state, root, 0);
}

void HandleDirKey(FileSelectState* state, uint16_t key)
{
    char entry[FS_PATH_SIZE];
    if (key == 0 || !SelectedDirEntry(state, entry))
        return;
    if (key == KEY_ENTER) {
        if (IsDriveEntry(entry))
            ChangeSelectorDrive(state, entry[2]);
        else
            ChangeSelectorDir(state, entry, 0);
        FillFileLists(state, CurrentMask(state, 1));
        return;
    }
    // Moving through the list previews where Enter would go, with the mask in use.
    char preview[FS_PATH_SIZE];
    if (IsDriveEntry(entry))
        FormatPath(preview, sizeof preview, "%c:\\%s", entry[2], CurrentMask(state, 1));
    else
        FormatPath(preview, sizeof preview, "%s\\%s", entry, CurrentMask(state, 1));
    SetItem(state->dialog, FS_NAME, EF_SETTEXT, ArgPtr(preview));
}
