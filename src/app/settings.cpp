#include "app/settings.h"

#include "app/noteenv.h"
#include "config/config.h"
#include "msgbox/msgbox.h"
#include "items/edit.h"

namespace {

void LoadItem(int16_t index, const char* key, const char* def)
{
    SetItem(&settingsDialog, index, EF_SETTEXT, ArgPtr(GetConfigString(SETTINGS_SECTION, key, def)));
}

// The application's one kind of error message: a box titled "Sorry" with a single button.
void Sorry(const char* text)
{
    MessageBox("Sorry", text, nullptr, "  OK  ");
}

}  // namespace

void LoadSettings()
{
    // The numbers go in as their configuration texts too: the field cuts what does not fit.
    LoadItem(SETTINGS_LASTFILE, SETTING_LASTFILE, DEFAULT_LASTFILE);
    LoadItem(SETTINGS_PAGELENGTH, SETTING_PAGELENGTH, DEFAULT_PAGELENGTH);
    LoadItem(SETTINGS_TOPMARGIN, SETTING_TOPMARGIN, DEFAULT_TOPMARGIN);
    LoadItem(SETTINGS_BOTTOMMARGIN, SETTING_BOTTOMMARGIN, DEFAULT_BOTTOMMARGIN);
    LoadItem(SETTINGS_INITSTRING, SETTING_INITSTRING, DEFAULT_INITSTRING);
    LoadItem(SETTINGS_TERMSTRING, SETTING_TERMSTRING, DEFAULT_TERMSTRING);
}

void FetchSettings()
{
    // The fields' capacities (4, 41 and 80 with the terminator) fit the record's fields.
    GetItem(&settingsDialog, SETTINGS_PAGELENGTH, EF_GETINT, &noteEnv.PageLength);
    GetItem(&settingsDialog, SETTINGS_TOPMARGIN, EF_GETINT, &noteEnv.TopMargin);
    GetItem(&settingsDialog, SETTINGS_BOTTOMMARGIN, EF_GETINT, &noteEnv.BottomMargin);
    GetItem(&settingsDialog, SETTINGS_INITSTRING, EF_GETTEXT, noteEnv.InitString);
    GetItem(&settingsDialog, SETTINGS_TERMSTRING, EF_GETTEXT, noteEnv.TermString);
    GetItem(&settingsDialog, SETTINGS_LASTFILE, EF_GETTEXT, noteEnv.LastFile);
}

void SaveSettings()
{
    switch (WriteNoteEnv(&noteEnv)) {
    case NOTEENV_CANNOT_CREATE:
        // No _DAT folder: the settings are not remembered either.
        Sorry("Could not create C:\\_DAT\\NOTE.ENV");
        return;
    case NOTEENV_CANNOT_WRITE:
        Sorry("Could not write to C:\\_DAT\\NOTE.ENV");
        break;
    default:
        break;
    }
    StoreSettings(&noteEnv);
}
