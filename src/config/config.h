// The configuration store: an INI-style text file held in memory as a doubly linked list with one
// entry per line, written back line for line.
#pragma once
#include <cstdint>

struct ConfigEntry {
    ConfigEntry* prev;
    ConfigEntry* next;
    char* section;   // shared by the consecutive entries of a section run
    char* key;       // empty for every line that is not a key line
    char* value;     // the value of a key line, else the line's text
    int16_t line;    // 1-based line in the file; 0 for the file entry
    // A line longer than one read takes (255 characters), as the file had it: written back
    // whole while the entry keeps the value read from its first 255. Null for every other line.
    char* wholeLine;
};

// A configuration is a few hundred bytes. A file larger than this is not read, as one that cannot
// be opened; the user hears of it, and this run does not write over it.
constexpr uint32_t CONFIG_MAX_BYTES = 1u << 20;

// Flag of StoreConfigValue: an existing value may be replaced.
constexpr int16_t CFG_REPLACE = 1;

extern ConfigEntry* firstEntry;
extern ConfigEntry* lastEntry;
extern char* currentSection;
extern char loadedName[64];

void ReadConfig(const char* programPath);
void LoadConfigFile(const char* name);
const char* GetConfigString(const char* section, const char* key, const char* def);
void StoreConfigValue(const char* section, const char* key, const char* value, int16_t flags);
void SetConfigString(const char* section, const char* key, const char* value);
void AddConfigString(const char* section, const char* key, const char* value);
void SetConfigInt(const char* section, const char* key, int16_t value);
void AddConfigInt(const char* section, const char* key, int16_t value);
int16_t WriteConfig(const char* name);
void FreeConfig();
// Appends an entry holding exactly these pointers; the store owns them from then on.
void AddConfigEntry(char* section, char* key, char* value, int16_t line);
// Inserts an entry with copies of the strings behind the given one; its line number.
int16_t InsertConfigEntry(const char* section, const char* key, const char* value, ConfigEntry* after);
