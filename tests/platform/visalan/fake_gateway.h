// A small VXI-11 server on 127.0.0.1 for the LAN library's tests: a gateway with a command
// module at gpib0,9 and instruments at gpib0,9,N that answer a few queries, with faults the
// tests switch on (a reply late, never, larger than asked, garbage, a 2 GiB record mark, a
// connection closed mid-call).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum class ReadFault { NONE, SILENT, CLOSE, HUGE_MARK, GARBAGE, LARGER, STALE_FIRST, LATE };

struct FakeGateway {
  // What the command module answers; an empty answer is no answer (the read times out).
  std::string dlist, ladd;
  std::map<int, std::string> info;         // VXI:CONF:INF? per selected logical address
  std::set<std::string> linkable;          // device names create_link accepts (others: error 3)
  uint32_t max_recv = 1024;
  std::atomic<ReadFault> read_fault{ReadFault::NONE};
  std::atomic<int> late_ms{0};             // how late a LATE reply comes
  std::atomic<int> stb{0x10};
  std::function<void()> before_write;      // run at each device_write before it is taken

  // What the tests observe.
  std::mutex lock;
  std::vector<std::string> pieces;   // each device_write's data, with " END" when flagged
  std::vector<uint32_t> procedures;  // every core procedure called, in order
  std::atomic<int> connections{0};
  std::atomic<int> locked_by{0};     // the link id that holds the instruments' lock, 0 for none

  int port = 0;

  // Listens on 127.0.0.1 (with ipv6, on ::1) at a free port; false when it cannot.
  bool Start(bool ipv6 = false);
  // Closes every connection and stops.
  void Stop();
  ~FakeGateway() { Stop(); }

 private:
  struct Link {
    std::string device;
    int selected = -1;        // the command module's VXI:SEL
    std::string message;      // what the device was sent so far
    std::string output;       // what it answers
  };
  void Accept();
  void Serve(int fd);
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> servers_;
  std::vector<int> fds_;
  std::map<int32_t, Link> links_;
  int32_t next_lid_ = 1;
};
