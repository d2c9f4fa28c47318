// Reads a station file. Only a regular file of at most kMaxStationBytes of UTF-8 is read,
// and every key is checked: a refused file, an unknown key, a missing or out-of-range field
// stops the load with one message naming the file (and the line and the field). The YAML
// layer (sim_yaml.h) gives the events; each resource entry becomes a small tree of its own,
// read and dropped, so that memory follows the station, not the file. The keys and what
// they take are the tables below.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/visa/status_names.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_scpi.h"
#include "platform/visasim/sim_station.h"
#include "platform/visasim/sim_yaml.h"

using sim_yaml::END;
using sim_yaml::Event;
using sim_yaml::Events;
using sim_yaml::MAP;
using sim_yaml::Node;
using sim_yaml::SCALAR;
using sim_yaml::SEQUENCE;
using sim_yaml::Tree;
using sim_yaml::shown;
using sim_yaml::skip;

namespace {

// Large enough for 100,000 multimeters described with every key (about 530 bytes each);
// small enough that the densest file within it loads within 1 GiB (see the README).
constexpr off_t kMaxStationBytes = 64 << 20;

struct StationError {
  int line;
  std::string field;
  std::string problem;
};

[[noreturn]] void fail(const Node &n, const std::string &field, const std::string &problem) {
  throw StationError{n.line(), field, problem};
}

std::string scalar(const Node &n, const std::string &field) {
  if (n.IsNull()) fail(n, field, "is empty");
  if (!n.IsScalar()) fail(n, field, "must be a single value");
  return n.Scalar();
}

// Decimal or 0x-hexadecimal, with an optional sign; read the same in every locale.
bool parse_integer(const std::string &s, long long *v) {
  const char *p = s.c_str(), *end = p + s.size();
  bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!std::isxdigit((unsigned char)*p)) return false;
  unsigned long long u;
  const std::from_chars_result r = std::from_chars(p, end, u, base);
  if (r.ec != std::errc() || r.ptr != end || u > (1ULL << 40)) return false;
  *v = neg ? -(long long)u : (long long)u;
  return true;
}

long long integer(const Node &n, const std::string &field, long long lo, long long hi) {
  long long v;
  if (!parse_integer(scalar(n, field), &v)) fail(n, field, "must be an integer");
  if (v < lo || v > hi)
    fail(n, field, std::to_string(v) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// A decimal number (or a 0x-hexadecimal one, as C reads them) with an optional sign, read
// with a decimal point whatever the locale. A number too small to hold reads as 0.
bool parse_real(const std::string &s, double *v) {
  const char *p = s.c_str(), *end = p + s.size();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) neg = *p++ == '-';
  std::chars_format format = std::chars_format::general;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    format = std::chars_format::hex;
    p += 2;
  }
  if (p == end || *p == '+' || *p == '-') return false;
  const std::from_chars_result r = std::from_chars(p, end, *v, format);
  if (r.ptr != end || p == end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const char *e = std::strpbrk(p, format == std::chars_format::hex ? "pP" : "eE");
    if (e == nullptr || e[1] != '-') return false;  // too large
    *v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (neg) *v = -*v;
  return true;
}

double real(const Node &n, const std::string &field, double lo, double hi) {
  std::string s = scalar(n, field);
  double v;
  if (!parse_real(s, &v) || !std::isfinite(v)) fail(n, field, "must be a number");
  if (v < lo || v > hi) fail(n, field, s + " is out of range");
  return v;
}

// A status: a name such as VI_ERROR_TMO, or its value in hexadecimal or decimal.
ViStatus status(const Node &n, const std::string &field) {
  std::string s = scalar(n, field);
  ViStatus v;
  if (visa_status_by_name(s, &v)) return v;
  long long i;
  if (!parse_integer(s, &i) || i < INT32_MIN || i > (long long)UINT32_MAX)
    fail(n, field, "must be a VISA status (a name, hexadecimal or decimal)");
  if (i == 0) fail(n, field, "must not be VI_SUCCESS");
  return (ViStatus)(uint32_t)i;
}

// The row of a table of words with that name, or nullptr.
template <typename Row, size_t N>
const Row *by_name(const Row (&rows)[N], std::string_view name) {
  for (const Row &r : rows)
    if (r.name != nullptr && name == r.name) return &r;
  return nullptr;
}

// A map of the keys of a table's rows, none given twice.
template <typename Row, size_t N>
void check_keys(const Node &map, const std::string &where, const Row (&rows)[N]) {
  if (!map.IsMap()) fail(map, where, "must be a map of keys");
  std::vector<std::string_view> seen;
  for (Node k = map.first(); k; k = k.next().next()) {
    if (const char *what = k.NotAName()) fail(k, "key", std::string(what) + " is no name of a key in " + where);
    const std::string_view key = k.view();
    if (by_name(rows, key) == nullptr) fail(k, std::string(key), "unknown key in " + where);
    for (std::string_view s : seen)
      if (s == key) fail(k, std::string(key), "given twice");
    seen.push_back(key);
  }
}

Node required(const Node &map, const char *key) {
  Node n = map[key];
  if (!n) fail(map, key, "missing");
  return n;
}

// The canonical names of the resources read so far, for refusing a second entry of one: an
// open-addressing table of their indexes and hashes; the resources hold the names.
class CanonicalNames {
 public:
  explicit CanonicalNames(const std::vector<SimResource> *r) : r_(r) {}
  // Whether a resource read before has the name; add() takes its hash from here.
  bool contains(const std::string &name) {
    hash_ = std::hash<std::string>()(name);
    if (slots_.empty()) return false;
    for (size_t i = hash_ & mask(); slots_[i].index != 0; i = (i + 1) & mask())
      if (slots_[i].hash == hash_ && (*r_)[slots_[i].index - 1].canonical == name) return true;
    return false;
  }
  // Adds resource i, whose name contains() was asked about last.
  void add(size_t i) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place({hash_, i + 1});
    ++count_;
  }

 private:
  struct Slot {
    size_t hash;
    size_t index;  // of the resource, plus 1; 0: free
  };
  size_t mask() const { return slots_.size() - 1; }
  void place(Slot s) {
    size_t i = s.hash & mask();
    while (slots_[i].index != 0) i = (i + 1) & mask();
    slots_[i] = s;
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot &s : old)
      if (s.index != 0) place(s);
  }
  const std::vector<SimResource> *r_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
  size_t hash_ = 0;
};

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

// The keys of signal, in the order of SimFunction.
struct SignalKey {
  const char *name;
};
const SignalKey kSignalKeys[SIM_FUNCTIONS] = {{"volt"},    {"volt_ac"}, {"curr"}, {"res"},       {"fres"},
                                              {"curr_ac"}, {"freq"},    {"per"},  {"volt_ratio"}};

bool valid_error_text(const std::string &e) {
  size_t comma = e.find(',');
  long long code;
  return comma != std::string::npos && parse_integer(e.substr(0, comma), &code) && code >= -32768 &&
         code <= 32767 && e.size() >= comma + 3 && e[comma + 1] == '"' && e.back() == '"' &&
         e.size() < SIM_ERROR_TEXT && !sim_yaml::has_control(e);
}

// A fault's times: once or forever, absent the kind's default.
bool times_forever(const Node &f, const char *absent) {
  std::string times = f["times"] ? scalar(f["times"], "times") : absent;
  if (times != "once" && times != "forever") fail(f["times"], "times", "must be once or forever");
  return times == "forever";
}

void read_open_fault(const Node &f, SimResource *r) {
  r->open_fault = status(f["open"], "open");
  r->open_from = f["from"] ? (int)integer(f["from"], "from", 1, 1000000000) : 1;
  r->open_forever = times_forever(f, "forever");
}

void read_find_next_fault(const Node &f, SimResource *r) { r->find_next_fault = status(f["find_next"], "find_next"); }

void read_attribute_fault(const Node &f, SimResource *r) {
  std::string name = scalar(f["attribute"], "attribute");
  const AttrName *a = by_name(kAttributes, name);
  if (a == nullptr) fail(f["attribute"], "attribute", "'" + name + "' is not slot, mainframe_la, la, model_code or manufacturer_id");
  r->attr_faults.push_back({a->attr, status(required(f, "status"), "status")});
}

void read_command_fault(const Node &f, SimResource *r) {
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
  c.forever = times_forever(f, "once");
  c.error = "-222,\"Data out of range\"";
  if (f["error"]) {
    if (c.kind != SIM_FAULT_ERROR) fail(f["error"], "error", "only for kind: error");
    c.error = scalar(f["error"], "error");
    if (!valid_error_text(c.error)) fail(f["error"], "error", "must read like -222,\"Data out of range\"");
  }
  if (r->dmm.faults.size() == (size_t)SIM_MAX_COMMAND_FAULTS)
    fail(f, "command", "at most " + std::to_string(SIM_MAX_COMMAND_FAULTS) + " command faults per multimeter");
  r->dmm.faults.push_back(c);
}

// The kinds of fault, each chosen by its first key (the first row whose key a fault has),
// with the keys it takes and whether it needs device: dmm.
struct FaultKind {
  const char *name;   // the key that chooses it
  const char *where;  // for messages
  struct {
    const char *name;
  } keys[6];
  bool dmm;
  void (*read)(const Node &f, SimResource *r);
};
const FaultKind kFaults[] = {
    {"open", "an open fault", {{"open"}, {"from"}, {"times"}}, false, read_open_fault},
    {"find_next", "a find_next fault", {{"find_next"}}, false, read_find_next_fault},
    {"attribute", "an attribute fault", {{"attribute"}, {"status"}}, false, read_attribute_fault},
    {"command", "a command fault", {{"command"}, {"kind"}, {"from"}, {"times"}, {"error"}, {"reply"}}, true,
     read_command_fault},
};

// A resource's faults, read as their events come: each fault's map is checked and dropped at
// once, so that a long list costs what it yields, not what it holds. Whether the resource is
// a multimeter is known only with its whole entry: the faults are read as if it were, and
// the first that needs one is noted for the entry to judge.
struct Faults {
  bool read = false;     // the entry's faults list came
  SimResource found{};   // what the faults set
  int dmm_line = 0;      // of the first fault that needs device: dmm; 0: none
  bool failed = false;   // the first mistake, which ends the reading
  StationError error;
};

void read_fault(const Node &f, Faults *fs) {
  if (!f.IsMap()) fail(f, "faults", "each fault must be a map");
  for (const FaultKind &k : kFaults) {
    if (!f[k.name]) continue;
    check_keys(f, k.where, k.keys);
    if (k.dmm && fs->dmm_line == 0) fs->dmm_line = f.line();
    k.read(f, &fs->found);
    return;
  }
  fail(f, "faults", "a fault is one of open, attribute, command or find_next");
}

// What a node may hold: a scalar, or the maps and lists of a resource entry.
enum Shape { SHAPE_SCALAR, SHAPE_RESOURCE, SHAPE_SIGNAL, SHAPE_FAULTS, SHAPE_FAULT };

// A resource entry as it is read: the resource, the names of those read before, its faults.
struct Entry {
  SimResource r;
  CanonicalNames *names;
  Faults *faults;
};

void read_descriptor(const Node &d, const char *field, Entry *e) {
  SimResource &r = e->r;
  r.descriptor = scalar(d, field);
  RsrcName parsed;
  // A NUL would end the descriptor where C reads it.
  if (r.descriptor.size() >= VI_FIND_BUFLEN || r.descriptor.find('\0') != std::string::npos ||
      !rsrc_name_parse(r.descriptor.c_str(), &parsed))
    fail(d, field, "'" + r.descriptor + "' is not a resource descriptor");
  if (e->names->contains(parsed.canonical)) fail(d, field, "'" + r.descriptor + "' given twice");
  r.canonical = parsed.canonical;
  r.intf_type = parsed.intf_type;
  r.intf_num = parsed.intf_num;
}

// The multimeter's settings start from its model's; its identity names the model the model
// code stands for, with a serial number from its logical address.
void model_defaults(Entry *e) {
  SimResource &r = e->r;
  r.dmm = sim_default_dmm(r.model_code);
  if (r.is_dmm) r.dmm.identity = sim_identity(r.model_code, r.la, nullptr);
}

void read_device(const Node &v, const char *field, Entry *e) {
  std::string dev = scalar(v, field);
  if (dev != "dmm") fail(v, field, "the only simulated device is dmm");
  e->r.is_dmm = true;
  model_defaults(e);
}

void read_identity(const Node &v, const char *field, Entry *e) {
  std::string &identity = e->r.dmm.identity;
  identity = scalar(v, field);
  // The *IDN? answer: a NUL would cut it, a control character would reach the terminal.
  if (identity.size() > 200 || identity.find(';') != std::string::npos || sim_yaml::has_control(identity))
    fail(v, field, "must be one line of at most 200 characters without ';' or control characters");
}

void read_signal(const Node &s, const char *field, Entry *e) {
  check_keys(s, field, kSignalKeys);
  for (int f = 0; f < SIM_FUNCTIONS; ++f)
    if (Node v = s[kSignalKeys[f].name]) e->r.dmm.signal[f] = real(v, kSignalKeys[f].name, -1e12, 1e12);
}

void read_reset_function(const Node &v, const char *field, Entry *e) {
  SimResource &r = e->r;
  std::string name = scalar(v, field);
  if (!sim_function_by_name(name, &r.dmm.reset_function) || !sim_model_has_function(r.model_code, r.dmm.reset_function))
    fail(v, field, "'" + name + "' is not a function of the model (VOLT, VOLT:AC, CURR, RES, FRES, ...)");
}

void read_faults(const Node &v, const char *field, Entry *e) {
  if (!v.IsSequence()) fail(v, field, "must be a list");
  Faults &fs = *e->faults;
  if (fs.dmm_line != 0 && !e->r.is_dmm) throw StationError{fs.dmm_line, "command", "needs device: dmm"};
  if (fs.failed) throw fs.error;
  SimResource &r = e->r, &found = fs.found;
  if (found.open_fault != 0) {
    r.open_fault = found.open_fault;
    r.open_from = found.open_from;
    r.open_forever = found.open_forever;
  }
  if (found.find_next_fault != 0) r.find_next_fault = found.find_next_fault;
  r.attr_faults = std::move(found.attr_faults);
  r.dmm.faults = std::move(found.dmm.faults);
}

// The keys of a resource entry, read in this order (device before the keys that need it):
// whether one must be given or needs device: dmm, what its value may hold, how it is read, and what stands when it is absent.
enum Need { KEY_OPTIONAL, KEY_REQUIRED, KEY_DMM };
struct ResourceKey {
  const char *name;
  Need need;
  Shape shape;
  void (*read)(const Node &value, const char *field, Entry *e);
  void (*absent)(Entry *e);
};
const ResourceKey kResourceKeys[] = {
    {"descriptor", KEY_REQUIRED, SHAPE_SCALAR, read_descriptor, nullptr},
    {"slot", KEY_REQUIRED, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.slot = (ViUInt16)integer(v, f, -1, 65535); }, nullptr},
    {"mainframe_la", KEY_REQUIRED, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.mainframe_la = (ViUInt16)integer(v, f, -1, 65535); }, nullptr},
    {"la", KEY_REQUIRED, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.la = (ViUInt16)integer(v, f, -1, 65535); }, nullptr},
    {"model_code", KEY_REQUIRED, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.model_code = (ViUInt16)integer(v, f, 0, 0xFFFF); }, nullptr},
    {"manufacturer_id", KEY_OPTIONAL, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.manf_id = (ViUInt16)integer(v, f, 0, 0xFFFF); },
     [](Entry *e) { e->r.manf_id = 0xFFF; }},
    {"device", KEY_OPTIONAL, SHAPE_SCALAR, read_device, model_defaults},
    {"identity", KEY_DMM, SHAPE_SCALAR, read_identity, nullptr},
    {"signal", KEY_DMM, SHAPE_SIGNAL, read_signal, nullptr},
    {"noise", KEY_DMM, SHAPE_SCALAR, [](const Node &v, const char *f, Entry *e) { e->r.dmm.noise = real(v, f, 0, 1e9); },
     nullptr},
    {"reading_time", KEY_DMM, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.dmm.reading_time = real(v, f, 0, 3600); }, nullptr},
    {"reset_function", KEY_DMM, SHAPE_SCALAR, read_reset_function, nullptr},
    {"self_test_code", KEY_DMM, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.dmm.self_test_code = (int)integer(v, f, -32768, 32767); },
     nullptr},
    {"find_next", KEY_OPTIONAL, SHAPE_SCALAR,
     [](const Node &v, const char *f, Entry *e) { e->r.find_next_fault = status(v, f); }, nullptr},
    {"faults", KEY_OPTIONAL, SHAPE_FAULTS, read_faults, nullptr},
};

SimResource read_resource(const Node &map, CanonicalNames *names, Faults *faults) {
  check_keys(map, "a resource", kResourceKeys);
  Entry e{SimResource{}, names, faults};
  for (const ResourceKey &k : kResourceKeys) {
    const Node v = map[k.name];
    if (v && k.need == KEY_DMM && !e.r.is_dmm) fail(v, k.name, "needs device: dmm");
    if (v) {
      k.read(v, k.name, &e);
    } else if (k.need == KEY_REQUIRED) {
      fail(map, k.name, "missing");
    } else if (k.absent != nullptr) {
      k.absent(&e);
    }
  }
  return e.r;
}

// Keys beyond this many in a map cannot change what its check finds (none has more keys
// allowed), except the first of each that chooses a fault's kind.
constexpr int kMapEntries = 32;

int build(Events &in, const Event &e, Shape shape, Tree *t, Faults *faults);

// Reads a faults list whose first event has been taken, one fault at a time.
void stream_faults(Events &in, Faults *fs) {
  fs->read = true;
  fs->found.is_dmm = true;
  Tree tree;
  for (Event c = in.next(); c.kind != END; c = in.next()) {
    if (fs->failed) {
      skip(in, c);
      continue;
    }
    tree.clear();
    build(in, c, SHAPE_FAULT, &tree, nullptr);
    try {
      read_fault(Node(&tree, 0), fs);
    } catch (const StationError &x) {
      fs->failed = true;
      fs->error = x;
    }
  }
}

Shape value_shape(Shape map, std::string_view key) {
  const ResourceKey *k = map == SHAPE_RESOURCE ? by_name(kResourceKeys, key) : nullptr;
  return k != nullptr ? k->shape : SHAPE_SCALAR;
}

// Reads the node whose first event was e into the tree: only where a map belongs is one
// kept, and a resource's faults list goes to faults; any other collection is kept as its
// kind and line, so a wrong shape costs no memory.
int build(Events &in, const Event &e, Shape shape, Tree *t, Faults *faults) {
  const int index = t->add(e);
  if (e.kind == SEQUENCE && shape == SHAPE_FAULTS && faults != nullptr && !faults->read) {
    stream_faults(in, faults);
    return index;
  }
  if (e.kind != MAP || shape == SHAPE_SCALAR || shape == SHAPE_FAULTS) {
    skip(in, e);
    return index;
  }
  int last = -1, entries = 0;
  unsigned kinds = 0;  // the fault kinds whose key was kept
  const auto append = [&](int child) {
    t->link(index, last, child);
    last = child;
  };
  for (Event c = in.next(); c.kind != END; c = in.next()) {
    const std::string key(c.kind == SCALAR && !c.null ? c.text : std::string_view());
    const FaultKind *kind = shape == SHAPE_FAULT ? by_name(kFaults, key) : nullptr;
    const unsigned bit = kind != nullptr ? 1u << (kind - kFaults) : 0;
    const bool first_of_kind = (kinds & bit) == 0 && bit != 0;
    kinds |= bit;
    if (++entries > kMapEntries && !first_of_kind) {
      skip(in, c);
      skip(in, in.next());
      continue;
    }
    append(build(in, c, SHAPE_SCALAR, t, nullptr));
    append(build(in, in.next(), value_shape(shape, key), t, shape == SHAPE_RESOURCE ? faults : nullptr));
  }
  return index;
}

// The mistake a file will be reported for. The whole file is read before its keys, as the
// keys of the station are before its resources, which are read in order: a mistake found
// later may outrank the one found first.
enum Rank { RANK_ROOT = 1, RANK_ROOT_KEY, RANK_NO_RESOURCES, RANK_RESOURCES, RANK_RESOURCE, RANK_FIND_NEXT, RANK_NONE };
struct Finding {
  Rank rank = RANK_NONE;
  StationError error;
  void note(Rank r, const StationError &e) {
    if (r < rank) {
      rank = r;
      error = e;
    }
  }
};

// Reads the resources list whose first event was list, one entry at a time.
void read_resources(Events &in, const Event &list, SimStation *st, Finding *found) {
  if (list.kind != SEQUENCE) {
    found->note(RANK_RESOURCES, {list.line, "resources", "must be a list"});
    skip(in, list);
    return;
  }
  CanonicalNames names(&st->resources);
  Tree tree;
  for (Event e = in.next(); e.kind != END; e = in.next()) {
    if (found->rank <= RANK_RESOURCE) {
      skip(in, e);
      continue;
    }
    tree.clear();
    Faults faults;
    try {
      build(in, e, SHAPE_RESOURCE, &tree, &faults);
      const Node entry(&tree, 0);
      st->resources.push_back(read_resource(entry, &names, &faults));
      names.add(st->resources.size() - 1);
    } catch (const StationError &x) {
      found->note(RANK_RESOURCE, x);
    }
  }
}

SimStation read_station(Events &in) {
  SimStation st{};
  Finding found;
  const Event root = in.root();
  if (root.kind != MAP) {
    found.note(RANK_ROOT, {root.line, "resources", "the file must be a map with the key resources"});
    skip(in, root);
  } else {
    bool have_resources = false, have_find_next = false;
    Tree find_next;
    for (Event k = in.next(); k.kind != END; k = in.next()) {
      const std::string key(k.kind == SCALAR && !k.null ? k.text : std::string_view());
      const int line = k.line;
      const char *what = sim_yaml::not_a_name(k.kind, k.null, k.text);
      skip(in, k);
      bool &have = key == "resources" ? have_resources : have_find_next;
      if (what != nullptr) {
        found.note(RANK_ROOT_KEY, {line, "key", std::string(what) + " is no name of a key in the station"});
      } else if (key != "resources" && key != "find_next") {
        found.note(RANK_ROOT_KEY, {line, key, "unknown key in the station"});
      } else if (have) {
        found.note(RANK_ROOT_KEY, {line, key, "given twice"});
      }
      const bool first = !have && (key == "resources" || key == "find_next");
      have = have || first;
      const Event value = in.next();
      if (first && key == "resources") {
        read_resources(in, value, &st, &found);
      } else if (first) {
        build(in, value, SHAPE_SCALAR, &find_next, nullptr);
      } else {
        skip(in, value);
      }
    }
    if (!have_resources) found.note(RANK_NO_RESOURCES, {root.line, "resources", "missing"});
    if (have_find_next && found.rank == RANK_NONE) {
      try {
        st.find_next_fault = status(Node(&find_next, 0), "find_next");
      } catch (const StationError &x) {
        found.note(RANK_FIND_NEXT, x);
      }
    }
  }
  in.finish();
  if (found.rank != RANK_NONE) throw found.error;
  return st;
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
  const size_t bad = sim_yaml::first_bad_utf8(text);
  if (bad != std::string::npos) return at(sim_yaml::line_at(text, bad), "not UTF-8 text");
  try {
    Events in(text, kMaxStationBytes);
    *out = read_station(in);
    return VI_SUCCESS;
  } catch (const StationError &e) {
    return at(e.line, e.field + ": " + e.problem);
  } catch (const sim_yaml::TextError &e) {
    return at(e.line, e.what);
  }
}
