// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/port_lock.h"
#include "platform/process_info.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "shell/about_dlg.h"
#include "shell/cancel_dlg.h"
#include "shell/file_check_dlg.h"
#include "shell/not_found_dlg.h"
#include "shell/port_description.h"
#include "shell/port_dlg.h"
#include "shell/success_dlg.h"
#include "shell/update_failed_dlg.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/test_lock_dir.h"

namespace {

// Runs the shell's dialogs modally with a scripted action and checks result codes, texts, buttons,
// placement and tooltips. RunModal hands the running dialog to a callback, which reads what is on
// screen and then presses a button or key so that the modal loop ends. Table rows carry factories
// or actions, and the parameterized fixtures put every row through the same checks. The dialogs
// share the global theController, so tests that rely on it create a ControllerScope before the
// dialog.
const std::string kCaption = "Norvo JT605 Zoom Camera Update Software";

struct ExpectedButton {
  int id;
  std::string text;
};

struct MessageDialogCase {
  const char* name;
  // A factory and not a finished dialog, because the table is built before the test bodies run and
  // outside the fixture's controller scope. Rows must also be copyable, which a unique_ptr member
  // would prevent.
  std::function<std::unique_ptr<TemplateDialog>()> make;
  std::string message;
  // The list has to be complete, since its length is compared with the number of push buttons
  // found in the dialog.
  std::vector<ExpectedButton> buttons;  // the first is the default button
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const MessageDialogCase& c, std::ostream* os) { *os << c.name; }

// Texts are compared character for character, so the leading newline of FileCheckWrong and the
// trailing space of UpdateFailed matter. The 1.02 in the Success row comes from the version that
// the fixture's SetUp writes, and FileCheckWrong expects the text of a CFileCheckDlg whose variant
// was left as constructed.
std::vector<MessageDialogCase> MessageDialogCases() {
  return {
      {"Cancel", [] { return std::make_unique<CCancelDlg>(); }, "File selection was canceled !",
       {{1, "Continue"}, {2, "Quit"}}},
      {"FileCheckWrong", [] { return std::make_unique<CFileCheckDlg>(); },
       "\nSelected file is wrong.\nTo select correct file, click Continue button.", {{1, "Continue"}, {2, "Quit"}}},
      {"Success", [] { return std::make_unique<CSuccessDlg>(); },
       "Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!", {{1, "OK"}}},
      {"UpdateFailed", [] { return std::make_unique<CUpdateFailedDlg>(); },
       "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ", {{1, "Quit"}}},
      {"NotFound", [] { return std::make_unique<CNotFoundDlg>(); },
       "Camera can not be found. Please exit and verify that\nthe camera is on and has been properly connected.",
       {{1, "Exit"}}},
  };
}

class MessageDialogTest : public ::testing::TestWithParam<MessageDialogCase> {
 protected:
  void SetUp() override {
    // Four characters without a terminating NUL. The success text skips the first and puts a dot
    // after the second, so 0102 is shown as 1.02.
    const char version[4] = {'0', '1', '0', '2'};
    std::copy(version, version + 4, theController->fileVersion);
  }
  // Odd sizes pin down the integer halving: 801 / 2 gives 400 and 601 / 2 gives 300, the centre
  // that the placement check uses.
  ControllerScope controller{801, 601};
};

TEST_P(MessageDialogTest, ShowsItsTextButtonsAndCaptionAndCentresItself) {
  const MessageDialogCase& c = GetParam();
  auto dialog = c.make();
  QString shown;
  QPoint placed;
  // Text and position are captured inside the callback, while the dialog is up, and compared after
  // the modal loop has ended.
  const int result = RunModal(*dialog, [&](TemplateDialog& d) {
    shown = d.GetDlgItemText(res::kIdMessage);
    placed = d.frameGeometry().topLeft();
    d.ClickButton(res::kIdOk);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown.toStdString(), c.message);
  EXPECT_EQ(dialog->windowTitle().toStdString(), kCaption);
  const QSize outer = dialog->frameGeometry().size();
  // Both halves are truncated separately. A dialog 301 pixels wide would be expected at x = 400 -
  // 150 = 250.
  EXPECT_EQ(placed, QPoint(400 - outer.width() / 2, 300 - outer.height() / 2));

  ASSERT_NE(dialog->DefaultButton(), nullptr);
  EXPECT_EQ(dialog->DefaultButton()->text().toStdString(), c.buttons.front().text);
  const auto buttons = dialog->findChildren<QPushButton*>();
  // Comparing the counts first catches a surplus button, which the loop below would miss because
  // it looks up only the expected ids.
  ASSERT_EQ(buttons.size(), static_cast<qsizetype>(c.buttons.size()));
  for (const ExpectedButton& b : c.buttons) {
    auto* button = qobject_cast<QPushButton*>(dialog->GetDlgItem(b.id));
    ASSERT_NE(button, nullptr) << b.text;
    EXPECT_EQ(button->text().toStdString(), b.text);
  }
}

// One object goes through two modal runs, so this also shows that a dialog can be reused. Esc must
// give 2 even for the rows that have no button with id 2.
TEST_P(MessageDialogTest, EnterPressesTheDefaultButtonAndEscGivesCancel) {
  auto dialog = GetParam().make();
  EXPECT_EQ(RunModal(*dialog, [](TemplateDialog& d) { PressKey(&d, Qt::Key_Return); }), 1);
  EXPECT_EQ(RunModal(*dialog, [](TemplateDialog& d) { PressKey(&d, Qt::Key_Escape); }), 2);
}

TEST_P(MessageDialogTest, HasGreyBackgroundBlackTextAndNoCloseBox) {
  auto dialog = GetParam().make();
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(dialog->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  // The title bar stays, but without a close box or system menu there.
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowTitleHint);
}

// The row names become part of the test names, so they must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, MessageDialogTest, ::testing::ValuesIn(MessageDialogCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuestionDialogTest, QuitGivesCancel) {
  ControllerScope controller;
  CCancelDlg cancel;
  CFileCheckDlg check;
  // The pointers do not own anything; both dialogs live on the stack for the whole loop. The base
  // pointer lets two different types share one check.
  for (TemplateDialog* dialog : std::vector<TemplateDialog*>{&cancel, &check}) {
    EXPECT_EQ(RunModal(*dialog, [](TemplateDialog& d) { d.ClickButton(res::kIdCancel); }), 2);
  }
}

// The variant is changed between two runs of one object, so the text must be chosen anew for each
// run and not fixed at construction. Afterwards messageText holds the text of the last run.
TEST(FileCheckDialogTest, SameObjectShowsVariantZeroThenOne) {
  ControllerScope controller;
  CFileCheckDlg dialog;
  std::vector<std::string> shown;
  auto note = [&](TemplateDialog& d) {
    shown.push_back(d.GetDlgItemText(res::kIdMessage).toStdString());
    d.ClickButton(res::kIdOk);
  };
  dialog.variant = 0;
  RunModal(dialog, note);
  dialog.variant = 1;
  RunModal(dialog, note);
  EXPECT_EQ(shown, (std::vector<std::string>{LoadString(20), LoadString(4)}));
  EXPECT_EQ(dialog.messageText, LoadString(4));
}

TEST(SuccessDialogTest, VersionCharactersTwoToFour) {
  ControllerScope controller;
  struct Case {
    // Exactly four characters with no room for a terminator, so it must be copied by length and
    // not handled as a C string.
    const char version[4];
    std::string shown;
  };
  const Case cases[] = {
      {{'0', '1', '0', '2'}, "Firmware 1.02 was"},
      {{'9', '2', '1', 'F'}, "Firmware 2.1F was"},
      // A NUL character ends the formatted text, as it would in the buffer.
      {{'0', '1', '\0', '5'}, "Firmware 1."},
  };
  for (const Case& c : cases) {
    std::copy(c.version, c.version + 4, theController->fileVersion);
    CSuccessDlg dialog;
    RunModal(dialog, [](TemplateDialog& d) { d.ClickButton(res::kIdOk); });
    EXPECT_EQ(dialog.messageText.substr(0, c.shown.size()), c.shown);
    // The prefix comparison above would not notice text following the NUL, so this row compares
    // the whole string: it must stop after "Firmware 1." and drop both the 5 and the rest of the
    // sentence.
    if (c.version[2] == '\0') {
      EXPECT_EQ(dialog.messageText, c.shown);
    }
  }
}

// --- The port dialog ----------------------------------------------------------

struct PortCase {
  const char* name;
  std::function<void(TemplateDialog&)> action;
  int result;
  // The test presets 7, a value that no accepting row expects. A result of 7 therefore means that
  // the dialog left the index alone.
  int16_t portIndex;  // starts at 7
  // True where accepting the dialog must announce the search on the status strip; false where
  // cancelling must leave the status as it was.
  bool searching;
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortDialogTest : public ::testing::TestWithParam<PortCase> {
 protected:
  void SetUp() override {
    theController->statusStrip = &strip;
    // The status is set with the strip already attached, and the recordings are cleared
    // afterwards, so that the strip holds only what the dialog itself causes.
    theController->SetStatus(StatusSelectPort);
    strip.texts.clear();
    strip.watchedVisible.clear();
  }
  ControllerScope controller;
  RecordingStrip strip;
};

// Clicks the control as a user would, so a radio button also clears the others in its group. The
// id must belong to a button, because the result of the cast is used unchecked.
void Choose(TemplateDialog& d, int id) { qobject_cast<QAbstractButton*>(d.GetDlgItem(id))->click(); }

// The expected index is the radio id minus 111: 112 gives 1, 116 gives 5 and 120 gives 9. The rows
// that accept at once get 0 from the preselected AUTO. Quit and Esc first choose 115, to show that
// a cancelled choice is not stored.
std::vector<PortCase> PortCases() {
  return {
      {"OkAtOnce", [](TemplateDialog& d) { d.ClickButton(1); }, 1, 0, true},
      {"EnterAtOnce", [](TemplateDialog& d) { PressKey(&d, Qt::Key_Return); }, 1, 0, true},
      {"Com1", [](TemplateDialog& d) { Choose(d, 112); d.ClickButton(1); }, 1, 1, true},
      {"Com5", [](TemplateDialog& d) { Choose(d, 116); d.ClickButton(1); }, 1, 5, true},
      {"Com9", [](TemplateDialog& d) { Choose(d, 120); d.ClickButton(1); }, 1, 9, true},
      {"Quit", [](TemplateDialog& d) { Choose(d, 115); d.ClickButton(2); }, 2, 7, false},
      {"Esc", [](TemplateDialog& d) { Choose(d, 115); PressKey(&d, Qt::Key_Escape); }, 2, 7, false},
  };
}

TEST_P(PortDialogTest, ResultPortIndexAndStatus) {
  const PortCase& c = GetParam();
  CPortDlg dialog;
  dialog.portIndex = 7;
  // Makes the strip note whether the dialog is visible at the moment a text arrives, which is how
  // the order of announcing and closing can be checked afterwards.
  strip.watched = &dialog;
  EXPECT_EQ(RunModal(dialog, c.action), c.result);
  EXPECT_EQ(dialog.portIndex, c.portIndex);
  if (c.searching) {
    // Shown at once, while the dialog was still on screen.
    ASSERT_EQ(strip.texts.size(), 1u);
    EXPECT_EQ(strip.texts[0], "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...");
    EXPECT_TRUE(strip.watchedVisible[0]);
  } else {
    EXPECT_TRUE(strip.texts.empty());
    EXPECT_EQ(theController->statusText, "Select the communication port. ");
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, PortDialogTest, ::testing::ValuesIn(PortCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortDialogLayoutTest, AutoIsPreselectedEveryTime) {
  ControllerScope controller;
  CPortDlg dialog;
  std::vector<int> checkedAtStart;
  // The first run leaves 120 chosen, so the second proves that the selection goes back to 111. Its
  // own choice of 113 then gives index 113 - 111 = 2.
  for (int id : {120, 113}) {
    RunModal(dialog, [&](TemplateDialog& d) {
      checkedAtStart.push_back(d.GetCheckedRadioButton(111, 120));
      Choose(d, id);
      d.ClickButton(1);
    });
  }
  EXPECT_EQ(checkedAtStart, (std::vector<int>{111, 111}));
  EXPECT_EQ(dialog.portIndex, 2);
}

TEST(PortDialogLayoutTest, TenRadiosOneGroupTabOnlyBetweenOkAndQuit) {
  ControllerScope controller;
  CPortDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), kCaption);
  EXPECT_EQ(dialog.GetDlgItemText(100).toStdString(), "Connect Port");
  EXPECT_EQ(dialog.GetDlgItemText(1).toStdString(), "&OK");
  EXPECT_EQ(dialog.GetDlgItemText(2).toStdString(), "&Quit");
  EXPECT_EQ(dialog.DefaultButton(), dialog.GetDlgItem(1));
  const char* names[] = {"AUTO", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
  for (int id = 111; id <= 120; ++id) {
    auto* radio = qobject_cast<QRadioButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(radio, nullptr) << id;
    EXPECT_EQ(radio->text().toStdString(), names[id - 111]);
    // Without tab focus on the radios, the Tab key moves between OK and Quit only.
    EXPECT_FALSE(radio->focusPolicy() & Qt::TabFocus) << id;
  }
  EXPECT_TRUE(dialog.GetDlgItem(1)->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(dialog.GetDlgItem(2)->focusPolicy() & Qt::TabFocus);

  // Selecting one clears the others.
  dialog.CheckRadioButton(111, 120, 111);
  Choose(dialog, 118);
  EXPECT_EQ(dialog.GetCheckedRadioButton(111, 120), 118);
  EXPECT_FALSE(qobject_cast<QRadioButton*>(dialog.GetDlgItem(111))->isChecked());
  // Two columns: AUTO and COM1 to COM5 left, COM6 to COM9 right.
  EXPECT_EQ(dialog.GetDlgItem(116)->x(), dialog.GetDlgItem(111)->x());
  EXPECT_GT(dialog.GetDlgItem(117)->x(), dialog.GetDlgItem(116)->x());
  EXPECT_LT(dialog.GetDlgItem(111)->y(), dialog.GetDlgItem(112)->y());
}

TEST(PortDialogLayoutTest, EveryComButtonTellsWhatIsBehindIt) {
  ControllerScope controller;
  CPortDlg dialog;
  // The describer receives the COM number, and the button for COMn has the id 111 + n. Id 114
  // therefore shows the text for 3 and id 113 the text for 2, while AUTO at 111 has no port to
  // describe.
  dialog.SetPortDescriber([](int n) { return n == 3 ? std::string("COM3: /dev/ttyUSB0") : std::string("none"); });
  RunModal(dialog, [](TemplateDialog& d) { d.ClickButton(2); });
  EXPECT_EQ(dialog.GetDlgItem(114)->toolTip().toStdString(), "COM3: /dev/ttyUSB0");
  EXPECT_EQ(dialog.GetDlgItem(113)->toolTip().toStdString(), "none");
  EXPECT_TRUE(dialog.GetDlgItem(111)->toolTip().isEmpty());
}

// --- The About box and the dialog base ------------------------------------------

TEST(AboutDialogTest, ItsOwnCaptionACloseBoxAndNoCentring) {
  ControllerScope controller(4000, 4000);
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle().toStdString(), "About Norvo JT605 Zoom Camera Update Software");
  EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
  QPoint placed;
  const int result = RunModal(about, [&](TemplateDialog& d) {
    placed = d.frameGeometry().topLeft();
    PressKey(&d, Qt::Key_Return);
  });
  EXPECT_EQ(result, 1);
  // The controller would have put it near (2000, 2000).
  EXPECT_LT(placed.x(), 1500);
}

TEST(TemplateDialogTest, SizesFollowTheFontsDialogUnits) {
  CPortDlg dialog;
  const DialogBaseUnits units = dialog.BaseUnits();
  EXPECT_GT(units.x, 0);
  EXPECT_GT(units.y, 0);
  // Template sizes are in dialog units: a quarter of the horizontal base unit and an eighth of the
  // vertical one. Adding half the divisor rounds to the nearest pixel. With a horizontal base unit
  // of 7, a width of 154 becomes (1078 + 2) / 4 = 270.
  EXPECT_EQ(dialog.width(), (154 * units.x + 2) / 4);
  EXPECT_EQ(dialog.height(), (111 * units.y + 4) / 8);
  const QRect ok = dialog.GetDlgItem(1)->geometry();
  EXPECT_EQ(ok.x(), (103 * units.x + 2) / 4);
  EXPECT_EQ(ok.y(), (70 * units.y + 4) / 8);
}

TEST(TemplateDialogTest, MissingTemplateFailsToShow) {
  TemplateDialog dialog(4242);
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(TemplateDialogTest, CentringCountsFromTheScreenCornerAndStopsAtZero) {
  struct Case {
    int viewWidth, viewHeight;
    bool atZero;
  };
  // The second view is smaller than the dialog, so plain centring would give negative coordinates,
  // and these must be cut off at 0.
  for (const Case& c : {Case{801, 601, false}, Case{100, 80, true}}) {
    ControllerScope controller(c.viewWidth, c.viewHeight);
    CCancelDlg dialog;
    QPoint placed;
    RunModal(dialog, [&](TemplateDialog& d) {
      placed = d.frameGeometry().topLeft();
      d.ClickButton(1);
    });
    const QSize outer = dialog.frameGeometry().size();
    if (c.atZero) {
      EXPECT_EQ(placed, QPoint(0, 0));
    } else {
      EXPECT_EQ(placed, QPoint(c.viewWidth / 2 - outer.width() / 2, c.viewHeight / 2 - outer.height() / 2));
    }
  }
}

}  // namespace

namespace {

// Plain files and a symbolic link in a directory named after the process id play the serial
// devices, so no hardware is needed and parallel runs do not collide. A forked child supplies a
// live pid for the locked and the in-use port.
TEST(PortDescriptionTest, NamesTheDeviceOrSaysItIsMissing) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("jt605fw-ports-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tty") << "";
  std::filesystem::create_symlink(dir / "tty", dir / "camera");
  struct Case {
    int com;
    std::string device;  // put into JT605FW_COMn
    std::string tooltip;
  };
  // COM6 is locked by a live program (a child of ours), COM7 held open by one.
  std::ofstream(dir / "locked") << "";
  std::ofstream(dir / "held") << "";
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    // The child leaves with _exit so that it does not run the exit handlers and flush the buffers
    // it inherited from the test process.
    if (::open((dir / "held").c_str(), O_RDONLY) < 0) _exit(1);
    for (;;) pause();
  }
  ASSERT_GT(sleeper, 0);
  const std::filesystem::path lockDir = UseTestLockDir();
  // The lock file holds the child's pid as text. It must name a living process, because the
  // expected tooltip gives that program's name.
  std::ofstream(lockDir / LockFileName((dir / "locked").string())) << sleeper << "\n";
  // The child opens the file at its own pace, so the parent polls up to 200 times at 5 ms, about
  // one second. Without the wait, COM7 might be described before anyone holds it.
  for (int i = 0; i < 200 && ProcessesHolding((dir / "held").string(), "/proc").empty(); ++i) usleep(5000);
  const std::string holder = ProgramName(sleeper, "/proc") + ", pid " + std::to_string(sleeper);
  const Case cases[] = {
      {3, (dir / "tty").string(), "COM3: " + (dir / "tty").string()},
      {4, (dir / "gone").string(), "COM4: " + (dir / "gone").string() + " (not present)"},
      {5, (dir / "camera").string(), "COM5: " + (dir / "camera").string() + " -> " + (dir / "tty").string()},
      {6, (dir / "locked").string(), "COM6: " + (dir / "locked").string() + " (locked by " + holder + ")"},
      {7, (dir / "held").string(), "COM7: " + (dir / "held").string() + " (in use by " + holder + ")"},
  };
  // The variables must be in place before the dialog describes its ports.
  for (const Case& c : cases) qputenv(("JT605FW_COM" + std::to_string(c.com)).c_str(), c.device.c_str());
  ControllerScope controller;
  CPortDlg dialog;  // with the system's description of each port
  RunModal(dialog, [](TemplateDialog& d) { d.ClickButton(2); });
  for (const Case& c : cases) {
    EXPECT_EQ(dialog.GetDlgItem(111 + c.com)->toolTip().toStdString(), c.tooltip);
    // Cleared again so that later tests in this process do not see these devices.
    qunsetenv(("JT605FW_COM" + std::to_string(c.com)).c_str());
  }
  EXPECT_EQ(DescribeComPort(0), "COM0: no serial device present");
  // The child pauses in an endless loop and would outlive the test. Waiting for it afterwards
  // reaps it, so no zombie is left behind.
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  std::filesystem::remove(lockDir / LockFileName((dir / "locked").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
