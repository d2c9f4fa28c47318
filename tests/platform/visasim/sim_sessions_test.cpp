// The simulated station through the VISA functions: the built-in station, sessions, the
// parsing of descriptors and the attributes of a resource.
#include <cstring>
#include <set>
#include <vector>

#include "tests/platform/visasim/sim_fixture.h"

namespace {

std::vector<std::string> find_all(ViSession rm, const char *expr) {
  ViFindList list = VI_NULL;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  std::vector<std::string> found;
  if (viFindRsrc(rm, expr, &list, &count, desc) != VI_SUCCESS) return found;
  found.push_back(desc);
  for (ViUInt32 i = 1; i < count; ++i) {
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    found.push_back(desc);
  }
  EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viClose(list), VI_SUCCESS);
  return found;
}

ViInt16 attr16(ViSession vi, ViAttr attr) {
  ViInt16 v = 0;
  EXPECT_EQ(viGetAttribute(vi, attr, &v), VI_SUCCESS);
  return v;
}

TEST(DefaultStation, OffersTwoSupportedMultimetersBesideAControllerAndAnotherInstrument) {
  ViSession rm = start_station("");
  std::vector<std::string> found = find_all(rm, "?*VXI[0-9]*::?*INSTR");
  ASSERT_EQ(found.size(), 4u);
  int supported = 0, controllers = 0, others = 0;
  std::set<int> las;
  for (const std::string &d : found) {
    ViSession vi = open_instr(rm, d.c_str());
    ViUInt16 slot = (ViUInt16)attr16(vi, VI_ATTR_SLOT), model = (ViUInt16)attr16(vi, VI_ATTR_MODEL_CODE);
    ViInt16 la = attr16(vi, VI_ATTR_VXI_LA);
    las.insert(la);
    if (slot == 0 && la == 0) {
      ++controllers;
    } else if (slot >= 1 && slot <= 12 && (model == 324 || model == 579)) {
      ++supported;
      std::string idn = query(vi, "*IDN?");
      EXPECT_EQ(idn.rfind(model == 324 ? "VXM,VK-9," : "HEWLETT-PACKARD,E1412A,0,A.01.00-A.01.00", 0), 0u) << idn;
    } else if (slot >= 1 && slot <= 12) {
      ++others;
    }
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
  }
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(supported, 2);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(las.size(), 4u);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
}

TEST(Sessions, StaleUnknownAndWrongKindsOfSessionsAreInvalid) {
  ViSession rm = start_station("");
  ViSession vi = open_instr(rm, "VXI0::24::INSTR");
  ViFindList list;
  ViUInt32 count;
  char desc[VI_FIND_BUFLEN];
  ASSERT_EQ(viFindRsrc(rm, "?*", &list, &count, desc), VI_SUCCESS);
  ViInt16 v;
  EXPECT_EQ(viGetAttribute(12345, VI_ATTR_SLOT, &v), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viFindNext(vi, desc), VI_ERROR_INV_OBJECT);              // not a find list
  EXPECT_EQ(viOpen(vi, "VXI0::24::INSTR", 0, 0, &vi), VI_ERROR_INV_OBJECT);  // not a manager
  EXPECT_EQ(vi, VI_NULL);
  vi = open_instr(rm, "VXI0::24::INSTR");
  EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);

  // Closing the manager closes what it opened; no number comes back to life.
  ASSERT_EQ(viClose(rm), VI_SUCCESS);
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SLOT, &v), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viFindNext(list, desc), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
  ViSession rm2;
  ASSERT_EQ(viOpenDefaultRM(&rm2), VI_SUCCESS);
  ViSession vi2 = open_instr(rm2, "VXI0::24::INSTR");
  for (ViSession old : {rm, vi, (ViSession)list}) {
    EXPECT_NE(rm2, old);
    EXPECT_NE(vi2, old);
  }
  EXPECT_EQ(send(vi, "*IDN?"), VI_ERROR_INV_OBJECT);
  viClose(rm2);
}

TEST(Sessions, SearchAndOpenReportMissingResourcesAndBadNames) {
  ViSession rm = start_station("");
  ViFindList list = 99;
  ViUInt32 count = 99;
  char desc[VI_FIND_BUFLEN];
  EXPECT_EQ(viFindRsrc(rm, "GPIB?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(list, VI_NULL);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(viFindRsrc(rm, "VXI[0-9", &list, &count, desc), VI_ERROR_INV_EXPR);

  struct {
    const char *name;
    ViStatus status;
  } opens[] = {
      {"VXI0::24::INSTR", VI_SUCCESS},   {"vxi0::24", VI_SUCCESS},
      {"VXI0::25::INSTR", VI_ERROR_RSRC_NFOUND}, {"VXI0::24::BACKPLANE", VI_ERROR_RSRC_NFOUND},
      {"VXI1::24::INSTR", VI_ERROR_RSRC_NFOUND}, {"no such thing", VI_ERROR_INV_RSRC_NAME},
  };
  for (const auto &o : opens) {
    ViSession vi = 77;
    EXPECT_EQ(viOpen(rm, o.name, VI_NO_LOCK, 0, &vi), o.status) << o.name;
    EXPECT_EQ(vi != VI_NULL, o.status == VI_SUCCESS) << o.name;
    if (vi != VI_NULL) viClose(vi);
  }
  viClose(rm);
}

TEST(Sessions, ParsingGivesInterfaceTypeBoardClassAndExpandedName) {
  ViSession rm = start_station("");
  struct {
    const char *name;
    ViStatus status;
    ViUInt16 type, board;
    const char *cls, *expanded;
  } cases[] = {
      {"VXI0::24::INSTR", VI_SUCCESS, VI_INTF_VXI, 0, "INSTR", "VXI0::24::INSTR"},
      {"GPIB-VXI1::8::INSTR", VI_SUCCESS, VI_INTF_GPIB_VXI, 1, "INSTR", "GPIB-VXI1::8::INSTR"},
      {"VXI12::3::INSTR", VI_SUCCESS, VI_INTF_VXI, 12, "INSTR", "VXI12::3::INSTR"},
      {"vxi::5", VI_SUCCESS, VI_INTF_VXI, 0, "INSTR", "VXI0::5::INSTR"},
      {"VXI0::1::BACKPLANE", VI_SUCCESS, VI_INTF_VXI, 0, "BACKPLANE", "VXI0::1::BACKPLANE"},
      {"GPIB0::7::INSTR", VI_SUCCESS, VI_INTF_GPIB, 0, "INSTR", "GPIB0::7::INSTR"},
      {"TCPIP0::host::inst0::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 0, "INSTR", "TCPIP0::host::inst0::INSTR"},
      // Every default written: board, class, LAN device, USB interface, mainframe address.
      {"TCPIP::192.168.200.200::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 0, "INSTR", "TCPIP0::192.168.200.200::inst0::INSTR"},
      {"tcpip3::Bench.Lan::5025::socket", VI_SUCCESS, VI_INTF_TCPIP, 3, "SOCKET", "TCPIP3::Bench.Lan::5025::SOCKET"},
      {"GPIB::05", VI_SUCCESS, VI_INTF_GPIB, 0, "INSTR", "GPIB0::5::INSTR"},
      {"GPIB2::7::96", VI_SUCCESS, VI_INTF_GPIB, 2, "INSTR", "GPIB2::7::96::INSTR"},
      {"GPIB::INTFC", VI_SUCCESS, VI_INTF_GPIB, 0, "INTFC", "GPIB0::INTFC"},
      {"ASRL1", VI_SUCCESS, VI_INTF_ASRL, 1, "INSTR", "ASRL1::INSTR"},
      {"USB::0x1AB1::0x0588::DS1ed::INSTR", VI_SUCCESS, VI_INTF_USB, 0, "INSTR", "USB0::0x1AB1::0x0588::DS1ed::0::INSTR"},
      {"USB1::0x1::0x2::SN::2::RAW", VI_SUCCESS, VI_INTF_USB, 1, "RAW", "USB1::0x1::0x2::SN::2::RAW"},
      {"VXI::BACKPLANE", VI_SUCCESS, VI_INTF_VXI, 0, "BACKPLANE", "VXI0::0::BACKPLANE"},
      {"GPIB-VXI::024", VI_SUCCESS, VI_INTF_GPIB_VXI, 0, "INSTR", "GPIB-VXI0::24::INSTR"},
      {"TCPIP::host::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},     // no port
      {"TCPIP0::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},           // no host
      {"GPIB0::1::2::3::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},   // a field too many
      {"GPIB0::x1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},        // not a number
      {"VXI0::1::SOCKET", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},         // not a class of VXI
      {"USB0::0x1::0x2::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},   // no serial number
      {"ASRL1::2::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"TCPIP0::a:b::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"VXI0", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"VXI0::", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"VXI0::::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"FOO0::1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
      {"VXI99999::1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0, "", ""},
  };
  for (const auto &c : cases) {
    ViUInt16 type = 0, board = 0, type2 = 0, board2 = 0;
    char cls[VI_FIND_BUFLEN] = "", expanded[VI_FIND_BUFLEN] = "", alias[VI_FIND_BUFLEN] = "x";
    EXPECT_EQ(viParseRsrc(rm, c.name, &type, &board), c.status) << c.name;
    EXPECT_EQ(viParseRsrcEx(rm, c.name, &type2, &board2, cls, expanded, alias), c.status) << c.name;
    if (c.status != VI_SUCCESS) continue;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(board, c.board) << c.name;
    EXPECT_EQ(type2, c.type) << c.name;
    EXPECT_STREQ(cls, c.cls) << c.name;
    EXPECT_STREQ(expanded, c.expanded) << c.name;
    EXPECT_STREQ(alias, "");
    char again[VI_FIND_BUFLEN] = "";
    EXPECT_EQ(viParseRsrcEx(rm, expanded, nullptr, nullptr, nullptr, again, nullptr), VI_SUCCESS);
    EXPECT_STREQ(again, expanded) << "the canonical name is its own";
  }
  viClose(rm);
}

const char *kLocalHost = R"(
resources:
  - {descriptor: "tcpip::127.0.0.1", slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm}
  - {descriptor: "TCPIP0::127.0.0.1::5025::SOCKET", slot: 2, mainframe_la: 0, la: 2, model_code: 324, device: dmm}
)";

TEST(Sessions, AResourceOpensByEverySpellingOfItsCanonicalName) {
  ViSession rm = start_station(kLocalHost);
  // The search reports the names as the station declares them.
  EXPECT_EQ(find_all(rm, "?*"), (std::vector<std::string>{"tcpip::127.0.0.1", "TCPIP0::127.0.0.1::5025::SOCKET"}));
  struct {
    const char *name;
    ViStatus status;
    const char *canonical, *cls;
  } opens[] = {
      {"TCPIP::127.0.0.1::INSTR", VI_SUCCESS, "TCPIP0::127.0.0.1::inst0::INSTR", "INSTR"},
      {"tcpip0::127.0.0.1::INST0::instr", VI_SUCCESS, "TCPIP0::127.0.0.1::inst0::INSTR", "INSTR"},
      {"TCPIP::127.0.0.1::5025::SOCKET", VI_SUCCESS, "TCPIP0::127.0.0.1::5025::SOCKET", "SOCKET"},
      {"TCPIP0::127.0.0.1::05025::SOCKET", VI_SUCCESS, "TCPIP0::127.0.0.1::5025::SOCKET", "SOCKET"},
      {"TCPIP::127.0.0.1::inst1::INSTR", VI_ERROR_RSRC_NFOUND, "", ""},
      {"TCPIP1::127.0.0.1::INSTR", VI_ERROR_RSRC_NFOUND, "", ""},
      {"TCPIP::127.0.0.1::5026::SOCKET", VI_ERROR_RSRC_NFOUND, "", ""},
  };
  for (const auto &o : opens) {
    ViSession vi = VI_NULL;
    EXPECT_EQ(viOpen(rm, o.name, VI_NO_LOCK, 0, &vi), o.status) << o.name;
    if (vi == VI_NULL) continue;
    char name[VI_FIND_BUFLEN], cls[VI_FIND_BUFLEN];
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_CLASS, cls), VI_SUCCESS);
    EXPECT_STREQ(name, o.canonical) << o.name;
    EXPECT_STREQ(cls, o.cls) << o.name;
    EXPECT_EQ(query(vi, "*IDN?").rfind("VXM,VK-9,", 0), 0u) << o.name;
    viClose(vi);
  }
  viClose(rm);
}

const char *kPatterns = R"(
resources:
  - {descriptor: VXI0::7::INSTR, slot: -1, mainframe_la: 65535, la: 0x8001, model_code: 0xF144,
     manufacturer_id: 0xABC}
  - {descriptor: GPIB-VXI2::9::INSTR, slot: 12, mainframe_la: 0, la: 9, model_code: 0}
)";

TEST(Attributes, GiveTheStationsSixteenBitPatternsInTheirOwnSize) {
  ViSession rm = start_station(kPatterns);
  ViSession vi = open_instr(rm, "VXI0::7::INSTR");
  struct {
    ViAttr attr;
    ViUInt16 pattern;
  } cases[] = {{VI_ATTR_SLOT, 0xFFFF},       {VI_ATTR_MAINFRAME_LA, 0xFFFF}, {VI_ATTR_VXI_LA, 0x8001},
               {VI_ATTR_MODEL_CODE, 0xF144}, {VI_ATTR_MANF_ID, 0xABC},       {VI_ATTR_INTF_TYPE, VI_INTF_VXI}};
  for (const auto &c : cases) {
    unsigned char buf[8];
    std::memset(buf, 0xAA, sizeof buf);
    ASSERT_EQ(viGetAttribute(vi, c.attr, buf), VI_SUCCESS);
    ViUInt16 v;
    std::memcpy(&v, buf, 2);
    EXPECT_EQ(v, c.pattern) << std::hex << c.attr;
    for (int i = 2; i < 8; ++i) EXPECT_EQ(buf[i], 0xAA) << "byte " << i << " of " << std::hex << c.attr;
  }
  char name[VI_FIND_BUFLEN];
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_STREQ(name, "VXI0::7::INSTR");
  ViUInt32 tmo = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(tmo, 2000u);
  viClose(vi);

  vi = open_instr(rm, "GPIB-VXI2::9::INSTR");
  ViUInt16 board = 0;
  ASSERT_EQ(viGetAttribute(vi, VI_ATTR_INTF_NUM, &board), VI_SUCCESS);
  EXPECT_EQ(board, 2);
  EXPECT_EQ(viGetAttribute(vi, 0x3FFF0199, &board), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viGetAttribute(rm, VI_ATTR_SLOT, &board), VI_ERROR_NSUP_ATTR);
  viClose(rm);
}

TEST(Attributes, TimeoutAndTerminationAreKeptPerSessionOthersAreReadOnly) {
  ViSession rm = start_station("");
  ViSession a = open_instr(rm, "VXI0::24::INSTR"), b = open_instr(rm, "VXI0::24::INSTR");
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_TMO_VALUE, 150), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ViUInt32 tmo;
  ViUInt8 term;
  ViBoolean en;
  viGetAttribute(a, VI_ATTR_TMO_VALUE, &tmo);
  viGetAttribute(a, VI_ATTR_TERMCHAR, &term);
  viGetAttribute(a, VI_ATTR_TERMCHAR_EN, &en);
  EXPECT_EQ(tmo, 150u);
  EXPECT_EQ(term, ',');
  EXPECT_EQ(en, VI_TRUE);
  viGetAttribute(b, VI_ATTR_TMO_VALUE, &tmo);
  EXPECT_EQ(tmo, 2000u);
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_TERMCHAR, 256), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
  EXPECT_EQ(viSetAttribute(a, VI_ATTR_SLOT, 4), VI_ERROR_ATTR_READONLY);
  EXPECT_EQ(viSetAttribute(a, 0x3FFF0199, 4), VI_ERROR_NSUP_ATTR);
  viClose(rm);
}

TEST(StatusDescription, KnownStatusesHaveTextsUnknownOnesTheirValue) {
  char desc[VI_FIND_BUFLEN];
  EXPECT_EQ(viStatusDesc(VI_NULL, VI_ERROR_TMO, desc), VI_SUCCESS);
  EXPECT_NE(std::strstr(desc, "Timeout"), nullptr);
  EXPECT_EQ(viStatusDesc(VI_NULL, (ViStatus)0xBFFC0801, desc), VI_WARN_UNKNOWN_STATUS);
  EXPECT_NE(std::strstr(desc, "0xBFFC0801"), nullptr);
}

}  // namespace

namespace {

// A long-lived client's searches and opens leave nothing behind: a closed list or session
// is forgotten (its number is not used again), and a multimeter is made only when it is
// first talked to.
TEST(Sessions, ClosedSessionsAndFindListsAreForgottenAndOnlyMultimetersInUseAreMade) {
  std::string yaml = "resources:\n";
  for (int la = 1; la <= 200; ++la)
    yaml += "  - {descriptor: VXI0::" + std::to_string(la) + "::INSTR, slot: 1, mainframe_la: 0, la: " +
            std::to_string(la) + ", model_code: 324" + (la <= 2 ? ", device: dmm}\n" : "}\n");
  ViSession rm = start_station(yaml);
  EXPECT_EQ(sim_live_sessions(), 1u);
  ViSession last = rm;
  for (int round = 0; round < 1000; ++round) {
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm, "?*", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 200u);
    EXPECT_EQ(sim_find_list_capacity(), 200u);
    EXPECT_EQ(viClose(list), VI_SUCCESS);
    ViSession vi = open_instr(rm, ("VXI0::" + std::to_string(round % 200 + 1) + "::INSTR").c_str());
    EXPECT_GT(vi, last);  // never a number used before
    EXPECT_GT(vi, list);
    last = vi;
    ViInt16 la = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_VXI_LA, &la), VI_SUCCESS);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
  }
  EXPECT_EQ(sim_live_sessions(), 1u);
  EXPECT_EQ(sim_find_list_capacity(), 0u);
  EXPECT_EQ(sim_live_devices(), 0u);  // opened and asked, never talked to

  ViSession meter = open_instr(rm, "VXI0::2::INSTR");
  EXPECT_EQ(query(meter, "*IDN?").rfind("VXM,", 0), 0u);
  EXPECT_EQ(sim_live_devices(), 1u);
  EXPECT_EQ(viClose(rm), VI_SUCCESS);  // and with it the meter's session
  EXPECT_EQ(sim_live_sessions(), 0u);
}

}  // namespace
