// Folders on the host: what the DOS layer reads of them and the few it makes, the current
// folder, and the host's paths and clock as the machine needs them.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "os/file.h"

namespace os {

struct FolderEntry {
    std::string name;
    FileInfo info;   // links followed; Kind::Missing where the name could not be looked at
};
// Every name in the folder ("." and ".." left out) with what the host knows of its file,
// looked up beside the open listing, handed to `each` as it is read, so that a large folder is
// never held twice; 0 or an errno code.
int ListFolder(const std::string& path, const std::function<void(FolderEntry&&)>& each);
// The folder can be listed by this process (the host's own access check, not the bits).
bool MayList(const std::string& path);
int MakeFolder(const std::string& path);
// The name as the folder's listing spells it, for a name just found there: a file system that
// ignores case (Windows) finds "note.env" as "NOTE.ENV".
std::string NameAsStored(const std::string& folder, const std::string& name);

// The process's current folder, empty when the host cannot say.
std::string CurrentFolder();
// A full path on this host: "/..." on POSIX, "X:/..." or "//server/..." on Windows.
bool IsAbsolutePath(const std::string& path);
// The path in the form the machine joins with "/": Windows's backslashes become slashes, and a
// separator at the end goes (a drive's root keeps its own).
std::string MachinePath(std::string path);
// A machine path as the host's own programs write it, for the lines a person reads: Windows
// separates with backslashes.
std::string NativePath(std::string path);

// The folder the system keeps programs' data in for this user, where it names one
// (%LOCALAPPDATA% on Windows); empty where the user's environment decides (XDG on POSIX).
std::string SystemDataFolder();

// The host's local time of a moment in seconds since 1970.
std::tm LocalTime(int64_t seconds);

}  // namespace os
