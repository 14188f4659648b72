/*
 * Gathers messages for the user and holds them until they are printed or taken. HostNote appends
 * to one process-wide list; FlushHostNotes writes it to stderr and empties it, while TakeHostNotes
 * hands it back as text and also resets the failure flags. A note about a file keeps its raw path,
 * which ShownPath quotes for a shell only when the line is made. The failure flags outlive a
 * flush, so HostRunStatus gives the same answer before and after one.
 */
#include "machine/notes/host_notes.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/settings/exit_status.h"
#include "os/folder.h"

namespace {
struct Note {
    NoteKind kind;
    std::string before, path, after;
    bool aboutFile;
    std::string Line() const { return aboutFile ? before + ShownPath(path) + after : before; }
};
std::vector<Note> notes;
bool infoSilenced = false;
bool saveFailed = false;
bool outputFailed = false;

// The length of the printable UTF-8 character at the start of the bytes, 0 for a byte that is
// none (not well formed, or a C1 control character).
size_t CharacterLength(const unsigned char* p, size_t n)
{
    size_t length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (length == 0 || length > n || p[0] > 0xF4)
        return 0;
    // The mask keeps the code bits of the first byte: E2 82 AC has length 3, so E2h & 0Fh = 2,
    // then 82h, then 20ACh.
    uint32_t code = p[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    // The least code that needs each length; a smaller one is an overlong form, as E0 80 80 would
    // be for 0.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    bool bad = code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0 ||
               code == 0x2028 || code == 0x2029;
    return bad ? 0 : length;
}

// The signs of ordinary names, as GNU tools leave them unquoted; Windows's paths are made of
// backslashes.
#if defined(_WIN32)
constexpr char kPlainSigns[] = "%+,-./:@]_{}~#\\";
#else
constexpr char kPlainSigns[] = "%+,-./:@]_{}~#";
#endif

// What $'...' writes for a byte.
std::string Escaped(unsigned char c)
{
    // Pairs of a byte and its letter. The loop stops at the closing null, so a zero byte is
    // written in octal.
    static const char kNamed[] = "\a" "a" "\b" "b" "\t" "t" "\n" "n" "\v" "v" "\f" "f" "\r" "r";
    for (const char* p = kNamed; *p; p += 2)
        if (static_cast<unsigned char>(p[0]) == c)
            return std::string("\\") + p[1];
    char octal[5];
    // Three digits every time, so that a digit following in the name is not read as part of the
    // escape.
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    return octal;
}
}  // namespace

std::string ShownPath(const std::string& machinePath)
{
    // In the host's own form: Windows separates with backslashes.
    const std::string path = os::NativePath(machinePath);
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    const size_t n = path.size();
    // A leading ~ or # would mean something else to the shell.
    bool plain = n > 0 && p[0] != '~' && p[0] != '#';
    for (size_t i = 0; i < n && plain;) {
        if (p[i] >= 0x80) {
            size_t length = CharacterLength(p + i, n - i);
            plain = length > 0;
            i += length;
        } else {
            // strchr also finds the terminating null, so a zero byte has to be ruled out first.
            plain = p[i] != 0 && (std::isalnum(p[i]) || std::strchr(kPlainSigns, p[i]) != nullptr);
            ++i;
        }
    }
    if (plain)
        return path;
    // Where single quotes and spaces are all there is to quote, the name goes in double quotes,
    // as GNU tools show "Bob's palmtop".
    bool doubled = path.find('\'') != std::string::npos;
    for (size_t i = 0; i < n && doubled;) {
        size_t length = p[i] >= 0x80 ? CharacterLength(p + i, n - i) : 1;
        doubled = length > 0 && p[i] != 0 && (p[i] >= 0x80 || p[i] == '\'' || p[i] == ' ' || std::isalnum(p[i]) ||
                                 std::strchr(kPlainSigns, p[i]) != nullptr);
        i += length ? length : 1;
    }
    if (doubled)
        return '"' + path + '"';
    std::string out;
    bool inQuotes = false, inEscapes = false;
    // Adds text inside '...', first closing an open $'...'. At most one of the two flags is set at
    // a time: a, tab, b comes out as 'a'$'\t''b'.
    auto quoted = [&](const char* text, size_t length) {
        if (inEscapes)
            out += '\'';
        if (!inQuotes)
            out += '\'';
        inQuotes = true;
        inEscapes = false;
        out.append(text, length);
    };
    for (size_t i = 0; i < n;) {
        size_t length = p[i] >= 0x80 ? CharacterLength(p + i, n - i) : (p[i] >= 0x20 && p[i] != 0x7F);
        if (length == 0) {
            if (inQuotes)
                out += '\'';
            if (!inEscapes)
                out += "$'";
            inQuotes = false;
            inEscapes = true;
            out += Escaped(p[i]);
            ++i;
        } else if (p[i] == '\'') {
            // Nothing can be escaped inside single quotes, so these four characters close the
            // quote, write \' and open it again, which leaves inQuotes true.
            quoted("'\\''", 4);
            ++i;
        } else {
            quoted(path.data() + i, length);
            i += length;
        }
    }
    if (inQuotes || inEscapes)
        out += '\'';
    return out.empty() ? "''" : out;
}

void HostNoteFailedSave(std::string line)
{
    saveFailed = true;
    HostNote(NoteKind::Warning, std::move(line));
}

void HostNoteFailedSave(std::string before, std::string path, std::string after)
{
    saveFailed = true;
    HostNote(NoteKind::Warning, std::move(before), std::move(path), std::move(after));
}

bool HostSaveFailed() { return saveFailed; }

void HostOutputFailed() { outputFailed = true; }

int HostRunStatus(int status)
{
    // Any other status is passed on as it is. Of the two failures, a failed save outranks failed
    // output.
    if (status != StatusCode(ExitStatus::Normal) && status != StatusCode(ExitStatus::KeysExhausted))
        return status;
    if (saveFailed)
        return StatusCode(ExitStatus::SaveFailed);
    return outputFailed ? StatusCode(ExitStatus::OutputFailed) : status;
}

void HostNote(NoteKind kind, std::string line)
{
    notes.push_back({kind, std::move(line), "", "", false});
}

void HostNote(NoteKind kind, std::string before, std::string path, std::string after)
{
    notes.push_back({kind, std::move(before), std::move(path), std::move(after), true});
}

void SilenceInfoNotes(bool silence)
{
    infoSilenced = silence;
}

void FlushHostNotes()
{
    // Silencing is looked at only here, so it also covers notes added earlier; what is not printed
    // is dropped with the rest.
    for (const Note& note : notes)
        if (note.kind == NoteKind::Warning || (note.kind == NoteKind::Info && !infoSilenced))
            std::fprintf(stderr, "envtune: %s\n", note.Line().c_str());
    std::fflush(stderr);
    notes.clear();
}

// Gives the raw paths, in the order noted and with repeats, and leaves the notes in place; after a
// flush there are none to find.
std::vector<std::string> HostNotedPaths(NoteKind kind, const std::string& before)
{
    std::vector<std::string> paths;
    for (const Note& note : notes)
        if (note.kind == kind && note.aboutFile && note.before == before)
            paths.push_back(note.path);
    return paths;
}

std::vector<std::string> TakeHostNotes()
{
    std::vector<std::string> lines;
    // Silenced notes are returned too, and without the prefix that printing adds; infoSilenced
    // itself is not reset.
    for (const Note& note : notes)
        lines.push_back(note.Line());
    notes.clear();
    saveFailed = false;
    outputFailed = false;
    return lines;
}
