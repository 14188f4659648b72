// A temporary host folder mapped as a drive of the installed machine, removed at the end.
#pragma once
#include <string>

class TempDrive {
public:
    // Maps the folder as the given drive; with dat, C:'s usual empty _DAT folder is made.
    explicit TempDrive(char letter = 'C', bool dat = true);
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& Root() const { return root_; }   // the drive's folder
    const std::string& Outside() const { return outside_; }   // a sibling folder off the drive
    std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeDir(const std::string& relative) const;

private:
    std::string base_, root_, outside_;
};

// Files are plain host files here: the tests look at what the DOS layer made of them.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);
// Every file below a folder with its contents, "name=bytes" lines in path order.
std::string DescribeTree(const std::string& folder);

// Drops this process's groups, group and user for those of the user nobody; false where it cannot.
bool BecomeNobody();

// Runs body in a forked child and gives its exit status (-1 when it did not exit). With a file
// size limit the child's files cannot grow past it (SIGXFSZ ignored: writes fail instead), as
// on a full disk.
int RunInChild(int (*body)(void*), void* context, long fileSizeLimit = -1);
// The same, with the child's standard error collected into *err.
int RunInChildCapture(int (*body)(void*), void* context, std::string* err);
