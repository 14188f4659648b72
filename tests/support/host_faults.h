// Host folders and files that refuse what they refuse even the superuser, for tests that run as
// root: the immutable flag, and a file mounted on its own (which cannot be renamed over). Each
// undoes itself at the end; Ready() is false, with the reason, where this host cannot make one.
#pragma once
#include <string>

class Immutable {
public:
    explicit Immutable(const std::string& path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Ready() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    std::string path_, why_;
};

class BindMountedFile {
public:
    // Mounts source over target (both existing files).
    BindMountedFile(const std::string& source, const std::string& target);
    ~BindMountedFile();
    BindMountedFile(const BindMountedFile&) = delete;
    BindMountedFile& operator=(const BindMountedFile&) = delete;
    bool Ready() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    std::string target_, why_;
};

// Sets or clears the immutable flag; false where the file system or this process cannot.
bool SetImmutable(const std::string& path, bool on);
