#include "app/browse.h"

#include <cstring>

#include "app/settings.h"
#include "filesel/filesel.h"
#include "items/edit.h"

namespace {

DialogItem browseItems[6];
Dialog browseDialog;

}  // namespace

// The selector's default template with the settings editor's own name field and accept button,
// copied from it as a caller of the selector makes its own.
Dialog* BrowseDialog()
{
    if (!browseDialog.items) {
        std::memcpy(browseItems, FileSelectItems, sizeof browseItems);
        browseItems[FS_NAME].label = "   N&ote File : ";
        browseItems[FS_ACCEPT].label = "  SET  ";
        browseDialog = FileSelectDialog;
        browseDialog.items = browseItems;
    }
    return &browseDialog;
}

void BrowseLastFile(Dialog* settings)
{
    char path[FS_PATH_SIZE];
    const int16_t result = FileSelect("Select last notetaker file", "c:\\_dat", "*.ndb", path, BrowseDialog());
    // A cancelled selector leaves the field as it was; the field holds any path the selector gives.
    if (result == DLG_ACCEPT || result > 0)
        SetItem(settings, SETTINGS_LASTFILE, EF_SETTEXT, ArgPtr(path));
    SetDialogFocus(settings, SETTINGS_LASTFILE);
}
