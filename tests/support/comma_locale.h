// The locale of the operators, ru_RU.UTF-8, whose decimal separator is a comma, for the
// tests that switch to it in the middle of a process; ctest's fixture comma_locale makes it.
#pragma once
#include <clocale>
#include <cstdlib>
#include <string>

namespace comma_locale {

// The locale the process had before Use(), which Leave() gives back.
inline std::string &Before() {
  static std::string before = "C";
  return before;
}

// Back to the locale the process had before Use(): "C", or the comma locale itself where the
// whole program runs in it.
inline void Leave() { std::setlocale(LC_ALL, Before().c_str()); }

// Switches the whole process to ru_RU.UTF-8; "" on success, else why it could not.
inline std::string Use() {
  const char *current = std::setlocale(LC_ALL, nullptr);
  Before() = current ? current : "C";
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
    const char *folder = std::getenv("LOCPATH");
    return std::string("ru_RU.UTF-8 cannot be set (LOCPATH=") + (folder ? folder : "") +
           "; ctest's fixture comma_locale makes it there)";
  }
  if (std::localeconv()->decimal_point[0] != ',') {
    Leave();
    return "ru_RU.UTF-8 has no decimal comma here";
  }
  return "";
}

}  // namespace comma_locale
