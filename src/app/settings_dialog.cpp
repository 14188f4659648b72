// The settings dialog template: ten items whose labels, at 10 pixels a character, put the text
// areas of items 0 to 4 in one column at client x = 217.
#include "app/settings.h"

#include "app/noteenv.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "items/edit.h"
#include "items/line.h"

namespace {

// The initial texts are replaced by LoadSettings; the lengths are the capacities, terminator
// included, that the NOTE.ENV record's fields rely on. Last File has the record's whole room:
// any path the selector composes (79 characters at most) is stored as it is, never cut.
const EditData pageLengthData = {"60", 4, FONT_10X11};
const EditData topMarginData = {"3", 4, FONT_10X11};
const EditData bottomMarginData = {"2", 4, FONT_10X11};
const EditData initStringData = {"\\027(8U", 41, FONT_10X11};
const EditData termStringData = {"", 41, FONT_10X11};
const EditData lastFileData = {"", sizeof NoteEnvRecord::LastFile, FONT_10X11};
const LineData barData = {1, FONT_10X11};

constexpr int16_t EDIT_STATE = sizeof(EditState);
constexpr int16_t LINE_STATE = sizeof(LineState);
constexpr int16_t BUTTON_STATE = sizeof(ButtonState);

DialogItem settingsItems[10] = {
    {97, 10, 162, 14, 0, "&Page Length ", &pageLengthData, IhEdit, EDIT_STATE, nullptr},
    {107, 30, 152, 14, 0, "&Top Margin ", &topMarginData, IhEdit, EDIT_STATE, nullptr},
    {77, 50, 182, 14, 0, "&Bottom Margin ", &bottomMarginData, IhEdit, EDIT_STATE, nullptr},
    {7, 70, 476, 14, 0, "&Initilization String ", &initStringData, IhEdit, EDIT_STATE, nullptr},
    {27, 90, 456, 14, 0, "T&ermination String ", &termStringData, IhEdit, EDIT_STATE, nullptr},
    {0, 114, 487, 5, 0, "", &barData, IhLine, LINE_STATE, nullptr},
    {395, 5, 84, 25, ITEM_DEFAULT, "  OK  ", nullptr, IhButton, BUTTON_STATE, nullptr},
    {395, 35, 84, 25, ITEM_CANCEL, "Cancel", nullptr, IhButton, BUTTON_STATE, nullptr},
    {4, 134, 380, 14, 0, "&Last File ", &lastFileData, IhEdit, EDIT_STATE, nullptr},
    {392, 129, 90, 18, 0, "B&rowse", nullptr, IhButton, BUTTON_STATE, nullptr},
};

}  // namespace

// The run loop waits for keys (no DLG_NOWAIT); Page Length has the focus first.
Dialog settingsDialog = {490, 173, 0, SETTINGS_PAGELENGTH, 10, settingsItems, DefDialogProc, nullptr, nullptr, 0};
