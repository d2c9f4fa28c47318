// Station files: the documented example loads; every kind of mistake stops the load with
// one line naming the file, the line and the field, and viOpenDefaultRM then fails.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/visasim/sim_station.h"
#include "tests/platform/visasim/sim_fixture.h"
#include "tests/support/comma_locale.h"

namespace {

const std::string kGood = "  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324}\n";

// An instrument entry and a multimeter entry, each ending in the faults: key, for the rows
// below that add one fault to it (on line 8 and line 9 of the file).
const std::string kInstrFaults = "resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n";
const std::string kDmmFaults = "resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n";

struct Bad {
  std::string text;
  int line;
  const char *field;
};

const Bad kBad[] = {
    {"resources: [\n  - {descriptor: VXI0::1::INSTR\n", 2, "yaml"},
    {"- 1\n- 2\n", 1, "resources"},
    {"resource:\n" + kGood, 1, "resource"},
    {"resources: 5\n", 1, "resources"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2}\n", 3, "model_code"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slots: 1\n", 3, "slots"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 70000\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n", 3, "slot"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: -2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "slot"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: two, model_code: 1}\n", 2, "la"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 0x10000}\n", 2, "model_code"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 1,\n     manufacturer_id: -1}\n", 3, "manufacturer_id"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 1, slot: 2}\n", 2, "slot"},
    {"resources:\n" + kGood + "  - {descriptor: vxi0::1, slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 3, "descriptor"},
    {"resources:\n  - {descriptor: nonsense, slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "descriptor"},
    {"resources:\n  - {descriptor: \"two\\nlines\", slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "descriptor"},
    {"resources:\n  - {descriptor: \"VXI0::1::INSTR\\q\"}\n", 2, "yaml"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: scope}\n", 4, "device"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     identity: 'VXM,VK-9,1,1.0'}\n", 4, "identity"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, signal: {ohms: 5}}\n", 3, "ohms"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, noise: -1}\n", 3, "noise"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, reading_time: soon}\n", 3, "reading_time"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, reset_function: DIODE}\n", 3, "reset_function"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 324,\n     device: dmm, reset_function: VOLT:RAT}\n", 3, "reset_function"},
    {kDmmFaults + "      - {command: 'READ?', kind: slow}\n", 9, "kind"},
    {kDmmFaults + "      - {command: 'FETCH?', kind: error}\n", 9, "command"},
    {kDmmFaults + "      - {command: 'READ?', kind: error, times: twice}\n", 9, "times"},
    {kDmmFaults + "      - {command: 'READ?', kind: error, from: 0}\n", 9, "from"},
    {kDmmFaults + "      - {command: 'READ?', kind: error, error: oops}\n", 9, "error"},
    {kInstrFaults + "      - {command: 'READ?', kind: error}\n", 8, "command"},
    // Faults are read as they come, before the entry's device is known: the first mistake in
    // the list's order is still the one reported.
    {kInstrFaults + "      - {command: 'READ?', kind: slow}\n      - {attribute: tmo}\n", 8, "command"},
    {kInstrFaults + "      - {attribute: tmo}\n      - {command: 'READ?', kind: error}\n", 8, "attribute"},
    {kDmmFaults + "      - {command: 'READ?', kind: slow}\n      - {open: VI_ERROR_BANANA}\n", 9, "kind"},
    {kInstrFaults + "      - {attribute: tmo, status: VI_ERROR_IO}\n", 8, "attribute"},
    {kInstrFaults + "      - {attribute: slot}\n", 8, "status"},
    {kInstrFaults + "      - {open: VI_ERROR_BANANA}\n", 8, "open"},
    {kInstrFaults + "      - {open: 0}\n", 8, "open"},
    {kInstrFaults + "      - {open: VI_ERROR_IO, times: twice}\n", 8, "times"},
    {kInstrFaults + "      - {open: 0x1FFFFFFFF}\n", 8, "open"},
    {kInstrFaults + "      - {reboot: 1}\n", 8, "faults"},
    {"find_next: maybe\nresources:\n" + kGood, 1, "find_next"},
    {kDmmFaults + "      - {command: 'READ?', kind: reply}\n", 9, "reply"},
    {kDmmFaults + "      - {command: 'READ?', kind: reply, reply: rude}\n", 9, "reply"},
    {kDmmFaults + "      - {command: 'CONF:VOLT', kind: reply, reply: empty}\n", 9, "command"},
    {kDmmFaults + "      - {command: 'READ?', kind: stall, reply: empty}\n", 9, "reply"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: *two, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "yaml"},
    {"resources:\n  - &entry {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2,\n     model_code: 1, faults: [*entry]}\n", 3, "yaml"},
    // An alias keeps the line of its anchor, as the value is the anchor's.
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: &big 70000, mainframe_la: 0, la: 2, model_code: 1}\n"
     "  - {descriptor: VXI0::3::INSTR, slot: 3, mainframe_la: 0,\n     la: *big, model_code: 1}\n", 2, "slot"},
};

// A station of two multimeters, the second made of the first one's anchored values.
const char *kAliases = R"(
resources:
  - {descriptor: VXI0::1::INSTR, slot: &one 1, mainframe_la: &zero 0, la: *one, model_code: &vk 324,
     device: dmm, signal: &signal {volt: &v 2.5, res: 1e3}, faults: &faults [{command: "READ?", kind: error}]}
  - {descriptor: VXI0::2::INSTR, slot: *one, mainframe_la: *zero, la: 2, model_code: *vk,
     device: dmm, signal: *signal, faults: *faults, noise: *v}
)";

TEST(StationFile, TheDocumentedExampleLoads) {
  SimStation st;
  std::string message;
  ASSERT_EQ(sim_load_station(VISA_SOURCE_DIR "/station-example.yaml", &st, &message), VI_SUCCESS) << message;
  int meters = 0, failing = 0;
  for (const SimResource &r : st.resources) {
    meters += r.is_dmm;
    failing += r.is_dmm && r.open_fault < 0;
  }
  EXPECT_GE(meters, 3);
  EXPECT_EQ(failing, 1);
}

TEST(StationFile, EachMistakeIsReportedInOneLineWithFileLineAndField) {
  for (const Bad &b : kBad) {
    std::string path = write_station_file(b.text, "bad.yaml");
    SimStation st;
    std::string message;
    EXPECT_EQ(sim_load_station(path, &st, &message), VI_ERROR_INV_SETUP) << b.text;
    std::string where = path + ":" + std::to_string(b.line) + ": " + b.field + ":";
    EXPECT_NE(message.find(where), std::string::npos) << "expected " << where << "\n got " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

// Among thousands of entries, a second spelling of an earlier descriptor is found.
TEST(StationFile, ATwinFarDownTheListIsRefused) {
  std::string text = "resources:\n";
  for (int i = 0; i < 5000; ++i)
    text += "  - {descriptor: VXI" + std::to_string(i / 250) + "::" + std::to_string(i % 250) +
            "::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 1}\n";
  text += "  - {descriptor: vxi7::77, slot: 1, mainframe_la: 0, la: 1, model_code: 1}\n";
  SimStation st;
  std::string message;
  EXPECT_EQ(sim_parse_station(text, "twins.yaml", &st, &message), VI_ERROR_INV_SETUP);
  EXPECT_EQ(message, "visasim: twins.yaml:5002: descriptor: 'vxi7::77' given twice");
}

TEST(StationFile, AliasesStandForTheirAnchorsValues) {
  SimStation st;
  std::string message;
  ASSERT_EQ(sim_parse_station(kAliases, "aliases.yaml", &st, &message), VI_SUCCESS) << message;
  ASSERT_EQ(st.resources.size(), 2u);
  const SimResource &r = st.resources[1];
  EXPECT_EQ(r.slot, 1);
  EXPECT_EQ(r.mainframe_la, 0);
  EXPECT_EQ(r.model_code, 324);
  EXPECT_EQ(r.dmm.signal[SIM_VOLT], 2.5);
  EXPECT_EQ(r.dmm.signal[SIM_RES], 1000.0);
  EXPECT_EQ(r.dmm.noise, 2.5);  // an anchor inside another one
  ASSERT_EQ(r.dmm.faults.size(), 1u);
  EXPECT_EQ(r.dmm.faults[0].kind, SIM_FAULT_ERROR);
}

// A resource's faults may come before the key that makes it a multimeter.
TEST(StationFile, FaultsMayComeBeforeTheDevice) {
  SimStation st;
  std::string message;
  ASSERT_EQ(sim_parse_station("resources:\n  - descriptor: VXI0::1::INSTR\n    faults:\n"
                              "      - {command: 'READ?', kind: timeout, times: forever}\n"
                              "      - {open: VI_ERROR_IO, from: 2}\n      - {find_next: VI_ERROR_RSRC_NFOUND}\n"
                              "      - {attribute: slot, status: VI_ERROR_NSUP_ATTR}\n"
                              "    slot: 1\n    mainframe_la: 0\n    la: 1\n    model_code: 324\n"
                              "    find_next: VI_ERROR_IO\n    device: dmm\n",
                              "order.yaml", &st, &message),
            VI_SUCCESS)
      << message;
  const SimResource &r = st.resources[0];
  ASSERT_EQ(r.dmm.faults.size(), 1u);
  EXPECT_EQ(r.dmm.faults[0].kind, SIM_FAULT_TIMEOUT);
  EXPECT_TRUE(r.dmm.faults[0].forever);
  EXPECT_EQ(r.open_fault, VI_ERROR_IO);
  EXPECT_EQ(r.open_from, 2);
  EXPECT_EQ(r.find_next_fault, VI_ERROR_RSRC_NFOUND);  // the fault outranks the key
  ASSERT_EQ(r.attr_faults.size(), 1u);
  EXPECT_EQ(r.attr_faults[0].attr, (ViAttr)VI_ATTR_SLOT);
}

// Aliases count as the text they repeat, and anchors hold a bounded number of values: ten
// anchors of ten aliases each, which would stand for 10^10 values, and 20,000 aliases of a
// list of 1,000 values are refused early. A fault of the text outranks the mistake of the
// first entry (a list for a descriptor).
std::string laughs() {
  std::string text = "resources:\n  - descriptor: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int level = 1; level < 10; ++level) {
    std::string list, alias = "*a" + std::to_string(level - 1);
    for (int i = 0; i < 10; ++i) list += (i ? ", " : "") + alias;
    text += "  - descriptor: &a" + std::to_string(level) + " [" + list + "]\n";
  }
  return text;
}

std::string repeats() {
  std::string text = "resources:\n  - descriptor: &a [lol";
  for (int i = 1; i < 1000; ++i) text += ", lol";
  text += "]\n";
  for (int i = 0; i < 20000; ++i) text += "  - descriptor: *a\n";
  return text;
}

TEST(StationFile, AliasesThatRepeatMoreThanAFileMayHoldAreRefused) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {laughs(), "visasim: laughs.yaml:8: yaml: anchors hold more than 4194304 values in all"},
      {repeats(), "visasim: laughs.yaml:13337: yaml: aliases repeat more text than a station file may hold "
                  "(67108864 bytes with the file)"},
  };
  for (const auto &c : cases) {
    SimStation st;
    std::string message;
    EXPECT_EQ(sim_parse_station(c.text, "laughs.yaml", &st, &message), VI_ERROR_INV_SETUP);
    EXPECT_EQ(message, c.message);
  }
}

// Texts that would be taken wrongly if accepted (a NUL cuts an identity or a descriptor
// where C reads it, a control character reaches the operator's terminal, a tag would be
// ignored, a later document would go unchecked), and mistakes whose message must say what
// is wrong: each gives the whole message, after "visasim: clear.yaml:".
const std::string kEntry = "resources:\n  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324,\n";
const struct {
  std::string text;
  std::string message;
} kClear[] = {
    {kEntry + "     device: dmm, identity: \"VXM,VK-9,1\\0,1.0\"}\n",
     "3: identity: must be one line of at most 200 characters without ';' or control characters"},
    {kEntry + "     device: dmm, identity: \"VXM,VK-9,1\\r,1.0\"}\n",
     "3: identity: must be one line of at most 200 characters without ';' or control characters"},
    {kEntry + "     device: dmm, identity: \"VXM,\\e[2J,1,1.0\"}\n",
     "3: identity: must be one line of at most 200 characters without ';' or control characters"},
    {kEntry + "     device: dmm, identity: \"VXM,\\u009B2J,1,1.0\"}\n",
     "3: identity: must be one line of at most 200 characters without ';' or control characters"},
    {"resources:\n  - {descriptor: \"VXI0::1::INSTR\\0junk\", slot: 1, mainframe_la: 0, la: 1, model_code: 1}\n",
     "2: descriptor: 'VXI0::1::INSTR\\x00junk' is not a resource descriptor"},
    {kEntry + "     device: dmm, faults: [{command: 'READ?', kind: error, error: \"-222,\\\"\\0\\\"\"}]}\n",
     "3: error: must read like -222,\"Data out of range\""},
    {"resources:\n  - {descriptor: VXI0::1::INSTR, slot: !!str 1}\n",
     "2: slot: the YAML tag !!str is not read; write the value without it"},
    {"resources:\n  - descriptor: VXI0::1::INSTR\n    slot: !!python/object:os.system 1\n",
     "3: slot: the YAML tag !!python/object:os.system is not read; write the value without it"},
    {"resources:\n  - descriptor: VXI0::1::INSTR\n    !local slot: 1\n",
     "3: slot: the YAML tag !local is not read; write the value without it"},
    {kEntry + "     faults: [!!map {open: VI_ERROR_IO}]}\n",
     "3: faults: the YAML tag !!map is not read; write the value without it"},
    {"--- !!map\nresources: []\n", "1: yaml: the YAML tag !!map is not read; write the value without it"},
    {"resources: []\n---\nresources: !!seq []\n",
     "3: resources: the YAML tag !!seq is not read; write the value without it"},
    {"resources: []\n---\nresources: [\n", "4: yaml: did not find expected node content while parsing a flow node"},
    {"resources:\n  - descriptor: VXI0::1::INSTR\n    slot:\n", "3: slot: is empty"},
    {"resources:\n  - {descriptor: VXI0::1::INSTR, slot: ~}\n", "2: slot: is empty"},
    {"resources:\n  - {descriptor: VXI0::1::INSTR, {a: 1}: 2}\n", "2: key: a map is no name of a key in a resource"},
    {"resources:\n  - descriptor: VXI0::1::INSTR\n    ~: 2\n", "3: key: null is no name of a key in a resource"},
    {kEntry + "     device: dmm, signal: {\"\": 1}}\n", "3: key: an empty text is no name of a key in signal"},
    {"? [a]\n: 1\nresources: []\n", "1: key: a list is no name of a key in the station"},
    {"", "1: resources: the file must be a map with the key resources"},
    {"# a comment only\n", "1: resources: the file must be a map with the key resources"},
    // Line ends as YAML knows them: a CR alone, CR LF, LF, and NEL.
    {"resources:\r  # caf\xE9\r", "2: not UTF-8 text"},
    {"resources:\r\n  # a\r\n  # caf\xE9\r\n", "3: not UTF-8 text"},
    {"resources:\r  - {descriptor: VXI0::2::INSTR, slot: 99999}\r", "2: slot: 99999 is out of range -1..65535"},
    {"resources: []\xC2\x85# caf\xE9\n", "2: not UTF-8 text"},
};

TEST(StationFile, MisleadingTextsAreRefusedAndEachMessageSaysWhatIsWrong) {
  for (const auto &c : kClear) {
    SimStation st;
    std::string message;
    EXPECT_EQ(sim_parse_station(c.text, "clear.yaml", &st, &message), VI_ERROR_INV_SETUP) << c.text;
    EXPECT_EQ(message, "visasim: clear.yaml:" + c.message) << c.text;
  }
}

// Numbers of the station file are read with a decimal point whatever the locale.
TEST(StationFile, DecimalsReadTheSameUnderACommaLocale) {
  const std::string why = comma_locale::Use();
  if (!why.empty()) FAIL() << why;  // a missing locale is a failure, not a pass in "C"
  SimStation st;
  std::string message;
  const ViStatus good = sim_parse_station(
      "resources:\n  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324,\n"
      "     device: dmm, signal: {volt: 2.5, curr: -1.5e-3}, noise: 0.000002, reading_time: 0.020}\n",
      "decimals.yaml", &st, &message);
  SimStation comma;
  std::string refused;
  const ViStatus bad = sim_parse_station(
      "resources:\n  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324,\n"
      "     device: dmm, signal: {volt: '2,5'}}\n",
      "comma.yaml", &comma, &refused);
  comma_locale::Leave();
  ASSERT_EQ(good, VI_SUCCESS) << message;
  EXPECT_EQ(st.resources[0].dmm.signal[SIM_VOLT], 2.5);
  EXPECT_EQ(st.resources[0].dmm.signal[SIM_CURR], -1.5e-3);
  EXPECT_EQ(st.resources[0].dmm.noise, 0.000002);
  EXPECT_EQ(st.resources[0].dmm.reading_time, 0.020);
  EXPECT_EQ(bad, VI_ERROR_INV_SETUP);
  EXPECT_EQ(refused, "visasim: comma.yaml:3: volt: must be a number");
}

TEST(StationFile, AnUnreadableFileIsASystemError) {
  SimStation st;
  std::string message;
  std::string path = testing::TempDir() + "/no-such-station.yaml";
  EXPECT_EQ(sim_load_station(path, &st, &message), VI_ERROR_SYSTEM_ERROR);
  EXPECT_NE(message.find(path), std::string::npos) << message;
}

// Files refused before their keys are read: what is not a regular file is never opened (a
// FIFO would block, /dev/zero would never end), a file is read up to a size limit, and its
// text must be UTF-8 and not nested deeper than the parser goes.
struct Refused {
  const char *name;
  std::string (*make)();  // the path, made ready
  ViStatus status;
  std::string reason;     // what follows "visasim: <path>"
};

std::string Scratch(const char *name) {
  const std::string path = station_file_path(name);
  std::filesystem::remove_all(path);
  return path;
}

// The system's text of an error is in the language of the process's locale, which a run
// under the comma locale makes Russian.
std::string InTheLocalesLanguage(std::string reason) {
  const std::string english = "No such file or directory";
  const size_t at = reason.find(english);
  if (at != std::string::npos) reason.replace(at, english.size(), std::strerror(ENOENT));
  return reason;
}

const Refused kRefused[] = {
    {"directory", [] { const std::string p = Scratch("dir.yaml"); mkdir(p.c_str(), 0755); return p; },
     VI_ERROR_SYSTEM_ERROR, ": not a regular file but a directory"},
    {"fifo", [] { const std::string p = Scratch("fifo.yaml"); mkfifo(p.c_str(), 0644); return p; },
     VI_ERROR_SYSTEM_ERROR, ": not a regular file but a FIFO"},
    {"dev_zero", [] { return std::string("/dev/zero"); }, VI_ERROR_SYSTEM_ERROR,
     ": not a regular file but a character device"},
    {"missing", [] { return Scratch("missing.yaml"); }, VI_ERROR_SYSTEM_ERROR,
     ": cannot read the station file: No such file or directory"},
    {"one_byte_too_large",
     [] {
       const std::string p = write_station_file("", "large.yaml");
       if (truncate(p.c_str(), (64 << 20) + 1) != 0) ADD_FAILURE() << "cannot grow " << p;
       return p;
     },
     VI_ERROR_INV_SETUP, ": too large (67108865 bytes; a station file has at most 67108864)"},
    {"nested_100000_deep",
     [] { return write_station_file("resources: " + std::string(100000, '[') + std::string(100000, ']') + "\n"); },
     VI_ERROR_INV_SETUP, ":1: nested too deeply (500 levels)"},
    {"anchors_holding_millions_of_values",
     [] {
       std::string values;
       for (int i = 0; i < (4 << 20); ++i) values += "0,";
       return write_station_file("resources: []\nfind_next: &a [" + values + "0]\n");
     },
     VI_ERROR_INV_SETUP, ":2: yaml: anchors hold more than 4194304 values in all"},
    {"binary", [] { return write_station_file(std::string("\x7F" "ELF\x02\x01\x01\x00\x00\xFF\xFE", 11)); },
     VI_ERROR_INV_SETUP, ":1: not UTF-8 text"},
    {"latin1_on_line_3", [] { return write_station_file("resources:\n  # a comment\n  # caf\xE9\n"); },
     VI_ERROR_INV_SETUP, ":3: not UTF-8 text"},
    {"overlong_slash", [] { return write_station_file("resources: []\n# \xC0\xAF\n"); }, VI_ERROR_INV_SETUP,
     ":2: not UTF-8 text"},
    {"control_characters_escaped",
     [] { return write_station_file("resources:\n  - {descriptor: \"a\\x1B[2Jb\\u0085c\"}\n"); },
     VI_ERROR_INV_SETUP, ":2: descriptor: 'a\\x1B[2Jb\\xC2\\x85c' is not a resource descriptor"},
    {"cyrillic_shown_as_it_is", [] { return write_station_file("resources:\n  - {descriptor: прибор}\n"); },
     VI_ERROR_INV_SETUP, ":2: descriptor: 'прибор' is not a resource descriptor"},
};

TEST(StationFile, EachRefusedFileIsOneShowableLineWithTheFileAndTheReason) {
  for (const Refused &r : kRefused) {
    SCOPED_TRACE(r.name);
    const std::string path = r.make();
    SimStation st;
    std::string message;
    EXPECT_EQ(sim_load_station(path, &st, &message), r.status);
    EXPECT_EQ(message, "visasim: " + path + InTheLocalesLanguage(r.reason));
    if (path.rfind(testing::TempDir(), 0) == 0) std::filesystem::remove_all(path);
  }
}

TEST(StationFile, TheNameOfTheFileIsShownEscapedToo) {
  const std::string path = Scratch("two\nlines-\xFF.yaml");
  SimStation st;
  std::string message;
  EXPECT_EQ(sim_load_station(path, &st, &message), VI_ERROR_SYSTEM_ERROR);
  const std::string shown = station_file_path("") + "two\\x0Alines-\\xFF.yaml";
  EXPECT_EQ(message, "visasim: " + shown + ": cannot read the station file: " + std::strerror(ENOENT));
}

// Within the size limit: 100,000 multimeters described with every key, and as many in
// their shortest form, which also load.
TEST(StationFile, AHundredThousandResourcesFitAndLoad) {
  const std::string everyKey =
      "  - descriptor: VXI399::250::INSTR\n    slot: 12\n    mainframe_la: 0\n    la: 250\n"
      "    model_code: 0xF144\n    manufacturer_id: 0xFFF\n    device: dmm\n    identity: VXM,VK-9,109999,1.0\n"
      "    signal: {volt: 1.234567, volt_ac: 0.5, curr: 0.0123456, res: 1234.567, fres: 1234.5}\n"
      "    noise: 0.000002\n    reading_time: 0.020\n    reset_function: VOLT:AC\n    self_test_code: 0\n"
      "    faults:\n      - {command: \"READ?\", kind: error, from: 3, times: once, error: '-222,\"Data out of range\"'}\n"
      "      - {attribute: manufacturer_id, status: VI_ERROR_NSUP_ATTR}\n";
  SimStation st;
  std::string message;
  ASSERT_EQ(sim_parse_station("resources:\n" + everyKey, "one.yaml", &st, &message), VI_SUCCESS) << message;
  EXPECT_LE(everyKey.size() * 100000, size_t(64 << 20));

  std::string text = "resources:\n";
  for (int i = 0; i < 100000; ++i)
    text += "  - {descriptor: VXI" + std::to_string(i / 250) + "::" + std::to_string(i % 250 + 1) +
            "::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm}\n";
  const std::string path = write_station_file(text, "big.yaml");
  EXPECT_EQ(sim_load_station(path, &st, &message), VI_SUCCESS) << message;
  EXPECT_EQ(st.resources.size(), 100000u);
  std::filesystem::remove(path);
}

TEST(StationFile, ABadStationMakesEveryOpenDefaultRmFailAndPrintsOnce) {
  std::string path = write_station_file("resources:\n  - {descriptor: VXI0::2::INSTR, slot: 99999}\n", "bad.yaml");
  setenv("DMM_STATION", path.c_str(), 1);
  sim_restart();
  testing::internal::CaptureStderr();
  ViSession rm = 5;
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  EXPECT_EQ(rm, VI_NULL);
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "visasim: " + path + ":2: slot: 99999 is out of range -1..65535\n");
}

}  // namespace
