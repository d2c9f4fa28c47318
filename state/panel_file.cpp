// The FILE menu's save and load commands: the file dialog, the file and its messages.
#include <cstring>

#include "measurement/measurement.h"
#include "state/state.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

char projectDir[MAX_PATHNAME_LEN] = "";
char filePath[MAX_PATHNAME_LEN] = "";

namespace {

// The dialog of one command, started from the program's directory every time; fills
// filePath and returns false when the operator chose nothing.
bool ChooseStateFile(const char *title, int buttonKind) {
  GetProjectDir(projectDir);
  int chosen = FileSelectPopup(projectDir, STATE_FILE_SPEC, STATE_FILE_SPEC, title, buttonKind, 0,
                               0, 1, 0, filePath);
  return chosen != FILE_NONE_SELECTED;
}

void ReportStateError(const char *text) { MessagePopup(STATE_ERROR_TITLE, text); }

}  // namespace

const char *LoadStateFile(const char *path) {
  int file = CVI_OpenFile(path, FILE_ACCESS_READ, FILE_ACTION_OPEN_EXISTING, FILE_BINARY);
  if (file <= 0) return LOAD_FAILED_TEXT;
  // Read into a scratch record: a refused file must not reach sSaveLoad, whose reserved
  // bytes go into the next save.
  unsigned char record[SAVE_LOAD_SIZE] = {};
  int count = CVI_ReadFile(file, reinterpret_cast<char *>(record), SAVE_LOAD_SIZE);
  CVI_CloseFile(file);  // closing a file that was only read cannot lose anything
  // The size is tested before the version: a short file is a failed read, whatever it holds.
  if (count != SAVE_LOAD_SIZE) return LOAD_FAILED_TEXT;
  if (RecordVersion(record) != SAVE_LOAD_VERSION) return VERSION_MISMATCH_TEXT;
  std::memcpy(sSaveLoad, record, SAVE_LOAD_SIZE);
  TakeSettings(sSaveLoad);
  SetMPstate();
  ProcessDrawEvents();
  return nullptr;
}

void mnuSaveAs(int, int, void *, int) {
  if (!ChooseStateFile(SAVE_DIALOG_TITLE, FILE_BUTTON_SAVE)) return;
  int file = CVI_OpenFile(filePath, FILE_ACCESS_WRITE, FILE_ACTION_TRUNCATE, FILE_BINARY);
  if (file <= 0) {
    ReportStateError(SAVE_FAILED_TEXT);
    return;
  }
  GetMPstate();
  StoreSettings(sSaveLoad);
  // The file layer puts the new content in place only on a successful close, so a failed
  // write is discarded and the operator's earlier file stays as it was.
  int written = CVI_WriteFile(file, reinterpret_cast<const char *>(sSaveLoad), SAVE_LOAD_SIZE);
  if (written != SAVE_LOAD_SIZE) {
    CVI_DiscardFile(file);
    ReportStateError(SAVE_FAILED_TEXT);
    return;
  }
  if (CVI_CloseFile(file) < 0) ReportStateError(SAVE_FAILED_TEXT);
}

void mnuFileOpen(int, int, void *, int) {
  if (!ChooseStateFile(LOAD_DIALOG_TITLE, FILE_BUTTON_LOAD)) return;
  if (const char *failure = LoadStateFile(filePath)) ReportStateError(failure);
}
