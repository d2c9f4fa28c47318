// A search asks each command module through a link of its own, which it closes afterwards.
#include "platform/visalan/lan_modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>

#include "platform/visalan/lan_link.h"
#include "platform/visa/status_names.h"
#include "platform/visa/trace.h"

namespace {

// The longest answer a command module may give to a query: a full mainframe's device list
// is some 30 KiB.
constexpr size_t kMaxAnswer = 256 * 1024;

std::string status_text(ViStatus st) {
  const char *name = visa_status_name(st);
  return name ? name : std::to_string(st);
}

// Sends command with END; for a query, reads the answer up to END into *answer, within
// the module's timeout however the server splits it.
ViStatus ask(LanLink *link, const std::string &command, std::string *answer, std::string *why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kModuleTimeoutMs);
  std::string line = command + "\n";
  size_t sent = 0;
  while (sent < line.size()) {
    size_t piece = std::min(line.size() - sent, lan_link_max_write(link)), written = 0;
    ViStatus st = lan_link_write(link, line.data() + sent, piece, sent + piece == line.size(), kModuleTimeoutMs, &written);
    if (st >= 0 && written == 0) st = VI_ERROR_IO;
    if (st < 0) {
      *why = command + ": the command was not taken (" + status_text(st) + ")";
      return st;
    }
    sent += written;
  }
  if (answer == nullptr) return VI_SUCCESS;
  answer->clear();
  char buf[16384];
  for (;;) {
    size_t got = 0;
    uint32_t reason = 0;
    ViStatus st = lan_link_read(link, buf, sizeof buf, -1, kModuleTimeoutMs, &got, &reason);
    if (st >= 0 && !(reason & kReasonEnd) && std::chrono::steady_clock::now() > deadline) st = VI_ERROR_TMO;
    if (st >= 0 && answer->size() + got > kMaxAnswer) st = VI_ERROR_IO;
    if (st < 0) {
      *why = command + ": no answer (" + status_text(st) + ")";
      return st;
    }
    answer->append(buf, got);
    if (reason & kReasonEnd) return VI_SUCCESS;
  }
}

// The devices of VXI:CONF:DLIS?.
ViStatus device_list(LanLink *link, std::vector<LanDevice> *out, std::string *why) {
  std::string answer;
  ViStatus st = ask(link, "VXI:CONF:DLIS?", &answer, why);
  if (st < 0) return st;
  std::vector<std::string> notes;
  bool any = lan_parse_device_list(answer, out, &notes);
  for (const std::string &n : notes) lan_note("VXI:CONF:DLIS?: " + n);
  if (any) return VI_SUCCESS;
  *why = "VXI:CONF:DLIS?: no device in the answer";
  return VI_ERROR_IO;
}

// The devices of VXI:CONF:LADD?, each from VXI:SEL and VXI:CONF:INF?; one that does not
// answer is left out.
ViStatus device_by_device(LanLink *link, std::vector<LanDevice> *out, std::string *why) {
  std::string answer;
  ViStatus st = ask(link, "VXI:CONF:LADD?", &answer, why);
  if (st < 0) return st;
  std::vector<uint16_t> addresses;
  if (!lan_parse_addresses(answer, &addresses)) {
    *why = "VXI:CONF:LADD?: the answer is no list of logical addresses";
    return VI_ERROR_IO;
  }
  out->clear();
  for (uint16_t la : addresses) {
    const std::string select = "VXI:SEL " + std::to_string(la);
    LanDevice d{};
    std::string info, reason;
    if (ask(link, select, nullptr, &reason) >= 0 && ask(link, "VXI:CONF:INF?", &info, &reason) >= 0 &&
        lan_parse_device_info(info, &d, &reason))
      out->push_back(d);
    else
      lan_note(select + " left out: " + reason);
    if (lan_link_broken(link)) break;
  }
  return VI_SUCCESS;
}

}  // namespace

ViStatus lan_module_devices(const LanAddress &module, std::vector<LanDevice> *out, std::string *why) {
  LanLink *link = nullptr;
  ViStatus st = lan_link_open(module, false, 0, kModuleTimeoutMs, &link, why);
  if (st < 0) return st;
  std::string first;
  st = device_list(link, out, &first);
  if (st < 0) {
    lan_note(first + "; asking device by device");
    if (lan_link_broken(link)) {
      lan_link_close(link);
      link = nullptr;
      st = lan_link_open(module, false, 0, kModuleTimeoutMs, &link, why);
    }
    if (st >= 0 || link != nullptr) st = device_by_device(link, out, why);
    if (st < 0) *why = first + "; " + *why;
  }
  if (link != nullptr) lan_link_close(link);
  return st;
}

LanAddress lan_instrument_address(const LanAddress &module, unsigned la) {
  LanAddress a = module;
  // gpibN,PAD of the module's name, whatever secondary address it was written with.
  size_t first = a.device.find(',');
  size_t second = first == std::string::npos ? std::string::npos : a.device.find(',', first + 1);
  if (second != std::string::npos) a.device.resize(second);
  a.device += "," + std::to_string(la / 8);
  return a;
}

namespace {

// The loader's trace when the loader loaded this library; none when a program loaded it itself.
trace::SharedNote loader_note() {
  static const auto note = reinterpret_cast<trace::SharedNote>(dlsym(RTLD_DEFAULT, trace::SHARED_NOTE));
  return note;
}

}  // namespace

void lan_trace_open() {
  if (loader_note() == nullptr) trace::Open();
}

void lan_note(const std::string &text) {
  if (trace::SharedNote note = loader_note()) note("visalan", text.c_str());
  else trace::Note("visalan", text.c_str());
}
