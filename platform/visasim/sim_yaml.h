// The YAML of a station file as the station's rules read it: the events of its first
// document one at a time, each alias replaced by its anchor's events within a budget, no
// tag and no nesting too deep in any document, and small trees of chosen nodes; the text
// checks and the escaping of messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim_yaml {

// A fault of the text itself (syntax, aliases, nesting, tags): it outranks every other
// mistake, as the whole document is read before its keys are.
struct TextError {
  int line;
  std::string what;
};

enum Kind : uint8_t { SCALAR, SEQUENCE, MAP, END };

struct Event {
  Kind kind;
  bool null;  // a plain scalar that YAML reads as null: empty, ~, null
  int line;   // 1-based
  std::string_view text;  // of a scalar; valid until the next event is taken
};

// The events of a text; each call may throw TextError.
class Events {
 public:
  // limit: how many bytes the text and what its aliases repeat may hold in all; the text
  // must outlive the events.
  Events(const std::string &text, long long limit);
  ~Events();
  Events(const Events &) = delete;
  Events &operator=(const Events &) = delete;

  // The root node's first event: a null scalar on line 1 for an empty stream.
  Event root();
  Event next();
  // The rest of the text: later documents are not used, but checked as the first one is
  // (syntax, nesting, tags).
  void finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Reads past the rest of a node whose first event was e.
void skip(Events &in, const Event &e);

// Nodes kept of a part of the document; a map's children alternate key and value.
struct TreeNode {
  Kind kind;
  bool null;
  int line;
  uint32_t offset, length;  // of a scalar's text in the tree's pool
  int first, next;          // children
};

struct Tree {
  std::vector<TreeNode> nodes;
  std::string pool;
  // A node for e, not yet linked; its index.
  int add(const Event &e);
  // Links child after last (-1: as the first child of parent).
  void link(int parent, int last, int child) { (last < 0 ? nodes[parent].first : nodes[last].next) = child; }
  void clear() {
    nodes.clear();
    pool.clear();
  }
};

// A node of a tree, with what the checks ask of it.
class Node {
 public:
  Node() = default;
  Node(const Tree *t, int i) : t_(t), i_(i) {}
  explicit operator bool() const { return t_ != nullptr; }
  bool IsMap() const { return n().kind == MAP; }
  bool IsSequence() const { return n().kind == SEQUENCE; }
  bool IsScalar() const { return n().kind == SCALAR && !n().null; }
  bool IsNull() const { return n().kind == SCALAR && n().null; }
  // What the node is when it cannot be a key's name, or nullptr.
  const char *NotAName() const;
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

// What a node that cannot be a key's name is, for messages (a map, a list, null, an empty
// text), or nullptr for a name.
const char *not_a_name(Kind kind, bool null, std::string_view text);
inline const char *Node::NotAName() const { return not_a_name(n().kind, n().null, view()); }

// Whether a text (of UTF-8) holds a control character: C0, DEL or C1.
bool has_control(const std::string &s);
// Where the text stops being UTF-8, or npos.
size_t first_bad_utf8(const std::string &s);
// The line of a byte of the text, 1-based.
int line_at(const std::string &s, size_t offset);
// Texts taken from the file or its name (keys, values, the parser's own words) may hold
// line breaks, other control characters (C0, DEL, C1) or bytes that are not UTF-8: each
// such byte is shown as \xNN, so that the message stays one line of text.
std::string shown(const std::string &s);

}  // namespace sim_yaml
