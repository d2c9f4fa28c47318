// A fake gateway on 127.0.0.1 named by DMM_VXI11, and the LAN library started afresh on it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/visalan/lan.h"
#include "platform/visa/visa.h"
#include "tests/platform/visalan/fake_gateway.h"

// The station the gateway's command module lists: the slot-0 module, a multimeter at 24
// that can be linked, one at 32 that cannot, a device at 25 without a secondary address,
// and a failed device.
inline const char *kDeviceList =
    "+ 0, -1, + 4095, + 1301, + 0, + 0, HYB, NONE, # H00000000, # H00000000, READY, \"\", \"\", \"\", "
    "\"SYSTEM INSTALLED AT SECONDARY ADDR 0\";"
    "+24,+0,+4095,+579,+3,+0,MSG,A24,#H00200000,#H00001000,READY,\"\",\"\",\"\",\"E1412A\";"
    "+32,+0,+4095,+324,+4,+0,MSG,NONE,#H00000000,#H00000000,READY,\"\",\"\",\"\",\"\";"
    "+25,+0,+4095,+356,+5,+0,REG,A16,#H00000000,#H00000000,READY,\"\",\"\",\"\",\"\";"
    "+ 255, + 0, + 4095, + 65380, -1, + 0, REG, A16, # H00000000, # H00000000, READY, \"\", \"\", \"\", \"CNFG ERROR: 11\"\n";

inline std::string module_name(int port) { return "TCPIP0::127.0.0.1," + std::to_string(port) + "::gpib0,9::INSTR"; }

class LanTest : public ::testing::Test {
 protected:
  FakeGateway gw;
  ViSession rm = VI_NULL;

  void SetUp() override {
    gw.dlist = kDeviceList;
    gw.linkable = {"gpib0,9", "gpib0,9,0", "gpib0,9,3", "inst0"};
    ASSERT_TRUE(gw.Start());
    Use(module_name(gw.port));
  }
  void TearDown() override { lan_restart(); }

  // Starts the library afresh on DMM_VXI11=modules.
  void Use(const std::string &modules) {
    lan_restart();
    setenv("DMM_VXI11", modules.c_str(), 1);
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  }

  ViSession Open(const char *name) {
    ViSession vi = VI_NULL;
    EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_SUCCESS) << name;
    return vi;
  }

  // Writes text, reads the answer into a buffer of size bytes; the read's status in *st.
  static std::string Query(ViSession vi, const std::string &text, ViStatus *st = nullptr, ViUInt32 size = 4096) {
    ViUInt32 n = 0;
    ViStatus w = viWrite(vi, (ViConstBuf)text.data(), (ViUInt32)text.size(), &n);
    if (w != VI_SUCCESS) {
      if (st) *st = w;
      return "";
    }
    std::string buf(size, '\0');
    ViStatus r = viRead(vi, (ViBuf)buf.data(), size, &n);
    if (st) *st = r;
    return buf.substr(0, n);
  }
};
