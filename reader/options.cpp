// The command line of dmm-read: one table row per option, each with the procedure that
// takes its value.
#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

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

const char USAGE[] =
    "Использование:\n"
    "  dmm-read --list\n"
    "  dmm-read [RESOURCE] [--function dcv|dci|res|fres] [--range auto|VALUE]\n"
    "           [--autozero on|off] [--autoimp on|off] [--count N | --duration SECONDS]\n"
    "           [--interval SECONDS] [--format csv|jsonl] [--output FILE|-] [--append]\n"
    "           [--plot FILE.png]\n"
    "Показания мультиметра: по строке на показание в stdout или в FILE, итог в stderr.\n"
    "Без --count и --duration показания идут до SIGINT или SIGTERM.\n"
    "Коды завершения: 0 готово, 1 отказ прибора, драйвера или вывода, 2 ошибка вызова.\n";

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

bool OnOff(const char *option, const char *value, int16_t *setting) {
  if (std::strcmp(value, "on") == 0) *setting = 1;
  else if (std::strcmp(value, "off") == 0) *setting = 0;
  else return Bad(option, value, "ожидается on или off");
  return true;
}

bool Seconds(const char *option, const char *value, double *seconds, bool zeroAllowed) {
  double v = 0;
  if (!ReadNumber(value, &v) || v < 0 || (v == 0 && !zeroAllowed) || v > 1e9)
    return Bad(option, value, zeroAllowed ? "ожидается число секунд от 0" : "ожидается число секунд больше 0");
  *seconds = v;
  return true;
}

bool TakeList(const char *) { return options.list = true; }
bool TakeAppend(const char *) { return options.append = true; }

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
  const char *end = value + std::strlen(value);
  uint64_t n = 0;
  auto result = std::from_chars(value, end, n);
  if (result.ec != std::errc() || result.ptr != end || n == 0)
    return Bad("--count", value, "ожидается целое число больше 0");
  options.count = n;
  return true;
}

bool TakeDuration(const char *value) { return Seconds("--duration", value, &options.duration, false); }
bool TakeInterval(const char *value) { return Seconds("--interval", value, &options.interval, true); }

bool TakeFormat(const char *value) {
  if (std::strcmp(value, "csv") == 0) options.format = FORMAT_CSV;
  else if (std::strcmp(value, "jsonl") == 0) options.format = FORMAT_JSONL;
  else return Bad("--format", value, "ожидается csv или jsonl");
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

bool TakeHelp(const char *) {
  std::fputs(USAGE, stdout);
  return true;
}

// The options: name, whether it takes a value, the procedure that takes it.
struct OptionRow {
  const char *name;
  int hasValue;
  bool (*take)(const char *value);
};

const OptionRow OPTION_ROWS[] = {
    {"list", no_argument, TakeList},         {"function", required_argument, TakeFunction},
    {"range", required_argument, TakeRange}, {"autozero", required_argument, TakeAutozero},
    {"autoimp", required_argument, TakeAutoimp}, {"count", required_argument, TakeCount},
    {"duration", required_argument, TakeDuration}, {"interval", required_argument, TakeInterval},
    {"format", required_argument, TakeFormat}, {"output", required_argument, TakeOutput},
    {"append", no_argument, TakeAppend},     {"plot", required_argument, TakePlot},
    {"help", no_argument, TakeHelp},
};
constexpr int OPTION_COUNT = sizeof OPTION_ROWS / sizeof OPTION_ROWS[0];
constexpr int HELP_ROW = OPTION_COUNT - 1;

int Usage(const std::string &message) {
  Complain(message + " (dmm-read --help: справка)");
  return EXIT_USAGE;
}

}  // namespace

int ParseOptions(int argc, char **argv, bool *helped) {
  // The defaults are the panel's settings at start-up.
  options = ReaderOptions{};
  options.function = &FUNCTIONS[0];
  options.autozero = 1;
  options.format = FORMAT_CSV;
  options.output = "-";
  *helped = false;

  option longOptions[OPTION_COUNT + 1] = {};
  for (int i = 0; i < OPTION_COUNT; ++i)
    longOptions[i] = {OPTION_ROWS[i].name, OPTION_ROWS[i].hasValue, nullptr, i};
  opterr = 0;
  optind = 1;
  bool counted = false, timed = false;
  for (;;) {
    int row = getopt_long(argc, argv, "", longOptions, nullptr);
    if (row == -1) break;
    if (row == '?' || row == ':') {
      const char *given = argv[optind - 1];
      if (optopt != 0 && optopt < OPTION_COUNT)
        return Usage(std::string("у ") + given + " нет значения");
      return Usage(std::string("неизвестный параметр ") + given);
    }
    if (!OPTION_ROWS[row].take(optarg)) return EXIT_USAGE;
    if (row == HELP_ROW) {
      *helped = true;
      return EXIT_DONE;
    }
    counted |= OPTION_ROWS[row].take == TakeCount;
    timed |= OPTION_ROWS[row].take == TakeDuration;
  }
  if (optind < argc) options.resource = argv[optind++];
  if (optind < argc) return Usage(std::string("лишний аргумент ") + argv[optind]);
  if (counted && timed) return Usage("--count и --duration вместе не задаются");
  if (options.append && std::strcmp(options.output, "-") == 0)
    return Usage("--append задаётся только с --output FILE");
  if (options.list && (options.resource != nullptr || argc > 2))
    return Usage("--list задаётся без других параметров");
  if (options.resource != nullptr && *options.resource == '\0') return Usage("пустое имя ресурса");
  return EXIT_DONE;
}
