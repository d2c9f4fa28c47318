// The panel-state file: one 56-byte little-endian record of the panel settings.
#pragma once
#include <cstdint>

#include "ui/toolkit.h"

constexpr int SAVE_LOAD_SIZE = 56;
constexpr int32_t SAVE_LOAD_VERSION = 104;

// Byte offsets of the record's fields. The bytes 6-7, 20-23 and 52-55 are reserved:
// never set by the commands, written back as they were last read.
constexpr int REC_VERSION = 0;      // int32
constexpr int REC_MODE = 4;         // int16
constexpr int REC_RANGE = 8;        // double
constexpr int REC_AUTOZERO = 16;    // int16
constexpr int REC_AUTOIMP = 18;     // int16
constexpr int REC_RANGE_RES = 24;   // double
constexpr int REC_RANGE_FRES = 32;  // double
constexpr int REC_RANGE_U = 40;     // double
constexpr int REC_CYCLE = 48;       // int32

// Titles and texts of the file dialogs and of their failure messages.
constexpr const char *STATE_FILE_SPEC = "*.st";
constexpr const char *LOAD_DIALOG_TITLE = "Открыть панель";
constexpr const char *SAVE_DIALOG_TITLE = "Сохранение состояния панели";
constexpr const char *STATE_ERROR_TITLE = "Ошибка...";
constexpr const char *SAVE_FAILED_TEXT = "Ошибка сохранения панели в файл!";
constexpr const char *LOAD_FAILED_TEXT = "Ошибка восстановления панели из файла!";
constexpr const char *VERSION_MISMATCH_TEXT = "Не совпадают версии файла!";

extern unsigned char sSaveLoad[SAVE_LOAD_SIZE];  // the record as last written or read
extern char projectDir[MAX_PATHNAME_LEN];        // start directory of the file dialogs
extern char filePath[MAX_PATHNAME_LEN];          // file chosen in the last dialog

// Writes the version and the settings (all but RangeI) into a record, field by field;
// the reserved bytes are left as they are.
void StoreSettings(unsigned char *record);
// Sets the settings (all but RangeI) from a record's fields.
void TakeSettings(const unsigned char *record);
// The version field of a record.
int32_t RecordVersion(const unsigned char *record);

// Loads a panel-state file: when it starts with a whole record of this version, the
// record goes into sSaveLoad, the settings and the panel (nothing is sent to the
// instrument) and the result is nullptr. Otherwise the result is the failure text to
// show, and the settings, the panel and sSaveLoad are as they were.
const char *LoadStateFile(const char *path);

// The menu callbacks mnuFileOpen and mnuSaveAs are declared with the others in ui/dmm_uir.h.
