// Test helpers that act as the operator on the real widgets and answer popups.
// Texts are Windows-1251, as the program holds them.
#pragma once
#include <functional>
#include <string>

namespace op {

// When an operator action takes effect: at once (its callback runs inside this call), or
// queued, so that it is delivered by the program's next ProcessSystemEvents.
enum class When { Now, Queued };

void PickRingItem(int panel, int control, int itemIndex, When when = When::Now);
void Click(int panel, int control, When when = When::Now);           // command button
void Toggle(int panel, int control, When when = When::Now);          // toggle button or binary switch
void SetListCheck(int panel, int control, int index, bool checked, When when = When::Now);
void DoubleClickListItem(int panel, int control, int index, When when = When::Now);
void PressEnterInList(int panel, int control, When when = When::Now);
void ChooseMenuItem(int menuBar, int menuItem, When when = When::Now);
void PressKey(int panel, const char *keySequence, When when = When::Now);  // e.g. "Ctrl+O"

// What the screen shows, converted back to Windows-1251.
std::string ShownText(int panel, int control);              // text, label or shown ring item
std::string ShownListItem(int panel, int control, int index);
std::string PanelTitle(int panel);
bool PanelShown(int panel);
bool MenuItemChecked(int menuBar, int menuItem);
int ListItemCount(int panel, int control);
int CursorShape();  // CURSOR_BUSY while the windows show the busy shape, else CURSOR_RESTORE

// Popups. Each expected popup is answered in turn when it appears; a popup that was not
// expected, or that differs in title or text, fails the test and is closed at once (a
// message with OK, a question with No, a file dialog with Cancel). Nothing ever waits.
void ExpectMessage(const std::string &title, const std::string &text);
void ExpectConfirm(const std::string &title, const std::string &text, bool yes);
// A file dialog with that title, answered with the path, or cancelled when path is empty.
void ExpectFileDialog(const std::string &title, const std::string &path);
// Runs on each popup before it is answered (for checks made while it is shown).
void OnPopup(std::function<void()> hook);
// Fails the test for each expected popup that has not appeared; clears the expectations.
void VerifyPopups();
int PopupsShown();  // popups that appeared since the last VerifyPopups
// Starts answering popups; the test main calls it once, after the run-time has started.
void AnswerPopups();

// Runs fn inside the next ProcessSystemEvents the program calls (a queued operator action
// of any kind).
void Queue(std::function<void()> fn);

}  // namespace op
