// Qt's own texts in Russian whatever the locale: Qt's Russian translations, the default
// locale Russian (sizes, dates and numbers in Qt's dialogs), and the texts whose context
// Qt 6 renamed taken from the context that still carries them.
#include "ui/qt/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace tk {
namespace {

struct RenamedContext {
  const char *now;  // the context Qt asks for
  const char *was;  // the one its translations are filed under
};

// The file dialog's type column ("Folder", "%1 File", ...).
const RenamedContext renamed[] = {{"QAbstractFileIconProvider", "QFileDialog"}};

class RenamedContexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char *context, const char *source, const char *disambiguation,
                    int n) const override {
    for (const RenamedContext &r : renamed)
      if (context && std::strcmp(context, r.now) == 0)
        return QCoreApplication::translate(r.was, source, disambiguation, n);
    return QString();
  }
};

}  // namespace

void SpeakRussian(QObject *owner) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto *qt = new QTranslator(owner);
  if (qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  QCoreApplication::installTranslator(new RenamedContexts(owner));
}

}  // namespace tk
