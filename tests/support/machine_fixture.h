// A machine of the test's own, put in place for the length of a test.
#pragma once
#include <gtest/gtest.h>

#include "machine/machine.h"

class ScopedMachine {
public:
    explicit ScopedMachine(Profile profile = Profile::Lx100) : machine_(profile) { InstallMachine(&machine_); }
    ~ScopedMachine() { InstallMachine(nullptr); }
    Machine& operator*() { return machine_; }
    Machine* operator->() { return &machine_; }

private:
    Machine machine_;
};
