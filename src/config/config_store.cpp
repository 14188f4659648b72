// The store's list: appending, inserting, looking up, storing values, freeing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "config/config.h"
#include "machine/settings/exit_status.h"
#include "sys/mem.h"

namespace {
char noSection[1] = "";

[[noreturn]] void OutOfMemory(const char* where)
{
    std::fprintf(stderr, "out of mem in %s\n", where);
    ExitWith(ExitStatus::InternalFailure);
}

// Line numbers are 16-bit and wrap as 16-bit arithmetic does; nothing reads them.
int16_t NextLine(int16_t line) { return static_cast<int16_t>(static_cast<uint16_t>(line) + 1u); }

}  // namespace

ConfigEntry* firstEntry = nullptr;
ConfigEntry* lastEntry = nullptr;
char* currentSection = noSection;
char loadedName[64] = "";

void AddConfigEntry(char* section, char* key, char* value, int16_t line)
{
    auto* e = static_cast<ConfigEntry*>(MemAlloc(sizeof(ConfigEntry)));
    // A string copy that failed for this entry is the entry's allocation failing too. What
    // was taken for it goes back first, so the program ends owning nothing it cannot reach.
    if (!e || !section || !key || !value) {
        MemFree(e);
        MemFree(key);
        MemFree(value);
        OutOfMemory("AddConfigEntry");
    }
    *e = ConfigEntry{lastEntry, nullptr, section, key, value, line, nullptr};
    if (lastEntry)
        lastEntry->next = e;
    else
        firstEntry = e;
    lastEntry = e;
}

int16_t InsertConfigEntry(const char* section, const char* key, const char* value, ConfigEntry* after)
{
    auto* e = static_cast<ConfigEntry*>(MemAlloc(sizeof(ConfigEntry)));
    if (!e)
        OutOfMemory("InsertConfigEntry");
    // A header entry owns a fresh copy of its name; other lines share their predecessor's.
    bool ownSection = std::strcmp(section, value) == 0 || !after;
    e->section = ownSection ? MemStrDup(section) : after->section;
    e->key = MemStrDup(key);
    e->value = MemStrDup(value);
    e->wholeLine = nullptr;
    if (!e->section || !e->key || !e->value) {
        if (ownSection)
            MemFree(e->section);
        MemFree(e->key);
        MemFree(e->value);
        MemFree(e);
        OutOfMemory("InsertConfigEntry");
    }
    e->prev = after;
    e->next = after ? after->next : firstEntry;
    if (e->next)
        e->next->prev = e;
    if (after)
        after->next = e;
    else
        firstEntry = e;
    if (after == lastEntry)
        lastEntry = e;
    e->line = after ? NextLine(after->line) : 1;
    for (ConfigEntry* p = e->next; p; p = p->next)
        p->line = NextLine(p->line);
    return e->line;
}

const char* GetConfigString(const char* section, const char* key, const char* def)
{
    for (ConfigEntry* e = firstEntry; e; e = e->next) {
        if (std::strcmp(e->section, section) == 0 && std::strcmp(e->key, key) == 0)
            return e->value;
    }
    return def;
}

void StoreConfigValue(const char* section, const char* key, const char* value, int16_t flags)
{
    ConfigEntry* run = firstEntry;
    while (run && std::strcmp(run->section, section) != 0)
        run = run->next;
    if (!run) {
        // A new section always goes to the end of the file.
        InsertConfigEntry(section, "", section, lastEntry);
        InsertConfigEntry(section, key, value, lastEntry);
        return;
    }
    // Only the first run of the section is searched; comments and blank lines at its end stay
    // behind a new key line.
    ConfigEntry* lastKey = nullptr;
    for (ConfigEntry* e = run; e && std::strcmp(e->section, section) == 0; e = e->next) {
        if (!e->key[0])
            continue;
        if ((flags & CFG_REPLACE) && std::strcmp(e->key, key) == 0) {
            char* copy = MemStrDup(value);
            if (!copy)
                return;   // the old value stays when no memory is left for the new one
            MemFree(e->value);
            e->value = copy;
            // The line is the key and its new value now; a long line's old text goes.
            MemFree(e->wholeLine);
            e->wholeLine = nullptr;
            return;
        }
        lastKey = e;
    }
    InsertConfigEntry(section, key, value, lastKey ? lastKey : run);
}

void SetConfigString(const char* section, const char* key, const char* value)
{
    StoreConfigValue(section, key, value, CFG_REPLACE);
}

void AddConfigString(const char* section, const char* key, const char* value)
{
    StoreConfigValue(section, key, value, 2);
}

void SetConfigInt(const char* section, const char* key, int16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%d", value);
    SetConfigString(section, key, text);
}

void AddConfigInt(const char* section, const char* key, int16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%d", value);
    AddConfigString(section, key, text);
}

void FreeConfig()
{
    // Each distinct section string once: runs share one.
    std::unordered_set<char*> sections;
    for (ConfigEntry* e = firstEntry; e;) {
        ConfigEntry* next = e->next;
        if (e->section != noSection)
            sections.insert(e->section);
        MemFree(e->key);
        MemFree(e->value);
        MemFree(e->wholeLine);
        MemFree(e);
        e = next;
    }
    for (char* s : sections)
        MemFree(s);
    firstEntry = lastEntry = nullptr;
    currentSection = noSection;
    loadedName[0] = '\0';
}
