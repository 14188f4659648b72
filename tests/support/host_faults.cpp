/*
 * Each class makes its change in the constructor and undoes it in the destructor. A failure is not
 * thrown but kept as text in why_, and an empty why_ is what tells the destructor that there is
 * something to undo.
 */
#include "support/host_faults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool SetImmutable(const std::string& path, bool on)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The flags are read first and written back with one bit changed, so the file's other
    // attributes survive.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

Immutable::Immutable(const std::string& path) : path_(path)
{
    if (!SetImmutable(path, true))
        why_ = std::string("no immutable flag here (") + std::strerror(errno) + ")";
}

Immutable::~Immutable()
{
    if (Ready())
        SetImmutable(path_, false);
}

BindMountedFile::BindMountedFile(const std::string& source, const std::string& target) : target_(target)
{
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        why_ = std::string("no bind mount here (") + std::strerror(errno) + ")";
}

BindMountedFile::~BindMountedFile()
{
    // MNT_DETACH takes the mount away at once, even while the file is still open somewhere.
    if (Ready())
        umount2(target_.c_str(), MNT_DETACH);
}
