// The program: display start-up, the settings dialog and its run loop, the question, the end.
#include "app/browse.h"
#include "app/settings.h"
#include "config/config.h"
#include "gfx/display.h"
#include "machine/settings/exit_status.h"
#include "msgbox/msgbox.h"
#include "sys/fatal.h"

namespace {

constexpr int16_t SCREEN_WIDTH = 640;
constexpr int16_t SCREEN_HEIGHT = 200;

void Accept()
{
    FetchSettings();
    if (AskYesNo("Save settings ?"))
        SaveSettings();
}

}  // namespace

// One key at a time, so that the program sees every result; it ends on accept or cancel.
void RunSettings()
{
    for (;;) {
        uint16_t key = 0;
        switch (HandleDialog(&settingsDialog, &key)) {
        case SETTINGS_BROWSE:
            BrowseLastFile(&settingsDialog);
            break;
        case SETTINGS_OK:
        case DLG_ACCEPT:
            Accept();
            return;
        case SETTINGS_CANCEL:
        case DLG_CANCEL:
            return;
        default:
            break;
        }
    }
}

int ProgramMain(int argc, char** argv)
{
    (void)argc;
    if (!GraphicsInit(1))
        FatalError("Init failed - CGAGRAPH not loaded ?", StatusCode(ExitStatus::DisplayFailed));
    ReadConfig(argv[0]);
    // Allocation failures end the program in the memory hook before these could report one.
    InitDialog(&settingsDialog);
    int16_t x = static_cast<int16_t>((SCREEN_WIDTH - settingsDialog.width) / 2);
    int16_t y = static_cast<int16_t>((SCREEN_HEIGHT - settingsDialog.height) / 2);
    LoadSettings();
    ShowDialog(&settingsDialog, x, y, "Envtune");
    RunSettings();
    // The dialog is not shown again after the question, whatever the answer.
    CloseDialog(&settingsDialog);
    GraphicsExit(1);
    return 0;
}
