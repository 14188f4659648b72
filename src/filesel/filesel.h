// The file selector: a modal dialog for choosing a file by browsing DOS drives and directories.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

// The template contract: the selector addresses its dialog's items by these indexes.
constexpr int16_t FS_NAME = 0;      // edit field without a data record: the name or mask
constexpr int16_t FS_DIRLINE = 1;   // separator line with ITEM_TEXT_LEFT: "Directory: ..."
constexpr int16_t FS_FILES = 2;     // list box: the files that match the mask
constexpr int16_t FS_DIRS = 3;      // list box: the subdirectories, then the drives
constexpr int16_t FS_ACCEPT = 4;    // push button with ITEM_DEFAULT
constexpr int16_t FS_CANCEL = 5;    // push button with ITEM_CANCEL

// Paths live in 80-byte buffers (79 characters at most); a mask holds 19 characters at most.
constexpr int16_t FS_PATH_SIZE = 80;
constexpr int16_t FS_MASK_SIZE = 20;

struct FileSelectState {
    char savedDir[FS_PATH_SIZE];   // drive and directory current when the selector started
    char curDir[FS_PATH_SIZE];     // drive and directory the selector is showing
    char mask[FS_MASK_SIZE];       // the caller's file mask
    Dialog* dialog;                // the template in use
};

// The default template, used when the caller passes none.
extern DialogItem FileSelectItems[6];
extern Dialog FileSelectDialog;

// -1: a name was accepted and its full path is in result (80 bytes); -2: cancelled, result
// untouched; above 5: a caller's extra item was pressed, result untouched. The current drive
// and directory are those from before the call when it returns.
int16_t FileSelect(const char* title, const char* directory, const char* mask, char* result,
                   Dialog* dialogTemplate);
