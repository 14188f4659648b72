// A save of NOTE.ENV and envtune.cfg cut at every call that changes or syncs the disk, as a
// killed run leaves the files and as a power cut does (tests/support/test_host.h): each file is
// always its old text or its new one, envtune.cfg is never newer than NOTE.ENV, and once the
// save is over both new texts outlast a power cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/noteenv.h"
#include "config/config.h"
#include "machine/notes/host_notes.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"
#include "support/test_host.h"

namespace {

constexpr char kAbsent[] = "<absent>";

// The old files' texts; a long InitString, so that the new text is shorter than the old.
const std::string kOldNote(168, 'o');
const std::string kOldCfg = "[Settings]\r\nLastFile=c:\\_dat\\old.ndb\r\nPageLength=50\r\nTopMargin=9\r\n"
                            "InitString=0123456789012345678901234567890123456789\r\n";

struct Scenario {
    const char* text;
    bool before;              // both files there before the save
    std::string oldCfg;
    std::function<void(TestHost&)> faults;   // what pushes the save off its usual way
};

// What a reader of each file takes, under any spelling of its name, as DOS finds it: the
// configuration's text stops at Ctrl-Z.
std::string AsRead(const TestHost::State& state, const std::string& path, bool text)
{
    for (const auto& [name, bytes] : state) {
        auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
        if (name.size() == path.size() && std::equal(name.begin(), name.end(), path.begin(), same))
            return text ? bytes.substr(0, bytes.find('\x1A')) : bytes;
    }
    return kAbsent;
}

// One run's save with the record's new values; true when neither file's save failed.
bool RunSave(TestHost* host, int crashAfter, const Scenario& s, TestHost::State* killed, TestHost::State* cut,
             std::string* notePath, std::string* cfgPath, int* diskCalls)
{
    ScopedMachine machine;
    TempDrive drive;
    *notePath = drive.Host("_DAT/NOTE.ENV");
    *cfgPath = drive.Host("envtune.cfg");
    if (s.before) {
        drive.Write("_DAT/NOTE.ENV", kOldNote);
        drive.Write("envtune.cfg", s.oldCfg);
    }
    bool ok;
    {
        TestHost local;
        TestHost& h = host ? *host : local;
        h.Watch(drive.Root());
        h.Watch(drive.Host("_DAT"));
        if (s.faults)
            s.faults(h);
        h.CrashAfter(crashAfter);
        HostInPlace in(&h);
        TakeHostNotes();
        ReadConfig("C:\\ENVTUNE.EXE");
        NoteEnvRecord record{};
        std::strcpy(record.LastFile, "c:\\_dat\\new.ndb");
        record.PageLength = 70;
        record.TopMargin = 1;
        std::strcpy(record.InitString, "new");
        int16_t note = WriteNoteEnv(&record);
        StoreSettings(&record);
        FreeConfig();
        ok = note == NOTEENV_OK && !HostSaveFailed();
        TakeHostNotes();
        // The run's end lets the lock go; the power stays cut.
        machine->SetHost(nullptr);
        *diskCalls = h.DiskCalls();
        *killed = h.Crashed() ? h.Killed() : h.Now();
        *cut = h.Crashed() ? h.PowerCut() : h.Now();
    }
    return ok;
}

TEST(SaveCrash, EveryCrashPointLeavesEachFileOldOrNewAndTheFinishedSaveOutlastsAPowerCut)
{
    auto noTemporaries = [](TestHost& h) { h.FailCalls(TestHost::CREATE, 1, -1, EACCES); };
    const Scenario scenarios[] = {
        {"both files replaced by rename", true, kOldCfg, nullptr},
        {"both files new", false, kOldCfg, nullptr},
        {"both written in place, the configuration shorter than before (no temporary can be made)", true, kOldCfg,
         noTemporaries},
        {"both written in place, the configuration longer than before", true, "[Settings]\r\n", noTemporaries},
        {"NOTE.ENV in place after a full disk at its temporary, envtune.cfg by rename", true, kOldCfg,
         [](TestHost& h) { h.FailCalls(TestHost::WRITE_AT, 1, 1, ENOSPC, true); }},
        {"both in place from complete temporaries that no rename takes", true, kOldCfg,
         [](TestHost& h) { h.FailCalls(TestHost::RENAME, 1, -1, EACCES); }},
        {"envtune.cfg in place after a full disk at its temporary", true, kOldCfg,
         [](TestHost& h) { h.FailCalls(TestHost::WRITE_AT, 2, 1, ENOSPC, true); }},
    };
    for (const Scenario& s : scenarios) {
        // The save without a crash: the new texts, and how many calls there are to cut after.
        TestHost::State killed, cut;
        std::string notePath, cfgPath;
        int calls = 0;
        ASSERT_TRUE(RunSave(nullptr, -1, s, &killed, &cut, &notePath, &cfgPath, &calls)) << s.text;
        const std::string newNote = AsRead(cut, notePath, false), newCfg = AsRead(cut, cfgPath, true);
        ASSERT_EQ(newNote.size(), 168u) << s.text;
        ASSERT_NE(newCfg.find("PageLength=70"), std::string::npos) << s.text;
        const std::string oldNote = s.before ? kOldNote : kAbsent, oldCfg = s.before ? s.oldCfg : kAbsent;
        ASSERT_GE(calls, 4) << s.text;
        std::printf("[ CRASH    ] %s: %d disk calls, each cut after\n", s.text, calls);

        for (int k = 0; k <= calls; ++k) {
            TestHost host;
            std::string np, cp;
            int n = 0;
            RunSave(&host, k, s, &killed, &cut, &np, &cp, &n);
            for (const auto& [how, state] : {std::pair<const char*, const TestHost::State&>{"killed", killed},
                                             std::pair<const char*, const TestHost::State&>{"power cut", cut}}) {
                const std::string at = std::string(s.text) + ", " + how + " after disk call " + std::to_string(k) +
                                       " of " + std::to_string(calls);
                std::string note = AsRead(state, np, false), cfg = AsRead(state, cp, true);
                EXPECT_TRUE(note == oldNote || note == newNote) << at << ": NOTE.ENV is " << testing::PrintToString(note);
                EXPECT_TRUE(cfg == oldCfg || cfg == newCfg) << at << ": envtune.cfg is " << testing::PrintToString(cfg);
                EXPECT_FALSE(cfg == newCfg && note != newNote) << at << ": envtune.cfg newer than NOTE.ENV";
                if (k == calls) {
                    // Every call done: what the run reported written is on the disk for good.
                    EXPECT_EQ(note, newNote) << at;
                    EXPECT_EQ(cfg, newCfg) << at;
                }
            }
        }
    }
}

}  // namespace
