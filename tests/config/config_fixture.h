// A machine with a temporary C: drive and an empty store, emptied again after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

class ConfigTest : public ::testing::Test {
protected:
    void TearDown() override { FreeConfig(); }

    // Loads the bytes as C:\ENVTUNE.CFG.
    void Load(const std::string& bytes)
    {
        drive.Write("ENVTUNE.CFG", bytes);
        LoadConfigFile("C:\\ENVTUNE.CFG");
    }

    // The store written to C:\OUT.CFG, as the bytes on disk.
    std::string Saved()
    {
        EXPECT_EQ(WriteConfig("C:\\OUT.CFG"), 1);
        return drive.Read("OUT.CFG");
    }

    // Every entry as section|key|value|line, one per line.
    static std::string Entries()
    {
        std::string out;
        for (ConfigEntry* e = firstEntry; e; e = e->next)
            out += std::string(e->section) + "|" + e->key + "|" + e->value + "|" + std::to_string(e->line) + "\n";
        return out;
    }

    ScopedMachine machine;
    TempDrive drive;
};
