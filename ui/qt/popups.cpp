// Modal popups: message, yes/no question, and the file dialog (Qt's own, so that tests can
// answer it). Each blocks in its own modal loop until answered.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>

#include "ui/qt/cp1251.h"
#include "ui/qt/popups.h"
#include "ui/qt/registry.h"
#include "ui/toolkit.h"

using namespace tk;

namespace {

// The parent of a popup; the panels are brought up to date first, as they show behind it.
QWidget *ActiveWindow() {
  FlushPending();
  return QApplication::activeWindow();
}

}  // namespace

int MessagePopup(const char *title, const char *message) {
  QMessageBox box(QMessageBox::NoIcon, FromCp1251(title), FromCp1251(message), QMessageBox::Ok,
                  ActiveWindow());
  box.setObjectName(kMessagePopup);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return 0;
}

int ConfirmPopup(const char *title, const char *question) {
  QMessageBox box(QMessageBox::Question, FromCp1251(title), FromCp1251(question),
                  QMessageBox::Yes | QMessageBox::No, ActiveWindow());
  box.setObjectName(kConfirmPopup);
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes ? 1 : 0;
}

int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec,
                    const char *fileTypeList, const char *title, int buttonKind,
                    int restrictDirectory, int restrictExtension, int allowCancel,
                    int allowMakeDirectory, char *pathName) {
  (void)restrictDirectory;  // any directory may be chosen
  (void)restrictExtension;  // and any extension typed
  if (!pathName) return UIE_BAD_ARGUMENT;
  pathName[0] = '\0';
  const bool save = buttonKind == FILE_BUTTON_SAVE;
  QFileDialog dialog(ActiveWindow(), FromCp1251(title));
  dialog.setObjectName(kFilePopup);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, !allowMakeDirectory);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (defaultDirectory && *defaultDirectory) dialog.setDirectory(QFile::decodeName(defaultDirectory));
  QStringList filters;
  if (fileTypeList && *fileTypeList) filters << FromCp1251(fileTypeList);
  filters << QStringLiteral("*");
  dialog.setNameFilters(filters);
  const QString fileSpec = defaultFileSpec ? FromCp1251(defaultFileSpec) : QString();
  if (!fileSpec.isEmpty() && !fileSpec.contains(QLatin1Char('*'))) dialog.selectFile(fileSpec);
  if (!allowMakeDirectory)
    if (QWidget *b = dialog.findChild<QWidget *>(QStringLiteral("newFolderButton"))) b->hide();
  if (!allowCancel)
    if (auto *box = dialog.findChild<QDialogButtonBox *>())
      if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel)) cancel->hide();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return FILE_NONE_SELECTED;
  const QString chosen = dialog.selectedFiles().first();
  const QByteArray path = QFile::encodeName(chosen);
  if (path.size() >= MAX_PATHNAME_LEN) {
    MessagePopup(ToCp1251(FromCp1251(title)).c_str(),
                 ToCp1251(QString::fromUtf16(u"Путь к файлу слишком длинный.")).c_str());
    return FILE_NONE_SELECTED;
  }
  std::memcpy(pathName, path.constData(), path.size() + 1);
  return QFileInfo::exists(chosen) ? FILE_EXISTING_SELECTED : FILE_NEW_SELECTED;
}
