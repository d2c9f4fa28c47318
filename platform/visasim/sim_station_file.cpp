// Reads a station file. Only a regular file of at most kMaxStationBytes of UTF-8 is read,
// and every key is checked: a refused file, an unknown key, a missing or out-of-range field
// stops the load with one message naming the file (and the line and the field). libyaml's
// event parser reads it; each resource entry becomes a small tree of its own, read and
// dropped, so that memory follows the station, not the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/visa/status_names.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_scpi.h"
#include "platform/visasim/sim_station.h"

namespace {

// Large enough for 100,000 multimeters described with every key (about 530 bytes each);
// small enough that the densest file within it loads within 1 GiB (see the README).
constexpr off_t kMaxStationBytes = 64 << 20;
// Collections nested deeper than this are refused.
constexpr int kMaxDepth = 500;
// What anchors may hold in all, in values (scalars, starts and ends of collections): far more
// than a station needs, and a bound on what is kept for their aliases.
constexpr size_t kMaxAnchored = 4 << 20;

struct StationError {
  int line;
  std::string field;
  std::string problem;
};

// A fault of the text itself (syntax, aliases, nesting): it outranks every other mistake,
// as the whole document is read before its keys are.
struct TextError {
  int line;
  std::string what;
};

// ---- Events of the first document, with each alias replaced by the events of its anchor.

enum Kind : uint8_t { SCALAR, SEQUENCE, MAP, END };

struct Event {
  Kind kind;
  bool null;  // a plain scalar that YAML reads as null: empty, ~, null
  int line;   // 1-based
  std::string_view text;  // of a scalar; valid until the next event is taken
};

// An event kept for the aliases of the anchors around it; its text is in the pool.
struct KeptEvent {
  Kind kind;
  bool null;
  uint32_t line, offset, length;
};

class Events {
 public:
  // budget: how many bytes the aliases may repeat in all.
  Events(const std::string &text, long long budget) : budget_(budget) {
    if (!yaml_parser_initialize(&parser_)) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, (const unsigned char *)text.data(), text.size());
  }
  ~Events() {
    if (holding_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  Events(const Events &) = delete;
  Events &operator=(const Events &) = delete;

  // The root node's first event: a null scalar on line 1 for an empty stream.
  Event root() {
    for (;;) {
      parse();
      if (event_.type == YAML_STREAM_END_EVENT) return Event{SCALAR, true, 1, {}};
      if (event_.type != YAML_STREAM_START_EVENT && event_.type != YAML_DOCUMENT_START_EVENT) return take();
    }
  }

  Event next() {
    if (!replays_.empty()) return replay();
    parse();
    return take();
  }

  // The end of the first document, where trailing mistakes show; later documents are not read.
  void finish() { parse(); }

 private:
  struct Open {
    std::string name;
    size_t begin;
    int depth;
  };
  struct Replay {
    size_t pos, end;
    int line;  // of the alias
  };

  void parse() {
    if (holding_) yaml_event_delete(&event_);
    holding_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      const yaml_mark_t &m = parser_.problem_mark;
      std::string what = "yaml: ";
      what += parser_.problem ? parser_.problem : "unreadable text";
      if (parser_.context) what += std::string(" ") + parser_.context;
      throw TextError{int(m.line) + 1, what};
    }
    holding_ = true;
  }

  // The event just parsed as an Event; an alias starts its replay.
  Event take() {
    const yaml_event_t &e = event_;
    const int line = line_ = int(e.start_mark.line) + 1;
    const char *anchor = nullptr;
    Event out{SCALAR, false, line, {}};
    switch (e.type) {
      case YAML_SCALAR_EVENT:
        out.text = std::string_view((const char *)e.data.scalar.value, e.data.scalar.length);
        out.null = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
                   (out.text.empty() || out.text == "~" || out.text == "null" || out.text == "Null" ||
                    out.text == "NULL");
        anchor = (const char *)e.data.scalar.anchor;
        break;
      case YAML_SEQUENCE_START_EVENT:
        out.kind = SEQUENCE;
        anchor = (const char *)e.data.sequence_start.anchor;
        break;
      case YAML_MAPPING_START_EVENT:
        out.kind = MAP;
        anchor = (const char *)e.data.mapping_start.anchor;
        break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: out.kind = END; break;
      case YAML_ALIAS_EVENT: return alias((const char *)e.data.alias.anchor, line);
      default: throw TextError{line, "yaml: unexpected end of the document"};
    }
    if (out.kind == SEQUENCE || out.kind == MAP) {
      if (++parse_depth_ > kMaxDepth) throw TextError{line, "nested too deeply (" + std::to_string(kMaxDepth) + " levels)"};
    } else if (out.kind == END) {
      --parse_depth_;
    }
    if (anchor != nullptr) opens_.push_back({anchor, kept_.size(), depth_});
    return deliver(out);
  }

  Event alias(const char *name, int line) {
    for (const Open &o : opens_)
      if (o.name == name) throw TextError{line, std::string("yaml: the alias *") + name + " is inside its own anchor"};
    auto a = anchors_.find(name);
    if (a == anchors_.end()) throw TextError{line, std::string("yaml: found undefined alias *") + name};
    replays_.push_back({a->second.first, a->second.second, line});
    return replay();
  }

  Event replay() {
    Replay &r = replays_.back();
    const KeptEvent k = kept_[r.pos++];
    const int line = r.line;
    if (r.pos == r.end) replays_.pop_back();
    budget_ -= k.length + 2;
    if (budget_ < 0)
      throw TextError{line, "yaml: aliases repeat more text than a station file may hold (" +
                                std::to_string((long long)kMaxStationBytes) + " bytes with the file)"};
    return deliver(Event{k.kind, k.null, int(k.line), std::string_view(pool_).substr(k.offset, k.length)});
  }

  // Keeps the event while an anchor is open, and closes the anchors it completes.
  Event deliver(Event e) {
    if (e.kind == SEQUENCE || e.kind == MAP) ++depth_;
    if (e.kind == END) --depth_;
    if (opens_.empty()) return e;
    if (kept_.size() == kMaxAnchored)
      throw TextError{line_, "yaml: anchors hold more than " + std::to_string(kMaxAnchored) + " values in all"};
    KeptEvent k{e.kind, e.null, uint32_t(e.line), uint32_t(pool_.size()), uint32_t(e.text.size())};
    pool_.append(e.text);
    kept_.push_back(k);
    e.text = std::string_view(pool_).substr(k.offset, k.length);
    while (!opens_.empty() && opens_.back().depth == depth_ && (e.kind != SEQUENCE && e.kind != MAP)) {
      anchors_[opens_.back().name] = {opens_.back().begin, kept_.size()};
      opens_.pop_back();
      if (e.kind == SCALAR) break;  // a scalar completes its own anchor only
    }
    return e;
  }

  yaml_parser_t parser_;
  yaml_event_t event_;
  bool holding_ = false;
  int line_ = 1;         // of the last event of the text
  int parse_depth_ = 0;  // of the text, for the nesting limit
  int depth_ = 0;        // of the events given out, aliases replayed
  long long budget_;
  std::vector<KeptEvent> kept_;
  std::string pool_;
  std::vector<Open> opens_;
  std::unordered_map<std::string, std::pair<size_t, size_t>> anchors_;
  std::vector<Replay> replays_;
};

// Reads past the rest of a node whose first event was e.
void skip(Events &in, const Event &e) {
  if (e.kind != SEQUENCE && e.kind != MAP) return;
  for (int depth = 1; depth > 0;) {
    const Event n = in.next();
    if (n.kind == SEQUENCE || n.kind == MAP) ++depth;
    if (n.kind == END) --depth;
  }
}

// ---- One resource entry as a tree: only where a map or a list belongs is one kept; any
// other collection is kept as its kind and line, so a wrong shape costs no memory.

struct TreeNode {
  Kind kind;
  bool null;
  int line;
  uint32_t offset, length;  // of a scalar's text in the tree's pool
  int first, next;          // children; a map's alternate key and value
};

struct Tree {
  std::vector<TreeNode> nodes;
  std::string pool;
  void clear() {
    nodes.clear();
    pool.clear();
  }
};

// What a node may hold: a scalar, or the maps and lists of a resource entry.
enum Shape { SHAPE_SCALAR, SHAPE_RESOURCE, SHAPE_SIGNAL, SHAPE_FAULTS, SHAPE_FAULT };

// Keys beyond this many in a map cannot change what its check finds (none has more keys
// allowed), except those that choose a fault's kind.
constexpr int kMapEntries = 32;
bool chooses_fault_kind(std::string_view key) {
  return key == "open" || key == "find_next" || key == "attribute" || key == "command";
}

Shape value_shape(Shape map, std::string_view key) {
  if (map != SHAPE_RESOURCE) return SHAPE_SCALAR;
  if (key == "signal") return SHAPE_SIGNAL;
  if (key == "faults") return SHAPE_FAULTS;
  return SHAPE_SCALAR;
}

int build(Events &in, const Event &e, Shape shape, Tree *t) {
  const int index = (int)t->nodes.size();
  t->nodes.push_back({e.kind, e.null, e.line, uint32_t(t->pool.size()), uint32_t(e.text.size()), -1, -1});
  t->pool.append(e.text);
  const bool wanted = (e.kind == MAP && shape != SHAPE_SCALAR && shape != SHAPE_FAULTS) ||
                      (e.kind == SEQUENCE && shape == SHAPE_FAULTS);
  if (!wanted) {
    skip(in, e);
    return index;
  }
  int last = -1, entries = 0;
  const auto append = [&](int child) {
    (last < 0 ? t->nodes[index].first : t->nodes[last].next) = child;
    last = child;
  };
  for (Event c = in.next(); c.kind != END; c = in.next()) {
    if (e.kind == SEQUENCE) {
      append(build(in, c, SHAPE_FAULT, t));
      continue;
    }
    const std::string key(c.kind == SCALAR && !c.null ? c.text : std::string_view());
    if (++entries > kMapEntries && !(shape == SHAPE_FAULT && chooses_fault_kind(key))) {
      skip(in, c);
      skip(in, in.next());
      continue;
    }
    append(build(in, c, SHAPE_SCALAR, t));
    append(build(in, in.next(), value_shape(shape, key), t));
  }
  return index;
}

// A node of a tree, with what the checks ask of it.
class Node {
 public:
  Node() = default;
  Node(const Tree *t, int i) : t_(t), i_(i) {}
  explicit operator bool() const { return t_ != nullptr; }
  bool IsMap() const { return n().kind == MAP; }
  bool IsSequence() const { return n().kind == SEQUENCE; }
  bool IsScalar() const { return n().kind == SCALAR && !n().null; }
  std::string Scalar() const { return std::string(view()); }
  std::string_view view() const { return std::string_view(t_->pool).substr(n().offset, n().length); }
  int line() const { return n().line; }
  Node first() const { return at(n().first); }
  Node next() const { return at(n().next); }
  // The value of a key of a map, or no node.
  Node operator[](const char *key) const {
    for (Node k = first(); k; k = k.next().next())
      if (k.IsScalar() && k.view() == key) return k.next();
    return Node();
  }

 private:
  const TreeNode &n() const { return t_->nodes[i_]; }
  Node at(int i) const { return i < 0 ? Node() : Node(t_, i); }
  const Tree *t_ = nullptr;
  int i_ = -1;
};

[[noreturn]] void fail(const Node &n, const std::string &field, const std::string &problem) {
  throw StationError{n.line(), field, problem};
}

std::string scalar(const Node &n, const std::string &field) {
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

void check_keys(const Node &map, const std::string &where, const char *const *allowed, size_t count) {
  if (!map.IsMap()) fail(map, where, "must be a map of keys");
  std::vector<std::string_view> seen;
  for (Node k = map.first(); k; k = k.next().next()) {
    const std::string_view key = k.IsScalar() ? k.view() : std::string_view();
    bool known = false;
    for (size_t i = 0; i < count; ++i) known = known || key == allowed[i];
    if (!known) fail(k, std::string(key), "unknown key in " + where);
    for (std::string_view s : seen)
      if (s == key) fail(k, std::string(key), "given twice");
    seen.push_back(key);
  }
}

void check_keys(const Node &map, const std::string &where, std::initializer_list<const char *> allowed) {
  check_keys(map, where, allowed.begin(), allowed.size());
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

void read_fault(const Node &f, SimResource *r) {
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

SimResource read_resource(const Node &e, CanonicalNames *names) {
  check_keys(e, "a resource",
             {"descriptor", "slot", "mainframe_la", "la", "model_code", "manufacturer_id", "device",
              "identity", "signal", "noise", "reading_time", "reset_function", "self_test_code",
              "faults", "find_next"});
  SimResource r{};
  Node d = required(e, "descriptor");
  r.descriptor = scalar(d, "descriptor");
  RsrcName parsed;
  if (r.descriptor.size() >= VI_FIND_BUFLEN || !rsrc_name_parse(r.descriptor.c_str(), &parsed))
    fail(d, "descriptor", "'" + r.descriptor + "' is not a resource descriptor");
  if (names->contains(parsed.canonical)) fail(d, "descriptor", "'" + r.descriptor + "' given twice");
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
  if (Node s = e["signal"]) {
    check_keys(s, "signal", kSignalKeys, SIM_FUNCTIONS);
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
  if (Node fs = e["faults"]) {
    if (!fs.IsSequence()) fail(fs, "faults", "must be a list");
    for (Node f = fs.first(); f; f = f.next()) read_fault(f, &r);
  }
  return r;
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
    try {
      build(in, e, SHAPE_RESOURCE, &tree);
      const Node entry(&tree, 0);
      st->resources.push_back(read_resource(entry, &names));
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
      skip(in, k);
      bool &have = key == "resources" ? have_resources : have_find_next;
      if (key != "resources" && key != "find_next") {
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
        build(in, value, SHAPE_SCALAR, &find_next);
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
    Events in(text, (long long)kMaxStationBytes - (long long)text.size());
    *out = read_station(in);
    return VI_SUCCESS;
  } catch (const StationError &e) {
    return at(e.line, e.field + ": " + e.problem);
  } catch (const TextError &e) {
    return at(e.line, e.what);
  }
}
