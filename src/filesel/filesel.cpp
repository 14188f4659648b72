#include "filesel/filesel.h"

#include <cstring>

#include "filesel/dosdir.h"
#include "filesel/filesel_steps.h"
#include "items/button.h"
#include "items/edit.h"
#include "items/line.h"
#include "items/listbox.h"
#include "keys/keys.h"
#include "sys/mem.h"

DialogItem FileSelectItems[6] = {
    {10, 9, 454, 14, 0, "File to &Open: ", nullptr, IhEdit, sizeof(EditState), nullptr},
    {12, 28, 446, 14, ITEM_TEXT_LEFT, "Directory: ", nullptr, IhLine, sizeof(LineState), nullptr},
    {11, 44, 186, 114, 0, "&Files", nullptr, IhListBox, sizeof(ListState), nullptr},
    {256, 44, 205, 114, 0, "&Directories", nullptr, IhListBox, sizeof(ListState), nullptr},
    {468, 8, 80, 23, ITEM_DEFAULT, "  OK  ", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {468, 37, 80, 21, ITEM_CANCEL, "Cancel", nullptr, IhButton, sizeof(ButtonState), nullptr},
};

Dialog FileSelectDialog = {554, 173, 0, 0, 6, FileSelectItems, DefDialogProc, nullptr, nullptr, 0};

namespace {

// The selector's window always spans (40, 15) to (594, 188) with the default size.
constexpr int16_t FS_WINDOW_X = 40;
constexpr int16_t FS_WINDOW_Y = 15;
constexpr int16_t FS_RESULT_GO_ON = -3;

FileSelectState* NewState(const char* mask, Dialog* dialogTemplate)
{
    auto* state = static_cast<FileSelectState*>(MemAlloc(sizeof(FileSelectState)));
    std::memset(state, 0, sizeof *state);
    state->dialog = dialogTemplate ? dialogTemplate : &FileSelectDialog;
    // A longer mask than the 20-byte field holds is cut to its first 19 characters.
    std::strncpy(state->mask, mask, FS_MASK_SIZE - 1);
    state->mask[FS_MASK_SIZE - 1] = '\0';
    return state;
}

// The answer to one result of the dialog: the final result, or FS_RESULT_GO_ON.
int16_t TakeResult(FileSelectState* state, int16_t result, char* out)
{
    if (result == FS_CANCEL || result == DLG_CANCEL)
        return DLG_CANCEL;
    if (result == FS_ACCEPT || result == DLG_ACCEPT || result == FS_FILES)
        return AcceptFileName(state, out) ? DLG_ACCEPT : FS_RESULT_GO_ON;
    if (result > FS_CANCEL)
        return result;
    return FS_RESULT_GO_ON;
}

// While a list has the focus, the name field follows its selection: after every key, also the
// key that ends the run.
void FollowFocus(FileSelectState* state, uint16_t key)
{
    const int16_t focus = GetDialogFocus(state->dialog);
    if (focus == FS_FILES)
        TakeFileSelection(state);
    else if (focus == FS_DIRS)
        HandleDirKey(state, key);
}

int16_t RunSelector(FileSelectState* state, char* result)
{
    int16_t answer = FS_RESULT_GO_ON;
    while (answer == FS_RESULT_GO_ON) {
        uint16_t key = 0;
        answer = TakeResult(state, HandleDialog(state->dialog, &key), result);
        FollowFocus(state, ReduceKey(key));
    }
    return answer;
}

}  // namespace

int16_t FileSelect(const char* title, const char* directory, const char* mask, char* result,
                   Dialog* dialogTemplate)
{
    FileSelectState* state = NewState(mask, dialogTemplate);
    InitDialog(state->dialog);
    // A start directory that does not exist leaves the selector in the current one.
    GetCurrentDir(-1, state->curDir);
    ChangeSelectorDir(state, directory, 1);
    ShowDialog(state->dialog, FS_WINDOW_X, FS_WINDOW_Y, title);
    FillFileLists(state, state->mask);
    const int16_t answer = RunSelector(state, result);
    CloseDialog(state->dialog);
    ChangeSelectorDir(state, nullptr, 0);
    MemFree(state);
    return answer;
}
