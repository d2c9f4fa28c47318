// The command line of dmm-read: one table row per option with its names, its value, its
// help line and the procedure that checks and takes its value; --help is made from it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "measurement/measurement.h"
#include "platform/vxm/vxm.h"
#include "reader/reader.h"

ReaderOptions options;

namespace {

const ReaderFunction FUNCTIONS[] = {
    {"dcv", VXM_FUNC_VDC, "V", "В", "Постоянное напряжение"},
    {"dci", VXM_FUNC_IDC, "A", "А", "Постоянный ток"},
    {"res", VXM_FUNC_RES, "Ohm", "Ом", "Сопротивление, 2 провода"},
    {"fres", VXM_FUNC_FRES, "Ohm", "Ом", "Сопротивление, 4 провода"},
};

bool Bad(const char *option, const char *value, const char *expected) {
  Complain(std::string("неверное значение ") + option + " \"" + value + "\": " + expected);
  return false;
}

// A whole C-locale number: nothing before or after it.
bool ReadNumber(const char *text, double *value) {
  const char *end = text + std::strlen(text);
  auto result = std::from_chars(text, end, *value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

// A whole decimal number without a sign.
bool ReadWhole(const char *text, uint64_t *value) {
  const char *end = text + std::strlen(text);
  auto result = std::from_chars(text, end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool OnOff(const char *option, const char *value, int16_t *setting) {
  if (std::strcmp(value, "on") == 0) *setting = 1;
  else if (std::strcmp(value, "off") == 0) *setting = 0;
  else return Bad(option, value, "ожидается on или off");
  return true;
}

// Seconds as the run counts them, in whole nanoseconds: a value that rounds to none would
// read as "no limit" or "no pause", so it is refused.
bool Seconds(const char *option, const char *value, double *seconds, bool zeroAllowed) {
  double v = 0;
  if (!ReadNumber(value, &v) || v < 0 || (v != 0 && v < 1e-9) || (v == 0 && !zeroAllowed) || v > 1e9)
    return Bad(option, value,
               zeroAllowed ? "ожидается 0 или число секунд от 1e-9 до 1e9"
                           : "ожидается число секунд от 1e-9 до 1e9");
  *seconds = v;
  return true;
}

bool TakeList(const char *) { return options.list = true; }
bool TakeAppend(const char *) { return options.append = true; }
bool TakeQuiet(const char *) { return options.quiet = true; }
bool TakeNoLock(const char *) { return options.noLock = true; }

bool TakeFunction(const char *value) {
  for (const ReaderFunction &f : FUNCTIONS)
    if (std::strcmp(value, f.name) == 0) {
      options.function = &f;
      return true;
    }
  return Bad("--function", value, "ожидается dcv, dci, res или fres");
}

bool TakeRange(const char *value) {
  if (std::strcmp(value, "auto") == 0) {
    options.range = 0;
    return true;
  }
  double v = 0;
  if (!ReadNumber(value, &v) || v <= 0) return Bad("--range", value, "ожидается auto или число больше 0");
  options.range = v;
  return true;
}

bool TakeAutozero(const char *value) { return OnOff("--autozero", value, &options.autozero); }
bool TakeAutoimp(const char *value) { return OnOff("--autoimp", value, &options.autoimp); }

bool TakeCount(const char *value) {
  uint64_t n = 0;
  if (!ReadWhole(value, &n) || n == 0) return Bad("--count", value, "ожидается целое число больше 0");
  options.count = n;
  return true;
}

bool TakeDuration(const char *value) { return Seconds("--duration", value, &options.duration, false); }
bool TakeInterval(const char *value) { return Seconds("--interval", value, &options.interval, true); }

bool TakeRate(const char *value) {
  double hz = 0;
  if (!ReadNumber(value, &hz) || hz <= 0 || hz > 1e9 || 1 / hz > 1e9)
    return Bad("--rate", value, "ожидается число показаний в секунду от 1e-9 до 1e9");
  options.interval = 1 / hz;
  return true;
}

bool TakeTimeout(const char *value) {
  uint64_t ms = 0;
  if (!ReadWhole(value, &ms) || ms == 0 || ms > 86'400'000)
    return Bad("--timeout", value, "ожидается целое число миллисекунд от 1 до 86400000");
  options.timeoutMs = uint32_t(ms);
  return true;
}

bool TakeFormat(const char *value) {
  if (std::strcmp(value, "csv") == 0) options.format = FORMAT_CSV;
  else if (std::strcmp(value, "jsonl") == 0) options.format = FORMAT_JSONL;
  else return Bad("--format", value, "ожидается csv или jsonl");
  return true;
}

bool TakeSummary(const char *value) {
  if (std::strcmp(value, "text") == 0) options.summary = SUMMARY_TEXT;
  else if (std::strcmp(value, "json") == 0) options.summary = SUMMARY_JSON;
  else return Bad("--summary", value, "ожидается text или json");
  return true;
}

bool TakeOutput(const char *value) {
  if (*value == '\0') return Bad("--output", value, "ожидается имя файла или -");
  options.output = value;
  return true;
}

bool TakePlot(const char *value) {
  if (*value == '\0') return Bad("--plot", value, "ожидается имя файла");
  options.plot = value;
  return true;
}

bool TakeHelp(const char *);

bool TakeVersion(const char *) {
  ViChar driver[256] = "", instrument[256] = "";
  vxm_revision_query(VI_NULL, driver, instrument);
  driver[sizeof driver - 1] = '\0';
  std::string text = std::string("dmm-read ") + SOFT_VERSION_TEXT + "\nдрайвер мультиметра " +
                     Utf8FromCp1251(driver) + "\n";
  std::fputs(text.c_str(), stdout);
  return true;
}

// What ends the parse: the row has done all there is to do (--help, --version).
enum RowKind { SETTING, FINAL };

// One option: its long name, its short letter (0: none), the name of its value in the help
// (nullptr: it takes none), its help line, the procedure that takes it.
struct OptionRow {
  const char *name;
  char letter;
  const char *value;
  const char *help;
  bool (*take)(const char *value);
  RowKind kind;
};

const OptionRow OPTION_ROWS[] = {
    {"list", 'l', nullptr, "печатает поддерживаемые мультиметры и завершается", TakeList, SETTING},
    {"function", 0, "dcv|dci|res|fres", "постоянное напряжение (по умолчанию), ток, сопротивление 2 или 4 провода",
     TakeFunction, SETTING},
    {"range", 0, "auto|VALUE", "автовыбор предела (по умолчанию) или предел в В, А или Ом", TakeRange, SETTING},
    {"autozero", 0, "on|off", "автокоррекция нуля, по умолчанию on", TakeAutozero, SETTING},
    {"autoimp", 0, "on|off", "автовыбор входного сопротивления, по умолчанию off", TakeAutoimp, SETTING},
    {"count", 'n', "N", "снять N показаний", TakeCount, SETTING},
    {"duration", 0, "SECONDS", "снимать показания SECONDS секунд", TakeDuration, SETTING},
    {"interval", 0, "SECONDS", "начинать показание не чаще раза в SECONDS секунд", TakeInterval, SETTING},
    {"rate", 0, "HZ", "не больше HZ показаний в секунду (то же, что --interval 1/HZ)", TakeRate, SETTING},
    {"timeout", 0, "MS", "тайм-аут VISA сеанса в миллисекундах (по умолчанию драйвера)", TakeTimeout, SETTING},
    {"format", 0, "csv|jsonl", "CSV (по умолчанию) или строки JSON", TakeFormat, SETTING},
    {"output", 'o', "FILE|-", "новый файл показаний или stdout (-, по умолчанию)", TakeOutput, SETTING},
    {"append", 0, nullptr, "дописывать показания в FILE того же формата", TakeAppend, SETTING},
    {"plot", 0, "FILE.png", "нарисовать график показаний в конце", TakePlot, SETTING},
    {"summary", 0, "text|json", "итог и ошибки текстом или одним объектом JSON (при jsonl по умолчанию)",
     TakeSummary, SETTING},
    {"quiet", 'q', nullptr, "без строки хода работы и без итога", TakeQuiet, SETTING},
    {"no-lock", 0, nullptr, "не блокировать прибор на время работы", TakeNoLock, SETTING},
    {"version", 0, nullptr, "печатает версии программы и драйвера", TakeVersion, FINAL},
    {"help", 'h', nullptr, "печатает эту справку", TakeHelp, FINAL},
};
constexpr size_t OPTION_COUNT = sizeof OPTION_ROWS / sizeof OPTION_ROWS[0];

// "  -n, --count N": the left column of a row's help line.
std::string RowSynopsis(const OptionRow &r) {
  std::string text = r.letter != 0 ? std::string("  -") + r.letter + ", " : std::string("      ");
  text += std::string("--") + r.name;
  if (r.value != nullptr) text += std::string(" ") + r.value;
  return text;
}

bool TakeHelp(const char *) {
  std::string text =
      "Использование:\n"
      "  dmm-read --list\n"
      "  dmm-read [RESOURCE] [ПАРАМЕТР...]\n"
      "Показания мультиметра: по строке на показание в stdout или в FILE, итог в stderr.\n"
      "Без --count и --duration показания идут до SIGINT, SIGTERM или SIGHUP.\n"
      "Параметры:\n";
  size_t width = 0;
  for (const OptionRow &r : OPTION_ROWS) width = std::max(width, RowSynopsis(r).size());
  for (const OptionRow &r : OPTION_ROWS) {
    std::string left = RowSynopsis(r);
    text += left + std::string(width + 2 - left.size(), ' ') + r.help + "\n";
  }
  text += "Коды завершения: 0 готово, 1 отказ прибора, драйвера или вывода, 2 ошибка вызова.\n";
  std::fputs(text.c_str(), stdout);
  return true;
}

int Usage(const std::string &message) {
  Complain(message + " (dmm-read --help: справка)");
  return EXIT_USAGE;
}

const OptionRow *FindLong(const std::string &name) {
  for (const OptionRow &r : OPTION_ROWS)
    if (name == r.name) return &r;
  return nullptr;
}

const OptionRow *FindLetter(char letter) {
  for (const OptionRow &r : OPTION_ROWS)
    if (r.letter != 0 && r.letter == letter) return &r;
  return nullptr;
}

// Messages of a run asked to be JSON are JSON from the first: the format's choice is looked
// for before the options are taken one by one.
SummaryForm FormAsked(int argc, char **argv) {
  SummaryForm form = SUMMARY_TEXT;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], next = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--") break;
    if (a == "--format=jsonl" || (a == "--format" && next == "jsonl")) form = SUMMARY_JSON;
    if (a == "--summary=json" || (a == "--summary" && next == "json")) return SUMMARY_JSON;
    if (a == "--summary=text" || (a == "--summary" && next == "text")) return SUMMARY_TEXT;
  }
  return form;
}

}  // namespace

int ParseOptions(int argc, char **argv, bool *helped) {
  // The defaults are the panel's settings at start-up.
  options = ReaderOptions{};
  options.function = &FUNCTIONS[0];
  options.autozero = 1;
  options.format = FORMAT_CSV;
  options.output = "-";
  options.summary = FormAsked(argc, argv);
  *helped = false;

  bool given[OPTION_COUNT] = {};
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      if (options.resource != nullptr) return Usage("лишний аргумент " + arg);
      options.resource = argv[i];
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // --name, --name=value, --name value; -x, -xvalue, -x value.
    const OptionRow *row = nullptr;
    const char *value = nullptr;
    std::string shown;
    if (arg[1] == '-') {
      size_t equals = arg.find('=');
      shown = arg.substr(0, equals);
      row = FindLong(shown.substr(2));
      if (equals != std::string::npos) value = argv[i] + equals + 1;
    } else {
      shown = arg.substr(0, 2);
      row = FindLetter(arg[1]);
      if (arg.size() > 2) value = argv[i] + 2;
    }
    if (row == nullptr) return Usage("неизвестный параметр " + shown);
    if (row->value == nullptr && value != nullptr) return Usage(shown + " задаётся без значения");
    if (row->value != nullptr && value == nullptr) {
      if (i + 1 >= argc) return Usage("у " + shown + " нет значения: ожидается " + row->value);
      value = argv[++i];
    }
    size_t index = size_t(row - OPTION_ROWS);
    if (given[index]) return Usage(std::string("--") + row->name + " задан дважды");
    given[index] = true;
    if (!row->take(value)) return EXIT_USAGE;
    if (row->kind == FINAL) {
      *helped = true;
      return EXIT_DONE;
    }
  }
  auto was = [&](bool (*take)(const char *)) {
    for (size_t i = 0; i < OPTION_COUNT; ++i)
      if (given[i] && OPTION_ROWS[i].take == take) return true;
    return false;
  };
  if (was(TakeCount) && was(TakeDuration)) return Usage("--count и --duration вместе не задаются");
  if (was(TakeInterval) && was(TakeRate)) return Usage("--interval и --rate вместе не задаются");
  if (options.append && std::strcmp(options.output, "-") == 0)
    return Usage("--append задаётся только с --output FILE");
  if (options.list && (options.resource != nullptr || argc > 2))
    return Usage("--list задаётся без других параметров");
  if (options.resource != nullptr && *options.resource == '\0') return Usage("пустое имя ресурса");
  return EXIT_DONE;
}
