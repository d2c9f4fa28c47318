// Discovery against simulated stations: which resources reach instrList, in which order,
// with which fields, and how VISA failures end it. Each station runs in a process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shared/shared.h"
#include "instrument/discovery.h"
#include "instrument/instrument.h"
#include "platform/visa/visa.h"
#include "tests/support/fresh_process.h"
#include "tests/support/station_file.h"

namespace {

constexpr int VK9 = 324, BK9 = 356, HP = 579;

struct Expected {
  const char *descriptor;
  const char *intfName;
  uint16_t intfNum, mainframeLA, slot, logicalAddr, modelCode;
};

void ExpectRecord(const InstrInfo &r, const Expected &e) {
  SCOPED_TRACE(e.descriptor);
  EXPECT_STREQ(r.rsrcName, e.descriptor);
  EXPECT_STREQ(r.intfName, e.intfName);
  EXPECT_EQ(r.intfNum, e.intfNum);
  EXPECT_EQ(r.mainframeLA, e.mainframeLA);
  EXPECT_EQ(r.slot, e.slot);
  EXPECT_EQ(r.logicalAddr, e.logicalAddr);
  EXPECT_EQ(r.modelCode, e.modelCode);
  EXPECT_EQ(r.session, 0u);
}

// Records from `from` on are all zero.
void ExpectUnusedFrom(int from) {
  static const InstrInfo zero{};
  for (int i = from; i < INSTR_TABLE_SIZE; ++i)
    if (std::memcmp(&instrList[i], &zero, sizeof zero) != 0) {
      ADD_FAILURE() << "record " << i << " is in use";
      return;
    }
}

// Runs discovery on the current station in a fresh process and checks there.
#define EXPECT_DISCOVERY(checks)               \
  EXPECT_SCENARIO_EXIT(                        \
      [] {                                     \
        int32_t found = FindVISAinstruments(); \
        [&] { checks; }();                     \
        return 0;                              \
      },                                       \
      0)

TEST(Discovery, KeepsSupportedModelsInSlots1To12InSearchOrder) {
  UseStation("mixed", {
      {"VXI0::8::INSTR", 0, 0, 8, VK9, ""},           // slot 0: examined, never offered
      {"VXI0::96::INSTR", 12, 0, 96, BK9, ""},        // slot 12: offered
      {"VXI0::104::INSTR", 13, 0, 104, HP, ""},       // slot 13: dropped
      {"VXI0::112::INSTR", -1, 0, 112, VK9, ""},      // slot -1 reads 65535: dropped
      {"VXI0::40::INSTR", 5, 0, 40, 0x123, ""},       // not a supported model
      {"VXI0::48::INSTR", 6, 0, 48, 0xF000 | VK9, ""},  // top bits set
      {"GPIB-VXI1::16::INSTR", 2, 65535, 16, HP, ""},
      {"VXI0::24::INSTR", 3, 0, 24, VK9, ""},
  });
  EXPECT_DISCOVERY({
    ASSERT_EQ(found, 4);
    ExpectRecord(instrList[0], {"VXI0::96::INSTR", "VXI", 0, 0, 12, 96, BK9});
    ExpectRecord(instrList[1], {"VXI0::48::INSTR", "VXI", 0, 0, 6, 48, VK9});
    ExpectRecord(instrList[2], {"GPIB-VXI1::16::INSTR", "GPIB", 1, 65535, 2, 16, HP});
    ExpectRecord(instrList[3], {"VXI0::24::INSTR", "VXI", 0, 0, 3, 24, VK9});
    ExpectUnusedFrom(4);
    EXPECT_EQ(rawCount, 6) << "every resource below slot 13 enters the working table";
  });
}

TEST(Discovery, OneMatchIsOfferedOnlyWhenSupportedAndOutsideSlot0) {
  UseStation("one-supported", {{"VXI0::24::INSTR", 1, 0, 24, HP, ""}});
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, 1);
    ExpectRecord(instrList[0], {"VXI0::24::INSTR", "VXI", 0, 0, 1, 24, HP});
  });
  UseStation("one-in-slot-0", {{"VXI0::24::INSTR", 0, 0, 24, HP, ""}});
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, 0);
    ExpectUnusedFrom(0);
  });
}

TEST(Discovery, MultiDigitBoardNumbersAreReadWhole) {
  UseStation("boards", {
      {"VXI12::3::INSTR", 4, 0, 3, VK9, ""},
      {"GPIB-VXI23::4::INSTR", 5, 0, 4, BK9, ""},
  });
  EXPECT_DISCOVERY({
    ASSERT_EQ(found, 2);
    ExpectRecord(instrList[0], {"VXI12::3::INSTR", "VXI", 12, 0, 4, 3, VK9});
    ExpectRecord(instrList[1], {"GPIB-VXI23::4::INSTR", "GPIB", 23, 0, 5, 4, BK9});
  });
}

TEST(Discovery, ResourcesThatCannotBeRecordedWholeAreLeftOut) {
  // A 44-character descriptor has no room in a record; cut, it would name another resource.
  UseStation("long-descriptor", {
      {"GPIB-VXI0000000000000001::00000000024::INSTR", 3, 0, 24, VK9, ""},
      {"VXI0::32::INSTR", 4, 0, 32, VK9, ""},
  });
  EXPECT_DISCOVERY({
    ASSERT_EQ(found, 1);
    ExpectRecord(instrList[0], {"VXI0::32::INSTR", "VXI", 0, 0, 4, 32, VK9});
  });

  UseStation("unreadable-slot", {
      {"VXI0::24::INSTR", 3, 0, 24, VK9, "    faults:\n      - {attribute: slot, status: VI_ERROR_NSUP_ATTR}\n"},
      {"VXI0::32::INSTR", 4, 0, 32, BK9, ""},
  });
  EXPECT_DISCOVERY({
    ASSERT_EQ(found, 1);
    EXPECT_STREQ(instrList[0].rsrcName, "VXI0::32::INSTR");
    EXPECT_EQ(rawCount, 1) << "the resource whose slot cannot be read is not kept";
  });
}

TEST(Discovery, StopsKeepingWhenTheWorkingTableIsFull) {
  std::vector<StationResource> many;
  for (int la = 1; la <= 300; ++la)
    many.push_back({"VXI0::" + std::to_string(la) + "::INSTR", 1 + la % 12, 0, la, VK9, ""});
  UseStation("300-resources", many);
  EXPECT_DISCOVERY({
    ASSERT_EQ(found, INSTR_TABLE_SIZE);
    EXPECT_EQ(rawCount, INSTR_TABLE_SIZE);
    EXPECT_EQ(instrList[0].logicalAddr, 1);
    EXPECT_EQ(instrList[255].logicalAddr, 256);
  });
}

TEST(Discovery, VisaFailuresReturnTheStatusAndLeaveInstrListEmpty) {
  UseStation("empty", {});
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, VI_ERROR_RSRC_NFOUND);
    ExpectUnusedFrom(0);
  });

  // The first instrument was already examined when the second cannot be opened.
  UseStation("open-fails", {
      {"VXI0::24::INSTR", 3, 0, 24, VK9, ""},
      {"VXI0::32::INSTR", 4, 0, 32, BK9, "    faults:\n      - {open: VI_ERROR_RSRC_LOCKED}\n"},
  });
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, VI_ERROR_RSRC_LOCKED);
    ExpectUnusedFrom(0);
    EXPECT_EQ(RM, 0u);
  });

  UseStation("find-next-fails", {
      {"VXI0::24::INSTR", 3, 0, 24, VK9, ""},
      {"VXI0::32::INSTR", 4, 0, 32, BK9, "    faults:\n      - {find_next: VI_ERROR_SYSTEM_ERROR}\n"},
  });
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, VI_ERROR_SYSTEM_ERROR);
    ExpectUnusedFrom(0);
  });
}

TEST(Discovery, ExaminesAtMostItsLimitOfMatchesAndKeepsWhatItFound) {
  // A library that reports 0xFFFFFFFF matches and answers every viFindNext.
  setenv("DMM_VISA_LIBRARY", STUB_VISA_PATH, 1);
  setenv("DMM_STUB_VISA", "endless", 1);
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, 10);
    EXPECT_EQ(rsrcCount, 0xFFFFFFFFu);
    EXPECT_EQ(rawCount, INSTR_TABLE_SIZE);
    EXPECT_STREQ(instrList[9].rsrcName, "VXI0::9::INSTR");
    void *library = dlopen(STUB_VISA_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto calls = reinterpret_cast<unsigned (*)()>(dlsym(library, "StubFindNextCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), DISCOVERY_MATCH_LIMIT - 1);
  });
  unsetenv("DMM_VISA_LIBRARY");
  unsetenv("DMM_STUB_VISA");
}

TEST(Discovery, LeavesTheLastExaminedSessionClosed) {
  UseStation("closed", {{"VXI0::24::INSTR", 3, 0, 24, VK9, ""}});
  EXPECT_DISCOVERY({
    EXPECT_EQ(found, 1);
    ViUInt16 slot = 0;
    EXPECT_NE(vi, 0u);
    EXPECT_LT(viGetAttribute(vi, VI_ATTR_SLOT, &slot), 0);
  });
}

}  // namespace
