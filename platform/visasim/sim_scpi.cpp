// The simulated multimeter: SCPI headers in short and long forms, matched against one
// command table; parameters, the error queue, ranges and readings.
#include "platform/visasim/sim_scpi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/models/models.h"

namespace {

// ---- The names the instrument reports functions by, with the ranges of the model table.
using models::CURR_RANGES;
using models::OHM_RANGES;
using models::VOLT_RANGES;

struct FunctionInfo {
  const char *name;     // as CONFigure? and FUNCtion? report it, and the model rows list it
  const char *pattern;  // as FUNCtion "..." accepts it
  const double *ranges;
  int count;
  bool ranged;           // its readings are held against the range (not a frequency, a ratio)
  bool top_over_range;   // its largest range allows the model's topOverRange
  bool forces_autozero;  // autozero is always on in it
};
const FunctionInfo kFunctions[SIM_FUNCTIONS] = {
    {"VOLT", "VOLTage[:DC]", VOLT_RANGES, std::size(VOLT_RANGES), true, true, false},
    {"VOLT:AC", "VOLTage:AC", VOLT_RANGES, std::size(VOLT_RANGES), true, true, false},
    {"CURR", "CURRent[:DC]", CURR_RANGES, std::size(CURR_RANGES), true, true, false},
    {"RES", "RESistance", OHM_RANGES, std::size(OHM_RANGES), true, false, false},
    {"FRES", "FRESistance", OHM_RANGES, std::size(OHM_RANGES), true, false, true},
    {"CURR:AC", "CURRent:AC", CURR_RANGES, std::size(CURR_RANGES), true, true, false},
    {"FREQ", "FREQuency", VOLT_RANGES, std::size(VOLT_RANGES), false, false, false},
    {"PER", "PERiod", VOLT_RANGES, std::size(VOLT_RANGES), false, false, false},
    {"VOLT:RAT", "VOLTage[:DC]:RATio", VOLT_RANGES, std::size(VOLT_RANGES), false, false, true},
};

// The largest reading a range of the multimeter holds, rounding aside.
double range_limit(const SimDmm *d, SimFunction f, int index) {
  const FunctionInfo &fi = kFunctions[f];
  bool top = fi.top_over_range && index == fi.count - 1;
  return fi.ranges[index] * (top ? d->model->topOverRange : models::OVER_RANGE) * (1 + 1e-12);
}

// Whether the model has the function.
bool has_function(const models::Model &model, SimFunction f) {
  return models::MayReport(model, kFunctions[f].name, std::strlen(kFunctions[f].name));
}
bool has_function(const SimDmm *d, SimFunction f) { return has_function(*d->model, f); }

// ---- Headers: a pattern such as "[SENSe:]VOLTage[:DC]:RANGe" becomes nodes.
constexpr int kMaxNodes = 8;
struct Node {
  char shortf[16];
  char longf[16];
  bool optional;
};
struct Pattern {
  Node nodes[kMaxNodes];
  int count;
};

Pattern compile_pattern(const char *text) {
  Pattern p{};
  bool optional = false;
  char token[16];
  int len = 0;
  auto flush = [&]() {
    if (len == 0) return;
    Node &n = p.nodes[p.count++];
    int s = 0;
    while (s < len && !std::islower((unsigned char)token[s])) ++s;
    for (int i = 0; i < len; ++i) n.longf[i] = (char)std::toupper((unsigned char)token[i]);
    n.longf[len] = '\0';
    std::memcpy(n.shortf, n.longf, s);
    n.shortf[s] = '\0';
    n.optional = optional;
    len = 0;
  };
  for (const char *c = text;; ++c) {
    if (*c == '\0') {
      flush();
      break;
    }
    if (*c == ':' || *c == '[' || *c == ']') {
      flush();
      if (*c == '[') optional = true;
      if (*c == ']') optional = false;
    } else {
      token[len++] = *c;
    }
  }
  return p;
}

bool iequal(std::string_view a, const char *b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper((unsigned char)a[i]) != (unsigned char)b[i]) return false;
  return true;
}

bool match_nodes(const Node *p, int np, const std::string_view *in, int ni) {
  if (np == 0) return ni == 0;
  if (ni > 0 && (iequal(in[0], p->shortf) || iequal(in[0], p->longf)) &&
      match_nodes(p + 1, np - 1, in + 1, ni - 1))
    return true;
  return p->optional && match_nodes(p + 1, np - 1, in, ni);
}

// Splits a header into nodes; false for an empty node or too many.
bool split_header(std::string_view h, std::string_view *nodes, int *count, bool *query) {
  *query = !h.empty() && h.back() == '?';
  if (*query) h.remove_suffix(1);
  if (!h.empty() && h.front() == ':') h.remove_prefix(1);
  *count = 0;
  if (h.empty()) return false;
  for (;;) {
    size_t c = h.find(':');
    std::string_view node = h.substr(0, c);
    if (node.empty() || *count == kMaxNodes) return false;
    nodes[(*count)++] = node;
    if (c == std::string_view::npos) return true;
    h.remove_prefix(c + 1);
  }
}

// The position of the first separator outside '...' or "..." quotes, or npos: both the
// commands of a line (';') and the parameters of a command (',') are split with it.
size_t find_unquoted(std::string_view text, char separator) {
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == separator) {
      return i;
    }
  }
  return std::string_view::npos;
}

// ---- Errors of the instrument's queue.
struct ErrorText {
  int code;
  const char *text;
};
const ErrorText kErrors[] = {
    {-102, "Syntax error"},      {-108, "Parameter not allowed"}, {-109, "Missing parameter"},
    {-113, "Undefined header"},  {-222, "Data out of range"},     {-224, "Illegal parameter value"},
};

// An error that finds the queue full replaces its newest entry with the overflow.
void push_text(SimDmm *d, const char *text) {
  if (d->error_count == SIM_ERROR_QUEUE) {
    int newest = (d->error_head + SIM_ERROR_QUEUE - 1) % SIM_ERROR_QUEUE;
    std::snprintf(d->errors[newest], SIM_ERROR_TEXT, "-350,\"%s\"", d->model->overflowText);
    return;
  }
  int slot = (d->error_head + d->error_count) % SIM_ERROR_QUEUE;
  std::snprintf(d->errors[slot], SIM_ERROR_TEXT, "%s", text);
  ++d->error_count;
}

void push_error(SimDmm *d, int code) {
  char text[SIM_ERROR_TEXT] = "-100,\"Command error\"";
  for (const ErrorText &e : kErrors)
    if (e.code == code) std::snprintf(text, sizeof text, "%+d,\"%s\"", code, e.text);
  push_text(d, text);
}

// ---- Responses: texts and integers with printf, which no locale changes for them; real
// numbers with to_chars, which writes a decimal point whatever the process locale.
void out(SimDmm *d, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void out(SimDmm *d, const char *fmt, ...) {
  size_t room = SIM_OUTPUT - d->output_len;
  if (room < 2) return;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(d->output + d->output_len, room - 1, fmt, ap);
  va_end(ap);
  if (n > 0) d->output_len += std::min((size_t)n, room - 2);
}

// A number as SCPI writes it: sign, one digit, the point, digits - 1 more, E, signed exponent
// ("+1.234567E+00").
void out_number(SimDmm *d, double value, int digits, bool plus = true) {
  char text[48];
  char *p = text;
  if (plus && !std::signbit(value)) *p++ = '+';
  std::to_chars_result r = std::to_chars(p, text + sizeof text - 1, value, std::chars_format::scientific, digits - 1);
  *r.ptr = '\0';
  for (char *c = p; c < r.ptr; ++c)
    if (*c == 'e') *c = 'E';
  out(d, "%s", text);
}

// ---- Parameters.
constexpr int kMaxParams = 4;
struct Params {
  std::string_view v[kMaxParams];
  int count;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace((unsigned char)s.front())) s.remove_prefix(1);
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number, read with from_chars, which takes a decimal point whatever the locale.
bool parse_number(std::string_view s, double *v) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  double parsed = 0;
  std::from_chars_result r = std::from_chars(s.data(), s.data() + s.size(), parsed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(parsed)) return false;
  *v = parsed;
  return true;
}

// ON|OFF|1|0; -1 when it is none of them.
int parse_bool(std::string_view s) {
  if (iequal(s, "ON") || s == "1") return 1;
  if (iequal(s, "OFF") || s == "0") return 0;
  return -1;
}

// Whether the parameter is that keyword, in its short or its long form.
bool is_keyword(std::string_view s, const char *shortf, const char *longf) {
  return iequal(s, shortf) || iequal(s, longf);
}

// Smallest range that holds |signal| within its over-range; the largest otherwise, and
// always for a function whose readings no range holds.
int auto_range(const SimDmm *d, SimFunction f, double signal) {
  const FunctionInfo &fi = kFunctions[f];
  if (!fi.ranged) return fi.count - 1;
  for (int i = 0; i < fi.count; ++i)
    if (std::fabs(signal) <= range_limit(d, f, i)) return i;
  return fi.count - 1;
}

int effective_range(const SimDmm *d, SimFunction f) {
  return d->autorange[f] ? auto_range(d, f, d->config->signal[f]) : d->range[f];
}

// A range parameter: MIN, MAX or a value; -1 with the error pushed when it is neither.
int parse_range(SimDmm *d, SimFunction f, std::string_view s) {
  const FunctionInfo &fi = kFunctions[f];
  if (is_keyword(s, "MIN", "MINIMUM")) return 0;
  if (is_keyword(s, "MAX", "MAXIMUM")) return fi.count - 1;
  double v;
  if (!parse_number(s, &v)) {
    push_error(d, -224);
    return -1;
  }
  v = std::fabs(v);
  if (v > range_limit(d, f, fi.count - 1)) {
    push_error(d, -222);
    return -1;
  }
  for (int i = 0; i < fi.count; ++i)
    if (fi.ranges[i] >= v) return i;
  return fi.count - 1;
}

double gauss(SimDmm *d) {
  auto next = [d]() {
    d->rng ^= d->rng >> 12;
    d->rng ^= d->rng << 25;
    d->rng ^= d->rng >> 27;
    return ((d->rng * 2685821657736338717ULL) >> 11) * (1.0 / 9007199254740992.0);
  };
  double u1 = next(), u2 = next();
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Selects a function; the 4-wire and ratio functions turn autozero on.
void select_function(SimDmm *d, SimFunction f) {
  d->function = f;
  if (kFunctions[f].forces_autozero) d->autozero = true;
}

void reset(SimDmm *d) {
  for (int f = 0; f < SIM_FUNCTIONS; ++f) {
    d->autorange[f] = true;
    d->range[f] = auto_range(d, (SimFunction)f, d->config->signal[f]);
  }
  d->autozero = true;
  d->autoimp = false;
  select_function(d, d->config->reset_function);
}

// Seconds a reading takes: the station's time, or the model's integrations, two with
// autozero on (the zero reading after each), one with it off.
double reading_time(const SimDmm *d) {
  if (d->config->reading_time >= 0) return d->config->reading_time;
  return d->model->integrationS * (d->autozero ? 2 : 1);
}

// ---- Command handlers: (instrument, function of the row, parameters).
typedef void (*Handler)(SimDmm *, int, const Params &);

void h_idn(SimDmm *d, int, const Params &) { out(d, "%s", d->config->identity.c_str()); }
void h_rst(SimDmm *d, int, const Params &) { reset(d); }
void h_cls(SimDmm *d, int, const Params &) { d->error_count = 0; }
void h_tst(SimDmm *d, int, const Params &) { out(d, "%+d", d->config->self_test_code); }
void h_nop(SimDmm *, int, const Params &) {}
void h_opc(SimDmm *d, int, const Params &) { out(d, "1"); }
void h_stb(SimDmm *d, int, const Params &) { out(d, "%d", sim_dmm_status_byte(d)); }
void h_version(SimDmm *d, int, const Params &) { out(d, "1994.0"); }

void h_error(SimDmm *d, int, const Params &) {
  if (d->error_count == 0) {
    out(d, "+0,\"No error\"");
    return;
  }
  out(d, "%s", d->errors[d->error_head]);
  d->error_head = (d->error_head + 1) % SIM_ERROR_QUEUE;
  --d->error_count;
}

void h_conf(SimDmm *d, int f, const Params &p) {
  SimFunction fn = (SimFunction)f;
  bool autorange = true;
  int range = 0;
  if (p.count >= 1 && !is_keyword(p.v[0], "AUTO", "AUTO") && !is_keyword(p.v[0], "DEF", "DEFAULT")) {
    range = parse_range(d, fn, p.v[0]);
    if (range < 0) return;
    autorange = false;
  }
  double resolution;
  if (p.count == 2 && !is_keyword(p.v[1], "MIN", "MINIMUM") && !is_keyword(p.v[1], "MAX", "MAXIMUM") &&
      !is_keyword(p.v[1], "DEF", "DEFAULT") && !parse_number(p.v[1], &resolution))
    return push_error(d, -224);
  select_function(d, fn);
  d->autorange[fn] = autorange;
  d->range[fn] = autorange ? auto_range(d, fn, d->config->signal[fn]) : range;
}

// "VOLT +1.000000E+01,+1.000000E-05": the function, its range and the resolution of the
// model's integration time on it.
void h_conf_q(SimDmm *d, int, const Params &) {
  double r = kFunctions[d->function].ranges[effective_range(d, d->function)];
  out(d, "\"%s ", kFunctions[d->function].name);
  out_number(d, r, 7);
  out(d, ",");
  out_number(d, r * d->model->resolution, 7);
  out(d, "\"");
}

void h_func(SimDmm *d, int, const Params &p) {
  std::string_view s = p.v[0];
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  SimFunction f;
  if (!sim_function_by_name(s, &f) || !has_function(d, f)) return push_error(d, -224);
  select_function(d, f);
}

void h_func_q(SimDmm *d, int, const Params &) { out(d, "\"%s\"", kFunctions[d->function].name); }

void h_range(SimDmm *d, int f, const Params &p) {
  int range = parse_range(d, (SimFunction)f, p.v[0]);
  if (range < 0) return;
  d->range[f] = range;
  d->autorange[f] = false;
}

void h_range_q(SimDmm *d, int f, const Params &) {
  out_number(d, kFunctions[f].ranges[effective_range(d, (SimFunction)f)], 7);
}

// Shared by the three ON|OFF settings; the row's argument says which.
enum { SET_AUTORANGE_BASE = 0, SET_AUTOZERO = SIM_FUNCTIONS, SET_AUTOIMP };
bool *setting(SimDmm *d, int which) {
  if (which == SET_AUTOZERO) return &d->autozero;
  if (which == SET_AUTOIMP) return &d->autoimp;
  return &d->autorange[which];
}

// Autozero also takes ONCE: one zero reading now, then off (its query reads 0). In a
// function that forces autozero, turning it off is accepted and changes nothing.
void h_bool(SimDmm *d, int which, const Params &p) {
  int v = parse_bool(p.v[0]);
  if (which == SET_AUTOZERO && is_keyword(p.v[0], "ONCE", "ONCE")) v = 0;
  if (v < 0) return push_error(d, -224);
  if (which < SIM_FUNCTIONS && v == 0 && d->autorange[which])
    d->range[which] = effective_range(d, (SimFunction)which);  // keeps the range it had
  if (which == SET_AUTOZERO && kFunctions[d->function].forces_autozero) v = 1;
  *setting(d, which) = v != 0;
}

void h_bool_q(SimDmm *d, int which, const Params &) { out(d, "%d", *setting(d, which) ? 1 : 0); }

// The overload is written as the manual's unit writes it, "9.90000000E+37" (with '+' on a
// model whose row says so), whatever the digits of the readings.
constexpr int kOverloadDigits = 9;

void h_read(SimDmm *d, int, const Params &) {
  SimFunction f = d->function;
  double v = d->config->signal[f];
  if (d->config->noise > 0) v += d->config->noise * gauss(d);
  if (kFunctions[f].ranged && std::fabs(v) > range_limit(d, f, effective_range(d, f)))
    out_number(d, std::copysign(d->model->overload, v), kOverloadDigits, d->model->overloadPlus);
  else
    out_number(d, v, d->model->readingDigits);
  d->output_delay += reading_time(d);
}

// ---- Answers spoilt by a reply fault: the answer that starts at start in the output.
constexpr size_t kOverlongAnswer = 1000;

void spoil(SimDmm *d, size_t start, SimReplyFault how) {
  char *answer = d->output + start;
  size_t len = d->output_len - start;
  double number;
  switch (how) {
    case SIM_REPLY_EMPTY: d->output_len = start; break;
    case SIM_REPLY_GARBLED:  // as a line of the wrong parity gives it
      for (size_t i = 0; i < len; ++i) answer[i] = (char)(answer[i] | 0x80);
      break;
    case SIM_REPLY_TRUNCATED: d->output_len = start + len / 2; break;
    case SIM_REPLY_OVERLONG:
      while (d->output_len - start < kOverlongAnswer && d->output_len + 2 < (size_t)SIM_OUTPUT)
        d->output[d->output_len++] = '9';
      break;
    case SIM_REPLY_WRONG_TYPE:  // a keyword for a number, a number for a text
      d->output_len = start;
      if (parse_number(std::string_view(answer, len), &number)) out(d, "ON");
      else out(d, "+1.00000000E+00");
      break;
  }
}

// ---- The command table. Columns: header pattern; handler of the command form (nullptr:
// query only); handler of the query form (nullptr: no query); argument for both; the least
// and the most parameters the command form takes (queries take none), checked before the
// handler runs; whether the argument is a function, which the model must have.
struct Command {
  const char *pattern;
  Handler set, query;
  int arg;
  int min_params = 0, max_params = 0;
  bool of_function = false;
};
const Command kCommands[] = {
    {"*IDN", nullptr, h_idn, 0},
    {"*RST", h_rst, nullptr, 0},
    {"*CLS", h_cls, nullptr, 0},
    {"*TST", nullptr, h_tst, 0},
    {"*OPC", h_nop, h_opc, 0},
    {"*STB", nullptr, h_stb, 0},
    {"SYSTem:ERRor[:NEXT]", nullptr, h_error, 0},
    {"SYSTem:VERSion", nullptr, h_version, 0},
    {"CONFigure:VOLTage[:DC]", h_conf, nullptr, SIM_VOLT, 0, 2, true},
    {"CONFigure:VOLTage:AC", h_conf, nullptr, SIM_VOLT_AC, 0, 2, true},
    {"CONFigure:CURRent[:DC]", h_conf, nullptr, SIM_CURR, 0, 2, true},
    {"CONFigure:RESistance", h_conf, nullptr, SIM_RES, 0, 2, true},
    {"CONFigure:FRESistance", h_conf, nullptr, SIM_FRES, 0, 2, true},
    {"CONFigure:CURRent:AC", h_conf, nullptr, SIM_CURR_AC, 0, 2, true},
    {"CONFigure:FREQuency", h_conf, nullptr, SIM_FREQ, 0, 2, true},
    {"CONFigure:PERiod", h_conf, nullptr, SIM_PER, 0, 2, true},
    {"CONFigure:VOLTage[:DC]:RATio", h_conf, nullptr, SIM_VOLT_RATIO, 0, 2, true},
    {"CONFigure", nullptr, h_conf_q, 0},
    {"[SENSe:]FUNCtion[:ON]", h_func, h_func_q, 0, 1, 1},
    {"[SENSe:]VOLTage[:DC]:RANGe", h_range, h_range_q, SIM_VOLT, 1, 1, true},
    {"[SENSe:]VOLTage:AC:RANGe", h_range, h_range_q, SIM_VOLT_AC, 1, 1, true},
    {"[SENSe:]CURRent[:DC]:RANGe", h_range, h_range_q, SIM_CURR, 1, 1, true},
    {"[SENSe:]CURRent:AC:RANGe", h_range, h_range_q, SIM_CURR_AC, 1, 1, true},
    {"[SENSe:]RESistance:RANGe", h_range, h_range_q, SIM_RES, 1, 1, true},
    {"[SENSe:]FRESistance:RANGe", h_range, h_range_q, SIM_FRES, 1, 1, true},
    {"[SENSe:]VOLTage[:DC]:RANGe:AUTO", h_bool, h_bool_q, SIM_VOLT, 1, 1, true},
    {"[SENSe:]VOLTage:AC:RANGe:AUTO", h_bool, h_bool_q, SIM_VOLT_AC, 1, 1, true},
    {"[SENSe:]CURRent[:DC]:RANGe:AUTO", h_bool, h_bool_q, SIM_CURR, 1, 1, true},
    {"[SENSe:]CURRent:AC:RANGe:AUTO", h_bool, h_bool_q, SIM_CURR_AC, 1, 1, true},
    {"[SENSe:]RESistance:RANGe:AUTO", h_bool, h_bool_q, SIM_RES, 1, 1, true},
    {"[SENSe:]FRESistance:RANGe:AUTO", h_bool, h_bool_q, SIM_FRES, 1, 1, true},
    {"CALibration:ZERO:AUTO", h_bool, h_bool_q, SET_AUTOZERO, 1, 1},
    {"[SENSe:]ZERO:AUTO", h_bool, h_bool_q, SET_AUTOZERO, 1, 1},
    {"INPut:IMPedance:AUTO", h_bool, h_bool_q, SET_AUTOIMP, 1, 1},
    {"READ", nullptr, h_read, 0},
};
constexpr int kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The patterns of the command table and of the function names, compiled once.
struct Compiled {
  Pattern rows[kCommandCount];
  Pattern functions[SIM_FUNCTIONS];
  Compiled() {
    for (int i = 0; i < kCommandCount; ++i) rows[i] = compile_pattern(kCommands[i].pattern);
    for (int f = 0; f < SIM_FUNCTIONS; ++f) functions[f] = compile_pattern(kFunctions[f].pattern);
  }
};
const Compiled &compiled() {
  static const Compiled c;
  return c;
}

// The row of a split header that has the form asked for; -1 when there is none.
int find_row(const std::string_view *nodes, int n, bool query) {
  const Compiled &c = compiled();
  for (int i = 0; i < kCommandCount; ++i)
    if ((query ? kCommands[i].query : kCommands[i].set) != nullptr &&
        match_nodes(c.rows[i].nodes, c.rows[i].count, nodes, n))
      return i;
  return -1;
}

// The fault of the instrument that this call of the command triggers, if any.
const SimCommandFault *fault_for(SimDmm *d, int row, bool query) {
  const SimCommandFault *hit = nullptr;
  const auto &faults = d->config->faults;
  for (size_t i = 0; i < faults.size() && i < (size_t)SIM_MAX_COMMAND_FAULTS; ++i) {
    const SimCommandFault &f = faults[i];
    if (f.command != row || f.query != query) continue;
    int calls = ++d->fault_calls[i];
    if (hit == nullptr && (calls == f.from || (f.forever && calls > f.from))) hit = &f;
  }
  return hit;
}

// Runs one command; sets *swallowed when a query goes unanswered and *answered when one
// answers, if only with nothing. Every command of a line starts at the root of the command
// tree, with or without a leading ':'.
void run_command(SimDmm *d, std::string_view cmd, bool *swallowed, bool *answered) {
  cmd = trim(cmd);
  if (cmd.empty()) return;
  size_t sp = 0;
  while (sp < cmd.size() && !std::isspace((unsigned char)cmd[sp])) ++sp;
  std::string_view header = cmd.substr(0, sp);
  std::string_view rest = trim(cmd.substr(sp));
  std::string_view nodes[kMaxNodes];
  int n;
  bool query;
  bool split = split_header(header, nodes, &n, &query);
  if (d->mute) {
    if (query) *swallowed = true;
    return;
  }
  int row = split ? find_row(nodes, n, query) : -1;
  if (row < 0) return push_error(d, -113);
  const SimCommandFault *f = fault_for(d, row, query);
  if (f != nullptr && f->kind == SIM_FAULT_ERROR) return push_text(d, f->error.c_str());
  if (f != nullptr && f->kind != SIM_FAULT_REPLY) {
    d->mute = true;
    d->stall = f->kind == SIM_FAULT_STALL;
    if (query) *swallowed = true;
    return;
  }
  const Command &c = kCommands[row];
  if (c.of_function && !has_function(d, (SimFunction)c.arg)) return push_error(d, -113);
  Params p{};
  while (!rest.empty()) {
    if (p.count == kMaxParams) return push_error(d, -108);
    size_t comma = find_unquoted(rest, ',');
    std::string_view v = trim(rest.substr(0, comma));
    if (v.empty()) return push_error(d, -109);
    p.v[p.count++] = v;
    if (comma == std::string_view::npos) break;
    rest = trim(rest.substr(comma + 1));
    if (rest.empty()) return push_error(d, -109);
  }
  if (query) {
    if (p.count > 0) return push_error(d, -108);
    if (d->output_len > 0 && d->output[d->output_len - 1] != '\n') out(d, ";");
    size_t start = d->output_len;
    c.query(d, c.arg, p);
    if (f != nullptr) spoil(d, start, f->reply);
    *answered = true;
  } else {
    if (p.count < c.min_params) return push_error(d, -109);
    if (p.count > c.max_params) return push_error(d, -108);
    c.set(d, c.arg, p);
  }
}

}  // namespace

bool sim_scpi_resolve(std::string_view header, int *row, bool *query) {
  std::string_view nodes[kMaxNodes];
  int n;
  if (!split_header(trim(header), nodes, &n, query)) return false;
  *row = find_row(nodes, n, *query);
  return *row >= 0;
}

void sim_dmm_power_on(SimDmm *d, const SimDmmConfig *config, uint64_t seed) {
  std::memset((void *)d, 0, sizeof *d);
  d->config = config;
  d->model = &models::ForCode(config->model_code & 0xFFF);
  d->rng = seed * 0x9E3779B97F4A7C15ULL + 1;
  reset(d);
}

void sim_dmm_clear(SimDmm *d) {
  d->output_len = d->output_pos = 0;
  d->output_delay = 0;
  d->mute = false;
  d->stall = false;
}

void sim_dmm_execute(SimDmm *d, std::string_view message) {
  // A new message discards a response nobody read, and the stall of an answer given up on.
  d->output_len = d->output_pos = 0;
  d->output_delay = 0;
  if (!d->mute) d->stall = false;
  while (!message.empty()) {
    size_t nl = message.find('\n');
    std::string_view line = message.substr(0, nl);
    message.remove_prefix(nl == std::string_view::npos ? message.size() : nl + 1);
    size_t line_start = d->output_len;
    double delay_start = d->output_delay;
    bool swallowed = false, answered = false;
    for (;;) {
      size_t semicolon = find_unquoted(line, ';');
      run_command(d, line.substr(0, semicolon), &swallowed, &answered);
      if (semicolon == std::string_view::npos) break;
      line.remove_prefix(semicolon + 1);
    }
    if (swallowed) {
      // The instrument hung on this line: none of its answers arrive.
      d->output_len = line_start;
      d->output_delay = delay_start;
      d->mute = false;
    } else if ((d->output_len > line_start || answered) && d->output_len < (size_t)SIM_OUTPUT) {
      d->output[d->output_len++] = '\n';
    }
  }
}

int sim_dmm_status_byte(const SimDmm *d) {
  constexpr int kErrorQueue = 4, kMessageAvailable = 16;  // bits 2 and 4 of IEEE 488.2 with SCPI
  return (d->error_count > 0 ? kErrorQueue : 0) | (d->output_pos < d->output_len ? kMessageAvailable : 0);
}

int sim_range_count(SimFunction f) { return kFunctions[f].count; }
double sim_range_value(SimFunction f, int index) { return kFunctions[f].ranges[index]; }

bool sim_model_has_function(ViUInt16 model_code, SimFunction f) {
  return has_function(models::ForCode(model_code & 0xFFF), f);
}

bool sim_function_by_name(std::string_view name, SimFunction *out) {
  const Compiled &c = compiled();
  std::string_view nodes[kMaxNodes];
  int n;
  bool query;
  if (!split_header(trim(name), nodes, &n, &query) || query) return false;
  for (int f = 0; f < SIM_FUNCTIONS; ++f)
    if (match_nodes(c.functions[f].nodes, c.functions[f].count, nodes, n)) {
      *out = (SimFunction)f;
      return true;
    }
  return false;
}
