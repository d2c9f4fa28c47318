// Discovery through the command modules of DMM_VXI11, and the sessions' VXI attributes.
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/visalan/lan_resolve.h"
#include "tests/platform/visalan/lan_fixture.h"

namespace {

// Collects the descriptors in the order the library gives them: the first comes from viFindRsrc
// itself, the other count - 1 from viFindNext. One more viFindNext must answer
// VI_ERROR_RSRC_NFOUND, so a count that is too small fails the test as well. A failing search
// returns an empty vector before the list is touched, with its status in *st when st is given.
std::vector<std::string> Find(ViSession rm, const char *expr, ViStatus *st = nullptr) {
  ViFindList list = VI_NULL;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  std::vector<std::string> found;
  ViStatus s = viFindRsrc(rm, expr, &list, &count, desc);
  if (st) *st = s;
  if (s < 0) return found;
  found.push_back(desc);
  for (ViUInt32 i = 1; i < count; ++i) {
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    found.push_back(desc);
  }
  EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
  viClose(list);
  return found;
}

// This process's lines of the trace that DMM_VISA_TRACE names.
std::string OwnTrace() {
  const char *path = std::getenv("DMM_VISA_TRACE");
  // Without a trace there is nothing to find, so a test that looks for a line in it fails instead
  // of passing unseen.
  if (path == nullptr) return "";
  std::ifstream in(path);
  // The space after the number keeps process 12 from taking the lines of process 123 too.
  std::string line, own, pid = std::to_string(getpid()) + " ";
  while (std::getline(in, line))
    if (line.rfind(pid, 0) == 0) own += line + "\n";
  return own;
}

// A port nobody listens on: one the system gave and took back.
int DeadPort() {
  FakeGateway gone;
  EXPECT_TRUE(gone.Start());
  int port = gone.port;
  gone.Stop();
  return port;
}

// kDeviceList has five entries and three are found. A secondary address is the logical address
// divided by 8, so 0, 24 and 32 have 0, 3 and 4, while 25 and 255 are not multiples of 8. 32 is
// found although gpib0,9,4 is not linkable: a search needs no link to the instrument.
TEST_F(LanTest, TheMainframesInstrumentsWithASecondaryAddressAreFoundInTheModulesOrder) {
  EXPECT_EQ(Find(rm, "?*VXI[0-9]*::?*INSTR"),
            (std::vector<std::string>{"GPIB-VXI0::0::INSTR", "GPIB-VXI0::24::INSTR", "GPIB-VXI0::32::INSTR"}));
  EXPECT_EQ(Find(rm, "GPIB-VXI?*::24::INSTR"), (std::vector<std::string>{"GPIB-VXI0::24::INSTR"}));
  ViStatus st;
  EXPECT_TRUE(Find(rm, "ASRL?*", &st).empty());
  EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);
  // An unclosed bracket is a malformed expression, which has a status of its own, apart from a
  // valid one that matches nothing.
  EXPECT_TRUE(Find(rm, "[", &st).empty());
  EXPECT_EQ(st, VI_ERROR_INV_EXPR);
}

// Both sessions must report their entry in kDeviceList: "+24,+0,+4095,+579,+3" gives address 24,
// manufacturer 4095, model 579 and slot 3. The gateway links gpib0,9,3 but not gpib0,9,4, so the
// case of 32 shows that opening and reading attributes work without the instrument's own link.
TEST_F(LanTest, AnInstrumentsAttributesAreTheCommandModulesEvenWhenItCannotBeLinked) {
  struct Expected {
    const char *name;
    ViInt16 la, slot, mainframe;
    ViUInt16 model;
  } cases[] = {{"GPIB-VXI0::24::INSTR", 24, 3, 0, 579}, {"GPIB-VXI0::32::INSTR", 32, 4, 0, 324}};
  for (const Expected &c : cases) {
    ViSession vi = Open(c.name);
    // Each variable starts at a value no case expects, such as -2 and 9 where 0 is right, so a
    // call that reports success and stores nothing is caught.
    ViInt16 la = 0, slot = 0, mainframe = -2;
    ViUInt16 model = 0, manf = 0, type = 0, num = 9;
    char name[VI_FIND_BUFLEN];
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_VXI_LA, &la), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MAINFRAME_LA, &mainframe), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MODEL_CODE, &model), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MANF_ID, &manf), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_NUM, &num), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
    EXPECT_EQ((std::vector<int>{la, slot, mainframe, model, manf, type, num}),
              (std::vector<int>{c.la, c.slot, c.mainframe, c.model, 4095, VI_INTF_GPIB_VXI, 0}))
        << c.name;
    EXPECT_STREQ(name, c.name);
  }
  // The one behind 32 cannot be linked: it says so when it is first talked to.
  ViSession dead = Open("GPIB-VXI0::32::INSTR");
  ViStatus st;
  Query(dead, "*IDN?\n", &st);
  EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(Query(Open("GPIB-VXI0::24::INSTR"), "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
}

// Each name fails for a reason of its own: 25 and 255 are listed but have no secondary address, 40
// would have 5 but is not listed, GPIB-VXI1 needs a second entry in DMM_VXI11, and VXI0 is another
// kind of interface.
TEST_F(LanTest, OnlyListedLogicalAddressesWithASecondaryAddressOpen) {
  for (const char *name : {"GPIB-VXI0::25::INSTR", "GPIB-VXI0::255::INSTR", "GPIB-VXI0::40::INSTR", "GPIB-VXI1::24::INSTR",
                           "VXI0::24::INSTR"}) {
    // Not VI_NULL to begin with, so the check below proves that a failed viOpen clears the handle.
    ViSession vi = 7;
    EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND) << name;
    EXPECT_EQ(vi, VI_NULL);
  }
  ViSession vi;
  // An address that is not a number makes the name itself invalid, which is told apart from a
  // valid name that is not there.
  EXPECT_EQ(viOpen(rm, "GPIB-VXI0::x::INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
}

// With dlist empty the read of the list times out, and the same result has to come from two other
// answers: the addresses in ladd, then the entry of gw.info for each address once it is selected.
TEST_F(LanTest, AModuleWithoutTheDeviceListIsAskedDeviceByDevice) {
  gw.dlist = "";  // no answer, as an older module gives none
  gw.ladd = "+0,+24,+40\n";
  gw.info[0] = "+0,+4095,+1301,+4,+0,-1,-1,-1,-1,-1,-1,+0,+0,-1,-1,\"SYSTEM\"\n";
  // The sign and the number may be apart, so "+ 24" has to read as 24. The slot is the twelfth
  // value, + 3, which comes out right only when the -1 fields before it are counted.
  gw.info[24] = "+ 24, + 4095, + 579, + 2, + 2, -1, + 2097152, -1, -1, + 4096, -1, + 3, + 0, -1, -1, \"E1412A\"\n";
  // 40 gives no information: it is left out.
  EXPECT_EQ(Find(rm, "?*"), (std::vector<std::string>{"GPIB-VXI0::0::INSTR", "GPIB-VXI0::24::INSTR"}));
  ViInt16 slot = 0;
  EXPECT_EQ(viGetAttribute(Open("GPIB-VXI0::24::INSTR"), VI_ATTR_SLOT, &slot), VI_SUCCESS);
  EXPECT_EQ(slot, 3);
  EXPECT_NE(OwnTrace().find("VXI:SEL 40 left out"), std::string::npos) << OwnTrace();
}

// The interface number is the module's place in DMM_VXI11, counted from 0 with unreachable modules
// included. The live module is second, so it is GPIB-VXI1 with number 1, and names do not shift
// when another module is down.
TEST_F(LanTest, AnUnreachableModuleIsSkippedAndNoneReachableIsNotFoundWithTheReasonInTheTrace) {
  int dead = DeadPort();
  Use(module_name(dead) + ";" + module_name(gw.port));
  EXPECT_EQ(Find(rm, "?*::24::INSTR"), (std::vector<std::string>{"GPIB-VXI1::24::INSTR"}));
  ViUInt16 num = 0;
  EXPECT_EQ(viGetAttribute(Open("GPIB-VXI1::24::INSTR"), VI_ATTR_INTF_NUM, &num), VI_SUCCESS);
  EXPECT_EQ(num, 1);

  Use(module_name(dead));
  ViStatus st;
  Find(rm, "?*", &st);
  EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);
  std::string trace = OwnTrace();
  EXPECT_NE(trace.find("GPIB-VXI0 (" + module_name(dead) + ") skipped: cannot connect to 127.0.0.1:" +
                       std::to_string(dead) + ": "),  // and the system's reason, in the locale's words
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("no command module could be reached"), std::string::npos) << trace;
}

TEST_F(LanTest, TheModulesAreAskedAtOnceAndListedInTheirOrder) {
  // Each module answers only once all of them have been asked: asked one after another,
  // the first would time out waiting for the others.
  FakeGateway second, third;
  std::mutex m;
  std::condition_variable all_asked;
  int asked = 0;
  for (FakeGateway *g : {&gw, &second, &third}) {
    g->linkable = {"gpib0,9"};
    g->dlist = "+0,+0,+4095,+1301,+0,+0,HYB,NONE,#H0,#H0,READY,\"\",\"\",\"\",\"\";"
               "+24,+0,+4095,+579,+3,+0,MSG,A24,#H0,#H0,READY,\"\",\"\",\"\",\"\"\n";
    // The hook runs on the gateways' own threads and acts as a barrier. It runs at every
    // device_write, but once asked has reached 3 the condition stays true and later writes pass
    // without waiting.
    g->before_write = [&] {
      std::unique_lock<std::mutex> l(m);
      ++asked;
      all_asked.notify_all();
      // Waiting gives up m, which lets the other gateways' hooks in to count themselves. The 10 s
      // limit keeps a run that asks one by one from hanging for good.
      all_asked.wait_for(l, std::chrono::seconds(10), [&] { return asked >= 3; });
    };
  }
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(third.Start());
  Use(module_name(gw.port) + ";" + module_name(second.port) + ";" + module_name(third.port));
  // The order is that of DMM_VXI11, whichever module answers first.
  EXPECT_EQ(Find(rm, "?*::24::INSTR"),
            (std::vector<std::string>{"GPIB-VXI0::24::INSTR", "GPIB-VXI1::24::INSTR", "GPIB-VXI2::24::INSTR"}));
  // The hooks refer to m, all_asked and asked, which are destroyed before second and third, and gw
  // outlives the test body. All three gateways must therefore stop while these locals still exist.
  for (FakeGateway *g : {&gw, &second, &third}) g->Stop();
}

// A TCPIP name leads straight to a device of the server, with the port after a comma. No command
// module describes it, so the five attributes that come from a module's list are unsupported here.
TEST_F(LanTest, ALanInstrumentOpensByItsNameAndHasNoVxiAttributes) {
  std::string name = "TCPIP0::127.0.0.1," + std::to_string(gw.port) + "::inst0::INSTR";
  ViSession vi = Open(name.c_str());
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  ViInt16 value;
  for (ViAttr attr : {VI_ATTR_VXI_LA, VI_ATTR_SLOT, VI_ATTR_MAINFRAME_LA, VI_ATTR_MODEL_CODE, VI_ATTR_MANF_ID})
    EXPECT_EQ(viGetAttribute(vi, attr, &value), VI_ERROR_NSUP_ATTR) << attr;
  ViUInt16 type = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
  EXPECT_EQ(type, VI_INTF_TCPIP);
  // A device the gateway does not know, and a host where nothing listens, do not open.
  std::string unknown = "TCPIP0::127.0.0.1," + std::to_string(gw.port) + "::gpib0,9,7::INSTR";
  std::string nobody = "TCPIP0::127.0.0.1," + std::to_string(DeadPort()) + "::inst0::INSTR";
  for (const std::string &n : {unknown, nobody}) {
    ViSession none = 7;
    EXPECT_EQ(viOpen(rm, n.c_str(), VI_NO_LOCK, 0, &none), VI_ERROR_RSRC_NFOUND) << n;
    EXPECT_EQ(none, VI_NULL);
  }
}

TEST_F(LanTest, AnIpv6HostInBracketsIsReached) {
  FakeGateway v6;
  v6.dlist = kDeviceList;
  v6.linkable = {"gpib0,9", "gpib0,9,3", "inst0"};
  if (!v6.Start(true)) GTEST_SKIP() << "no IPv6 loopback address ::1 here";
  // The brackets keep the colons of the address apart from the "::" that separates the parts of a
  // resource name.
  const std::string host = "TCPIP0::[::1]," + std::to_string(v6.port);
  Use(host + "::gpib0,9::INSTR");
  EXPECT_EQ(Find(rm, "?*::24::INSTR"), (std::vector<std::string>{"GPIB-VXI0::24::INSTR"}));
  EXPECT_EQ(Query(Open("GPIB-VXI0::24::INSTR"), "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  ViSession vi = Open((host + "::inst0::INSTR").c_str());
  EXPECT_EQ(Query(vi, "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  char name[VI_FIND_BUFLEN] = "";
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_EQ(std::string(name), host + "::inst0::INSTR");
  ViUInt16 type = 0;
  EXPECT_EQ(viParseRsrc(rm, (host + "::inst0::INSTR").c_str(), &type, nullptr), VI_SUCCESS);
  EXPECT_EQ(type, VI_INTF_TCPIP);
  v6.Stop();
  Use(host + "::gpib0,9::INSTR");
  ViStatus st;
  Find(rm, "?*", &st);
  EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);
  EXPECT_NE(OwnTrace().find("cannot connect to [::1]:" + std::to_string(v6.port) + ": "), std::string::npos)
      << OwnTrace();
}

// A resolver that answers only when the test lets it (or after 20 s), as a name server
// that does not answer would.
std::mutex resolver_lock;
std::condition_variable resolver_signal;
// The resolver is passed as a plain function, which cannot capture anything, so its state is
// global. The test sets the first flag and HeldResolver the second, both under resolver_lock.
bool resolver_released = false, resolver_returned = false;

int HeldResolver(const char *, const char *service, const addrinfo *hints, addrinfo **found) {
  std::unique_lock<std::mutex> l(resolver_lock);
  resolver_signal.wait_for(l, std::chrono::seconds(20), [] { return resolver_released; });
  int rc = getaddrinfo("127.0.0.1", service, hints, found);
  resolver_returned = true;
  resolver_signal.notify_all();
  return rc;
}

TEST_F(LanTest, AHostNameIsLookedUpWithinTheCallsDeadline) {
  const std::string port = std::to_string(gw.port);
  EXPECT_EQ(Query(Open(("TCPIP0::localhost," + port + "::inst0::INSTR").c_str()), "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");

  lan_set_resolver(HeldResolver);
  const std::string held = "TCPIP0::held.invalid," + port + "::inst0::INSTR";
  ViSession vi = 7;
  // Nothing has released the resolver yet, so the lookup is still held on another thread when
  // viOpen gives up on it.
  EXPECT_EQ(viOpen(rm, held.c_str(), VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(vi, VI_NULL);
  EXPECT_NE(OwnTrace().find("cannot find the host held.invalid: the lookup did not end within the timeout"),
            std::string::npos)
      << OwnTrace();
  // The lookup given up on ends later on its own, and a numeric address never waits for one.
  const std::string numeric = "TCPIP0::127.0.0.1," + port + "::inst0::INSTR";
  EXPECT_EQ(Query(Open(numeric.c_str()), "*IDN?\n"), "FAKE,DMM-579,0,1.0\n");
  {
    std::unique_lock<std::mutex> l(resolver_lock);
    resolver_released = true;
    resolver_signal.notify_all();
    // The wait lets go of resolver_lock so that HeldResolver can wake and finish. The test stays
    // until it has, so the lookup is not left waiting when the resolver is replaced.
    EXPECT_TRUE(resolver_signal.wait_for(l, std::chrono::seconds(20), [] { return resolver_returned; }));
  }
  lan_set_resolver(nullptr);
}

// Needs no gateway, since the port 99999 is above 65535 and the entry is refused before any
// connection.
TEST(LanSetup, AMalformedDmmVxi11IsRefusedAtEveryOpenWithOneLine) {
  lan_restart();
  setenv("DMM_VXI11", "TCPIP0::gw.example,99999::gpib0,9::INSTR", 1);
  testing::internal::CaptureStderr();
  ViSession rm = 7;
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  EXPECT_EQ(rm, VI_NULL);
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  // The whole of stderr is compared after two failed opens, so a message repeated by the second
  // would fail here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "visalan: DMM_VXI11 entry 1 \"TCPIP0::gw.example,99999::gpib0,9::INSTR\": the port 99999 is not a number in "
            "1-65535\n");
  lan_restart();
}

}  // namespace
