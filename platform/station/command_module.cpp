// The System instrument's SCPI: long and short forms, any case, a leading ':' allowed; the
// answers of one message are joined by ';' and end with a line feed. Numbers are written
// with to_string (integers only), the same in any locale.
#include "platform/station/command_module.h"

#include <cctype>
#include <charconv>
#include "platform/station/inventory.h"

namespace station {
namespace {

// Upper bound on the stored errors: PushError replaces the last entry once this many are waiting,
// so the vector never grows beyond it.
constexpr size_t ERROR_QUEUE_SIZE = 30;
const char IDENTITY[] = "VXM,DMM-STATION SYSTEM,0,1.0";

enum Command {
  CMD_IDN, CMD_RST, CMD_CLS, CMD_OPC, CMD_OPC_Q, CMD_STB, CMD_ESR, CMD_TST, CMD_ERR, CMD_DLIS, CMD_DLAD,
  CMD_DNUM, CMD_LADD, CMD_NUMB, CMD_SEL, CMD_SEL_Q, CMD_INF
};

// Headers in SCPI notation: the upper-case part of a node is its short form.
const struct {
  // Written without the '?', which RunLine strips before matching; the query flag keeps *OPC and
  // *OPC? apart as two rows.
  const char *header;
  bool query;
  Command command;
} kCommands[] = {
    {"*IDN", true, CMD_IDN},
    {"*RST", false, CMD_RST},
    {"*CLS", false, CMD_CLS},
    {"*OPC", false, CMD_OPC},
    {"*OPC", true, CMD_OPC_Q},
    {"*STB", true, CMD_STB},
    {"*ESR", true, CMD_ESR},
    {"*TST", true, CMD_TST},
    {"SYSTem:ERRor", true, CMD_ERR},
    {"SYSTem:ERRor:NEXT", true, CMD_ERR},
    {"VXI:CONFigure:DLISt", true, CMD_DLIS},
    {"VXI:CONFigure:DLADdress", true, CMD_DLAD},
    {"VXI:CONFigure:DNUMber", true, CMD_DNUM},
    {"VXI:CONFigure:LADDress", true, CMD_LADD},
    {"VXI:CONFigure:NUMBer", true, CMD_NUMB},
    {"VXI:SELect", false, CMD_SEL},
    {"VXI:SELect", true, CMD_SEL_Q},
    {"VXI:CONFigure:INFormation", true, CMD_INF},
};

// Zero counts as positive, so 0 gives "+0" and -1 gives "-1".
std::string Signed(long v) { return (v < 0 ? "" : "+") + std::to_string(v); }

// Fills the digits from the right, four bits at a time, so the text always has eight of them: 255
// gives "#H000000FF".
std::string Hex8(unsigned long v) {
  char digits[9];
  for (int i = 7; i >= 0; --i, v >>= 4) digits[i] = "0123456789ABCDEF"[v & 15];
  digits[8] = '\0';
  return std::string("#H") + digits;
}

// One node of a header against one node of the table: its short or its long form.
bool NodeMatches(std::string_view node, std::string_view pattern) {
  // The short form ends at the first lower-case letter: "SYSTem" gives 4, hence "SYST". A node
  // without lower-case letters, such as "*IDN", has one form only. Anything between the two forms,
  // such as "SYSTE", matches neither.
  size_t short_length = 0;
  while (short_length < pattern.size() && !std::islower((unsigned char)pattern[short_length])) ++short_length;
  auto equal = [&](std::string_view form) {
    // Equal lengths are needed before the loop, which indexes both texts with the same i.
    if (node.size() != form.size()) return false;
    for (size_t i = 0; i < node.size(); ++i)
      if (std::toupper((unsigned char)node[i]) != std::toupper((unsigned char)form[i])) return false;
    return true;
  };
  return equal(pattern.substr(0, short_length)) || equal(pattern);
}

// Walks both headers node by node and succeeds only when they end together.
bool HeaderMatches(std::string_view header, std::string_view pattern) {
  if (!header.empty() && header[0] == ':') header.remove_prefix(1);
  for (;;) {
    size_t h = header.find(':'), p = pattern.find(':');
    if (!NodeMatches(header.substr(0, h), pattern.substr(0, p))) return false;
    // npos marks the last node. "SYST:ERR" against "SYSTem:ERRor:NEXT" stops here with h at npos
    // and p not, so a header that is merely a beginning of the pattern does not match.
    if (h == std::string_view::npos || p == std::string_view::npos) return h == p;
    header.remove_prefix(h + 1);
    pattern.remove_prefix(p + 1);
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace((unsigned char)s.front())) s.remove_prefix(1);
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.remove_suffix(1);
  return s;
}

// A logical address parameter: decimal, or #H, #Q, #B based.
bool LogicalAddress(std::string_view text, int *la) {
  int base = 10;
  // A bare "#H" has no digits and is not stripped; from_chars then refuses it at the '#'.
  if (text.size() > 2 && text[0] == '#') {
    char b = (char)std::toupper((unsigned char)text[1]);
    base = b == 'H' ? 16 : b == 'Q' ? 8 : b == 'B' ? 2 : 0;
    if (base == 0) return false;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '+') {
    // from_chars accepts a minus sign but no plus, so the plus has to go first.
    text.remove_prefix(1);
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *la, base);
  // The whole text must be consumed, which refuses "12x". "#HFF" gives 255 and passes, "256" does
  // not. On false *la may already hold the refused number, so the caller must not use it.
  return ec == std::errc() && end == text.data() + text.size() && *la >= 0 && *la <= 255;
}

void PushError(SystemInstrument &s, const char *error) {
  if (s.errors.size() >= ERROR_QUEUE_SIZE) {
    // The newest entry gives way, so the older errors stay readable in order: a 31st error
    // overwrites the 30th, and further ones rewrite the same entry.
    s.errors.back() = "-350,\"Queue overflow\"";
    return;
  }
  s.errors.push_back(error);
}

const char *DeviceClass(const Resource &r) { return r.la == 0 ? "HYB" : r.dmm ? "MSG" : "REG"; }
// Tests in the same order as DeviceClass, address 0 first; the two must stay in step, since DLISt
// answers with the text and INFormation with the number.
int DeviceClassNumber(const Resource &r) { return r.la == 0 ? 4 : r.dmm ? 2 : 3; }

std::string Comment(const Resource &r) {
  if (r.la == 0) return "SYSTEM INSTALLED AT SECONDARY ADDR 0";
  // Only addresses divisible by 8 get a secondary address: 24 gives 3, while a multimeter at 25
  // gets an empty comment.
  if (r.dmm && r.la % 8 == 0 && r.la / 8 <= 31)
    return "MULTIMETER INSTALLED AT SECONDARY ADDR " + std::to_string(r.la / 8);
  return "";
}

// One device of VXI:CONF:DLIS?: n1..n6, c1..c5, s1..s4. The command module at LA 0 is
// every other device's commander.
std::string DeviceListEntry(const Resource &r) {
  return Signed(r.la) + "," + Signed(r.la == 0 ? -1 : 0) + "," + Signed(r.manf_id) + "," + Signed(r.model_code) +
         "," + Signed(r.slot) + "," + Signed(r.slot0_la) + "," + DeviceClass(r) + "," + (r.la == 0 ? "NONE" : "A16") +
         "," + Hex8(0) + "," + Hex8(0) + ",READY,\"\",\"\",\"\",\"" + Comment(r) + "\"";
}

// VXI:CONF:INF?: LA, manufacturer, model, class, address space, A16/A24/A32 offsets and
// sizes, slot, slot-0 LA, subclass, attribute, the comment.
std::string Information(const Resource &r) {
  return Signed(r.la) + "," + Signed(r.manf_id) + "," + Signed(r.model_code) + "," +
         Signed(DeviceClassNumber(r)) + "," + Signed(1) + ",-1,-1,-1,-1,-1,-1," + Signed(r.slot) + "," +
         Signed(r.slot0_la) + ",-1,-1,\"" + Comment(r) + "\"";
}

std::string AddressList() {
  std::string out;
  for (const Resource &r : resources) out += (out.empty() ? "" : ",") + Signed(r.la);
  return out;
}

// Runs one command; an answer is appended to answers.
void Run(SystemInstrument &s, Command c, std::string_view parameter, std::vector<std::string> &answers) {
  bool has_parameter = !parameter.empty();
  bool takes_parameter = c == CMD_DLIS || c == CMD_SEL;
  // Parameters are checked before the switch, so a refused command changes nothing but the error
  // queue.
  if (has_parameter && !takes_parameter) return PushError(s, "-108,\"Parameter not allowed\"");
  int la = -1;
  if (has_parameter && !LogicalAddress(parameter, &la)) return PushError(s, "-224,\"Illegal parameter value\"");
  switch (c) {
    case CMD_IDN: answers.push_back(IDENTITY); break;
    // Resets the selection only; queued errors stay until they are read or *CLS drops them.
    case CMD_RST: s.selected_la = 0; break;
    case CMD_CLS: s.errors.clear(); break;
    case CMD_OPC: break;
    case CMD_OPC_Q: answers.push_back("1"); break;
    // SystemExecute fills the output after the last command, so within a message only the error
    // bit can show here: +0 or +4.
    case CMD_STB: answers.push_back(Signed(SystemStatusByte(s))); break;
    case CMD_ESR: answers.push_back("+0"); break;
    case CMD_TST: answers.push_back("+0"); break;
    case CMD_ERR:
      answers.push_back(s.errors.empty() ? "+0,\"No error\"" : s.errors.front());
      // Each query removes the oldest error, after its text has been copied into the answer.
      if (!s.errors.empty()) s.errors.erase(s.errors.begin());
      break;
    case CMD_DLIS: {
      if (has_parameter) {
        int at = ResourceAt(la);
        if (at < 0) return PushError(s, "-224,\"Illegal parameter value\"");
        answers.push_back(DeviceListEntry(resources[at]));
        break;
      }
      // All devices form a single answer, with ';' between their entries.
      std::string all;
      for (const Resource &r : resources) all += (all.empty() ? "" : ";") + DeviceListEntry(r);
      answers.push_back(all);
      break;
    }
    case CMD_DLAD:
    case CMD_LADD: answers.push_back(AddressList()); break;
    case CMD_DNUM:
    case CMD_NUMB: answers.push_back(Signed((long)resources.size())); break;
    case CMD_SEL:
      if (!has_parameter) return PushError(s, "-109,\"Missing parameter\"");
      // Any address from 0 to 255 is stored, whether or not a device is there; INFormation looks
      // it up and queues -224 if none is.
      s.selected_la = la;
      break;
    case CMD_SEL_Q: answers.push_back(Signed(s.selected_la)); break;
    case CMD_INF: {
      int at = ResourceAt(s.selected_la);
      if (at < 0) return PushError(s, "-224,\"Illegal parameter value\"");
      answers.push_back(Information(resources[at]));
      break;
    }
  }
}

void RunLine(SystemInstrument &s, std::string_view command, std::vector<std::string> &answers) {
  command = Trim(command);
  // Empty commands, as after a trailing ';' or line feed, are skipped without an error.
  if (command.empty()) return;
  size_t space = 0;
  while (space < command.size() && !std::isspace((unsigned char)command[space])) ++space;
  std::string_view header = command.substr(0, space);
  std::string_view parameter = Trim(command.substr(space));
  bool query = !header.empty() && header.back() == '?';
  if (query) header.remove_suffix(1);
  // The query flag must agree too: "*RST?" finds no row and ends as an undefined header.
  for (const auto &entry : kCommands)
    if (entry.query == query && HeaderMatches(header, entry.header)) return Run(s, entry.command, parameter, answers);
  PushError(s, "-113,\"Undefined header\"");
}

}  // namespace

void SystemExecute(SystemInstrument &s, std::string_view message) {
  s.output.clear();  // a new message drops an answer nobody read
  std::vector<std::string> answers;
  size_t start = 0;
  // Runs one step past the end so that a last command without a terminator is executed too.
  for (size_t i = 0; i <= message.size(); ++i) {
    if (i == message.size() || message[i] == ';' || message[i] == '\n') {
      RunLine(s, message.substr(start, i - start), answers);
      start = i + 1;
    }
  }
  for (size_t i = 0; i < answers.size(); ++i) s.output += (i ? ";" : "") + answers[i];
  // A message without answers leaves the output empty, which keeps bit 16 of the status byte
  // clear.
  if (!answers.empty()) s.output += '\n';
}

// 4 means errors are queued, 16 that an answer waits; both together give 20.
int SystemStatusByte(const SystemInstrument &s) { return (s.errors.empty() ? 0 : 4) | (s.output.empty() ? 0 : 16); }

// Drops the unread answer only; the error queue and the selected address survive.
void SystemClear(SystemInstrument &s) { s.output.clear(); }

}  // namespace station
