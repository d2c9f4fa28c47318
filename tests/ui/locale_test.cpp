// The panel's own numbers under a locale whose decimal separator is a comma, as an
// operator's ru_RU.UTF-8 session has it: RESULT, the version fields and the selection
// list look as in the C locale. Runs with LANG=ru_RU.UTF-8 from a locale made for the test.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"

namespace {

TEST(CommaLocale, IsTheProcessLocale) {
  // The run-time has taken the locale from LANG, as Qt does for the program.
  const char *point = std::localeconv()->decimal_point;
  ASSERT_STREQ(point, ",") << "the test runs without a comma locale (LANG="
                           << (std::getenv("LANG") ? std::getenv("LANG") : "") << ")";
}

TEST_F(Panels, UnderACommaLocaleThePanelsNumbersReadAsInTheCLocale) {
  const std::pair<double, const char *> results[] = {
      {-1.234567e-10, "-1.234567E-10"}, {9.9e37, "9.900000E+37"}, {1.23457, "1.234570E+0"},
      {0, "0.000000E+0"},               {-400, "-4.000000E+2"},
  };
  for (auto [value, shown] : results) {
    SetCtrlVal(mp_, mp::RESULT, value);
    EXPECT_EQ(op::ShownText(mp_, mp::RESULT), shown);
  }
  SetCtrlVal(mp_, mp::K, uint16_t{65535});
  EXPECT_EQ(op::ShownText(mp_, mp::K), "65535");
  SetCtrlVal(about_, about::SOFT_VERSION, "1.06");
  SetCtrlVal(about_, about::DRVR_VERSION, "1.2.0");
  EXPECT_EQ(op::ShownText(about_, about::SOFT_VERSION), "1.06");
  EXPECT_EQ(op::ShownText(about_, about::DRVR_VERSION), "1.2.0");
  const char *line = "   0      65535       255       255    FFFC";
  InsertListItem(si_, si::LIST, -1, line, int32_t{0});
  EXPECT_EQ(op::ShownListItem(si_, si::LIST, 0), line);
}

}  // namespace
