// Modal popups answered by the test helper: expected ones in order, unexpected or differing
// ones fail the test and are closed at once, missing ones fail at the check; nothing hangs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/toolkit.h"

namespace {

// Failure messages are UTF-8; this file's plain literals are Windows-1251.
std::string U8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

TEST(Popups, ExpectedPopupsAreAnsweredInOrder) {
  op::ExpectMessage("Мультиметр VK-9", "Ошибка драйвера");
  op::ExpectConfirm("VK-9", "Инструмент не найден.\nЗапустить?", true);
  op::ExpectConfirm("VK-9", "Ещё раз?", false);
  EXPECT_EQ(MessagePopup("Мультиметр VK-9", "Ошибка драйвера"), 0);
  EXPECT_EQ(ConfirmPopup("VK-9", "Инструмент не найден.\nЗапустить?"), 1);
  EXPECT_EQ(ConfirmPopup("VK-9", "Ещё раз?"), 0);
  EXPECT_EQ(op::PopupsShown(), 3);
}

TEST(Popups, AHookRunsWhileThePopupIsShown) {
  bool modal = false;
  op::OnPopup([&] { modal = QApplication::activeModalWidget() != nullptr; });
  op::ExpectMessage("t", "m");
  MessagePopup("t", "m");
  EXPECT_TRUE(modal);
}

TEST(Popups, AnUnexpectedPopupFailsAndIsClosedSafely) {
  int answer = -1;
  EXPECT_NONFATAL_FAILURE(answer = ConfirmPopup("VK-9", "Выйти?"), U8(u8"unexpected popup: question \"VK-9\": \"Выйти?\""));
  EXPECT_EQ(answer, 0);
  EXPECT_NONFATAL_FAILURE(MessagePopup("VK-9", "Текст"), U8(u8"unexpected popup: message"));
}

TEST(Popups, APopupThatDiffersFromTheExpectedOneFails) {
  int answer = -1;
  op::ExpectConfirm("VK-9", "Запустить?", true);
  EXPECT_NONFATAL_FAILURE(answer = ConfirmPopup("VK-9", "Запустить  ?"),
                          U8(u8"expected question \"VK-9\": \"Запустить?\", but the popup is question"));
  EXPECT_EQ(answer, 0);
  op::ExpectMessage("A", "text");
  EXPECT_NONFATAL_FAILURE(ConfirmPopup("A", "text"), U8(u8"expected message \"A\""));
}

TEST(Popups, AnExpectedPopupThatNeverAppearsFailsTheCheck) {
  op::ExpectMessage("VK-9", "Готово");
  EXPECT_NONFATAL_FAILURE(op::VerifyPopups(), U8(u8"expected message \"VK-9\": \"Готово\" did not appear"));
  op::VerifyPopups();  // the expectation is gone with the check
}

struct Seen {
  QRect box;
  bool textWhole = false;
};

// The shown message box's place and whether its text is shown whole.
Seen Look() {
  Seen seen;
  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  if (!box) return ADD_FAILURE() << "no message box", seen;
  seen.box = box->geometry();
  auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
  if (!label) return ADD_FAILURE() << "no text in the box", seen;
  seen.textWhole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                     : label->width() >= label->sizeHint().width();
  return seen;
}

TEST(Popups, APopupIsAsWideAsItsTitleAndShowsItsWholeText) {
  const std::string words = [] {
    std::string t;
    for (int i = 0; i < 30; ++i) t += "Ошибка ввода-вывода ";
    return t;
  }();
  const std::pair<std::string, std::string> cases[] = {
      {"Мультиметр HP E1412A", "Ошибка"},
      {"Мультиметр   ВК-9", "Тайм-аут"},
      {"VK-9", words},
      {"Мультиметр HP E1412A", std::string(150, 'W')},
  };
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const auto &[title, text] : cases) {
    SCOPED_TRACE(title + " / " + text.substr(0, 20));
    Seen seen;
    op::OnPopup([&] { seen = Look(); });
    op::ExpectMessage(title, text);
    MessagePopup(title.c_str(), text.c_str());
    // Room for the title in a bold font, and for the frame's icon and buttons beside it.
    EXPECT_GE(seen.box.width(), QFontMetrics(bold).horizontalAdvance(tk::FromCp1251(title)) + 100);
    EXPECT_LE(seen.box.width(), QApplication::primaryScreen()->availableGeometry().width());
    EXPECT_TRUE(seen.textWhole);
    op::VerifyPopups();
  }
}

TEST_F(Panels, APopupIsCentredOverTheActivePanelOrTheOneActiveLast) {
  DisplayPanel(mp_);
  DisplayPanel(about_);
  struct Case {
    int active;      // the panel whose window is active; 0: none, as right after a file dialog
    int centredOver;
  };
  const Case cases[] = {{MP, MP}, {ABOUT, ABOUT}, {0, ABOUT}, {MP, MP}, {0, MP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << " active");
    QApplication::setActiveWindow(c.active ? tk::FindPanel(Handle(c.active))->window : nullptr);
    Seen seen;
    op::OnPopup([&] { seen = Look(); });
    op::ExpectMessage("VK-9", "Текст");
    MessagePopup("VK-9", "Текст");
    const QPoint offset = seen.box.center() - tk::FindPanel(Handle(c.centredOver))->window->geometry().center();
    EXPECT_LE(offset.manhattanLength(), 4);
    op::VerifyPopups();
  }
}

class FileDialog : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "dmm-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/old.st") << "x";
  }
  void TearDown() override {
    std::remove((dir_ + "/old.st").c_str());
    rmdir(dir_.c_str());
  }
  int Select(int button, char *path) {
    return FileSelectPopup(dir_.c_str(), "*.st", "*.st", "Файл состояния", button, 0, 0, 1, 0, path);
  }
  std::string dir_;
};

TEST_F(FileDialog, SavingToANewFileGivesItsPathAndTwo) {
  op::ExpectFileDialog("Файл состояния", dir_ + "/new.st");
  char path[MAX_PATHNAME_LEN] = "junk";
  EXPECT_EQ(Select(FILE_BUTTON_SAVE, path), FILE_NEW_SELECTED);
  EXPECT_EQ(path, dir_ + "/new.st");
}

TEST_F(FileDialog, LoadingAnExistingFileGivesOneAndCancelGivesZero) {
  char path[MAX_PATHNAME_LEN];
  op::ExpectFileDialog("Файл состояния", dir_ + "/old.st");
  EXPECT_EQ(Select(FILE_BUTTON_LOAD, path), FILE_EXISTING_SELECTED);
  EXPECT_EQ(path, dir_ + "/old.st");
  op::ExpectFileDialog("Файл состояния", "");
  EXPECT_EQ(Select(FILE_BUTTON_LOAD, path), FILE_NONE_SELECTED);
  EXPECT_STREQ(path, "");
}

TEST_F(FileDialog, TheDialogIsQtsOwnWithTheStartDirectoryFilterAndButtonKind) {
  struct Seen {
    bool nonNative, noNewFolder, save;
    std::string directory;
    QStringList filters;
  } seen{};
  op::OnPopup([&] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen.nonNative = d->testOption(QFileDialog::DontUseNativeDialog);
    auto *newFolder = d->findChild<QWidget *>(QStringLiteral("newFolderButton"));
    seen.noNewFolder = !newFolder || newFolder->isHidden();
    seen.save = d->acceptMode() == QFileDialog::AcceptSave;
    seen.directory = d->directory().absolutePath().toStdString();
    seen.filters = d->nameFilters();
  });
  char path[MAX_PATHNAME_LEN];
  op::ExpectFileDialog("Файл состояния", "");
  Select(FILE_BUTTON_SAVE, path);
  EXPECT_TRUE(seen.nonNative);
  EXPECT_TRUE(seen.noNewFolder);
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.directory, dir_);
  ASSERT_FALSE(seen.filters.isEmpty());
  EXPECT_EQ(seen.filters.first(), QStringLiteral("*.st"));
  op::ExpectFileDialog("Файл состояния", "");
  Select(FILE_BUTTON_LOAD, path);
  EXPECT_FALSE(seen.save);
}

// The tests run in the C locale (see CMakeLists.txt), where Qt's own texts are English.
TEST_F(FileDialog, ItsTextsSizesAndDatesAreRussianWhateverTheLocale) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0700), 0);
  struct {
    QString size, date, folderType, open, cancel;
  } seen;
  op::OnPopup([&] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto *details = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    const QAbstractItemModel *files = details->model();
    const QModelIndex dir = details->rootIndex();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(dir) == 2; }, 5000));
    for (int row = 0; row < 2; ++row) {
      auto cell = [&](int column) { return files->index(row, column, dir).data().toString(); };
      if (cell(0) == QStringLiteral("old.st")) {
        seen.size = cell(1);
        seen.date = cell(3);
      } else {
        seen.folderType = cell(2);
      }
    }
    auto *buttons = d->findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    seen.open = buttons->button(QDialogButtonBox::Open)->text().remove(u'&');
    seen.cancel = buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&');
  });
  char path[MAX_PATHNAME_LEN];
  op::ExpectFileDialog("Файл состояния", "");
  Select(FILE_BUTTON_LOAD, path);
  rmdir((dir_ + "/sub").c_str());
  EXPECT_EQ(tk::ToCp1251(seen.size), "1 Б");
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(seen.date).hasMatch())
      << seen.date.toStdString();
  EXPECT_EQ(tk::ToCp1251(seen.folderType), "Папка");
  EXPECT_EQ(tk::ToCp1251(seen.open), "Открыть");
  EXPECT_EQ(tk::ToCp1251(seen.cancel), "Отмена");
}

// Qt's dialog keeps its history and folders in the user's settings file: the panel writes
// nothing but its state files, and what another Qt program left there changes nothing.
TEST_F(FileDialog, ItKeepsNoStateOnDisk) {
  const std::string home = dir_ + "/home", config = home + "/.config";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  const std::string settings = config + "/QtProject.conf";
  const std::string left = "[FileDialog]\nhistory=file:///left-by-another\nlastVisited=file:///left-by-another\n"
                           "shortcuts=file:///left-by-another\n";
  const char *oldHome = std::getenv("HOME"), *oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  auto read = [](const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  char path[MAX_PATHNAME_LEN];
  op::ExpectFileDialog("Файл состояния", dir_ + "/old.st");
  Select(FILE_BUTTON_LOAD, path);
  op::ExpectFileDialog("Файл состояния", dir_ + "/new.st");
  Select(FILE_BUTTON_SAVE, path);
  const bool written = access(settings.c_str(), F_OK) == 0;
  std::ofstream(settings) << left;
  QStringList seen;
  op::OnPopup([&] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen = d->history();
    for (const QUrl &u : d->sidebarUrls()) seen << u.toString();
  });
  op::ExpectFileDialog("Файл состояния", "");
  Select(FILE_BUTTON_LOAD, path);
  const std::string after = read(settings);
  std::remove(settings.c_str());
  rmdir(config.c_str());
  rmdir(home.c_str());
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
  oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(written) << "the dialogs wrote " << settings;
  EXPECT_FALSE(seen.join(u' ').contains(QStringLiteral("left-by-another"))) << seen.join(u' ').toStdString();
  EXPECT_EQ(after, left);
}

TEST_F(FileDialog, APathLongerThanTheBufferIsRefusedWithAMessage) {
  std::string path = dir_;
  while (path.size() < size_t(MAX_PATHNAME_LEN)) path += "/" + std::string(200, 'd');
  path += "/x.st";
  op::ExpectFileDialog("Файл состояния", path);
  op::ExpectMessage("Файл состояния", "Путь к файлу слишком длинный.");
  char buffer[MAX_PATHNAME_LEN] = "junk";
  EXPECT_EQ(Select(FILE_BUTTON_SAVE, buffer), FILE_NONE_SELECTED);
  EXPECT_STREQ(buffer, "");
}

TEST_F(FileDialog, AFileDialogWithAnotherTitleFailsAndIsCancelled) {
  char path[MAX_PATHNAME_LEN];
  op::ExpectFileDialog("Сохранить", dir_ + "/old.st");
  int result = -1;
  EXPECT_NONFATAL_FAILURE(result = Select(FILE_BUTTON_LOAD, path), U8(u8"expected file dialog \"Сохранить\""));
  EXPECT_EQ(result, FILE_NONE_SELECTED);
}

}  // namespace
