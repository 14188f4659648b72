#include "support/temp_drive.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

TempDrive::TempDrive(char letter, bool dat)
{
    char pattern[] = "/tmp/envtune-drive-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    base_ = made ? made : "/tmp";
    root_ = base_ + "/drive";
    outside_ = base_ + "/outside";
    fs::create_directories(root_);
    fs::create_directories(outside_);
    WriteHostFile(outside_ + "/SECRET.TXT", "outside\n");
    if (dat)
        MakeDir("_DAT");
    TheMachine().DosDrives().MapDrive(letter, root_);
}

TempDrive::~TempDrive()
{
    std::error_code ignored;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (auto& e : fs::recursive_directory_iterator(base_, ignored))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(base_, ignored);
}

void TempDrive::Write(const std::string& relative, const std::string& bytes) const { WriteHostFile(Host(relative), bytes); }
std::string TempDrive::Read(const std::string& relative) const { return ReadHostFile(Host(relative)); }
bool TempDrive::Exists(const std::string& relative) const { return fs::exists(Host(relative)); }
void TempDrive::MakeDir(const std::string& relative) const { fs::create_directories(Host(relative)); }

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DescribeTree(const std::string& folder)
{
    std::set<std::string> lines;
    std::error_code ignored;
    for (auto& e : fs::recursive_directory_iterator(folder, ignored)) {
        std::string rel = fs::relative(e.path(), folder).string();
        lines.insert(e.is_directory() ? rel + "/" : rel + "=" + ReadHostFile(e.path().string()));
    }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

bool BecomeNobody()
{
    // Groups first, then the group, then the user: after setuid the others are out of reach.
    const passwd* nobody = getpwnam("nobody");
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

int RunInChild(int (*body)(void*), void* context, long fileSizeLimit)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        int status = body(context);
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChildCapture(int (*body)(void*), void* context, std::string* err)
{
    char path[] = "/tmp/envtune-stderr-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    struct Redirected {
        int (*body)(void*);
        void* context;
        int fd;
    } r{body, context, fd};
    int status = RunInChild(
        [](void* p) {
            auto* r = static_cast<Redirected*>(p);
            dup2(r->fd, 2);
            return r->body(r->context);
        },
        &r);
    close(fd);
    *err = ReadHostFile(path);
    unlink(path);
    return status;
}
