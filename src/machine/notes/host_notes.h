// Lines for the person who started the program, in host terms (host paths, not DOS ones). A
// front end may own the terminal while the program runs, so they are kept and written to
// standard error once the program has ended and the terminal is the user's again.
#pragma once
#include <string>
#include <vector>

enum class NoteKind {
    Info,      // what happened (a file written, where values came from); --quiet drops these
    Warning,   // something the user must know (a file left alone, a DOS prompt nobody saw)
    Desktop,   // said on standard error when it happened (a window's screenshot): only the
               // desktop's notice repeats it, never FlushHostNotes
};

// Keeps one line; the "envtune: " prefix is added when it is written.
void HostNote(NoteKind kind, std::string line);
// A line about one host file: the path is shown as ShownPath shows it, and kept as it is for
// the desktop's notice.
void HostNote(NoteKind kind, std::string before, std::string path, std::string after = "");

// A save the user asked for that could not be made: its line, and the run ends with the
// machine's status for it (ExitStatus::SaveFailed).
void HostNoteFailedSave(std::string line);
void HostNoteFailedSave(std::string before, std::string path, std::string after);
bool HostSaveFailed();

// Output the user asked for that could not be written (a screenshot, standard output): the
// run ends with ExitStatus::OutputFailed unless a save failed too.
void HostOutputFailed();

// The status a run ends with whose own end says `status`: a save that failed, then output that
// could not be written, decide it over a normal end and over keys that ran out; the statuses of
// a run that could not go on (a display, a fatal error) stay.
int HostRunStatus(int status);

// Writes the kept lines, Info ones only when they are not silenced, and forgets them. Host main
// runs this at exit, after the front end has given the terminal back.
void FlushHostNotes();
void SilenceInfoNotes(bool silence);

// The paths, as they are, of the kept lines of a kind that start with `before`: the host shows
// the files written on the desktop too.
std::vector<std::string> HostNotedPaths(NoteKind kind, const std::string& before);

// The kept lines as they are written, for tests and the page; forgets them and any failure.
std::vector<std::string> TakeHostNotes();

// A host path for standard error, one file to a line: as it is where it holds only letters,
// digits, UTF-8 characters and the signs of ordinary names, else quoted as GNU tools quote a
// file's name for the shell: in '...', with control characters, line breaks and bytes that are
// no character as $'\n' or $'\351' between the quotes, so that nothing in a name can move the
// cursor, colour the terminal or start a line of its own; in "..." where single quotes and
// spaces are all there is to quote.
std::string ShownPath(const std::string& path);
