/*
 * Gives a test its own scratch area on the host: a folder mapped as a DOS drive and a sibling off
 * the drive, both deleted with the object. The constructor maps through TheMachine(), so a machine
 * must be installed before a TempDrive is built. Write, Read, Exists and MakeDir turn a relative
 * name into a host path with Host() and go straight to the file system, past the DOS layer.
 */
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace fs = std::filesystem;

TempDrive::TempDrive(char letter, bool dat)
{
    // A folder no other test or run has: the time and a count make the name, creating it proves it.
    static std::atomic<unsigned> count{0};
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path candidate = temp / ("envtune-drive-" + std::to_string(stamp) + "-" + std::to_string(++count));
        // create_directory gives false without an error when the folder exists already, so a taken
        // name leads to another attempt with a new stamp and count.
        made = fs::create_directory(candidate, ec);
        if (made) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
            base_ = candidate.generic_string();
        }
    }
    EXPECT_TRUE(made);
    if (!made)
        base_ = temp.generic_string();
    root_ = base_ + "/drive";
    outside_ = base_ + "/outside";
    fs::create_directories(root_);
    fs::create_directories(outside_);
    WriteHostFile(outside_ + "/SECRET.TXT", "outside\n");
    // MakeDir builds its path from root_, so this has to follow the assignment above.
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
    // A file that cannot be opened reads as an empty string, the same as an empty file.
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
        // Directory iteration has no fixed order; the set sorts the lines so that two trees can be
        // compared as text. A file A.TXT holding "hi" beside an empty _DAT gives "A.TXT=hi", then
        // "_DAT/".
        lines.insert(e.is_directory() ? rel + "/" : rel + "=" + ReadHostFile(e.path().string()));
    }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

