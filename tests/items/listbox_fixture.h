// A dialog with one list box (item 0) and a push button (item 1) in a hand-built window, its
// graphics going to a recorder that can pass them on to the machine's framebuffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialog/dialog.h"
#include "dialog/listops.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "items/listbox.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"
#include "sys/mem.h"

// Public, so that the lambdas of the tables can drive it.
class ListBoxTest : public ::testing::Test {
public:
    // Item 0 at (10, 5) in a window whose client area starts at (100, 20).
    static constexpr int16_t kX = 110, kY = 25, kW = 200, kH = 11;

    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        MemFailAfter(0);
        TheMachine().SetGraphics(&rec);
        win.clientX = 100;
        win.clientY = 20;
        win.clientWidth = 400;
        win.clientHeight = 160;
    }

    void TearDown() override
    {
        MemFailAfter(0);
        SetMemFailHook(OrbMemFail);
        if (initialised) {
            dlg.window = nullptr;   // the window is the test's own, not the heap's
            CloseDialog(&dlg);
        }
        TheMachine().SetGraphics(nullptr);
    }

    // The list is the focus item when listFocus is set, else the button is.
    void Make(int16_t height = 114, bool listFocus = true, const ListData* data = nullptr)
    {
        items[0] = DialogItem{10, 5, kW, height, 0, "&Files", data, IhListBox, sizeof(ListState), nullptr};
        items[1] = DialogItem{250, 5, 60, 16, 0, "&OK", nullptr, IhButton, 0, nullptr};
        const int16_t focus = listFocus ? 0 : 1;
        dlg = Dialog{400, 160, 0, focus, 2, items, DefDialogProc, nullptr, nullptr, focus};
        ASSERT_EQ(InitDialog(&dlg), 1);
        initialised = true;
    }

    // A fresh dialog for the next case of a table.
    void Remake(int16_t height = 114, bool listFocus = true)
    {
        if (initialised) {
            dlg.window = nullptr;
            CloseDialog(&dlg);
            initialised = false;
        }
        Make(height, listFocus);
    }

    // Puts the window in place and draws the whole dialog once.
    void Show()
    {
        dlg.window = &win;
        ASSERT_EQ(DefDialogProc(DM_DRAW, 0, 0, &dlg), 1);
        rec.Clear();
    }

    ListState* St() { return static_cast<ListState*>(items[0].state); }
    int16_t Insert(int16_t pos, const char* text) { return ListInsert(&dlg, 0, pos, text); }
    void Fill(int n, const char* format = "entry%03d")
    {
        ListSetRedraw(&dlg, 0, 0);
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, format, i);
            Insert(LB_APPEND, name);
        }
        ListSetRedraw(&dlg, 0, 1);
        rec.Clear();
    }
    int16_t Key(uint16_t key) { return IhListBox(IM_KEY, key, 0, &dlg, &items[0]); }
    int16_t Draw() { return IhListBox(IM_DRAW, 0, 0, &dlg, &items[0]); }
    std::string Text(int16_t e)
    {
        const char* t = ListGetText(&dlg, 0, e);
        return t ? t : "(null)";
    }
    // The entries in order, joined with blanks.
    std::string Entries()
    {
        std::string all;
        for (int16_t e = 0; e < ListGetCount(&dlg, 0); ++e)
            all += (e ? " " : "") + Text(e);
        return all;
    }

    static int16_t RowTop(int row) { return static_cast<int16_t>(kY + kH + 3 + kH * row); }

    // The rows the recorded calls filled, in order: each row's FillBox ends at its bottom
    // right corner, (X + W - 2, row bottom).
    std::vector<int> DrawnRows() const
    {
        std::vector<int> rows;
        for (const std::string& call : rec.Calls()) {
            int fill = 0, x = 0, y = 0;
            if (std::sscanf(call.c_str(), "Box(%d,%d,%d)", &fill, &x, &y) == 3 && fill == 1 && x == kX + kW - 2)
                rows.push_back((y - RowTop(0) - (kH - 1)) / kH);
        }
        return rows;
    }
    // The one scroll call with the move that places its band: "" when nothing scrolled.
    std::string ScrollCall() const
    {
        const int i = rec.Find("Scroll(");
        if (i < 0)
            return "";
        EXPECT_EQ(rec.Count("Scroll("), 1) << rec.Joined();
        return rec.Calls()[i - 1] + " " + rec.Calls()[i];
    }
    bool DrewTitle() const { return rec.Contains("Box(1,309,37)"); }
    bool DrewFrame() const { return rec.Count("Box(0,309,") > 0; }

    ScopedMachine machine;
    RecordingGraphics rec;
    Window win{};
    DialogItem items[2]{};
    Dialog dlg{};
    bool initialised = false;
};
