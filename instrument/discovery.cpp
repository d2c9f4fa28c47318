// Discovery: searches VISA for VXI instruments and records the supported multimeters.
#include "instrument/discovery.h"

#include <cstdlib>
#include <cstring>

#include "app/shared/shared.h"
#include "instrument/instrument.h"
#include "platform/visa/visa.h"

InstrInfo instrList[INSTR_TABLE_SIZE];
ViSession RM = 0;
ViFindList findList = 0;
ViUInt32 rsrcCount = 0;
char rsrcDesc[256];
int32_t findStatus = 0;
int32_t rawCount = 0;

namespace {

void CloseSearch() {
  viClose(findList);
  viClose(RM);
  findList = 0;
  RM = 0;
}

// Opens the current match, reads its VXI attributes into the next free working record
// and closes it again. Returns false when viOpen fails.
bool ExamineMatch(InstrInfo *table) {
  // A descriptor that does not fit the record could only be recorded cut, naming another
  // resource; a full table has no room. Neither is opened.
  if (!DescriptorFits(rsrcDesc, sizeof rsrcDesc) || rawCount >= INSTR_TABLE_SIZE) return true;

  findStatus = viOpen(RM, rsrcDesc, VI_NO_LOCK, VI_TMO_IMMEDIATE, &vi);
  if (findStatus < 0) return false;

  InstrInfo &record = table[rawCount];
  size_t nameEnd = ReadInterfaceName(rsrcDesc, record.intfName);
  record.intfNum = ReadInterfaceNumber(rsrcDesc, nameEnd);

  // An unreadable slot says nothing about where the instrument sits: not kept.
  ViUInt16 slot = 0;
  bool slotRead = viGetAttribute(vi, VI_ATTR_SLOT, &slot) >= 0;
  if (slotRead && slot < SLOT_LIMIT) {
    record.slot = slot;
    viGetAttribute(vi, VI_ATTR_MAINFRAME_LA, &record.mainframeLA);
    std::memcpy(record.rsrcName, rsrcDesc, std::strlen(rsrcDesc) + 1);
    viGetAttribute(vi, VI_ATTR_VXI_LA, &record.logicalAddr);
    viGetAttribute(vi, VI_ATTR_MODEL_CODE, &record.modelCode);
    record.modelCode &= MODEL_CODE_MASK;
    ++rawCount;
  } else {
    record = InstrInfo{};
  }
  viClose(vi);
  return true;
}

// Walks the matches of the search in order, at most DISCOVERY_MATCH_LIMIT of them. Returns
// 0, or the VISA status that ended it.
ViStatus ExamineMatches(InstrInfo *table) {
  for (ViUInt32 i = 0; i < rsrcCount && i < DISCOVERY_MATCH_LIMIT; ++i) {
    if (i > 0) {
      findStatus = viFindNext(findList, rsrcDesc);
      if (findStatus < 0) return findStatus;
    }
    if (!ExamineMatch(table)) return findStatus;
  }
  return VI_SUCCESS;
}

// Copies the supported instruments outside slot 0 into instrList, in table order.
int32_t SelectSupported(const InstrInfo *table) {
  int32_t n = 0;
  for (int32_t i = 0; i < rawCount; ++i) {
    if (table[i].slot == 0 || !IsSupportedModel(table[i].modelCode)) continue;
    instrList[n] = table[i];
    instrList[n].session = 0;
    ++n;
  }
  return n;
}

}  // namespace

bool DescriptorFits(const char *desc, size_t bufferSize) {
  size_t length = strnlen(desc, bufferSize);
  return length < bufferSize && length < sizeof(InstrInfo::rsrcName);
}

size_t ReadInterfaceName(const char *desc, char name[12]) {
  size_t end = 0;
  size_t copied = 0;
  for (; static_cast<unsigned char>(desc[end]) >= 'A' &&
         static_cast<unsigned char>(desc[end]) <= 0x7F;
       ++end)
    if (copied < sizeof(InstrInfo::intfName) - 1) name[copied++] = desc[end];
  name[copied] = '\0';
  return end;
}

uint16_t ReadInterfaceNumber(const char *desc, size_t nameEnd) {
  const char *colon = std::strchr(desc + nameEnd, ':');
  if (colon == nullptr) return 0;
  const char *first = colon;
  while (first > desc + nameEnd && first[-1] >= '0' && first[-1] <= '9') --first;
  uint16_t number = 0;
  for (const char *p = first; p < colon; ++p) number = uint16_t(number * 10 + (*p - '0'));
  return number;
}

int32_t FindVISAinstruments(void) {
  findStatus = viOpenDefaultRM(&RM);
  if (findStatus < 0) return findStatus;

  findStatus = viFindRsrc(RM, VXI_INSTR_EXPR, &findList, &rsrcCount, rsrcDesc);
  if (findStatus < 0) {
    viClose(RM);
    RM = 0;
    return findStatus;
  }

  auto *table = static_cast<InstrInfo *>(std::calloc(INSTR_TABLE_SIZE, sizeof(InstrInfo)));
  if (table == nullptr) {
    CloseSearch();
    return VI_ERROR_ALLOC;
  }

  rawCount = 0;
  ViStatus walked = ExamineMatches(table);
  int32_t found = walked < 0 ? walked : SelectSupported(table);
  std::free(table);
  CloseSearch();
  return found;
}
