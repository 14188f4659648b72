#include "machine/notes/host_notes.h"

#include <cstdio>
#include <utility>

namespace {
struct Note {
    NoteKind kind;
    std::string line;
};
std::vector<Note> notes;
bool infoSilenced = false;
bool saveFailed = false;
}  // namespace

void HostNoteFailedSave(std::string line)
{
    saveFailed = true;
    HostNote(NoteKind::Warning, std::move(line));
}

bool HostSaveFailed() { return saveFailed; }

void HostNote(NoteKind kind, std::string line)
{
    notes.push_back({kind, std::move(line)});
}

void SilenceInfoNotes(bool silence)
{
    infoSilenced = silence;
}

void FlushHostNotes()
{
    for (const Note& note : notes)
        if (note.kind != NoteKind::Info || !infoSilenced)
            std::fprintf(stderr, "envtune: %s\n", note.line.c_str());
    std::fflush(stderr);
    notes.clear();
}

std::vector<std::string> HostNoteLines(NoteKind kind)
{
    std::vector<std::string> lines;
    for (const Note& note : notes)
        if (note.kind == kind)
            lines.push_back(note.line);
    return lines;
}

std::vector<std::string> TakeHostNotes()
{
    std::vector<std::string> lines;
    for (Note& note : notes)
        lines.push_back(std::move(note.line));
    notes.clear();
    saveFailed = false;
    return lines;
}
