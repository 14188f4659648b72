// Lines for the person who started the program, in host terms (host paths, not DOS ones). A
// front end may own the terminal while the program runs, so they are kept and written to
// standard error once the program has ended and the terminal is the user's again.
#pragma once
#include <string>
#include <vector>

enum class NoteKind {
    Info,      // what happened (a file written, where values came from); --quiet drops these
    Warning,   // something the user must know (a file left alone, a DOS prompt nobody saw)
};

// Keeps one line; the "envtune: " prefix is added when it is written.
void HostNote(NoteKind kind, std::string line);

// A save the user asked for that could not be made: its line, and the run ends with the
// machine's status for it (HOST_SAVE_FAILED_STATUS).
constexpr int HOST_SAVE_FAILED_STATUS = 5;
void HostNoteFailedSave(std::string line);
bool HostSaveFailed();

// Writes the kept lines, Info ones only when they are not silenced, and forgets them. Host main
// runs this at exit, after the front end has given the terminal back.
void FlushHostNotes();
void SilenceInfoNotes(bool silence);

// The kept lines of a kind, kept still: the host shows the "wrote" ones on the desktop too.
std::vector<std::string> HostNoteLines(NoteKind kind);

// The kept lines, for tests; forgets them and any failed save.
std::vector<std::string> TakeHostNotes();
