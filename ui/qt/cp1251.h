// Windows-1251 <-> Unicode at the toolkit's boundary, by a table of our own.
#pragma once
#include <QString>
#include <string>

namespace tk {

QString FromCp1251(const char *text);
QString FromCp1251(const std::string &text);
// Characters without a Windows-1251 form become '?'.
std::string ToCp1251(const QString &text);

}  // namespace tk
