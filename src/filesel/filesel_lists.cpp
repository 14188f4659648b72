#include <cstdio>
#include <cstring>

#include "dialog/listops.h"
#include "filesel/dosdir.h"
#include "filesel/filesel_steps.h"
#include "gfx/graph.h"
#include "items/edit.h"
#include "items/line.h"
#include "sys/critguard.h"

namespace {

// The Directories list keeps room for one entry per drive after its folders.
constexpr int16_t kDriveRoom = 26;

// The directory line says so when a folder holds more names than its list takes; a later fill
// that shows them all puts the plain line back.
bool lineMarked = false;
constexpr const char* kDirLabel = "Directory: ";
constexpr const char* kMoreNames = " (more names than shown)";

// Attribute mask 0 finds the normal files: read-only and archived ones too, not hidden or
// system files, directories or volume labels. False when names were left out.
bool FillFiles(FileSelectState* state, const char* mask)
{
    DosFindData find;
    for (int16_t error = DosFindFirst(mask, 0, &find); error == 0; error = DosFindNext(&find)) {
        if (ListGetCount(state->dialog, FS_FILES) >= LB_MOST_ENTRIES)
            return false;
        ListInsert(state->dialog, FS_FILES, LB_SORTED, find.name);
    }
    return true;
}

// DOS also returns files for the directory attribute, so only real directories are taken; a
// root has no "..".
bool FillDirs(FileSelectState* state)
{
    const bool atRoot = std::strlen(state->curDir) <= 3;
    DosFindData find;
    for (int16_t error = DosFindFirst("*.*", DOSATTR_DIRECTORY, &find); error == 0; error = DosFindNext(&find)) {
        if (!(find.attrib & DOSATTR_DIRECTORY) || std::strcmp(find.name, ".") == 0)
            continue;
        if (atRoot && std::strcmp(find.name, "..") == 0)
            continue;
        if (ListGetCount(state->dialog, FS_DIRS) >= LB_MOST_ENTRIES - kDriveRoom)
            return false;
        ListInsert(state->dialog, FS_DIRS, LB_SORTED, find.name);
    }
    return true;
}

// The mark shows whole however deep the folder: a path too long to stand beside it on the line
// gives way from its start, behind "...", keeping the folder the user is in.
void MarkDirLine(FileSelectState* state, bool allShown)
{
    if (allShown && !lineMarked)
        return;
    lineMarked = !allShown;
    char text[FS_PATH_SIZE];
    if (allShown) {
        FormatPath(text, sizeof text, "Directory: %s", state->curDir);
    } else {
        // The line has no data record, so it writes in the default font, 10 pixels a character.
        const size_t room = static_cast<size_t>(state->dialog->items[FS_DIRLINE].width / (FONT_10X11 >> 8));
        const size_t fixed = std::strlen(kDirLabel) + std::strlen(kMoreNames);
        const char* path = state->curDir;
        const size_t length = std::strlen(path);
        const bool cut = fixed + length > room && room > fixed + 3;
        const int shown = cut ? static_cast<int>(room - fixed - 3) : static_cast<int>(length);
        FormatPath(text, sizeof text, "%s%s%s%s", kDirLabel, cut ? "..." : "", path + length - shown, kMoreNames);
    }
    SetItem(state->dialog, FS_DIRLINE, LN_SETTEXT, ArgPtr(text));
}

// DOS ignores a drive that does not exist, so a drive exists when selecting it takes effect.
void FillDrives(FileSelectState* state)
{
    const int16_t current = GetCurrentDrive();
    for (int16_t drive = 0; drive < 26; ++drive) {
        SetCurrentDrive(drive);
        if (GetCurrentDrive() != drive)
            continue;
        char entry[8];
        FormatPath(entry, sizeof entry, "[-%c-]", 'A' + drive);
        ListInsert(state->dialog, FS_DIRS, LB_APPEND, entry);
    }
    SetCurrentDrive(current);
}

}  // namespace

void FillFileLists(FileSelectState* state, const char* mask)
{
    Dialog* dialog = state->dialog;
    ListSetRedraw(dialog, FS_FILES, 0);
    ListSetRedraw(dialog, FS_DIRS, 0);
    SetItem(dialog, FS_NAME, EF_SETTEXT, ArgPtr(mask));
    ListClear(dialog, FS_DIRS);
    ListClear(dialog, FS_FILES);
    // A drive can stop being ready while it is shown (its disk taken out): the lists then come
    // out empty instead of DOS asking what to do over the graphics screen.
    CritErrGuard(1);
    bool allShown = FillFiles(state, mask);
    allShown = FillDirs(state) && allShown;
    CritErrGuard(0);
    FillDrives(state);
    MarkDirLine(state, allShown);
    ListSelect(dialog, FS_FILES, 0);
    ListSelect(dialog, FS_DIRS, 0);
    ListSetRedraw(dialog, FS_FILES, 1);
    ListSetRedraw(dialog, FS_DIRS, 1);
}

void TakeFileSelection(FileSelectState* state)
{
    const char* name = ListGetText(state->dialog, FS_FILES, ListGetSelection(state->dialog, FS_FILES));
    SetItem(state->dialog, FS_NAME, EF_SETTEXT, ArgPtr(name ? name : ""));
}
