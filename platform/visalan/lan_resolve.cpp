// A numeric address (IPv4, or IPv6 as a name writes it in brackets) is read at once; a name
// is looked up, for IPv4, on a thread of its own, which the caller stops waiting for at its
// deadline. A lookup given up on ends in its own time and frees what it found; at most
// kMaxLookups run at once, so names that never resolve do not pile up threads.
#include "platform/visalan/lan_resolve.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/vxi11/record.h"

namespace {

constexpr int kMaxLookups = 16;

std::atomic<LanResolver> resolver{nullptr};
std::atomic<int> lookups{0};  // running, given up on or not

// What the lookup thread and its caller share; the one that leaves last frees the result.
struct Lookup {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  bool abandoned = false;
  int rc = 0;
  addrinfo *found = nullptr;
};

addrinfo hints_for_tcp(int family, int flags) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

}  // namespace

void lan_set_resolver(LanResolver r) { resolver = r; }

addrinfo *lan_resolve(const std::string &host, uint16_t port, int64_t deadline, std::string *why) {
  const std::string service = std::to_string(port);
  addrinfo *found = nullptr;
  const addrinfo numeric = hints_for_tcp(AF_UNSPEC, AI_NUMERICHOST | AI_NUMERICSERV);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
  if (rc == 0) return found;
  if (rc != EAI_NONAME) {
    *why = "cannot find the host " + host + ": " + gai_strerror(rc);
    return nullptr;
  }
  auto lookup = std::make_shared<Lookup>();
  if (++lookups > kMaxLookups) {
    --lookups;
    *why = "cannot find the host " + host + ": too many earlier lookups have not ended yet";
    return nullptr;
  }
  LanResolver resolve = resolver.load();
  if (resolve == nullptr) resolve = getaddrinfo;
  try {
    std::thread([lookup, host, service, resolve] {
      const addrinfo hints = hints_for_tcp(AF_INET, AI_NUMERICSERV);
      addrinfo *result = nullptr;
      int status = resolve(host.c_str(), service.c_str(), &hints, &result);
      std::lock_guard<std::mutex> g(lookup->lock);
      lookup->done = true;
      lookup->rc = status;
      lookup->found = status == 0 ? result : nullptr;
      if (lookup->abandoned && lookup->found != nullptr) freeaddrinfo(lookup->found);
      lookup->done_signal.notify_all();
      --lookups;
    }).detach();
  } catch (...) {
    --lookups;
    throw;
  }
  std::unique_lock<std::mutex> g(lookup->lock);
  auto finished = [&] { return lookup->done; };
  if (deadline == vxi11::NO_DEADLINE)
    lookup->done_signal.wait(g, finished);
  else
    lookup->done_signal.wait_for(g, std::chrono::milliseconds(std::max<int64_t>(0, deadline - vxi11::NowMs())), finished);
  if (!lookup->done) {
    lookup->abandoned = true;
    *why = "cannot find the host " + host + ": the lookup did not end within the timeout";
    return nullptr;
  }
  if (lookup->rc != 0) {
    *why = "cannot find the host " + host + ": " + gai_strerror(lookup->rc);
    return nullptr;
  }
  return lookup->found;
}
