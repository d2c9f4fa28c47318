// Resource expressions as VISA defines them, matched against whole descriptors.
#include <gtest/gtest.h>

#include <string>

#include "platform/visasim/rsrc_expr.h"

namespace {

struct Case {
  const char *expr;
  const char *desc;
  int expected;  // 1 match, 0 no match, -1 malformed
};

const Case kCases[] = {
    // The discovery expression.
    {"?*VXI[0-9]*::?*INSTR", "VXI0::24::INSTR", 1},
    {"?*VXI[0-9]*::?*INSTR", "GPIB-VXI1::8::INSTR", 1},
    {"?*VXI[0-9]*::?*INSTR", "VXI12::3::INSTR", 1},
    {"?*VXI[0-9]*::?*INSTR", "TCPIP0::host::inst0::INSTR", 0},
    {"?*VXI[0-9]*::?*INSTR", "VXI0::24::BACKPLANE", 0},
    {"?*VXI[0-9]*::?*INSTR", "vxi0::24::instr", 1},
    {"?*VXI[0-9]*::?*INSTR", "VXI0::24::INSTR ", 0},
    {"?*VXI[0-9]*::?*INSTR", "VXI::24::INSTR", 1},
    // '*' and '+' repeat the preceding character or group; '?' is one character.
    {"VXI*0", "VX0", 1},
    {"VXI+0", "VX0", 0},
    {"VXI+0", "VXIII0", 1},
    {"a?c", "abc", 1},
    {"a?c", "ac", 0},
    {"?*", "", 1},
    {"?+", "", 0},
    {"(ab)+", "ababab", 1},
    {"(ab)+", "aba", 0},
    {"(ab)*c", "c", 1},
    // Lists, ranges, negation, case.
    {"VXI[0-37]", "VXI3", 1},
    {"VXI[0-37]", "VXI7", 1},
    {"VXI[0-37]", "VXI5", 0},
    {"VXI[^0-9]", "VXIa", 1},
    {"VXI[^0-9]", "VXI4", 0},
    {"[^a]", "A", 0},
    {"[a-c]x", "BX", 1},
    {"[a-]", "-", 1},
    // Escapes and alternation, over the whole descriptor.
    {"GPIB\\*", "GPIB*", 1},
    {"GPIB\\*", "GPIB", 0},
    {"VXI0::1::INSTR|GPIB?*", "GPIB0::3::INSTR", 1},
    {"VXI0::1::INSTR|GPIB?*", "VXI0::1::INSTR", 1},
    {"VXI0::1::INSTR|GPIB?*", "VXI0::1::INSTRX", 0},
    {"(VXI|GPIB-VXI)[0-9]+::?*", "GPIB-VXI12::5::INSTR", 1},
    {"VXI", "VXI0", 0},
    {"INSTR", "VXI0::1::INSTR", 0},
    // Malformed.
    {"", "", -1},
    {"*VXI", "VXI", -1},
    {"+", "", -1},
    {"VXI**", "VXI", -1},
    {"VXI[0-9", "VXI0", -1},
    {"VXI[]", "VXI", -1},
    {"VXI[9-0]", "VXI5", -1},
    {"(VXI", "VXI", -1},
    {"VXI)", "VXI", -1},
    {"()", "", -1},
    {"VXI|", "VXI", -1},
    {"|VXI", "VXI", -1},
    {"VXI\\", "VXI", -1},
    {"?*INSTR{VI_ATTR_SLOT==1}", "VXI0::1::INSTR", -1},
};

TEST(ResourceExpression, MatchesWholeDescriptorsOrReportsMalformedExpressions) {
  for (const Case &c : kCases)
    EXPECT_EQ(rsrc_expr_test(c.expr, c.desc), c.expected) << c.expr << " against " << c.desc;
}

TEST(ResourceExpression, NestedRepetitionOfLongDescriptorsEnds) {
  // Repetitions that can match nothing, or overlap, would loop or take exponential time
  // in a backtracking matcher.
  std::string desc(200, 'a');
  EXPECT_EQ(rsrc_expr_test("(a*)*b", desc.c_str()), 0);
  EXPECT_EQ(rsrc_expr_test("(a|aa)+b", desc.c_str()), 0);
  EXPECT_EQ(rsrc_expr_test("(a|aa)+", desc.c_str()), 1);
}

}  // namespace
