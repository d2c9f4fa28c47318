// The YAML layer of the station file: libyaml's events of the first document, nesting and
// aliases bounded, and the text checks its messages need.
#include "platform/visasim/sim_yaml.h"

#include <yaml.h>

#include <cstdio>
#include <new>
#include <unordered_map>

namespace sim_yaml {

namespace {

// Collections nested deeper than this are refused.
constexpr size_t kMaxDepth = 500;
// The prefix of the tags YAML's own !! stands for.
constexpr char kCoreTags[] = "tag:yaml.org,2002:";
// What anchors may hold in all, in values (scalars, starts and ends of collections): far more
// than a station needs, and a bound on what is kept for their aliases.
constexpr size_t kMaxAnchored = 4 << 20;

// An event kept for the aliases of the anchors around it; its text is in the pool.
struct KeptEvent {
  Kind kind;
  bool null;
  uint32_t line, offset, length;
};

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

// Whether the UTF-8 sequence of n bytes at s[i] is a control character: C0, DEL or C1.
bool is_control(const std::string &s, size_t i, size_t n) {
  const unsigned char c = (unsigned char)s[i];
  return c < 0x20 || c == 0x7F || (c == 0xC2 && n == 2 && (unsigned char)s[i + 1] < 0xA0);
}

}  // namespace

struct Events::State {
  State(const std::string &text, long long limit) : limit_(limit), budget_(limit - (long long)text.size()) {
    if (!yaml_parser_initialize(&parser_)) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, (const unsigned char *)text.data(), text.size());
  }
  ~State() {
    if (holding_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }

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

  // Later documents are not used, but their text is checked as the first one's.
  void finish() {
    while (!holding_ || (event_.type != YAML_STREAM_END_EVENT && event_.type != YAML_NO_EVENT)) {
      parse();
      look(event_, int(event_.start_mark.line) + 1);
    }
  }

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

  // The field a node of the text belongs to: a key's own name, or the innermost key around it.
  std::string field(bool is_key, std::string_view text) const {
    if (is_key && !text.empty()) return std::string(text);
    for (size_t i = levels_.size(); i-- > 0;)
      if (levels_[i].map && !levels_[i].key.empty()) return levels_[i].key;
    return "yaml";
  }

  // Checks an event of the text where it stands, in any document: its nesting, and that it
  // has no tag, which would be ignored. Keeps the key each map is at, for naming the field.
  void look(const yaml_event_t &e, int line) {
    const char *tag = nullptr;
    std::string_view text;
    bool opens = false, map = false;
    switch (e.type) {
      case YAML_SCALAR_EVENT:
        tag = (const char *)e.data.scalar.tag;
        text = std::string_view((const char *)e.data.scalar.value, e.data.scalar.length);
        break;
      case YAML_SEQUENCE_START_EVENT:
        tag = (const char *)e.data.sequence_start.tag;
        opens = true;
        break;
      case YAML_MAPPING_START_EVENT:
        tag = (const char *)e.data.mapping_start.tag;
        opens = map = true;
        break;
      case YAML_ALIAS_EVENT: break;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        if (!levels_.empty()) levels_.pop_back();
        return;
      default: return;
    }
    const bool is_key = !levels_.empty() && levels_.back().map && levels_.back().key_next;
    if (tag != nullptr) {
      std::string shown_tag = tag;
      if (shown_tag.rfind(kCoreTags, 0) == 0) shown_tag.replace(0, sizeof kCoreTags - 1, "!!");
      throw TextError{line, field(is_key, text) + ": the YAML tag " + shown_tag + " is not read; write the value without it"};
    }
    if (!levels_.empty() && levels_.back().map) {
      if (is_key) levels_.back().key.assign(text);
      levels_.back().key_next = !is_key;
    }
    if (opens) {
      if (levels_.size() == kMaxDepth) throw TextError{line, "nested too deeply (" + std::to_string(kMaxDepth) + " levels)"};
      levels_.push_back({map, true, {}});
    }
  }

  // The event just parsed as an Event; an alias starts its replay.
  Event take() {
    const yaml_event_t &e = event_;
    const int line = line_ = int(e.start_mark.line) + 1;
    look(e, line);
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
                                std::to_string(limit_) + " bytes with the file)"};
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
  // The collections of the text open where it is read: their nesting, and the key each map
  // is at (its own, or the one of the value it reads).
  struct Level {
    bool map;
    bool key_next;
    std::string key;
  };
  std::vector<Level> levels_;
  int depth_ = 0;        // of the events given out, aliases replayed
  const long long limit_;  // of the file and what its aliases repeat, in bytes
  long long budget_;
  std::vector<KeptEvent> kept_;
  std::string pool_;
  std::vector<Open> opens_;
  std::unordered_map<std::string, std::pair<size_t, size_t>> anchors_;
  std::vector<Replay> replays_;
};

Events::Events(const std::string &text, long long limit) : s_(new State(text, limit)) {}
Events::~Events() = default;
Event Events::root() { return s_->root(); }
Event Events::next() { return s_->next(); }
void Events::finish() { s_->finish(); }

void skip(Events &in, const Event &e) {
  if (e.kind != SEQUENCE && e.kind != MAP) return;
  for (int depth = 1; depth > 0;) {
    const Event n = in.next();
    if (n.kind == SEQUENCE || n.kind == MAP) ++depth;
    if (n.kind == END) --depth;
  }
}

int Tree::add(const Event &e) {
  nodes.push_back({e.kind, e.null, e.line, uint32_t(pool.size()), uint32_t(e.text.size()), -1, -1});
  pool.append(e.text);
  return (int)nodes.size() - 1;
}

size_t first_bad_utf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_length(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string::npos;
}

// Counted as libyaml counts them: CR LF, CR, LF, NEL, LS and PS each end a line.
int line_at(const std::string &s, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset; ++i) {
    const std::string_view rest = std::string_view(s).substr(i, 3);
    if (s[i] == '\r' && i + 1 < offset && s[i + 1] == '\n') ++i;
    line += s[i] == '\r' || s[i] == '\n' || rest.substr(0, 2) == "\xC2\x85" || rest == "\xE2\x80\xA8" ||
            rest == "\xE2\x80\xA9";
  }
  return line;
}

bool has_control(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_length(s, i);
    if (n == 0 || is_control(s, i, n)) return true;
    i += n;
  }
  return false;
}

const char *not_a_name(Kind kind, bool null, std::string_view text) {
  if (kind == MAP) return "a map";
  if (kind == SEQUENCE) return "a list";
  if (null) return "null";
  return text.empty() ? "an empty text" : nullptr;
}

std::string shown(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_length(s, i);
    if (n > 0 && !is_control(s, i, n)) {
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

}  // namespace sim_yaml
