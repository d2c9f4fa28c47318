// Reads a station file. Every key is checked: an unknown key, a missing or out-of-range
// field stops the load with one message naming the file, the line and the field.
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/visa/rsrc_name.h"
#include "platform/visa/sim_scpi.h"
#include "platform/visa/sim_station.h"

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
  if (sim_status_by_name(s, &v)) return v;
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

const char *const kSignalKeys[SIM_FUNCTIONS] = {"volt", "volt_ac", "curr", "res", "fres"};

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
    const AttrName *a = nullptr;
    for (const AttrName &k : kAttributes)
      if (name == k.name) a = &k;
    if (a == nullptr) fail(f["attribute"], "attribute", "'" + name + "' is not slot, mainframe_la, la, model_code or manufacturer_id");
    r->attr_faults.push_back({a->attr, status(required(f, "status"), "status")});
  } else if (f["command"]) {
    check_keys(f, "a command fault", {"command", "kind", "from", "times", "error"});
    if (!r->is_dmm) fail(f, "command", "needs device: dmm");
    SimCommandFault c{};
    std::string header = scalar(f["command"], "command");
    if (!sim_scpi_resolve(header, &c.command, &c.query))
      fail(f["command"], "command", "'" + header + "' is not a command of the multimeter");
    std::string kind = scalar(required(f, "kind"), "kind");
    if (kind == "error") c.kind = SIM_FAULT_ERROR;
    else if (kind == "timeout") c.kind = SIM_FAULT_TIMEOUT;
    else fail(f["kind"], "kind", "must be error or timeout");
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
  r.dmm = sim_default_dmm();
  if (r.is_dmm) {
    // The identity defaults to the model the model code stands for.
    const char *model = (r.model_code & 0xFFF) == 579 ? "HP E1412A" : (r.model_code & 0xFFF) == 356 ? "BK-9" : "VK-9";
    r.dmm.identity = std::string("VXM,") + model + "," + std::to_string(10000 + r.la) + ",1.0";
  }
  for (const char *key : {"identity", "signal", "noise", "reading_time", "reset_function", "self_test_code"})
    if (e[key] && !r.is_dmm) fail(e[key], key, "needs device: dmm");
  if (e["identity"]) {
    r.dmm.identity = scalar(e["identity"], "identity");
    if (r.dmm.identity.size() > 200 || r.dmm.identity.find_first_of("\n;") != std::string::npos)
      fail(e["identity"], "identity", "must be one line of at most 200 characters without ';'");
  }
  if (YAML::Node s = e["signal"]) {
    check_keys(s, "signal", {"volt", "volt_ac", "curr", "res", "fres"});
    for (int f = 0; f < SIM_FUNCTIONS; ++f)
      if (s[kSignalKeys[f]]) r.dmm.signal[f] = real(s[kSignalKeys[f]], kSignalKeys[f], -1e12, 1e12);
  }
  if (e["noise"]) r.dmm.noise = real(e["noise"], "noise", 0, 1e9);
  if (e["reading_time"]) r.dmm.reading_time = real(e["reading_time"], "reading_time", 0, 3600);
  if (e["reset_function"]) {
    std::string name = scalar(e["reset_function"], "reset_function");
    if (!sim_function_by_name(name, &r.dmm.reset_function))
      fail(e["reset_function"], "reset_function", "'" + name + "' is not VOLT, VOLT:AC, CURR, RES or FRES");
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

// Texts taken from the file (keys, values, the parser's own words) may hold line breaks or
// other control characters; the message stays one line.
std::string one_line(std::string s) {
  for (char &c : s)
    if ((unsigned char)c < 0x20 || c == 0x7F) c = ' ';
  return s;
}

}  // namespace

SimDmmConfig sim_default_dmm() {
  SimDmmConfig c{};
  c.identity = "VXM,VK-9,10000,1.0";
  const double signals[SIM_FUNCTIONS] = {1.234567, 0.5, 0.0123456, 1234.567, 1234.5};
  for (int f = 0; f < SIM_FUNCTIONS; ++f) c.signal[f] = signals[f];
  c.noise = 2e-6;
  c.reading_time = 0.020;
  c.reset_function = SIM_VOLT;
  return c;
}

ViStatus sim_load_station(const std::string &path, SimStation *out, std::string *message) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *message = "visasim: " + path + ": cannot read the station file: " + std::strerror(errno);
    return VI_ERROR_SYSTEM_ERROR;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *message = "visasim: " + path + ": cannot read the station file";
    return VI_ERROR_SYSTEM_ERROR;
  }
  return sim_parse_station(text.str(), path, out, message);
}

ViStatus sim_parse_station(const std::string &text, const std::string &name, SimStation *out,
                           std::string *message) {
  try {
    *out = read_station(YAML::Load(text));
    return VI_SUCCESS;
  } catch (const StationError &e) {
    *message = "visasim: " + name + ":" + std::to_string(e.line) + ": " + one_line(e.field + ": " + e.problem);
  } catch (const YAML::Exception &e) {
    *message = "visasim: " + name + ":" + std::to_string(e.mark.line < 0 ? 1 : e.mark.line + 1) + ": " +
               one_line("yaml: " + e.msg);
  }
  return VI_ERROR_INV_SETUP;
}
