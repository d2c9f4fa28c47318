// Modal popups: message, yes/no question, and the file dialog (Qt's own, so that tests can
// answer it). Each blocks in its own modal loop until answered, centred over the panel the
// operator works in, and wide enough to show its whole title.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QTreeView>
#include <algorithm>
#include <cstring>

#include "ui/qt/busy.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/frames.h"
#include "ui/qt/popups.h"
#include "ui/qt/registry.h"
#include "ui/qt/show.h"
#include "ui/toolkit.h"

using namespace tk;

namespace {

// The parent of a popup; the panels are brought up to date first, as they show behind it.
// A panel moved while the program was busy has its new place in events not taken yet: they
// are taken next, so that the popup centres on the panel where it is; the operator's input
// stays for the popup's own loop.
QWidget *ActiveWindow() {
  FlushPending();
  DrawFrameNow();
  QPointer<QWidget> parent = PopupParent();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return parent;
}

// A window manager sets the title in a font of its own, mostly bold and larger than the
// dialog font, beside an icon and three buttons: the width that leaves room for all that,
// within the screen.
int TitleWidth(const QString &title, const QWidget *box) {
  QFont font = box->font();
  font.setBold(true);
  font.setPixelSize(QFontInfo(font).pixelSize() * 5 / 4);
  constexpr int frameButtons = 120;
  const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() - 40 : 1 << 16;
  return std::min(QFontMetrics(font).horizontalAdvance(title) + frameButtons, room);
}

// A message box as the popups share it: plain text, modal, at least as wide as its title.
// Qt's box sizes itself to its layout, so the title's width goes in as an empty row; the
// text wraps within that width, and the box grows in height to show all of it.
void Prepare(QMessageBox &box, const char *objectName) {
  box.setObjectName(objectName);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
    grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle(), &box), 0, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Qt's file model writes sizes and dates in the system's locale; the panel speaks Russian
// whatever that is.
class RussianDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex &index, int role) const override {
    enum { kSize = 1, kDate = 3 };  // the file model's columns
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kSize && index.column() != kDate))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (index.column() == kDate) return russian.toString(files->lastModified(file), QLocale::ShortFormat);
    if (files->isDir(file)) return QString();
    // Qt's Russian word for bytes does not agree with the number; the unit's symbol does.
    const qint64 size = files->size(file);
    return size < 1024 ? russian.toString(size) + QStringLiteral(" Б")
                       : russian.formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
  }
};

// The file details (size, type, date) each shown whole, the name taking what is left.
void ShowWholeDetails(QFileDialog &dialog) {
  dialog.setProxyModel(new RussianDetails(&dialog));
  dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 460)));
  if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
    QHeaderView *header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

// While it lives, the style takes its standard icons (the question mark, the buttons')
// from its own images: the desktop's icon theme is a search of the disk, a tenth of the
// start-up when the first popup asks about the demo mode.
class OwnIcons {
 public:
  OwnIcons() : aware_(QGuiApplication::desktopSettingsAware()) { QGuiApplication::setDesktopSettingsAware(false); }
  ~OwnIcons() { QGuiApplication::setDesktopSettingsAware(aware_); }

 private:
  bool aware_;
};

// Qt's file dialog writes its history, folders and view into the user's Qt settings file
// and reads them back, which no option turns off; the panel keeps nothing on disk but its
// state files, so Qt's settings of this process lie where no file can be. The last folder
// stays known for the life of the process.
void KeepSettingsOffDisk() {
  static const bool once = [] {
    const QString nowhere = QStringLiteral("/dev/null");  // a file, so nothing can be made below it
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(format, scope, nowhere);
    return true;
  }();
  (void)once;
}

}  // namespace

int MessagePopup(const char *title, const char *message) {
  OwnIcons ownIcons;
  QMessageBox box(QMessageBox::NoIcon, FromCp1251(title), FromCp1251(message), QMessageBox::Ok,
                  ActiveWindow());
  Prepare(box, kMessagePopup);
  InEventLoop waiting;
  box.exec();
  return 0;
}

int ConfirmPopup(const char *title, const char *question) {
  OwnIcons ownIcons;
  QMessageBox box(QMessageBox::Question, FromCp1251(title), FromCp1251(question),
                  QMessageBox::Yes | QMessageBox::No, ActiveWindow());
  Prepare(box, kConfirmPopup);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  InEventLoop waiting;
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
  KeepSettingsOffDisk();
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
  ShowWholeDetails(dialog);
  InEventLoop waiting;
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
