#include "app/browse.h"

#include "app/settings.h"
#include "filesel/filesel.h"
#include "items/button.h"
#include "items/edit.h"
#include "items/line.h"
#include "items/listbox.h"

namespace {

// The selector's default template with the settings editor's own name field and accept button.
DialogItem browseItems[6] = {
    {10, 9, 454, 14, 0, "   N&ote File : ", nullptr, IhEdit, sizeof(EditState), nullptr},
    {12, 28, 446, 14, ITEM_TEXT_LEFT, "Directory: ", nullptr, IhLine, sizeof(LineState), nullptr},
    {11, 44, 186, 114, 0, "&Files", nullptr, IhListBox, sizeof(ListState), nullptr},
    {256, 44, 205, 114, 0, "&Directories", nullptr, IhListBox, sizeof(ListState), nullptr},
    {468, 8, 80, 23, ITEM_DEFAULT, "  SET  ", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {468, 37, 80, 21, ITEM_CANCEL, "Cancel", nullptr, IhButton, sizeof(ButtonState), nullptr},
};

Dialog browseDialog = {554, 173, 0, 0, 6, browseItems, DefDialogProc, nullptr, nullptr, 0};

}  // namespace

void BrowseLastFile(Dialog* settings)
{
    char path[FS_PATH_SIZE];
    const int16_t result = FileSelect("Select last notetaker file", "c:\\_dat", "*.ndb", path, &browseDialog);
    // A cancelled selector leaves the field as it was; the field holds any path the selector gives.
    if (result == DLG_ACCEPT || result > 0)
        SetItem(settings, SETTINGS_LASTFILE, EF_SETTEXT, ArgPtr(path));
    SetDialogFocus(settings, SETTINGS_LASTFILE);
}

Dialog* BrowseDialog() { return &browseDialog; }
