// Resource expressions become a small instruction list that runs as a set of parallel
// threads over the descriptor, so no expression can take more than linear time per state.
#include "platform/visasim/rsrc_expr.h"

#include <cctype>
#include <cstring>

namespace {

enum : uint8_t { RSRC_OP_CHAR, RSRC_OP_ANY, RSRC_OP_SET, RSRC_OP_SPLIT, RSRC_OP_JMP, RSRC_OP_MATCH };

struct Parser {
  const char *p;
  RsrcExpr *out;
  bool bad = false;
};

int emit(Parser &ps, uint8_t code, uint8_t ch = 0, int x = 0, int y = 0) {
  ps.out->ops.push_back({code, ch, (int16_t)x, (int16_t)y});
  return (int)ps.out->ops.size() - 1;
}

bool parse_alt(Parser &ps);

// One atom: '?', a set, an escaped or plain character, or a parenthesised alternation.
bool parse_atom(Parser &ps) {
  char c = *ps.p;
  if (c == '\0' || c == '|' || c == ')' || c == '*' || c == '+' || c == '{' || c == '}')
    return false;
  ++ps.p;
  if (c == '?') {
    emit(ps, RSRC_OP_ANY);
  } else if (c == '\\') {
    if (*ps.p == '\0') return false;
    emit(ps, RSRC_OP_CHAR, (uint8_t)std::tolower((unsigned char)*ps.p++));
  } else if (c == '(') {
    if (!parse_alt(ps) || *ps.p != ')') return false;
    ++ps.p;
  } else if (c == '[') {
    std::bitset<256> set;
    bool negate = *ps.p == '^';
    if (negate) ++ps.p;
    bool any = false;
    while (*ps.p != ']') {
      unsigned char lo = (unsigned char)*ps.p;
      if (lo == '\0') return false;
      if (lo == '\\') {
        lo = (unsigned char)*++ps.p;
        if (lo == '\0') return false;
      }
      ++ps.p;
      unsigned char hi = lo;
      if (ps.p[0] == '-' && ps.p[1] != ']' && ps.p[1] != '\0') {
        hi = (unsigned char)ps.p[1];
        ps.p += 2;
        if (hi == '\\') {
          hi = (unsigned char)*ps.p++;
          if (hi == '\0') return false;
        }
        if (hi < lo) return false;
      }
      for (unsigned v = lo; v <= hi; ++v) {
        set.set(v);
        set.set((unsigned char)std::tolower((int)v));
        set.set((unsigned char)std::toupper((int)v));
      }
      any = true;
    }
    ++ps.p;
    if (!any) return false;
    if (negate) set.flip();
    ps.out->sets.push_back(set);
    emit(ps, RSRC_OP_SET, 0, (int)ps.out->sets.size() - 1);
  } else {
    emit(ps, RSRC_OP_CHAR, (uint8_t)std::tolower((unsigned char)c));
  }
  return true;
}

// Inserts a split before the code from start on, shifting every jump behind it.
void insert_split(Parser &ps, int start, int x, int y) {
  auto &ops = ps.out->ops;
  for (size_t i = start; i < ops.size(); ++i)
    if (ops[i].code == RSRC_OP_SPLIT || ops[i].code == RSRC_OP_JMP) {
      ++ops[i].x;
      if (ops[i].code == RSRC_OP_SPLIT) ++ops[i].y;
    }
  ops.insert(ops.begin() + start, RsrcExprOp{RSRC_OP_SPLIT, 0, (int16_t)x, (int16_t)y});
}

// A sequence of atoms, each optionally followed by one '*' or '+'; never empty.
bool parse_concat(Parser &ps) {
  bool any = false;
  for (;;) {
    char c = *ps.p;
    if (c == '\0' || c == '|' || c == ')') break;
    int start = (int)ps.out->ops.size();
    if (!parse_atom(ps)) return false;
    any = true;
    if (*ps.p == '*') {
      ++ps.p;
      // start: split(start+1, end); body; jmp start; end:
      insert_split(ps, start, start + 1, 0);
      int jmp = emit(ps, RSRC_OP_JMP, 0, start);
      ps.out->ops[start].y = (int16_t)(jmp + 1);
    } else if (*ps.p == '+') {
      ++ps.p;
      int split = emit(ps, RSRC_OP_SPLIT, 0, start, 0);
      ps.out->ops[split].y = (int16_t)(split + 1);
    }
    if (*ps.p == '*' || *ps.p == '+') return false;
  }
  return any;
}

// Alternatives separated by '|'.
bool parse_alt(Parser &ps) {
  int start = (int)ps.out->ops.size();
  if (!parse_concat(ps)) return false;
  while (*ps.p == '|') {
    ++ps.p;
    // start: split(start+1, second); first; jmp end; second: ...; end:
    insert_split(ps, start, start + 1, 0);
    int jmp = emit(ps, RSRC_OP_JMP, 0, 0);
    ps.out->ops[start].y = (int16_t)(jmp + 1);
    if (!parse_concat(ps)) return false;
    ps.out->ops[jmp].x = (int16_t)ps.out->ops.size();
  }
  return true;
}

// Adds thread pc and everything it reaches without consuming a character.
void add_thread(const RsrcExpr &e, std::vector<int> &list, std::vector<int> &seen, int gen, int pc) {
  if (seen[pc] == gen) return;
  seen[pc] = gen;
  const RsrcExprOp &op = e.ops[pc];
  if (op.code == RSRC_OP_JMP) {
    add_thread(e, list, seen, gen, op.x);
  } else if (op.code == RSRC_OP_SPLIT) {
    add_thread(e, list, seen, gen, op.x);
    add_thread(e, list, seen, gen, op.y);
  } else {
    list.push_back(pc);
  }
}

}  // namespace

bool rsrc_expr_compile(const char *expr, RsrcExpr *out) {
  out->ops.clear();
  out->sets.clear();
  if (expr == nullptr || std::strlen(expr) > 4000) return false;
  Parser ps{expr, out};
  if (!parse_alt(ps) || *ps.p != '\0') {
    out->ops.clear();
    out->sets.clear();
    return false;
  }
  emit(ps, RSRC_OP_MATCH);
  return true;
}

bool rsrc_expr_match(const RsrcExpr &e, const char *desc) {
  if (e.ops.empty()) return false;
  size_t n = e.ops.size();
  std::vector<int> cur, next, seen(n, -1);
  cur.reserve(n);
  next.reserve(n);
  int gen = 0;
  add_thread(e, cur, seen, gen, 0);
  for (const char *s = desc;; ++s) {
    unsigned char c = (unsigned char)*s;
    if (c == '\0') {
      for (int pc : cur)
        if (e.ops[pc].code == RSRC_OP_MATCH) return true;
      return false;
    }
    unsigned char lc = (unsigned char)std::tolower(c);
    next.clear();
    ++gen;
    for (int pc : cur) {
      const RsrcExprOp &op = e.ops[pc];
      bool step = (op.code == RSRC_OP_ANY) || (op.code == RSRC_OP_CHAR && op.ch == lc) ||
                  (op.code == RSRC_OP_SET && e.sets[op.x][c]);
      if (step) add_thread(e, next, seen, gen, pc + 1);
    }
    if (next.empty()) return false;
    cur.swap(next);
  }
}

int rsrc_expr_test(const char *expr, const char *desc) {
  RsrcExpr e;
  if (!rsrc_expr_compile(expr, &e)) return -1;
  return rsrc_expr_match(e, desc) ? 1 : 0;
}
