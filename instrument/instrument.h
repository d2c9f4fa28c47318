// Discovery of the supported multimeters and the operator's choice of one.
#pragma once
#include <cstdint>
#include "platform/visa/visatype.h"

// One VXI instrument as discovery records it.
struct InstrInfo {
  char rsrcName[32];       // VISA resource descriptor, at most 31 characters
  uint16_t modelCode;      // VI_ATTR_MODEL_CODE, low 12 bits
  uint32_t session;        // driver session opened on it; 0 when listed
  uint16_t intfNum;        // interface (board) number of the descriptor
  uint16_t mainframeLA;    // VI_ATTR_MAINFRAME_LA
  uint16_t logicalAddr;    // VI_ATTR_VXI_LA; 0 marks an unused record
  uint16_t slot;           // VI_ATTR_SLOT
  char intfName[12];       // leading letters of the descriptor
};

constexpr int INSTR_TABLE_SIZE = 256;
constexpr uint16_t MODEL_CODE_MASK = 0x0FFF;  // model codes are compared by their low 12 bits
constexpr uint16_t SLOT_LIMIT = 13;           // slots from here on (and -1) are not kept
constexpr const char *VXI_INSTR_EXPR = "?*VXI[0-9]*::?*INSTR";

extern InstrInfo instrList[INSTR_TABLE_SIZE];  // supported instruments found, in search order
extern ViSession RM;                           // VISA default resource manager during discovery
extern ViFindList findList;                    // VISA find list during discovery
extern ViUInt32 rsrcCount;                     // matches reported by the search
extern char rsrcDesc[256];                     // descriptor of the current match
extern int32_t findStatus;                     // status of the latest VISA call of discovery
extern int32_t rawCount;                       // resources kept in the working table
extern InstrInfo *curInstr;                    // record of the instrument last chosen
extern char initMsg[256];                      // driver text for a non-zero status of vxm_init
extern int32_t listRecord[INSTR_TABLE_SIZE];   // instrList index held by each item of LIST

// True for the model codes the panel supports (the driver's VXM_MODEL_ codes), looked at by
// their low 12 bits.
bool IsSupportedModel(uint16_t modelCode);
// Title of the instrument with that model code, Windows-1251; nullptr when not supported.
const char *InstrumentTitle(uint16_t modelCode);

int32_t FindVISAinstruments(void);
int32_t SetListInstrs(void);
int32_t SetCurInstr(void);
