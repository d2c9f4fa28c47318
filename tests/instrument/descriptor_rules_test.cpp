// How discovery reads the interface name and board number out of a resource descriptor,
// and which descriptors fit a record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "instrument/discovery.h"
#include "instrument/instrument.h"

namespace {

struct DescriptorCase {
  const char *desc;
  const char *name;
  uint16_t number;
};

const DescriptorCase DESCRIPTOR_CASES[] = {
    {"VXI0::24::INSTR", "VXI", 0},
    {"GPIB-VXI1::8::INSTR", "GPIB", 1},
    {"VXI12::3::INSTR", "VXI", 12},          // a board number of two digits is read whole
    {"GPIB-VXI123::3::INSTR", "GPIB", 123},
    {"VXI70000::1::INSTR", "VXI", 70000 & 0xFFFF},  // low 16 bits
    {"VXI::24::INSTR", "VXI", 0},            // no digit before the ':'
    {"VXI0", "VXI", 0},                      // no ':' at all
    {"", "", 0},
    {":5::INSTR", "", 0},                    // ':' first: nothing before it is read
    {"5::INSTR", "", 5},
    {"ABCDEFGHIJKLMVXI7::5::INSTR", "ABCDEFGHIJK", 7},  // the name is cut at 11 characters
    {"VX\xC0I3::1::INSTR", "VX", 3},          // a byte of 0x80 or more ends the name
    {"vxi4::1::INSTR", "vxi", 4},
};

TEST(DescriptorRules, InterfaceNameAndNumber) {
  for (const DescriptorCase &c : DESCRIPTOR_CASES) {
    SCOPED_TRACE(c.desc);
    char name[12];
    std::memset(name, 'x', sizeof name);
    size_t end = ReadInterfaceName(c.desc, name);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(ReadInterfaceNumber(c.desc, end), c.number);
  }
}

TEST(DescriptorRules, OnlyDescriptorsOfAtMost31CharactersFit) {
  std::string fits(31, 'V');
  std::string tooLong(32, 'V');
  EXPECT_TRUE(DescriptorFits(fits.c_str(), 256));
  EXPECT_FALSE(DescriptorFits(tooLong.c_str(), 256));

  // A buffer the library left without its terminating NUL is not read past its end.
  char unterminated[8];
  std::memset(unterminated, 'V', sizeof unterminated);
  EXPECT_FALSE(DescriptorFits(unterminated, sizeof unterminated));
  char full[256];
  std::memset(full, 'V', sizeof full);
  EXPECT_FALSE(DescriptorFits(full, sizeof full));
}

TEST(SupportedModels, RecognisedByTheLow12BitsWithTheirTitles) {
  struct {
    uint16_t code;
    const char *title;
  } const cases[] = {
      {324, "Мультиметр VK-9"},       {356, "Мультиметр БК-9"},
      {579, "Мультиметр HP E1412A"},  {0xF144, "Мультиметр VK-9"},
      {0x1243, "Мультиметр HP E1412A"}, {0, nullptr},
      {325, nullptr},                 {0x0144 | 0x1000 | 0x0001, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IsSupportedModel(c.code), c.title != nullptr);
    if (c.title)
      EXPECT_STREQ(InstrumentTitle(c.code), c.title);
    else
      EXPECT_EQ(InstrumentTitle(c.code), nullptr);
  }
}

}  // namespace
