// The list box under a directory's worth of names: sorted filling with drawing off and one
// full drawing, and the selection walking down a long list one key at a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "dialog/dialog.h"
#include "dialog/listops.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/listbox.h"
#include "machine/machine.h"
#include "keys/keys.h"

namespace {

// A dialog with one 114-pixel list in a window, drawing on the machine's framebuffer.
struct BenchList {
    Machine machine;
    Window win{};
    DialogItem item{10, 5, 200, 114, 0, "&Files", nullptr, IhListBox, sizeof(ListState), nullptr};
    Dialog dlg{400, 160, 0, 0, 1, &item, DefDialogProc, nullptr, nullptr, 0};

    BenchList()
    {
        InstallMachine(&machine);
        ResetGraphState();
        ResetDisplayState();
        GraphicsInit(1);
        win.clientX = 100;
        win.clientY = 20;
        InitDialog(&dlg);
        dlg.window = &win;
    }
    ~BenchList()
    {
        dlg.window = nullptr;
        CloseDialog(&dlg);
        InstallMachine(nullptr);
    }
};

// Names in a scattered order, as a directory search returns them.
std::vector<std::vector<char>> Names(int n)
{
    std::vector<std::vector<char>> names;
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        std::vector<char> name(13);
        std::snprintf(name.data(), name.size(), "F%07u.NDB", static_cast<unsigned>((x >> 8) % 10000000u));
        names.push_back(name);
    }
    return names;
}

void BM_SortedFill5000(benchmark::State& state)
{
    const auto names = Names(5000);
    BenchList list;
    for (auto _ : state) {
        ListSetRedraw(&list.dlg, 0, 0);
        ListClear(&list.dlg, 0);
        for (const auto& name : names)
            ListInsert(&list.dlg, 0, LB_SORTED, name.data());
        ListSelect(&list.dlg, 0, 0);
        ListSetRedraw(&list.dlg, 0, 1);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_SortedFill5000)->Unit(benchmark::kMillisecond);

void BM_Down1000Of5000(benchmark::State& state)
{
    BenchList list;
    ListSetRedraw(&list.dlg, 0, 0);
    char name[16];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(name, sizeof name, "E%05d", i);
        ListInsert(&list.dlg, 0, LB_APPEND, name);
    }
    ListSetRedraw(&list.dlg, 0, 1);
    for (auto _ : state) {
        ListSelect(&list.dlg, 0, 0);
        for (int i = 0; i < 1000; ++i)
            IhListBox(IM_KEY, KEY_DOWN, 0, &list.dlg, &list.item);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Down1000Of5000)->Unit(benchmark::kMillisecond);

}  // namespace
