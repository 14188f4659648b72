// The store's file: a DOS text file whose lines are read as their first 255 characters and
// written back line for line, whole, through the DOS layer.
#include <cstring>
#include <string>

#include "config/config.h"
#include "machine/dos_calls.h"
#include "sys/mem.h"

namespace {

constexpr size_t kNameSize = sizeof loadedName;   // 64 bytes: at most 63 characters

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char* Strip(char* text)
{
    while (Space(*text))
        ++text;
    char* end = text + std::strlen(text);
    while (end > text && Space(end[-1]))
        --end;
    *end = '\0';
    return text;
}

// One pair of enclosing single quotes goes; double quotes mean nothing.
char* Unquote(char* text)
{
    size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '\'' && text[n - 1] == '\'') {
        text[n - 1] = '\0';
        return text + 1;
    }
    return text;
}

// whole: the line as the file had it when it is longer than the piece, else null.
void ParseLine(char* piece, int16_t line, const char* whole)
{
    char* text = Strip(piece);
    size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '[' && text[n - 1] == ']') {
        // The name keeps any white space inside the brackets; the text then parses like any line.
        text[n - 1] = '\0';
        ++text;
        currentSection = MemStrDup(text);
    }
    char* key = text + std::strlen(text);   // the empty string
    char* value = text;
    if (char* eq = std::strchr(text, '=')) {
        *eq = '\0';
        key = Strip(text);
        value = eq + 1;
    }
    value = Unquote(Strip(value));
    char* keyCopy = MemStrDup(key);
    char* valueCopy = MemStrDup(value);
    char* wholeCopy = whole ? MemStrDup(whole) : nullptr;
    // A long line that cannot be kept whole is the entry's allocation failing: never cut it.
    if (whole && !wholeCopy) {
        MemFree(valueCopy);
        valueCopy = nullptr;
    }
    if (!keyCopy || !valueCopy) {
        MemFree(wholeCopy);
        wholeCopy = nullptr;
    }
    AddConfigEntry(currentSection, keyCopy, valueCopy, line);
    lastEntry->wholeLine = wholeCopy;
}

bool Enclosed(const char* text, char open, char close)
{
    size_t n = std::strlen(text);
    return n >= 2 && text[0] == open && text[n - 1] == close;
}

// A value that the reader would strip or unquote goes out in quotes, so that it reads back as
// itself: a printer string may well end in a blank.
bool NeedsQuotes(const char* value)
{
    size_t n = std::strlen(value);
    return n > 0 && (Space(value[0]) || Space(value[n - 1]) || Enclosed(value, '\'', '\''));
}

bool PutValue(DosFile* file, const char* value, bool quote)
{
    if (!quote)
        return DosFputs(value, file) != EOF;
    return DosFputs("'", file) != EOF && DosFputs(value, file) != EOF && DosFputs("'", file) != EOF;
}

bool WriteEntry(DosFile* file, const ConfigEntry* e)
{
    // Whole lines go out, however long: a line is never cut short on its way back to the file.
    if (e->wholeLine)
        return DosFputs(e->wholeLine, file) != EOF && DosFputs("\n", file) != EOF;
    if (e->key[0]) {
        // "[k=v]" would come back as a section header.
        bool quote = NeedsQuotes(e->value) || (e->key[0] == '[' && *e->value && e->value[std::strlen(e->value) - 1] == ']');
        return DosFputs(e->key, file) != EOF && DosFputs("=", file) != EOF && PutValue(file, e->value, quote) &&
               DosFputs("\n", file) != EOF;
    }
    if (std::strcmp(e->value, e->section) == 0)
        return DosFputs("[", file) != EOF && DosFputs(e->section, file) != EOF && DosFputs("]\n", file) != EOF;
    // A text line that would come back as a key line or a header gets an empty key of its own.
    if ((std::strchr(e->value, '=') || Enclosed(e->value, '[', ']')) && DosFputs("=", file) == EOF)
        return false;
    return PutValue(file, e->value, NeedsQuotes(e->value)) && DosFputs("\n", file) != EOF;
}

constexpr int kPieceSize = 256;   // one read: at most 255 characters and the terminator

// Reads at most 255 characters of a line, up to its break. True when it stopped short of the
// break with the buffer full: the line goes on. The read says nothing of how much it took; its
// terminator falling on the last byte does.
bool ReadPiece(DosFile* file, char* piece, bool* got)
{
    piece[kPieceSize - 1] = 1;
    *got = DosFgets(piece, kPieceSize, file) != nullptr;
    if (!*got)
        piece[0] = '\0';
    return *got && piece[kPieceSize - 1] == '\0' && piece[kPieceSize - 2] != '\n';
}

// One line of the file: its first 255 characters in piece, and the whole line in whole when it
// is longer. Only the first piece is read as the line: the rest of a long line is kept to be
// written back, and no part of it is taken as a line of its own.
bool ReadLine(DosFile* file, char* piece, std::string* whole, bool* isLong)
{
    bool got = false;
    bool more = ReadPiece(file, piece, &got);
    if (!got)
        return false;
    *isLong = false;
    if (!more)
        return true;
    *whole = piece;
    char rest[kPieceSize];
    while (more) {
        more = ReadPiece(file, rest, &got);
        whole->append(rest);
    }
    if (!whole->empty() && whole->back() == '\n')
        whole->pop_back();
    // A line of exactly 255 characters leaves only its break for the second read. A NUL in the
    // first piece ends what is read of it, so the whole line would read back as another.
    *isLong = whole->size() > kPieceSize - 1 && std::strlen(piece) == kPieceSize - 1;
    return true;
}

}  // namespace

void ReadConfig(const char* programPath)
{
    // A path that does not fit the 64-byte name, or does not once ".CFG" is appended, names no
    // configuration file that could be loaded.
    char name[kNameSize];
    if (!programPath || std::strlen(programPath) >= kNameSize)
        return;
    std::strcpy(name, programPath);
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    if (std::strlen(name) + 4 >= kNameSize)
        return;
    std::strcat(name, ".CFG");
    LoadConfigFile(name);
}

void LoadConfigFile(const char* name)
{
    if (!name || std::strlen(name) >= kNameSize)
        return;
    DosFile* file = DosFopenBounded(name, "r", CONFIG_MAX_BYTES);
    if (!file)
        return;
    bool wasEmpty = firstEntry == nullptr;
    std::strcpy(loadedName, name);
    currentSection = MemStrDup(name);
    AddConfigEntry(currentSection, MemStrDup(""), currentSection ? MemStrDup(currentSection) : nullptr, 0);
    char piece[kPieceSize];
    std::string whole;
    bool isLong = false;
    int16_t line = 0;
    while (ReadLine(file, piece, &whole, &isLong)) {
        line = static_cast<int16_t>(static_cast<uint16_t>(line) + 1u);
        ParseLine(piece, line, isLong ? whole.c_str() : nullptr);
    }
    // A file that grew past the bound while it was read, or one that never ends, is not taken
    // at all: the defaults, as for a file too large at its open.
    if (DosFclose(file) != 0 && wasEmpty)
        FreeConfig();
}

int16_t WriteConfig(const char* name)
{
    // Written beside the old file and put in its place only when complete.
    // Never larger than the next run will read.
    DosFile* file = DosFopenReplace(name, "w", CONFIG_MAX_BYTES);
    if (!file)
        return 0;
    ConfigEntry* e = firstEntry;
    if (e && std::strcmp(e->section, loadedName) == 0)
        e = e->next;   // the file entry is never written
    for (; e; e = e->next) {
        if (!WriteEntry(file, e)) {
            DosFclose(file);
            return 0;
        }
    }
    return DosFclose(file) == 0 ? 1 : 0;
}
