// The package's icon, as the panels' windows show it.
#pragma once
#include <QIcon>

namespace tk {
// The multimeter of the package's icon file, drawn at the sizes window managers ask for:
// Qt reads no SVG without a module of its own.
QIcon PackageIcon();
}  // namespace tk
