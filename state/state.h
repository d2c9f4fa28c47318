// The panel-state file: one 56-byte little-endian record of the panel settings.
#pragma once
#include <cstdint>
#include "ui/toolkit.h"

constexpr int SAVE_LOAD_SIZE = 56;
constexpr int32_t SAVE_LOAD_VERSION = 104;

extern unsigned char sSaveLoad[SAVE_LOAD_SIZE];  // the record as last written or read
extern char projectDir[MAX_PATHNAME_LEN];        // start directory of the file dialogs
extern char filePath[MAX_PATHNAME_LEN];          // file chosen in the last dialog
