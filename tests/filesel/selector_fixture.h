// The file selector on a temporary drive tree, driven one key at a time.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/dialog.h"
#include "machine/devices/keyboard.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

constexpr uint16_t K_ENTER = 0x1C0D;
constexpr uint16_t K_ESC = 0x011B;
constexpr uint16_t K_TAB = 0x0F09;
constexpr uint16_t K_F9 = 0x4300;
constexpr uint16_t K_F10 = 0x4400;
constexpr uint16_t K_DOWN = 0x5000;
constexpr uint16_t K_UP = 0x4800;

// What the selector shows between two keys.
struct SelectorView {
    bool open = false;
    std::string name;
    std::string dirLine;
    std::string files;   // entries joined by spaces
    std::string dirs;
    int16_t focus = -99;
};

// Gives the program one key each time it waits; a look records the view before the next key.
// With the steps used up it presses F9, which ends any selector, and remembers that.
class KeyFeeder final : public KeySource {
public:
    KeyFeeder& Key(uint16_t key);
    KeyFeeder& Keys(std::initializer_list<uint16_t> keys);
    KeyFeeder& Type(const char* text);
    KeyFeeder& Look(SelectorView* view, Dialog* dialog);
    // Runs at the next wait, before the next key.
    KeyFeeder& Call(void (*action)(void*), void* context);
    void WaitKey() override;
    bool Exhausted() const { return exhausted_; }

private:
    struct Step {
        uint16_t key;
        SelectorView* view;
        Dialog* dialog;
        void (*action)(void*);
        void* context;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool exhausted_ = false;
};

SelectorView ViewOf(Dialog* dialog);
// "X:\PATH" as the selector's GetCurrentDir gives it.
std::string CurrentDir();

class SelectorTest : public ::testing::Test {
protected:
    SelectorTest();
    void SetUp() override;
    void TearDown() override;

    // FileSelect into a 100-byte buffer of '#': what lies past byte 80 must stay '#'.
    int16_t Run(const char* directory = "c:\\_dat", const char* mask = "*.ndb", Dialog* dialogTemplate = nullptr);
    std::string Result() const { return result; }
    bool TailUntouched() const;
    bool ResultUntouched() const;

    ScopedMachine machine;
    std::unique_ptr<TempDrive> c;
    KeyFeeder keys;
    char result[100];
};
