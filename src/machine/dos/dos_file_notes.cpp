// Where the program's files went, in host terms: carrying NOTE.ENV to the palmtop is the point
// of a run, and DOS paths do not say which host folder C: was.
#include <algorithm>
#include <vector>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"

// Files read are named with the first file written, so a run that saved nothing says nothing.
void Dos::NoteHostFile(const DosFile& file)
{
    if (!file.writing) {
        if (std::find(readSoFar_.begin(), readSoFar_.end(), file.host) == readSoFar_.end())
            readSoFar_.push_back(file.host);
        return;
    }
    for (const std::string& read : readSoFar_)
        HostNote(NoteKind::Info, "read ", read);
    readSoFar_.clear();
    HostNote(NoteKind::Info, "wrote ", file.host);
}
