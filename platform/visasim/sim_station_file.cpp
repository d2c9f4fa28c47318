// Reads a station file. Only a regular file of at most kMaxStationBytes of UTF-8 is read,
// and every key is checked: a refused file, an unknown key, a missing or out-of-range field
// stops the load with one message naming the file (and the line and the field).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/models/models.h"
#include "platform/visa/status_names.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_scpi.h"
#include "platform/visasim/sim_station.h"

namespace {

struct StationError {
  int line;
  std::string field;
  std::string problem;
};

[[noreturn]] void fail(const YAML::Node &n, const std::string &field, const std::string &problem) {
  throw StationError{n.Mark().line < 0 ? 1 : n.Mark().line + 1, field, problem};
}

std::string scalar(const YAML::Node &n, const std::string &field) {
  if (!n.IsScalar()) fail(n, field, "must be a single value");
  return n.Scalar();
}

// Decimal or 0x-hexadecimal, with an optional sign.
bool parse_integer(const std::string &s, long long *v) {
  const char *p = s.c_str();
  bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!std::isxdigit((unsigned char)*p)) return false;
  errno = 0;
  char *end;
  unsigned long long u = std::strtoull(p, &end, base);
  if (*end != '\0' || errno == ERANGE || u > (1ULL << 40)) return false;
  *v = neg ? -(long long)u : (long long)u;
  return true;
}

long long integer(const YAML::Node &n, const std::string &field, long long lo, long long hi) {
  long long v;
  if (!parse_integer(scalar(n, field), &v)) fail(n, field, "must be an integer");
  if (v < lo || v > hi)
    fail(n, field, std::to_string(v) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

double real(const YAML::Node &n, const std::string &field, double lo, double hi) {
  std::string s = scalar(n, field);
  char *end;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v)) fail(n, field, "must be a number");
  if (v < lo || v > hi) fail(n, field, s + " is out of range");
  return v;
}

// A status: a name such as VI_ERROR_TMO, or its value in hexadecimal or decimal.
ViStatus status(const YAML::Node &n, const std::string &field) {
  std::string s = scalar(n, field);
  ViStatus v;
  if (visa_status_by_name(s, &v)) return v;
  long long i;
  if (!parse_integer(s, &i) || i < INT32_MIN || i > (long long)UINT32_MAX)
    fail(n, field, "must be a VISA status (a name, hexadecimal or decimal)");
  if (i == 0) fail(n, field, "must not be VI_SUCCESS");
  return (ViStatus)(uint32_t)i;
}

void check_keys(const YAML::Node &map, const std::string &where, const std::set<std::string> &allowed) {
  if (!map.IsMap()) fail(map, where, "must be a map of keys");
  std::set<std::string> seen;
  for (auto it = map.begin(); it != map.end(); ++it) {
    std::string key = it->first.IsScalar() ? it->first.Scalar() : "";
    if (!allowed.count(key)) fail(it->first, key, "unknown key in " + where);
    if (!seen.insert(key).second) fail(it->first, key, "given twice");
  }
}

const YAML::Node required(const YAML::Node &map, const char *key) {
  YAML::Node n = map[key];
  if (!n) fail(map, key, "missing");
  return n;
}

struct AttrName {
  const char *name;
  ViAttr attr;
};
const AttrName kAttributes[] = {{"slot", VI_ATTR_SLOT},
                                {"mainframe_la", VI_ATTR_MAINFRAME_LA},
                                {"la", VI_ATTR_VXI_LA},
                                {"model_code", VI_ATTR_MODEL_CODE},
                                {"manufacturer_id", VI_ATTR_MANF_ID}};

// The words of a command fault's kind and of a reply fault.
struct FaultName {
  const char *name;
  int value;
};
const FaultName kFaultKinds[] = {{"error", SIM_FAULT_ERROR},
                                 {"timeout", SIM_FAULT_TIMEOUT},
                                 {"stall", SIM_FAULT_STALL},
                                 {"reply", SIM_FAULT_REPLY}};
const FaultName kReplyFaults[] = {{"empty", SIM_REPLY_EMPTY},
                                  {"garbled", SIM_REPLY_GARBLED},
                                  {"truncated", SIM_REPLY_TRUNCATED},
                                  {"overlong", SIM_REPLY_OVERLONG},
                                  {"wrong_type", SIM_REPLY_WRONG_TYPE}};

// The row of a table of words with that name, or nullptr.
template <typename Row, size_t N>
const Row *by_name(const Row (&rows)[N], const std::string &name) {
  for (const Row &r : rows)
    if (name == r.name) return &r;
  return nullptr;
}

const char *const kSignalKeys[SIM_FUNCTIONS] = {"volt", "volt_ac", "curr", "res", "fres",
                                                "curr_ac", "freq", "per", "volt_ratio"};

bool valid_error_text(const std::string &e) {
  size_t comma = e.find(',');
  long long code;
  return comma != std::string::npos && parse_integer(e.substr(0, comma), &code) && code >= -32768 &&
         code <= 32767 && e.size() >= comma + 3 && e[comma + 1] == '"' && e.back() == '"' &&
         e.size() < SIM_ERROR_TEXT;
}

void read_fault(const YAML::Node &f, SimResource *r) {
  if (!f.IsMap()) fail(f, "faults", "each fault must be a map");
  if (f["open"]) {
    check_keys(f, "an open fault", {"open", "from", "times"});
    r->open_fault = status(f["open"], "open");
    r->open_from = f["from"] ? (int)integer(f["from"], "from", 1, 1000000000) : 1;
    std::string times = f["times"] ? scalar(f["times"], "times") : "forever";
    if (times != "once" && times != "forever") fail(f["times"], "times", "must be once or forever");
    r->open_forever = times == "forever";
  } else if (f["find_next"]) {
    check_keys(f, "a find_next fault", {"find_next"});
    r->find_next_fault = status(f["find_next"], "find_next");
  } else if (f["attribute"]) {
    check_keys(f, "an attribute fault", {"attribute", "status"});
    std::string name = scalar(f["attribute"], "attribute");
    const AttrName *a = by_name(kAttributes, name);
    if (a == nullptr) fail(f["attribute"], "attribute", "'" + name + "' is not slot, mainframe_la, la, model_code or manufacturer_id");
    r->attr_faults.push_back({a->attr, status(required(f, "status"), "status")});
  } else if (f["command"]) {
    check_keys(f, "a command fault", {"command", "kind", "from", "times", "error", "reply"});
    if (!r->is_dmm) fail(f, "command", "needs device: dmm");
    SimCommandFault c{};
    std::string header = scalar(f["command"], "command");
    if (!sim_scpi_resolve(header, &c.command, &c.query))
      fail(f["command"], "command", "'" + header + "' is not a command of the multimeter");
    std::string kind = scalar(required(f, "kind"), "kind");
    const FaultName *k = by_name(kFaultKinds, kind);
    if (k == nullptr) fail(f["kind"], "kind", "must be error, timeout, stall or reply");
    c.kind = (SimFaultKind)k->value;
    if (c.kind == SIM_FAULT_REPLY) {
      if (!c.query) fail(f["command"], "command", "a reply fault needs a query (a header ending in ?)");
      std::string how = scalar(required(f, "reply"), "reply");
      const FaultName *r = by_name(kReplyFaults, how);
      if (r == nullptr) fail(f["reply"], "reply", "must be empty, garbled, truncated, overlong or wrong_type");
      c.reply = (SimReplyFault)r->value;
    } else if (f["reply"]) {
      fail(f["reply"], "reply", "only for kind: reply");
    }
    c.from = f["from"] ? (int)integer(f["from"], "from", 1, 1000000000) : 1;
    std::string times = f["times"] ? scalar(f["times"], "times") : "once";
    if (times != "once" && times != "forever") fail(f["times"], "times", "must be once or forever");
    c.forever = times == "forever";
    c.error = "-222,\"Data out of range\"";
    if (f["error"]) {
      if (c.kind != SIM_FAULT_ERROR) fail(f["error"], "error", "only for kind: error");
      c.error = scalar(f["error"], "error");
      if (!valid_error_text(c.error)) fail(f["error"], "error", "must read like -222,\"Data out of range\"");
    }
    if (r->dmm.faults.size() == (size_t)SIM_MAX_COMMAND_FAULTS)
      fail(f, "command", "at most " + std::to_string(SIM_MAX_COMMAND_FAULTS) + " command faults per multimeter");
    r->dmm.faults.push_back(c);
  } else {
    fail(f, "faults", "a fault is one of open, attribute, command or find_next");
  }
}

SimResource read_resource(const YAML::Node &e, std::set<std::string> *seen) {
  check_keys(e, "a resource",
             {"descriptor", "slot", "mainframe_la", "la", "model_code", "manufacturer_id", "device",
              "identity", "signal", "noise", "reading_time", "reset_function", "self_test_code",
              "faults", "find_next"});
  SimResource r{};
  YAML::Node d = required(e, "descriptor");
  r.descriptor = scalar(d, "descriptor");
  RsrcName parsed;
  if (r.descriptor.size() >= VI_FIND_BUFLEN || !rsrc_name_parse(r.descriptor.c_str(), &parsed))
    fail(d, "descriptor", "'" + r.descriptor + "' is not a resource descriptor");
  if (!seen->insert(parsed.canonical).second) fail(d, "descriptor", "'" + r.descriptor + "' given twice");
  r.canonical = parsed.canonical;
  r.intf_type = parsed.intf_type;
  r.intf_num = parsed.intf_num;
  r.slot = (ViUInt16)integer(required(e, "slot"), "slot", -1, 65535);
  r.mainframe_la = (ViUInt16)integer(required(e, "mainframe_la"), "mainframe_la", -1, 65535);
  r.la = (ViUInt16)integer(required(e, "la"), "la", -1, 65535);
  r.model_code = (ViUInt16)integer(required(e, "model_code"), "model_code", 0, 0xFFFF);
  r.manf_id = e["manufacturer_id"] ? (ViUInt16)integer(e["manufacturer_id"], "manufacturer_id", 0, 0xFFFF) : 0xFFF;
  if (e["device"]) {
    std::string dev = scalar(e["device"], "device");
    if (dev != "dmm") fail(e["device"], "device", "the only simulated device is dmm");
    r.is_dmm = true;
  }
  r.dmm = sim_default_dmm(r.model_code);
  // The identity defaults to the model the model code stands for.
  if (r.is_dmm) r.dmm.identity = sim_identity(r.model_code, r.la, nullptr);
  for (const char *key : {"identity", "signal", "noise", "reading_time", "reset_function", "self_test_code"})
    if (e[key] && !r.is_dmm) fail(e[key], key, "needs device: dmm");
  if (e["identity"]) {
    r.dmm.identity = scalar(e["identity"], "identity");
    if (r.dmm.identity.size() > 200 || r.dmm.identity.find_first_of("\n;") != std::string::npos)
      fail(e["identity"], "identity", "must be one line of at most 200 characters without ';'");
  }
  if (YAML::Node s = e["signal"]) {
    check_keys(s, "signal", std::set<std::string>(std::begin(kSignalKeys), std::end(kSignalKeys)));
    for (int f = 0; f < SIM_FUNCTIONS; ++f)
      if (s[kSignalKeys[f]]) r.dmm.signal[f] = real(s[kSignalKeys[f]], kSignalKeys[f], -1e12, 1e12);
  }
  if (e["noise"]) r.dmm.noise = real(e["noise"], "noise", 0, 1e9);
  if (e["reading_time"]) r.dmm.reading_time = real(e["reading_time"], "reading_time", 0, 3600);
  if (e["reset_function"]) {
    std::string name = scalar(e["reset_function"], "reset_function");
    if (!sim_function_by_name(name, &r.dmm.reset_function) || !sim_model_has_function(r.model_code, r.dmm.reset_function))
      fail(e["reset_function"], "reset_function", "'" + name + "' is not a function of the model (VOLT, VOLT:AC, CURR, RES, FRES, ...)");
  }
  if (e["self_test_code"]) r.dmm.self_test_code = (int)integer(e["self_test_code"], "self_test_code", -32768, 32767);
  if (e["find_next"]) r.find_next_fault = status(e["find_next"], "find_next");
  if (YAML::Node fs = e["faults"]) {
    if (!fs.IsSequence()) fail(fs, "faults", "must be a list");
    for (const YAML::Node &f : fs) read_fault(f, &r);
  }
  return r;
}

SimStation read_station(const YAML::Node &root) {
  if (!root.IsMap()) fail(root, "resources", "the file must be a map with the key resources");
  check_keys(root, "the station", {"resources", "find_next"});
  SimStation st{};
  YAML::Node list = required(root, "resources");
  if (!list.IsSequence()) fail(list, "resources", "must be a list");
  std::set<std::string> seen;
  for (const YAML::Node &e : list) st.resources.push_back(read_resource(e, &seen));
  if (root["find_next"]) st.find_next_fault = status(root["find_next"], "find_next");
  return st;
}

// Large enough for 100,000 multimeters described with every key (about 530 bytes each),
// small enough to refuse /dev/zero-like files before memory runs out.
constexpr off_t kMaxStationBytes = 64 << 20;

// The length of the UTF-8 sequence at s[i], or 0 where none starts. Overlong forms,
// surrogates and code points beyond U+10FFFF are none.
size_t utf8_length(const std::string &s, size_t i) {
  const unsigned char c = (unsigned char)s[i];
  if (c < 0x80) return 1;
  size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = (unsigned char)s[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return length;
}

// Where the text stops being UTF-8, or npos.
size_t first_bad_utf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_length(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string::npos;
}

int line_at(const std::string &s, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset; ++i) line += s[i] == '\n';
  return line;
}

// Texts taken from the file or its name (keys, values, the parser's own words) may hold
// line breaks, other control characters (C0, DEL, C1) or bytes that are not UTF-8: each
// such byte is shown as \xNN, so that the message stays one line of text.
std::string shown(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = (unsigned char)s[i];
    size_t n = utf8_length(s, i);
    const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && n == 2 && (unsigned char)s[i + 1] < 0xA0);
    if (n > 0 && !control) {
      out.append(s, i, n);
    } else {
      if (n == 0) n = 1;
      for (size_t k = 0; k < n; ++k) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", (unsigned char)s[i + k]);
        out += hex;
      }
    }
    i += n;
  }
  return out;
}

struct FileKind {
  mode_t kind;
  const char *name;
};
const FileKind kFileKinds[] = {{S_IFDIR, "a directory"},
                               {S_IFIFO, "a FIFO"},
                               {S_IFCHR, "a character device"},
                               {S_IFBLK, "a block device"},
                               {S_IFSOCK, "a socket"}};

// Why a file of this mode is no station file, or nullptr for a regular file.
const char *not_a_file(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  for (const FileKind &k : kFileKinds)
    if ((mode & S_IFMT) == k.kind) return k.name;
  return "no regular file";
}

std::string too_large(long long size) {
  return "too large (" + std::to_string(size) + " bytes; a station file has at most " +
         std::to_string((long long)kMaxStationBytes) + ")";
}

// The whole file, or false with the reason. Nothing but a regular file is opened, and that
// without blocking; reading stops past the size limit whatever the file claims.
bool read_station_file(const std::string &path, std::string *text, std::string *why, bool *unreadable) {
  *unreadable = true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = std::string("cannot read the station file: ") + std::strerror(errno);
    return false;
  }
  if (const char *kind = not_a_file(st.st_mode)) {
    *why = std::string("not a regular file but ") + kind;
    return false;
  }
  *unreadable = false;
  if (st.st_size > kMaxStationBytes) {
    *why = too_large(st.st_size);
    return false;
  }
  *unreadable = true;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0 || not_a_file(st.st_mode)) {
    *why = fd < 0 ? std::string("cannot read the station file: ") + std::strerror(errno)
                  : "not a regular file any more";
    if (fd >= 0) close(fd);
    return false;
  }
  text->clear();
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text->append(chunk, size_t(n));
    if (text->size() > size_t(kMaxStationBytes)) break;
  }
  const int error = errno;
  close(fd);
  if (n < 0) {
    *why = std::string("cannot read the station file: ") + std::strerror(error);
    return false;
  }
  *unreadable = false;
  if (text->size() > size_t(kMaxStationBytes)) {
    *why = too_large((long long)text->size()) + " and growing";
    return false;
  }
  return true;
}

}  // namespace

ViStatus sim_load_station(const std::string &path, SimStation *out, std::string *message) {
  std::string text, why;
  bool unreadable;
  if (!read_station_file(path, &text, &why, &unreadable)) {
    *message = "visasim: " + shown(path) + ": " + why;
    return unreadable ? VI_ERROR_SYSTEM_ERROR : VI_ERROR_INV_SETUP;
  }
  return sim_parse_station(text, path, out, message);
}

ViStatus sim_parse_station(const std::string &text, const std::string &name, SimStation *out,
                           std::string *message) {
  const auto at = [&](int line, const std::string &what) {
    *message = "visasim: " + shown(name) + ":" + std::to_string(line) + ": " + shown(what);
    return VI_ERROR_INV_SETUP;
  };
  const size_t bad = first_bad_utf8(text);
  if (bad != std::string::npos) return at(line_at(text, bad), "not UTF-8 text");
  try {
    *out = read_station(YAML::Load(text));
    return VI_SUCCESS;
  } catch (const StationError &e) {
    return at(e.line, e.field + ": " + e.problem);
  } catch (const YAML::DeepRecursion &e) {
    return at(e.mark.line < 0 ? 1 : e.mark.line + 1,
              "nested too deeply (" + std::to_string(e.depth()) + " levels)");
  } catch (const YAML::Exception &e) {
    return at(e.mark.line < 0 ? 1 : e.mark.line + 1, "yaml: " + e.msg);
  }
}
