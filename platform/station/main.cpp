// dmm-station: the simulated VXI station served over VXI-11, as a LAN/GPIB gateway with a
// command module at GPIB address 9. The station is reached through the VISA loader, on the
// simulator beside this program, so DMM_VISA_TRACE shows the session as for any program.
#include <signal.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "platform/station/inventory.h"
#include "platform/station/links.h"
#include "platform/station/options.h"
#include "platform/station/rpcbind.h"
#include "platform/station/server.h"
#include "platform/visa/visa.h"
#include "platform/vxi11/portmap.h"

namespace {

// How long the end waits for connections busy in a reading.
constexpr int END_WAIT_MS = 3000;

int Fail(const std::string &message) {
  std::fprintf(stderr, "dmm-station: %s\n", message.c_str());
  return 1;
}

// The simulator beside this program, whatever the environment names.
void ChooseTheSimulator(const std::string &station) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir = dir.substr(0, dir.rfind('/'));
  }
  setenv("DMM_VISA_LIBRARY", (dir + "/libvisasim.so").c_str(), 1);
  if (station.empty())
    unsetenv("DMM_STATION");
  else
    setenv("DMM_STATION", station.c_str(), 1);
  unsetenv("DMM_VXI11");
}

}  // namespace

int main(int argc, char **argv) {
  station::Options o;
  std::string message;
  if (!station::ParseOptions(argc, argv, &o, &message)) {
    std::fprintf(stderr, "dmm-station: %s\n%s", message.c_str(), station::USAGE);
    return 2;
  }
  if (o.help) {
    std::fputs(station::USAGE, stdout);
    return 0;
  }
  if (!o.station.empty() && access(o.station.c_str(), R_OK) != 0) return Fail("cannot read the station file " + o.station);
  ChooseTheSimulator(o.station);

  // The signals that end the server are taken by the main thread alone; a peer that goes
  // away shows as a failed send, never as SIGPIPE.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);

  if (viOpenDefaultRM(&station::resource_manager) < 0) return Fail("the station cannot be loaded (see above)");
  if (!station::LoadInventory(station::resource_manager, &message)) return Fail(message);

  int core = station::Listen(o.listen, o.port, false, &message);
  if (core < 0) return Fail(message);
  int abort_channel = station::Listen(o.listen, 0, false, &message);
  if (abort_channel < 0) return Fail(message);
  uint16_t port = station::PortOf(core);
  station::abort_port = station::PortOf(abort_channel);
  if (o.portmapper) {
    int tcp = station::Listen(o.listen, vxi11::PMAP_PORT, false, &message);
    int udp = tcp < 0 ? -1 : station::Listen(o.listen, vxi11::PMAP_PORT, true, &message);
    if (udp < 0) return Fail(message);
    station::ServePortmapper(tcp, udp, port);
  }
  station::ServeCore(core);
  station::ServeAbort(abort_channel);
  bool registered = !o.portmapper && station::RegisterWithPortmapper(port);

  std::string host = o.listen, device = station::ExampleDevice();
  std::string direct = "TCPIP0::" + host + "," + std::to_string(port) + "::" + device + "::INSTR";
  if (o.portmapper || registered)
    std::printf("dmm-station: %s:%u, portmapper yes; TCPIP0::%s::%s::INSTR (or %s)\n", host.c_str(), port,
                host.c_str(), device.c_str(), direct.c_str());
  else
    std::printf("dmm-station: %s:%u, portmapper no; %s\n", host.c_str(), port, direct.c_str());
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&ending, &signal_number);
  if (registered) station::UnregisterFromPortmapper();
  bool ended = station::StopServing(END_WAIT_MS);
  // Closing the manager closes every link's session and gives back its locks.
  viClose(station::resource_manager);
  if (!ended) {
    // A connection still busy in a long reading: its thread goes with the process.
    std::fflush(nullptr);
    _exit(0);
  }
  return 0;
}
