// Linked into the test programs that also run under a comma locale: before any test the
// process takes its locale from the environment, as Qt does for the panel. Where the run
// names the decimal sign it must get (DMM_TEST_DECIMAL_POINT), a locale that does not give
// it ends the program, so that such a run never passes in the C locale by mistake.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const bool kLocaleTaken = [] {
  std::setlocale(LC_ALL, "");
  const char *expected = std::getenv("DMM_TEST_DECIMAL_POINT");
  const char *got = std::localeconv()->decimal_point;
  if (expected == nullptr || std::strcmp(expected, got) == 0) return true;
  const char *all = std::getenv("LC_ALL");
  std::fprintf(stderr, "the locale LC_ALL=%s gives the decimal sign \"%s\", not \"%s\"\n", all ? all : "", got,
               expected);
  std::exit(1);
}();

}  // namespace
