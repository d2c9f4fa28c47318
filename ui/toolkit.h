// User-interface toolkit operations the program calls: panels, controls, menus,
// popups, the cursor, event processing, binary files and help; and the program's main
// function, which the run-time calls. Texts are Windows-1251.
#pragma once
#include <cstdint>

// Callback shapes bound by the UI definition.
typedef int (*CtrlCallbackPtr)(int panel, int control, int event, void *callbackData,
                               int eventData1, int eventData2);
typedef void (*MenuCallbackPtr)(int menuBar, int menuItem, void *callbackData, int panel);

// Event codes passed to control callbacks.
constexpr int EVENT_COMMIT = 1;
constexpr int EVENT_VAL_CHANGED = 2;
constexpr int EVENT_LEFT_DOUBLE_CLICK = 4;

// Attribute codes.
constexpr int ATTR_VISIBLE = 530;     // panel: non-zero while shown (get)
constexpr int ATTR_TITLE = 573;       // panel: title text (set)
constexpr int ATTR_LABEL_TEXT = 641;  // control: label text (set)
constexpr int ATTR_CHECKED = 1040;    // menu item: check mark, 1 shown

// Mouse cursors for SetMouseCursor.
constexpr int CURSOR_BUSY = 17;
constexpr int CURSOR_RESTORE = -1;

// FileSelectPopup button kinds and results.
constexpr int FILE_BUTTON_SAVE = 1;
constexpr int FILE_BUTTON_LOAD = 3;
constexpr int FILE_NONE_SELECTED = 0;
constexpr int FILE_EXISTING_SELECTED = 1;
constexpr int FILE_NEW_SELECTED = 2;

// Largest path a path buffer holds, terminating NUL included.
constexpr int MAX_PATHNAME_LEN = 4096;

// Negative results of the operations.
constexpr int UIE_NO_SUCH_PANEL = -1;
constexpr int UIE_NO_SUCH_CONTROL = -2;
constexpr int UIE_WRONG_TYPE = -3;
constexpr int UIE_NO_SUCH_ITEM = -4;
constexpr int UIE_BAD_ARGUMENT = -5;
constexpr int UIE_NO_SUCH_RESOURCE = -6;
constexpr int UIE_TOO_LONG = -7;

// Panels.
int LoadPanel(int parent, const char *file, int resourceId);
int DisplayPanel(int panel);
int HidePanel(int panel);
int SetActivePanel(int panel);
int DiscardPanel(int panel);
int GetPanelMenuBar(int panel);
int GetPanelAttribute(int panel, int attribute, int *value);
int SetPanelAttribute(int panel, int attribute, const char *text);

// Control values: the type must be the control's own value type, else UIE_WRONG_TYPE.
int SetCtrlVal(int panel, int control, int32_t value);
int SetCtrlVal(int panel, int control, uint32_t value);
int SetCtrlVal(int panel, int control, int16_t value);
int SetCtrlVal(int panel, int control, uint16_t value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char *text);
int GetCtrlVal(int panel, int control, int32_t *value);
int GetCtrlVal(int panel, int control, uint32_t *value);
int GetCtrlVal(int panel, int control, int16_t *value);
int GetCtrlVal(int panel, int control, uint16_t *value);
int GetCtrlVal(int panel, int control, double *value);
int GetCtrlVal(int panel, int control, char *text);  // buffer of the control's maximum length + 1
int SetCtrlAttribute(int panel, int control, int attribute, const char *text);

// Lists and rings; item values have the control's value type.
int ClearListCtrl(int panel, int control);
int InsertListItem(int panel, int control, int index, const char *label, int32_t value);
int InsertListItem(int panel, int control, int index, const char *label, uint16_t value);
int InsertListItem(int panel, int control, int index, const char *label, double value);
int CheckListItem(int panel, int control, int index, int checked);
int IsListItemChecked(int panel, int control, int index, int *checked);
int GetNumListItems(int panel, int control, int *count);

// Menu bars.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int *value);

// Modal popups; they block until answered.
int MessagePopup(const char *title, const char *message);
int ConfirmPopup(const char *title, const char *question);  // 1 yes, 0 no
int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec,
                    const char *fileTypeList, const char *title, int buttonKind,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char *pathName);  // pathName: MAX_PATHNAME_LEN

// Cursor, events.
int SetMouseCursor(int cursor);
int ProcessSystemEvents(void);
int ProcessDrawEvents(void);

// Binary files over the system's calls. Open returns 0 on failure, and at once for what
// is not a regular file (a FIFO, device, directory or socket). A file opened for writing
// with FILE_ACTION_TRUNCATE is the one named, symlinks followed, and only if this user may
// write it; the content reaches it only when CVI_CloseFile has it on disk (through a
// temporary file beside it that takes its place, or in place where that would split its
// hard links or owner or none can be created), and CVI_DiscardFile leaves it as it was.
constexpr int FILE_ACCESS_READ = 1;
constexpr int FILE_ACCESS_WRITE = 2;
constexpr int FILE_ACTION_TRUNCATE = 0;
constexpr int FILE_ACTION_OPEN_EXISTING = 2;
constexpr int FILE_BINARY = 0;
int CVI_OpenFile(const char *path, int access, int action, int fileType);
int CVI_ReadFile(int handle, char *buffer, int count);
int CVI_WriteFile(int handle, const char *buffer, int count);
int CVI_CloseFile(int handle);    // negative when the data could not be put in place
int CVI_DiscardFile(int handle);  // closes without replacing the target

// The program's directory, into a MAX_PATHNAME_LEN buffer.
int GetProjectDir(char *directory);

// Opens a compiled help file in the desktop's viewer, detached. Negative when it cannot.
int ShowHtmlHelp(const char *helpFile, int command, void *data);

// The program's main function, defined in app/main_loop.cpp: the run-time (ui/main.cpp)
// calls it once it has started and ends the process with its result.
int WinMain(void *instance, void *previousInstance, char *commandLine, int showMode);
