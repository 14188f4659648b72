#include "app/noteenv.h"

#include "config/config.h"
#include "machine/dos_calls.h"

NoteEnvRecord noteEnv = {};

int16_t WriteNoteEnv(const NoteEnvRecord* record)
{
    // Written beside the old file, which a failed write leaves as it was.
    DosFile* file = DosFopenReplace(NOTEENV_PATH, "wb");
    if (!file)
        return NOTEENV_CANNOT_CREATE;
    int16_t result = DosFwrite(record, sizeof *record, 1, file) == 1 ? NOTEENV_OK : NOTEENV_CANNOT_WRITE;
    // A full disk may show only when the last of the record is flushed.
    if (DosFclose(file) != 0)
        result = NOTEENV_CANNOT_WRITE;
    return result;
}

void StoreSettings(const NoteEnvRecord* record)
{
    SetConfigString(SETTINGS_SECTION, SETTING_LASTFILE, record->LastFile);
    SetConfigInt(SETTINGS_SECTION, SETTING_PAGELENGTH, record->PageLength);
    SetConfigInt(SETTINGS_SECTION, SETTING_TOPMARGIN, record->TopMargin);
    SetConfigInt(SETTINGS_SECTION, SETTING_BOTTOMMARGIN, record->BottomMargin);
    SetConfigString(SETTINGS_SECTION, SETTING_INITSTRING, record->InitString);
    SetConfigString(SETTINGS_SECTION, SETTING_TERMSTRING, record->TermString);
    WriteConfig(SETTINGS_FILE);
}
