// Qt's own texts (dialogs, popup buttons, file details) in the panel's language.
#pragma once

class QObject;

namespace tk {
// Installs the Russian translations of Qt, whatever the system's locale.
void SpeakRussian(QObject *owner);
}  // namespace tk
