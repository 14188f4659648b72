// Edit fields in a dialog of the test's own, driven through IhEdit directly. Without Show()
// the dialog has no window and nothing is drawn; Show() puts a window in place whose client
// area starts at (100, 40) and sends the drawing to a recorder in front of the framebuffer.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "dialog/dialog.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/edit.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"
#include "sys/mem.h"

class EditTest : public ::testing::Test {
protected:
    explicit EditTest(Profile profile = Profile::Lx100) : machine(profile) {}

    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        MemFailAfter(0);
        EditInsertMode = 1;
        // The drawing state a started display has; the desktop profile has no display.
        ResetDisplayState();
        GraphicsInit(1);
        win.clientX = 100;
        win.clientY = 40;
        win.clientWidth = 400;
        win.clientHeight = 140;
    }

    void TearDown() override
    {
        for (DialogItem& item : items) {
            if (item.state)
                IhEdit(IM_DESTROY, 0, 0, &dlg, &item);
        }
        EditInsertMode = 1;
        TheMachine().SetGraphics(nullptr);
    }

    // Field n at (10, 5 + 20 n) with a data record of the given length and text.
    EditState* Make(int16_t width, int16_t length, const char* text = "", const char* label = nullptr, int n = 0)
    {
        data[n] = EditData{text, length, FONT_10X11};
        return MakeItem(DialogItem{10, static_cast<int16_t>(5 + 20 * n), width, 11, 0, label, &data[n], IhEdit,
                                   sizeof(EditState), nullptr},
                        n);
    }
    EditState* MakeItem(const DialogItem& item, int n = 0)
    {
        items[n] = item;
        dlg = Dialog{400, 140, 0, 0, 2, items, DefDialogProc, nullptr, nullptr, 0};
        EXPECT_EQ(IhEdit(IM_INIT, 0, 0, &dlg, &items[n]), 1);
        return St(n);
    }
    void Show()
    {
        TheMachine().SetGraphics(&rec);
        dlg.window = &win;
    }

    EditState* St(int n = 0) { return static_cast<EditState*>(items[n].state); }
    int16_t Key(uint16_t key, int n = 0) { return IhEdit(IM_KEY, key, 0, &dlg, &items[n]); }
    void Keys(const char* typed, int n = 0)
    {
        for (const char* p = typed; *p; ++p)
            Key(static_cast<uint8_t>(*p), n);
    }
    int16_t Focus(int n = 0) { return IhEdit(IM_SETFOCUS, 0, 0, &dlg, &items[n]); }
    int16_t Unfocus(int n = 0) { return IhEdit(IM_KILLFOCUS, 0, 0, &dlg, &items[n]); }
    int16_t Set(const char* text, int n = 0) { return IhEdit(IM_SET, EF_SETTEXT, ArgPtr(text), &dlg, &items[n]); }
    std::string Text(int n = 0) { return St(n)->text; }

    ScopedMachine machine;
    RecordingGraphics rec{&TheMachine().Screen()};
    Window win{};
    EditData data[2]{};
    DialogItem items[2]{};
    Dialog dlg{};
};
