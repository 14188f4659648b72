// The settings record, the NoteTaker's NOTE.ENV written from it, and the six settings' keys and
// defaults in the configuration's "Settings" section.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct NoteEnvRecord {
    char LastFile[80];
    int16_t PageLength;
    int16_t TopMargin;
    int16_t BottomMargin;
    char InitString[41];
    char TermString[41];
};
#pragma pack(pop)

// The file is the record's image byte for byte, integers little-endian.
static_assert(sizeof(NoteEnvRecord) == 168);
static_assert(offsetof(NoteEnvRecord, LastFile) == 0);
static_assert(offsetof(NoteEnvRecord, PageLength) == 80);
static_assert(offsetof(NoteEnvRecord, TopMargin) == 82);
static_assert(offsetof(NoteEnvRecord, BottomMargin) == 84);
static_assert(offsetof(NoteEnvRecord, InitString) == 86);
static_assert(offsetof(NoteEnvRecord, TermString) == 127);
static_assert(std::endian::native == std::endian::little);

// The one record of the program, all zero at start.
extern NoteEnvRecord noteEnv;

constexpr int16_t NOTEENV_OK = 0;
constexpr int16_t NOTEENV_CANNOT_CREATE = 1;
constexpr int16_t NOTEENV_CANNOT_WRITE = 2;

constexpr const char* NOTEENV_PATH = "c:\\_dat\\note.env";
constexpr const char* SETTINGS_FILE = "envtune.cfg";

constexpr const char* SETTINGS_SECTION = "Settings";
constexpr const char* SETTING_LASTFILE = "LastFile";
constexpr const char* SETTING_PAGELENGTH = "PageLength";
constexpr const char* SETTING_TOPMARGIN = "TopMargin";
constexpr const char* SETTING_BOTTOMMARGIN = "BottomMargin";
constexpr const char* SETTING_INITSTRING = "InitString";
constexpr const char* SETTING_TERMSTRING = "TermString";

constexpr const char* DEFAULT_LASTFILE = "c:\\_dat\\notes.ndb";
constexpr const char* DEFAULT_PAGELENGTH = "60";
constexpr const char* DEFAULT_TOPMARGIN = "3";
constexpr const char* DEFAULT_BOTTOMMARGIN = "2";
constexpr const char* DEFAULT_INITSTRING = "\\027(8U";   // seven characters, a backslash first
constexpr const char* DEFAULT_TERMSTRING = "";

// Writes the record to c:\_dat\note.env; the old file is replaced only by a complete new one.
int16_t WriteNoteEnv(const NoteEnvRecord* record);
// The six values into "Settings", replacing what is there, then the store to envtune.cfg.
void StoreSettings(const NoteEnvRecord* record);
