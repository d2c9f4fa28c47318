// VISA resource expressions (?, *, +, [list], [^list], \, | and parentheses), compiled once
// and matched against whole descriptors without regard to case.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

struct RsrcExprOp {
  uint8_t code;  // one of the RSRC_OP_ values of rsrc_expr.cpp
  uint8_t ch;    // the character of a literal
  int16_t x, y;  // jump targets, or the character-set index
};

struct RsrcExpr {
  std::vector<RsrcExprOp> ops;
  std::vector<std::bitset<256>> sets;
};

// Compiles expr into out; false when the expression is malformed.
bool rsrc_expr_compile(const char *expr, RsrcExpr *out);
// True when the compiled expression matches the whole of desc.
bool rsrc_expr_match(const RsrcExpr &expr, const char *desc);
// 1 match, 0 no match, -1 malformed expression.
int rsrc_expr_test(const char *expr, const char *desc);
