// The settings record, NOTE.ENV and the settings' way into envtune.cfg.
#include "app/noteenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/config.h"
#include "machine/dos_calls.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace {

class NoteEnvTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&record, 0, sizeof record); }
    // TearDown runs before the members are destroyed, so the store is emptied while the machine
    // and the drive still exist.
    void TearDown() override { FreeConfig(); }

    // The record as the dialog would fill it from the configuration's values.
    void FillFromConfig()
    {
        auto text = [](const char* key, const char* def) { return GetConfigString(SETTINGS_SECTION, key, def); };
        std::strcpy(record.LastFile, text(SETTING_LASTFILE, DEFAULT_LASTFILE));
        record.PageLength = static_cast<int16_t>(std::atoi(text(SETTING_PAGELENGTH, DEFAULT_PAGELENGTH)));
        record.TopMargin = static_cast<int16_t>(std::atoi(text(SETTING_TOPMARGIN, DEFAULT_TOPMARGIN)));
        record.BottomMargin = static_cast<int16_t>(std::atoi(text(SETTING_BOTTOMMARGIN, DEFAULT_BOTTOMMARGIN)));
        std::strcpy(record.InitString, text(SETTING_INITSTRING, DEFAULT_INITSTRING));
        std::strcpy(record.TermString, text(SETTING_TERMSTRING, DEFAULT_TERMSTRING));
    }

    // The 168 bytes of a default record: LastFile from 0, the 16-bit numbers 60, 3 and 2 at 80, 82
    // and 84, low byte first, InitString from 86 and TermString from 127. Each replace puts in as
    // many bytes as it takes out, so the size stays 168.
    static std::string DefaultBytes()
    {
        std::string want(168, '\0');
        want.replace(0, 17, "c:\\_dat\\notes.ndb");
        // The length 6 has to be given because the literal holds zero bytes; without it the text
        // would end before the first of them.
        want.replace(80, 6, "\x3C\x00\x03\x00\x02\x00", 6);
        want.replace(86, 7, "\\027(8U");
        return want;
    }

    ScopedMachine machine;
    TempDrive drive;
    NoteEnvRecord record;
};

TEST_F(NoteEnvTest, TheGlobalRecordStartsAllZero)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&noteEnv);
    for (size_t i = 0; i < sizeof noteEnv; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(NoteEnvTest, DefaultsWithoutConfigurationGiveTheListedBytes)
{
    ReadConfig("C:\\ENVTUNE.EXE");
    FillFromConfig();
    EXPECT_EQ(WriteNoteEnv(&record), NOTEENV_OK);
    EXPECT_EQ(drive.Read("_DAT/note.env"), DefaultBytes());
    // The whole folder is compared, so a leftover temporary file would fail the test as well.
    EXPECT_EQ(DescribeTree(drive.Host("_DAT")), "note.env=" + DefaultBytes() + "\n");
}

TEST_F(NoteEnvTest, FieldsLandAtTheirOffsets)
{
    FillFromConfig();
    record.PageLength = -5;
    record.TopMargin = 999;
    // This fills 40 of the field's 41 bytes; the last keeps the zero from SetUp, so the string
    // still ends, at offset 126.
    std::memset(record.InitString, 'I', 40);
    EXPECT_EQ(WriteNoteEnv(&record), NOTEENV_OK);
    std::string bytes = drive.Read("_DAT/note.env");
    ASSERT_EQ(bytes.size(), 168u);
    // In hex -5 is FFFB and 999 is 03E7, each stored low byte first.
    EXPECT_EQ(bytes.substr(80, 4), std::string("\xFB\xFF\xE7\x03", 4));
    EXPECT_EQ(bytes.substr(86, 40), std::string(40, 'I'));
    EXPECT_EQ(bytes[126], '\0');
    EXPECT_EQ(bytes.substr(127), std::string(41, '\0'));
}

TEST_F(NoteEnvTest, AnExistingFileOfAnySizeIsReplacedByExactly168Bytes)
{
    drive.Write("_DAT/NOTE.ENV", std::string(5000, 'z'));
    FillFromConfig();
    EXPECT_EQ(WriteNoteEnv(&record), NOTEENV_OK);
    // No tail of the 5,000 old bytes is left, and the file keeps its capital spelling instead of
    // gaining a second one beside it.
    EXPECT_EQ(DescribeTree(drive.Host("_DAT")), "NOTE.ENV=" + DefaultBytes() + "\n");
}

TEST_F(NoteEnvTest, WhatCannotBeCreatedIsLeftAlone)
{
    namespace fs = std::filesystem;
    FillFromConfig();
    struct Case {
        const char* text;
        void (*prepare)(const TempDrive&);
        const char* tree;
    };
    const Case cases[] = {
        {"no _DAT folder", [](const TempDrive& d) { fs::remove(d.Host("_DAT")); }, ""},
        {"a read-only NOTE.ENV", [](const TempDrive& d) {
             d.Write("_DAT/NOTE.ENV", "mine");
             fs::permissions(d.Host("_DAT/NOTE.ENV"), fs::perms::owner_read);
         }, "_DAT/\n_DAT/NOTE.ENV=mine\n"},
        {"NOTE.ENV is a folder", [](const TempDrive& d) { d.MakeDir("_DAT/note.env"); }, "_DAT/\n_DAT/note.env/\n"},
    };
    // Each case leaves its own obstacle behind, so each gets a new drive. The tree compared
    // afterwards shows that the failed write created, replaced and removed nothing.
    for (const Case& c : cases) {
        TempDrive d;
        c.prepare(d);
        EXPECT_EQ(WriteNoteEnv(&record), NOTEENV_CANNOT_CREATE) << c.text;
        EXPECT_EQ(DescribeTree(d.Root()), c.tree) << c.text;
    }
}

// The settings are stored even when the record's write has failed, so one run tries both files,
// but only the record's result is returned.
int SaveOnFullDisk(void* context)
{
    auto* record = static_cast<NoteEnvRecord*>(context);
    int16_t result = WriteNoteEnv(record);
    StoreSettings(record);
    return result;
}

TEST_F(NoteEnvTest, AFullDiskLeavesThePreviousFilesByteForByte)
{
    std::string oldEnv(168, '\x5A');
    std::string oldCfg = "[Settings]\r\nPageLength=42\r\n";
    drive.Write("_DAT/NOTE.ENV", oldEnv);
    drive.Write("envtune.cfg", oldCfg);
    ReadConfig("C:\\ENVTUNE.EXE");
    FillFromConfig();
    EXPECT_EQ(RunInChild(SaveOnFullDisk, &record, 100), NOTEENV_CANNOT_WRITE);
    EXPECT_EQ(DescribeTree(drive.Root()), "_DAT/\n_DAT/NOTE.ENV=" + oldEnv + "\nenvtune.cfg=" + oldCfg + "\n");
}

TEST_F(NoteEnvTest, StoreSettingsWritesTheSixKeysInOrderToTheCurrentDirectory)
{
    // Moving away from the root shows that the file's place follows the current directory.
    ASSERT_EQ(DosChangeDir("C:\\_DAT"), 0);
    std::strcpy(record.LastFile, "C:\\_DAT\\WORK.NDB");
    record.PageLength = 123;
    record.TopMargin = 0;
    record.BottomMargin = -5;
    std::strcpy(record.InitString, "\\027E");
    std::strcpy(record.TermString, "x");
    StoreSettings(&record);
    EXPECT_EQ(drive.Read("_DAT/envtune.cfg"),
              "[Settings]\r\nLastFile=C:\\_DAT\\WORK.NDB\r\nPageLength=123\r\nTopMargin=0\r\n"
              "BottomMargin=-5\r\nInitString=\\027E\r\nTermString=x\r\n");
}

TEST_F(NoteEnvTest, StoreSettingsReplacesExistingValuesInPlace)
{
    // TermString and PageLength keep their places, and the four missing keys go to the end of
    // [Settings], ahead of [Other]. The quotes around old are taken off at reading and not written
    // again, as the value has no outer blanks to protect.
    drive.Write("ENVTUNE.CFG", "; top\r\n[Settings]\r\nTermString = 'old'\r\nPageLength=1234\r\n[Other]\r\nx=1\r\n");
    ReadConfig("C:\\ENVTUNE.EXE");
    FillFromConfig();
    record.PageLength = 123;   // the dialog keeps 3 characters of 1234
    StoreSettings(&record);
    EXPECT_EQ(drive.Read("ENVTUNE.CFG"),
              "; top\r\n[Settings]\r\nTermString=old\r\nPageLength=123\r\nLastFile=c:\\_dat\\notes.ndb\r\n"
              "TopMargin=3\r\nBottomMargin=2\r\nInitString=\\027(8U\r\n[Other]\r\nx=1\r\n");
}

}  // namespace
