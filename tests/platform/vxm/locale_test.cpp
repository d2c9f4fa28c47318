// The driver under a locale whose decimal separator is a comma, as the panel's operators run
// it: the numbers it sends, reads and writes into its messages are the same as in "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/platform/vxm/fake_visa.h"

namespace {

fakevisa::Answer Line(const std::string &reply) { return {reply + "\n"}; }

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // ctest provides the locale (LOCPATH): a missing one is a failure, not a pass in "C".
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    fakevisa::Reset();
    ASSERT_EQ(vxm_init(fakevisa::DESCRIPTOR, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  }
  void TearDown() override {
    vxm_close(vi);
    std::setlocale(LC_ALL, "C");
  }
  ViSession vi = VI_NULL;
};

TEST_F(CommaLocale, RangesGoOutWithAPoint) {
  size_t before = fakevisa::Sent().size();
  ASSERT_EQ(vxm_voltDcRang(vi, 0, 0.1), VI_SUCCESS);
  ASSERT_EQ(vxm_resRang(vi, 0, 1.5e3), VI_SUCCESS);
  std::vector<std::string> sent(fakevisa::Sent().begin() + before, fakevisa::Sent().end());
  EXPECT_EQ(sent, (std::vector<std::string>{"VOLT:DC:RANG:AUTO OFF", "VOLT:DC:RANG 0.1", "SYST:ERR?",
                                            "RES:RANG:AUTO OFF", "RES:RANG 1500", "SYST:ERR?"}));
}

TEST_F(CommaLocale, AnswersAreReadWithAPoint) {
  fakevisa::Script("READ?", {Line("+1.23456700E+03"), Line("+1,23456700E+03")});
  ViInt32 overloaded = 0;
  ViReal64 reading = 0;
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_SUCCESS);
  EXPECT_EQ(reading, 1234.567);
  EXPECT_EQ(vxm_read_Q(vi, &overloaded, &reading), VI_ERROR_INV_RESPONSE);

  fakevisa::Script("CONF?", {Line("\"VOLT +1.000000E-01,+3.000000E-08\"")});
  ViInt16 function = 0, autoRange = 0;
  ViReal64 range = 0;
  EXPECT_EQ(vxm_conf_Q(vi, &function, &autoRange, &range), VI_SUCCESS);
  EXPECT_EQ(range, 0.1);
}

TEST_F(CommaLocale, MessagesWriteTheirNumbersAsInC) {
  fakevisa::Script("*TST?", {Line("-32768")});
  ViInt16 code = 0;
  ViChar text[256];
  ASSERT_EQ(vxm_self_test(vi, &code, text), VI_SUCCESS);
  EXPECT_STREQ(text, "Самоконтроль не пройден: код неисправности -32768");
  EXPECT_EQ(vxm_error_message(vi, static_cast<ViStatus>(0xBFFC0999), text), VI_WARN_UNKNOWN_STATUS);
  EXPECT_STREQ(text, "Неизвестный код состояния 0xBFFC0999");
}

}  // namespace
