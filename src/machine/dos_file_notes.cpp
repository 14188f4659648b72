// Where the program's files went, in host terms: carrying NOTE.ENV to the palmtop is the point
// of a run, and DOS paths do not say which host folder C: was.
#include <algorithm>
#include <vector>

#include "machine/dos_internal.h"
#include "machine/host_notes.h"

namespace {
// Files read so far; they are named with the first file written, so a run that saved nothing
// says nothing.
std::vector<std::string> readSoFar;
}  // namespace

void NoteHostFile(const DosFile& file)
{
    if (!file.writing) {
        if (std::find(readSoFar.begin(), readSoFar.end(), file.host) == readSoFar.end())
            readSoFar.push_back(file.host);
        return;
    }
    for (const std::string& read : readSoFar)
        HostNote(NoteKind::Info, "read " + read);
    readSoFar.clear();
    HostNote(NoteKind::Info, "wrote " + file.host);
}
