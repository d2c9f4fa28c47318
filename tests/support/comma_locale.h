// The locale of the operators, ru_RU.UTF-8, whose decimal separator is a comma, for the
// tests that check that nothing on the wire follows it. Generated into the process's scratch
// folder (LOCPATH) when the system has not got it, so that every machine can run them.
#pragma once
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_file.h"

namespace comma_locale {

// Switches the whole process to ru_RU.UTF-8; "" on success, else why it could not.
inline std::string Use() {
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
    std::string folder = scratch::path("locale");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string command = "localedef -i ru_RU -f UTF-8 '" + folder + "/ru_RU.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "localedef cannot make ru_RU.UTF-8 (Debian package locales)";
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) return "ru_RU.UTF-8 was made but cannot be set";
  }
  if (std::localeconv()->decimal_point[0] != ',') return "ru_RU.UTF-8 has no decimal comma here";
  return "";
}

// Back to the C locale, as every test process starts.
inline void Leave() { std::setlocale(LC_ALL, "C"); }

}  // namespace comma_locale
