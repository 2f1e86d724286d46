// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "link/clock.h"
#include "shell/application_window.h"
#include "shell/jt605fw_app.h"
#include "shell/main_frame.h"
#include "shell/qt_update_ui.h"
#include "tests/shell/shell_test_support.h"

namespace {

// Runs `action` on the first top-level window of type T that is shown.
template <typename T>
class AnswerFirst : public QObject {
 public:
  // Make this before the call that opens the window: that call stays in the dialog's own event
  // loop until the action answers it.
  explicit AnswerFirst(std::function<void(T*)> action) : action(std::move(action)) { qApp->installEventFilter(this); }
  ~AnswerFirst() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* window = qobject_cast<T*>(object);
    if (event->type() == QEvent::Show && window != nullptr && !done) {
      // Set as soon as the window shows, not when the action runs, so a second show in between
      // cannot schedule it again.
      done = true;
      QPointer<T> guard(window);
      // The zero timer puts the action off until the show event has been dealt with and the
      // dialog's loop is running, so that accepting or rejecting has a loop to end. The window as
      // context drops the call if it is destroyed first.
      QTimer::singleShot(0, window, [this, guard] {
        if (guard) action(guard.data());
      });
    }
    return false;
  }

 private:
  std::function<void(T*)> action;
  bool done = false;
};

class FileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("jt605fw-chooser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.fw") << "x";
    // A file of another type, which the dialog's filter has to leave out.
    std::ofstream(dir / "b.txt") << "x";
    qputenv("JT605FW_DEMO_DIR", QByteArray::fromStdString(dir.string()));
    view.resize(1001, 701);
  }
  void TearDown() override {
    qunsetenv("JT605FW_DEMO_DIR");
    std::filesystem::remove_all(dir);
  }
  ControllerScope controller{1001, 701};
  std::filesystem::path dir;
  QWidget view;
};

TEST_F(FileChooserTest, OneFileTypeInitialNameStartFolderAndCentred) {
  QtUpdateUi ui(&view);
  QString typeText, nameText, folder;
  QStringList visible;
  QPoint placed;
  QSize outer;
  bool existingOnly = false;
  // Runs while RunFileDialog is still waiting, so it copies what it finds into the locals above;
  // they are checked once the dialog has gone.
  AnswerFirst<QFileDialog> answer([&](QFileDialog* d) {
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // The text stays empty unless there is exactly one type, so an additional type fails the check
    // too.
    typeText = types != nullptr && types->count() == 1 ? types->itemText(0) : QString();
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    nameText = name != nullptr ? name->text() : QString();
    folder = d->directory().absolutePath();
    // The patterns Qt matches: what the filter holds in its closing parenthesis.
    QStringList patterns;
    for (const QString& filter : d->nameFilters()) {
      const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^)]*)\\)$")).match(filter);
      // "*.fw " splits into the one pattern "*.fw", as the empty part after the blank is dropped.
      // A filter that does not end in a parenthesis adds no pattern, and with none at all
      // entryList lists every file, so b.txt would show up.
      if (m.hasMatch()) patterns += m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    visible = d->directory().entryList(patterns, QDir::Files);
    existingOnly = d->fileMode() == QFileDialog::ExistingFile;
    placed = d->frameGeometry().topLeft();
    outer = d->frameGeometry().size();
    d->selectFile(QString::fromStdString((dir / "a.fw").string()));
    // Called by name because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(d, "accept");
  });
  std::string path = "unchanged";
  EXPECT_EQ(ui.RunFileDialog("Firmware Files (*.fw )   ", "*.fw", "*.fw ", path), 1);
  EXPECT_EQ(path, (dir / "a.fw").string());
  EXPECT_EQ(typeText.toStdString(), "Firmware Files (*.fw )   ");
  EXPECT_EQ(nameText.toStdString(), "*.fw ");
  EXPECT_EQ(folder.toStdString(), std::filesystem::canonical(dir).string());
  EXPECT_EQ(visible, QStringList{"a.fw"});
  EXPECT_TRUE(existingOnly);
  // The centre of the 1001 by 701 view is 500, 350. A dialog too large for it is held at the edge:
  // a width of 1200 gives 500 - 600 = -100, so 0.
  EXPECT_EQ(placed, QPoint(std::max(0, 500 - outer.width() / 2), std::max(0, 350 - outer.height() / 2)));
}

TEST_F(FileChooserTest, CancelLeavesThePathAlone) {
  QtUpdateUi ui(&view);
  AnswerFirst<QFileDialog> answer([](QFileDialog* d) { d->reject(); });
  std::string path = "unchanged";
  EXPECT_EQ(ui.RunFileDialog("Firmware Files (*.fw )   ", "*.fw", "*.fw ", path), 2);
  EXPECT_EQ(path, "unchanged");
}

TEST(MessageBoxTest, InformationBoxWithOneOkButtonCaptionedAndOwnedByTheMainWindow) {
  QWidget mainWindow;
  SetApplicationMainWindow(&mainWindow);
  // With no view given, the owner checked below can come only from the main window set just
  // before.
  QtUpdateUi ui(nullptr);
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* owner = nullptr;
  int buttons = 0;
  AnswerFirst<QMessageBox> answer([&](QMessageBox* box) {
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    owner = box->parentWidget();
    buttons = static_cast<int>(box->buttons().size());
    box->accept();
  });
  ui.ShowMessageBox("File open or read error!", "Norvo JT605 Zoom Camera Update Software");
  // Cleared before the checks, as mainWindow is a local that ends with this test.
  SetApplicationMainWindow(nullptr);
  EXPECT_EQ(caption.toStdString(), "Norvo JT605 Zoom Camera Update Software");
  EXPECT_EQ(text.toStdString(), "File open or read error!");
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(owner, &mainWindow);
  EXPECT_EQ(buttons, 1);
}

// Each begin needs its own end: after the first end the wait cursor must still be there, and the
// second one removes it.
TEST(WaitCursorTest, NestsAndRestores) {
  QtUpdateUi ui(nullptr);
  ui.BeginWaitCursor();
  ui.BeginWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.EndWaitCursor();
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  ui.EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ApplicationWaits, TheApplicationKeepsWindowsServedWhileTheLinkWaits) {
  bool served = false;
  {
    CJt605fwApp app;
    app.InitInstance();
    ASSERT_NE(app.MainFrame(), nullptr);
    // The timer can fire only if something runs the event loop, and nothing but the pause below
    // does so.
    QTimer::singleShot(0, [&] { served = true; });
    PauseMs(10);  // a wait of the link runs the windows' events
    EXPECT_TRUE(served);
    app.MainFrame()->DestroyWindow();
  }
  served = false;
  QTimer::singleShot(0, [&] { served = true; });
  PauseMs(10);  // the waits went with the application
  EXPECT_FALSE(served);
  // Lets the timer still pending fire now, while `served` exists; it holds a reference to that
  // local and would otherwise go off in a later test.
  QCoreApplication::processEvents();
}

}  // namespace
