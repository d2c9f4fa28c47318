// What the LAN library reads without the network: DMM_VXI11, resource names, the command
// module's answers, and the VXI-11 errors as VISA statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/visalan/lan_devices.h"
#include "platform/visalan/lan_modules.h"
#include "platform/visalan/lan_names.h"
#include "platform/visalan/lan_status.h"

namespace {

struct ModulesCase {
  const char *text;
  const char *expected;  // each module as board/host/port/device, ';'-separated, or the message
};

std::string described(const std::vector<LanAddress> &modules) {
  std::string s;
  for (const LanAddress &a : modules)
    s += (s.empty() ? "" : ";") + std::to_string(a.board) + "/" + a.host + "/" + std::to_string(a.port) + "/" + a.device;
  return s;
}

TEST(LanConfiguration, EveryEntryIsReadOrTheFirstBadOneNamedWithItsFault) {
  const ModulesCase cases[] = {
      {"TCPIP0::gw.example::gpib0,9::INSTR", "0/gw.example/0/gpib0,9"},
      {"tcpip::127.0.0.1,40123::gpib0,9::instr", "0/127.0.0.1/40123/gpib0,9"},
      {"TCPIP0::a::gpib0,9::INSTR; TCPIP3::b,65535::gpib1,9::INSTR", "0/a/0/gpib0,9;3/b/65535/gpib1,9"},
      {"TCPIP0::[::1]::gpib0,9::INSTR;TCPIP1::[::ffff:10.0.0.1],111::gpib0,9::INSTR",
       "0/::1/0/gpib0,9;1/::ffff:10.0.0.1/111/gpib0,9"},
      {"TCPIP0::[::1::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::[::1::gpib0,9::INSTR\": not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"},
      {"TCPIP0::[gw.example]::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::[gw.example]::gpib0,9::INSTR\": the host [gw.example] is not an IPv6 address in "
       "brackets"},
      {"TCPIP0::[::1],0::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::[::1],0::gpib0,9::INSTR\": the port 0 is not a number in 1-65535"},
      {"", "visalan: DMM_VXI11 is set but names no command module"},
      {"  ", "visalan: DMM_VXI11 is set but names no command module"},
      {"TCPIP0::a::gpib0,9::INSTR;", "visalan: DMM_VXI11 entry 2 is empty"},
      {";TCPIP0::a::gpib0,9::INSTR", "visalan: DMM_VXI11 entry 1 is empty"},
      {"TCPIP0::a,0::gpib0,9::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::a,0::gpib0,9::INSTR\": the port 0 is not a number in 1-65535"},
      {"TCPIP0::a,65536::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a,65536::gpib0,9::INSTR\": the port 65536 is not a number in 1-65535"},
      {"TCPIP0::a,x1::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a,x1::gpib0,9::INSTR\": the port x1 is not a number in 1-65535"},
      {"TCPIP0::a,::gpib0,9::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::a,::gpib0,9::INSTR\": the port after the comma is missing"},
      {"TCPIP0::::gpib0,9::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::::gpib0,9::INSTR\": the host is empty"},
      {"TCPIP0::,5025::gpib0,9::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::,5025::gpib0,9::INSTR\": the host is empty"},
      {"TCPIP0::a::::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::a::::INSTR\": the device is empty"},
      {"TCPIP0::a::gpib0,9",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a::gpib0,9\": not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"},
      {"TCPIP0::a::INSTR", "visalan: DMM_VXI11 entry 1 \"TCPIP0::a::INSTR\": not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"},
      {"GPIB-VXI0::0::INSTR",
       "visalan: DMM_VXI11 entry 1 \"GPIB-VXI0::0::INSTR\": not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"},
      {"TCPIP0::a::gpib0,9::SOCKET",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a::gpib0,9::SOCKET\": not a TCPIP[n]::HOST[,PORT]::DEVICE::INSTR name"},
      {"TCPIP70000::a::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP70000::a::gpib0,9::INSTR\": the board number 70000 is outside 0-65535"},
      {"TCPIP0::a b::gpib0,9::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a b::gpib0,9::INSTR\": the host a b is not a host name or IPv4 address"},
      {"TCPIP0::a::gpib0,\x01::INSTR",
       "visalan: DMM_VXI11 entry 1 \"TCPIP0::a::gpib0,\\x01::INSTR\": the device gpib0,\\x01 holds a blank or control character"},
  };
  for (const ModulesCase &c : cases) {
    std::vector<LanAddress> modules;
    std::string message;
    bool ok = lan_parse_modules(c.text, &modules, &message);
    EXPECT_EQ(ok ? described(modules) : message, c.expected) << c.text;
  }
}

TEST(LanNames, AnInstrumentNameMayLeaveOutItsDeviceAndClass) {
  const struct {
    const char *name;
    const char *expected;  // canonical name, or "" when refused
  } cases[] = {
      {"TCPIP0::127.0.0.1::gpib0,9,3::INSTR", "TCPIP0::127.0.0.1::gpib0,9,3::INSTR"},
      {"TCPIP::host,4000::inst0", "TCPIP0::host,4000::inst0::INSTR"},
      {"TCPIP2::host::INSTR", "TCPIP2::host::inst0::INSTR"},
      {"TCPIP::host", "TCPIP0::host::inst0::INSTR"},
      {"TCPIP::host::a::b::INSTR", ""},
      {"TCPIP::host::5025::SOCKET", ""},
      {"TCPIP::[::1]", "TCPIP0::[::1]::inst0::INSTR"},
      {"TCPIP1::[fe80::1:2],4000::gpib0,9::INSTR", "TCPIP1::[fe80::1:2],4000::gpib0,9::INSTR"},
      {"TCPIP::[::1]::a::b::INSTR", ""},
  };
  for (const auto &c : cases) {
    LanAddress a;
    std::string why;
    EXPECT_EQ(lan_parse_address(c.name, false, &a, &why) ? lan_address_name(a) : "", c.expected) << c.name;
  }
}

TEST(LanNames, MainframeInstrumentsAreNamedByInterfaceAndLogicalAddress) {
  const struct {
    const char *name;
    int intf, la;  // -1: refused
  } cases[] = {
      {"GPIB-VXI0::24::INSTR", 0, 24}, {"gpib-vxi12::0", 12, 0},     {"GPIB-VXI::8::INSTR", 0, 8},
      {"GPIB-VXI0::24::BACKPLANE", -1, -1}, {"GPIB-VXI0::x::INSTR", -1, -1}, {"GPIB0::24::INSTR", -1, -1},
      {"GPIB-VXI0::::INSTR", -1, -1},       {"GPIB-VXI0::24::0::INSTR", 0, 24}, {"GPIB-VXI0::24::1::INSTR", -1, -1},
  };
  for (const auto &c : cases) {
    uint16_t intf = 0, la = 0;
    bool ok = lan_parse_gpib_vxi(c.name, &intf, &la);
    EXPECT_EQ(ok ? intf : -1, c.intf) << c.name;
    EXPECT_EQ(ok ? la : -1, c.la) << c.name;
  }
  EXPECT_EQ(lan_gpib_vxi_name(1, 8), "GPIB-VXI1::8::INSTR");
}

TEST(LanNames, AnInstrumentIsTheModulesPrimaryAddressWithItsSecondary) {
  const struct {
    const char *module, *expected;
    unsigned la;
  } cases[] = {{"gpib0,9", "gpib0,9,3", 24}, {"gpib0,9,0", "gpib0,9,3", 24}, {"gpib1,7", "gpib1,7,0", 0},
               {"hpib,9", "hpib,9,31", 248}};
  for (const auto &c : cases) {
    LanAddress module{0, "gw", 0, c.module};
    EXPECT_EQ(lan_instrument_address(module, c.la).device, c.expected) << c.module;
  }
}

std::string devices(const std::vector<LanDevice> &list) {
  std::string s;
  for (const LanDevice &d : list)
    s += (s.empty() ? "" : " ") + std::to_string(d.la) + "/" + std::to_string(d.slot) + "/" +
         std::to_string(d.mainframe_la) + "/" + std::to_string(d.manf_id) + "/" + std::to_string(d.model_code);
  return s;
}

TEST(CommandModuleAnswers, TheDeviceListIsReadAsTheManualsWriteIt) {
  const struct {
    const char *reply;
    const char *expected;  // la/slot/slot0/manf/model each
    size_t notes;
  } cases[] = {
      // The manual's own example, with blanks after the signs and a quoted comment.
      {"+ 0, -1, + 4095, + 1301, + 0, + 0, HYB, NONE, # H00000000, # H00000000, READY, \"\", \"\", \"\", "
       "\"SYSTEM INSTALLED AT SECONDARY ADDR 0\"\n",
       "0/0/0/4095/1301", 0},
      // Several devices; quoted fields holding the separators; a failed device at 255 is read.
      {"+0,-1,+4095,+1301,+0,+0,HYB,NONE,#H00000000,#H00000000,READY,\"\",\"\",\"\",\"A; B, C\";"
       "+24,+0,+4095,+579,+3,+0,MSG,A24,#H00200000,#H00001000,READY,\"\",\"\",\"\",\"say \"\"hi\"\"\";"
       "+ 255, + 0, + 4095, + 65380, -1, + 0, REG, A16, # H00000000, # H00000000, READY, \"\", \"\", \"\", \"CNFG ERROR: 11\"",
       "0/0/0/4095/1301 24/3/0/4095/579 255/-1/0/4095/65380", 0},
      // A record that is no device is left out with a note; the others stay.
      {"+8,+0,+4095,+324,+1,+0,MSG;garbage;+16,+0", "8/1/0/4095/324", 2},
      {"+300,+0,+4095,+324,+1,+0,MSG", "", 1},
      {"", "", 0},
      {"\"+8,+0,+4095,+324,+1,+0\"", "", 1},
  };
  for (const auto &c : cases) {
    std::vector<LanDevice> list;
    std::vector<std::string> notes;
    bool any = lan_parse_device_list(c.reply, &list, &notes);
    EXPECT_EQ(devices(list), c.expected) << c.reply;
    EXPECT_EQ(any, !list.empty());
    EXPECT_EQ(notes.size(), c.notes) << c.reply;
  }
}

TEST(CommandModuleAnswers, AddressesAndOneDevicesInformation) {
  std::vector<uint16_t> las;
  ASSERT_TRUE(lan_parse_addresses("+0,+ 24, +32\n", &las));
  EXPECT_EQ(las, (std::vector<uint16_t>{0, 24, 32}));
  EXPECT_TRUE(lan_parse_addresses("\n", &las) && las.empty());
  EXPECT_FALSE(lan_parse_addresses("+0,+256", &las));
  EXPECT_FALSE(lan_parse_addresses("+0,,+8", &las));

  LanDevice d{};
  std::string why;
  ASSERT_TRUE(lan_parse_device_info("+24,+4095,+579,+2,+3,-1,+2097152,-1,-1,+4096,-1,+ 3,+0,-1,-1,\"E1412A, SECONDARY 3\"\n",
                                    &d, &why))
      << why;
  EXPECT_EQ(devices({d}), "24/3/0/4095/579");
  EXPECT_FALSE(lan_parse_device_info("+24,+4095,+579", &d, &why));
  EXPECT_EQ(why, "no slot");
  EXPECT_FALSE(lan_parse_device_info("+24,+4095,+5x9,+2,+3,-1,-1,-1,-1,-1,-1,+3,+0", &d, &why));
  EXPECT_EQ(why, "the model code \"+5x9\" is no number in range");
}

TEST(CommandModuleAnswers, OnlyMultiplesOfEightUpTo248HaveASecondaryAddress) {
  for (int la : {0, 8, 24, 248}) EXPECT_TRUE(lan_has_secondary(LanDevice{(uint16_t)la, 0, 0, 0, 0})) << la;
  for (int la : {1, 12, 255, 256}) EXPECT_FALSE(lan_has_secondary(LanDevice{(uint16_t)la, 0, 0, 0, 0})) << la;
}

TEST(LanStatuses, EachVxi11ErrorHasItsVisaStatus) {
  const struct {
    int32_t error;
    ViStatus status;
  } cases[] = {
      {0, VI_SUCCESS},           {1, VI_ERROR_INV_RSRC_NAME}, {3, VI_ERROR_RSRC_NFOUND},  {4, VI_ERROR_INV_OBJECT},
      {5, VI_ERROR_INV_PARAMETER}, {8, VI_ERROR_NSUP_OPER},   {9, VI_ERROR_ALLOC},        {11, VI_ERROR_RSRC_LOCKED},
      {12, VI_ERROR_SESN_NLOCKED}, {15, VI_ERROR_TMO},        {17, VI_ERROR_IO},          {21, VI_ERROR_RSRC_NFOUND},
      {23, VI_ERROR_ABORT},      {2, VI_ERROR_IO},            {-1, VI_ERROR_IO},          {1000, VI_ERROR_IO},
  };
  for (const auto &c : cases) EXPECT_EQ(lan_status_of(c.error), c.status) << c.error;
}

}  // namespace
