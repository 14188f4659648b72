// Saves through a test host (tests/support/test_host.h) that fails chosen calls: each error at
// each step gives its own reason, never loses the only good copy, and never says "wrote" for a
// file that may not outlast a power cut; the folder's lock holds across a run's two files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/dos_calls.h"
#include "machine/notes/host_notes.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using Op = TestHost::Op;

const std::string kOld = "previous text, longer than the new one\r\n";
const std::string kNew = "new\r\n";

// One run of the machine with a test host in its place.
struct HostRun {
    ScopedMachine machine;
    TempDrive drive;
    TestHost host;
    HostInPlace in{&host};
    HostRun() { TakeHostNotes(); }
    ~HostRun() { machine->SetHost(nullptr); }
};

// 0 saved, EOF a failed close, -1 not opened.
int Save(const char* path, const std::string& text, uint32_t maxBytes = 0)
{
    DosFile* f = DosFopenReplace(path, "w", maxBytes);
    if (!f)
        return -1;
    DosFputs(text.c_str(), f);
    return DosFclose(f);
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::string KeptIn(const std::string& folder)
{
    for (const std::string& n : Names(folder)) {
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".kept") == 0)
            return folder + "/" + n;
    }
    return std::string();
}

struct Fault {
    Op op;
    int nth, count, error;
    bool partial = false;
};

TEST(DosHostFaults, EachErrorAtEachStepOfASaveGivesItsReasonAndKeepsAGoodCopy)
{
    const Fault noTemporary{TestHost::CREATE, 1, -1, EACCES};
    struct Case {
        const char* text;
        std::vector<Fault> faults;
        int want;
        const char* after;    // the file afterwards; null where a failing disk leaves it undefined
        std::string reason;   // after "could not write PATH: "; empty for a save that went through
        bool kept = false;    // the complete new text stays beside it, for the user
    };
    const std::string folderSync = " (at the sync of its folder: the new text may not outlast a power cut)";
    const Case cases[] = {
        {"a full disk at the temporary: in place, in the file's own blocks", {{TestHost::WRITE_AT, 1, 1, ENOSPC, true}}, 0,
         "new\r\n", ""},
        {"the quota at the temporary: in place", {{TestHost::WRITE_AT, 1, 1, EDQUOT}}, 0, "new\r\n", ""},
        {"an I/O error writing the temporary: the old file stays", {{TestHost::WRITE_AT, 1, 1, EIO, true}}, EOF,
         kOld.c_str(), "Input/output error"},
        {"the file size limit at the temporary", {{TestHost::WRITE_AT, 1, 1, EFBIG}}, EOF, kOld.c_str(), "File too large"},
        {"an I/O error at the temporary's sync: not written in place", {{TestHost::SYNC, 1, 1, EIO}}, EOF, kOld.c_str(),
         "Input/output error"},
        {"an interrupted write", {{TestHost::WRITE_AT, 1, 1, EINTR}}, EOF, kOld.c_str(), "Interrupted system call"},
        {"a signal took the temporary: a save given up", {{TestHost::TEMPORARY_KEPT, 1, 1, 0}}, EOF, kOld.c_str(),
         "Interrupted system call"},
        {"the rename refused: in place", {{TestHost::RENAME, 1, 1, EACCES}}, 0, "new\r\n", ""},
        {"an I/O error at the rename: the new text kept for the user", {{TestHost::RENAME, 1, 1, EIO}}, EOF,
         kOld.c_str(), "Input/output error; the new text is in ", true},
        {"an I/O error at the folder's sync", {{TestHost::SYNC, 2, 1, EIO}}, EOF, "new\r\n", "Input/output error" + folderSync},
        {"a full disk at the folder's sync", {{TestHost::SYNC, 2, 1, ENOSPC}}, EOF, "new\r\n",
         "No space left on device" + folderSync},
        {"an I/O error opening the folder for its sync", {{TestHost::OPEN_FOLDER, 2, 1, EIO}}, EOF, "new\r\n",
         "Input/output error" + folderSync},
        {"a folder that cannot be opened for its sync", {{TestHost::OPEN_FOLDER, 2, 1, EACCES}}, 0, "new\r\n", ""},
        {"a folder that takes no sync", {{TestHost::SYNC, 2, 1, EINVAL}}, 0, "new\r\n", ""},
        {"no lock to be had", {{TestHost::LOCK, 1, 1, ENOLCK}}, -1, kOld.c_str(), "No locks available"},
        {"the folder cannot be opened for its lock", {{TestHost::OPEN_FOLDER, 1, 1, EIO}}, -1, kOld.c_str(),
         "Input/output error"},
        {"no temporary can be made: in place", {noTemporary}, 0, "new\r\n", ""},
        {"no temporary for an I/O error: the old file stays", {{TestHost::CREATE, 1, -1, EIO}}, EOF, kOld.c_str(),
         "Input/output error"},
        {"in place, the write fails half way: the old bytes go back", {noTemporary, {TestHost::WRITE_AT, 1, 1, EIO, true}},
         EOF, kOld.c_str(), "Input/output error"},
        {"in place, a full disk half way: the old bytes go back", {noTemporary, {TestHost::WRITE_AT, 1, 1, ENOSPC, true}},
         EOF, kOld.c_str(), "No space left on device"},
        {"in place, the sync fails: the old bytes go back", {noTemporary, {TestHost::SYNC, 1, 1, EIO}}, EOF, kOld.c_str(),
         "Input/output error"},
        {"in place, the cut fails: the old bytes go back", {noTemporary, {TestHost::TRUNCATE, 1, 1, EIO}}, EOF,
         kOld.c_str(), "Input/output error"},
        {"in place, no byte goes in and the disk fails: nothing to put back",
         {noTemporary, {TestHost::WRITE_AT, 1, 1, EIO}, {TestHost::TRUNCATE, 1, -1, EIO}}, EOF, kOld.c_str(),
         "Input/output error"},
        {"in place, neither the new bytes nor the old go in", {noTemporary, {TestHost::WRITE_AT, 1, 2, EIO, true}}, EOF,
         nullptr, "Input/output error; the old text could not be put back"},
    };
    for (const Case& c : cases) {
        HostRun run;
        run.drive.Write("_DAT/KEEP.TXT", kOld);
        for (const Fault& f : c.faults)
            run.host.FailCalls(f.op, f.nth, f.count, f.error, f.partial);
        EXPECT_EQ(Save("C:\\_DAT\\KEEP.TXT", "new\n"), c.want) << c.text;
        const std::string path = run.drive.Host("_DAT/KEEP.TXT");
        if (c.after) {
            EXPECT_EQ(ReadHostFile(path), c.after) << c.text;
        }
        std::string kept = KeptIn(run.drive.Host("_DAT"));
        std::vector<std::string> notes = TakeHostNotes();
        if (c.reason.empty()) {
            EXPECT_EQ(notes, std::vector<std::string>{"wrote " + path}) << c.text;
        } else {
            EXPECT_EQ(notes, std::vector<std::string>{"could not write " + path + ": " + c.reason + (c.kept ? kept : "")})
                << c.text;
        }
        // Nothing beside it but a copy the user was told of.
        std::set<std::string> want = {"KEEP.TXT"};
        if (c.kept) {
            ASSERT_FALSE(kept.empty()) << c.text;
            EXPECT_EQ(ReadHostFile(kept), kNew) << c.text;
            want.insert(fs::path(kept).filename().string());
        }
        EXPECT_EQ(Names(run.drive.Host("_DAT")), want) << c.text;
    }
}

TEST(DosHostFaults, AnIOErrorLookingAtTheFileIsNotTakenForAnotherProgram)
{
    HostRun run;
    run.drive.Write("_DAT/KEEP.TXT", kOld);
    DosFile* f = DosFopenReplace("C:\\_DAT\\KEEP.TXT", "w");
    ASSERT_NE(f, nullptr);
    DosFputs("new\n", f);
    // The disk fails from here on, as XFS does once shut down.
    run.host.FailCalls(TestHost::PATH_INFO, run.host.Calls(TestHost::PATH_INFO) + 1, -1, EIO);
    EXPECT_EQ(DosFclose(f), EOF);
    EXPECT_EQ(TakeHostNotes(), std::vector<std::string>{"could not write " + run.drive.Host("_DAT/KEEP.TXT") +
                                                        ": Input/output error"});
    EXPECT_EQ(run.drive.Read("_DAT/KEEP.TXT"), kOld);
}

TEST(DosHostFaults, ACopyTheUserWasToldOfOutlastsLaterSaves)
{
    ScopedMachine first;
    TempDrive drive;
    std::set<std::string> told;
    for (int run = 0; run < 3; ++run) {
        // Each run its own machine on the same folder; the last one's rename goes through.
        Machine machine;
        machine.DosDrives().MapDrive('C', drive.Root());
        InstallMachine(&machine);
        TestHost host;
        machine.SetHost(&host);
        drive.Write("_DAT/KEEP.TXT", kOld);
        if (run < 2)
            host.FailCalls(TestHost::RENAME, 1, 1, EIO);
        EXPECT_EQ(Save("C:\\_DAT\\KEEP.TXT", "new\n"), run < 2 ? EOF : 0) << "run " << run;
        machine.SetHost(nullptr);
        InstallMachine(&*first);
        for (const std::string& k : told)
            EXPECT_EQ(ReadHostFile(drive.Host("_DAT/" + k)), kNew) << "run " << run << " took " << k;
        for (const std::string& n : Names(drive.Host("_DAT"))) {
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".kept") == 0)
                told.insert(n);
        }
    }
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(drive.Read("_DAT/KEEP.TXT"), kNew);
    TakeHostNotes();
}

TEST(DosHostFaults, TheLockHoldsAcrossBothFilesOfARunAndIsNeverGivenUpSilently)
{
    std::optional<ScopedMachine> a(std::in_place);
    TempDrive drive;
    drive.Write("envtune.cfg", "old\r\n");
    // B is a second run on the same drive, through a host whose pauses take no time.
    Machine b;
    b.DosDrives().MapDrive('C', drive.Root());
    TestHost host;
    b.SetHost(&host);
    auto saveB = [&b](const char* path, const char* text) {
        DosFile* f = b.DosDrives().FopenReplace(path, "w");
        if (!f)
            return -1;
        b.DosDrives().Fputs(text, f);
        return b.DosDrives().Fclose(f);
    };
    TakeHostNotes();
    ASSERT_EQ(Save("C:\\_DAT\\NOTE.ENV", "from A\n"), 0);
    // A has saved its first file: B waits, says so after a second, and gives up after 30 seconds
    // with the reason, never saving without the lock.
    EXPECT_EQ(saveB("C:\\_DAT\\NOTE.ENV", "from B\n"), -1);
    EXPECT_EQ(host.Told(), std::vector<std::string>{"waiting for another run's save into " + drive.Host("_DAT") + " to end"});
    EXPECT_GE(host.Paused(), 30000u);
    // Its second file, in another folder, waits for the same lock: every run takes the lock of
    // its first file's folder, so no run's second file meets another's.
    EXPECT_EQ(saveB("C:\\ENVTUNE.CFG", "from B\n"), -1) << "the second file waits as the first did";
    EXPECT_EQ(host.Told().size(), 2u);
    ASSERT_EQ(Save("C:\\ENVTUNE.CFG", "from A\n"), 0);
    std::vector<std::string> notes = TakeHostNotes();
    const std::string busy = ": another run's save did not end within 30 seconds";
    EXPECT_EQ(notes, (std::vector<std::string>{"wrote " + drive.Host("_DAT/NOTE.ENV"), "could not write " +
                                               drive.Host("_DAT/NOTE.ENV") + busy, "could not write " +
                                               drive.Host("envtune.cfg") + busy, "wrote " + drive.Host("envtune.cfg")}));
    EXPECT_EQ(drive.Read("_DAT/NOTE.ENV"), "from A\r\n");
    EXPECT_EQ(drive.Read("envtune.cfg"), "from A\r\n");
    // A's run ends: B's saves go through, both of them.
    a.reset();
    EXPECT_EQ(saveB("C:\\_DAT\\NOTE.ENV", "from B\n"), 0);
    EXPECT_EQ(saveB("C:\\ENVTUNE.CFG", "from B\n"), 0);
    EXPECT_EQ(drive.Read("_DAT/NOTE.ENV"), "from B\r\n");
    EXPECT_EQ(drive.Read("envtune.cfg"), "from B\r\n");
    b.SetHost(nullptr);
    TakeHostNotes();
}

TEST(DosHostFaults, ARunThatWaitsForTheLockSaysSoOnceAndSavesWhenItIsFree)
{
    struct Case {
        const char* text;
        int busyLooks;   // the looks at the lock that find it held
        size_t told;
    };
    const Case cases[] = {
        {"free at once", 0, 0},
        {"held for half a second: nothing to say", 50, 0},
        {"held for two seconds: one line after the first", 200, 1},
    };
    for (const Case& c : cases) {
        HostRun run;
        if (c.busyLooks)
            run.host.FailCalls(TestHost::LOCK, 1, c.busyLooks, EWOULDBLOCK);
        EXPECT_EQ(Save("C:\\_DAT\\NOTE.ENV", "new\n"), 0) << c.text;
        EXPECT_EQ(run.host.Told().size(), c.told) << c.text;
        EXPECT_EQ(run.drive.Read("_DAT/NOTE.ENV"), kNew) << c.text;
    }
}

TEST(DosHostFaults, ATextLargerThanItsReaderTakesIsNotWritten)
{
    struct Case {
        const char* text;
        std::string lines;
        int want;
    };
    // Text mode adds a CR to each line: what was read within the bound may not be written in it.
    const Case cases[] = {
        {"within the bound with its CRs", std::string(40, '\n'), 0},
        {"exactly the bound", std::string(50, '\n'), 0},
        {"over the bound only with its CRs", std::string(60, '\n'), EOF},
    };
    for (const Case& c : cases) {
        HostRun run;
        run.drive.Write("_DAT/KEEP.TXT", kOld);
        EXPECT_EQ(Save("C:\\_DAT\\KEEP.TXT", c.lines, 100), c.want) << c.text;
        const std::string path = run.drive.Host("_DAT/KEEP.TXT");
        std::vector<std::string> notes = TakeHostNotes();
        if (c.want == 0) {
            EXPECT_EQ(notes, std::vector<std::string>{"wrote " + path}) << c.text;
        } else {
            EXPECT_EQ(notes, std::vector<std::string>{"could not write " + path +
                                                      ": the new text is larger than its reader takes (120 bytes, at most "
                                                      "100): not written"})
                << c.text;
            EXPECT_EQ(run.drive.Read("_DAT/KEEP.TXT"), kOld) << c.text;
        }
    }
}

}  // namespace

namespace {

// A file read within a bound is read to be written back: where the disk fails part way, what
// the run would write holds only what it read, so the file stays as it is for the run.
TEST(DosHostFaults, AFileThatCouldNotBeReadWholeIsNotWrittenOver)
{
    struct Case {
        const char* text;
        int failingRead;   // which read of the file fails
    };
    const Case cases[] = {{"at its first read", 1}, {"after its first block", 2}};
    const std::string old = "[Other]\r\nKeep=1\r\n" + std::string(6000, ';') + "\r\n";
    for (const Case& c : cases) {
        HostRun run;
        run.drive.Write("ENVTUNE.CFG", old);
        run.host.FailCalls(TestHost::READ, c.failingRead, 1, EIO);
        DosFile* f = DosFopenBounded("C:\\ENVTUNE.CFG", "r", 1u << 20);
        ASSERT_NE(f, nullptr) << c.text;
        char line[300];
        while (DosFgets(line, sizeof line, f)) {
        }
        EXPECT_EQ(DosFclose(f), EOF) << c.text;
        const std::string path = run.drive.Host("ENVTUNE.CFG");
        EXPECT_EQ(TakeHostNotes(), std::vector<std::string>{path + " could not be read (Input/output error): left as it was"})
            << c.text;
        EXPECT_EQ(Save("C:\\ENVTUNE.CFG", "[Settings]\nPageLength=60\n", 1u << 20), -1) << c.text;
        EXPECT_TRUE(run.drive.Read("ENVTUNE.CFG") == old) << c.text << ": written over";
        EXPECT_TRUE(TakeHostNotes().empty()) << c.text;
        // Another file is saved as ever.
        EXPECT_EQ(Save("C:\\OTHER.CFG", "[Settings]\n", 1u << 20), 0) << c.text;
    }
}

}  // namespace
