// The help file in the desktop's viewer: found as a bare name resolves (the current
// directory, then the program's), started detached with the file as its argument. With no
// viewer on PATH a popup names the ones looked for: an operator who started the panel from
// the desktop has no terminal to read a message in.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "ui/qt/cp1251.h"
#include "ui/qt/state.h"
#include "ui/toolkit.h"

namespace {

// Viewers tried in this order.
const char *const viewers[] = {"xchm", "kchmviewer", "xdg-open"};

QString FindHelpFile(const char *name) {
  const QString file = QFile::decodeName(name);
  if (file.contains(QLatin1Char('/'))) return QFileInfo(file).isFile() ? QFileInfo(file).absoluteFilePath() : QString();
  QFileInfo here(QDir::current(), file);
  if (here.isFile()) return here.absoluteFilePath();
  char dir[MAX_PATHNAME_LEN];
  if (GetProjectDir(dir) < 0) return QString();
  QFileInfo beside(QDir(QFile::decodeName(dir)), file);
  return beside.isFile() ? beside.absoluteFilePath() : QString();
}

}  // namespace

int ShowHtmlHelp(const char *helpFile, int command, void *data) {
  (void)command;  // the default topic is all the program asks for
  (void)data;
  if (!helpFile || !*helpFile) return UIE_BAD_ARGUMENT;
  const QString path = FindHelpFile(helpFile);
  if (path.isEmpty()) return UIE_NO_SUCH_RESOURCE;
  for (const char *viewer : viewers) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
    if (program.isEmpty()) continue;
    QProcess started;
    started.setProgram(program);
    started.setArguments({path});
    // The address that keeps the panel's own libdbus from starting a bus would keep the
    // viewer from every session bus, one it starts or one it shares with the desktop.
    if (tk::state.busBarred) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
      started.setProcessEnvironment(environment);
    }
    return started.startDetached() ? 0 : UIE_BAD_ARGUMENT;
  }
  QStringList tried;
  for (const char *viewer : viewers) tried << QString::fromLatin1(viewer);
  const QString text = QStringLiteral("Справку нечем показать: не найдена ни одна из программ просмотра (%1).")
                           .arg(tried.join(QStringLiteral(", ")));
  MessagePopup(tk::ToCp1251(QStringLiteral("Справка")).c_str(), tk::ToCp1251(text).c_str());
  return UIE_NO_SUCH_RESOURCE;
}
