/*
 * Lists folders and answers questions about paths through POSIX calls. ListFolder hands entries to
 * its callback one at a time while the directory is still open, and the path conversions return
 * their input as it is.
 */
#include "os/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os/posix/stat_info.h"

namespace os {

namespace {
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
int Err() { return errno ? errno : EIO; }
}  // namespace

int ListFolder(const std::string& path, const std::function<void(FolderEntry&&)>& each)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return Err();
    while (dirent* d = readdir(dir.get())) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry e{std::move(name), {}};
        // Beside the open listing, so that the host need not walk the folder's path again.
        struct stat st;
        // Flag 0 follows links, so a link carries its target's details; if that fails, as for a
        // dangling link, the entry still goes out with its info left empty.
        if (fstatat(dirfd(dir.get()), e.name.c_str(), &st, 0) == 0)
            posix::FromStat(st, &e.info);
        each(std::move(e));
    }
    return 0;
}

// AT_EACCESS checks the effective user, not the real one, as opening the folder would.
bool MayList(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; }

int MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : Err(); }

// The host's file systems tell case apart: a name found is spelled as asked.
std::string NameAsStored(const std::string&, const std::string& name) { return name; }

std::string CurrentFolder()
{
    char cwd[4096];
    // A path too long for the buffer gives an empty string.
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string MachinePath(std::string path) { return path; }

std::string NativePath(std::string path) { return path; }

std::string SystemDataFolder() { return std::string(); }

std::tm LocalTime(int64_t seconds)
{
    std::tm tm {};
    time_t t = static_cast<time_t>(seconds);
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace os
