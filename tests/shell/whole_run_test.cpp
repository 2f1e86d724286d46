// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QCoreApplication>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "res/catalogue.h"
#include "res/dialog_templates.h"
#include "shell/jt605fw_app.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"
#include "shell/shell_events.h"
#include "shell/template_dialog.h"
#include "sim/demo_firmware.h"
#include "tests/simproc/model_peer.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/catalogue_pieces.h"
#include "tests/support/fake_line.h"
#include "tests/shell/shell_test_support.h"
#include "tests/shell/user/scripted_user.h"
#include "tests/support/virtual_clock.h"
#include "workflow/json_line.h"
#include "workflow/update_controller.h"

namespace {

// The last line of the update history (the folder is the test's own).
std::string LastHistoryLine() {
  // With the variable unset the path starts at the root. A file that can't be opened gives an
  // empty string, which then fails to parse as a record in the test that uses it.
  const char* state = getenv("XDG_STATE_HOME");
  std::ifstream in(std::string(state ? state : "") + "/jt605fw/history.jsonl");
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}


// The shell's event hook is a plain function without a context argument, so the log reaches it
// through this pointer. The fixture sets it for the length of one test and NoteEvent ignores
// events while it is null.
std::vector<std::string>* eventLog = nullptr;

void NoteEvent(ShellEvent e) {
  // Indexed by the numeric value of the event, so the names must stay in the order of the
  // ShellEvent enumerators; an added event needs a name here or the lookup runs past the end.
  static const char* const names[] = {"first-draw", "timer-99",         "run-update",  "run-update-end",
                                      "quit-32771", "frame-destroyed", "controller-destroyed"};
  if (eventLog != nullptr) eventLog->push_back(names[static_cast<int>(e)]);
}

// The program as main() runs it, with the ports that `backend` opens.
int RunProgram(SerialBackend* backend) {
  CJt605fwApp app;
  app.InitInstance();
  // Without a main frame there is no view to take the backend, and -1 fails the tests' check for
  // exit code 0.
  if (app.MainFrame() == nullptr) return -1;
  // Has to come before exec(): the update starts from the event loop, after the first draw and the
  // timer, and would otherwise open its ports elsewhere. The tests against the simulator process
  // pass null here to run on the real serial backend.
  app.MainFrame()->View()->UseSerialBackend(backend);
  const int code = QCoreApplication::exec();
  // Called after the loop has ended and before the code is returned, so teardown is finished when
  // a test looks at the log and at theController.
  app.ExitInstance();
  return code;
}

// Gives each test one log that both the shell's event hook and the ScriptedUser append to. Program
// events and answered dialogs therefore stand in a single sequence, and a test can compare the
// order of the whole run at once.
class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eventLog = &log;
    SetShellEventHook(NoteEvent);
    // The process id keeps test processes running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("jt605fw-shell-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The hook and the pointer are cleared before the fixture's log is destroyed, so a late event
    // can't write into a dead vector.
    SetShellEventHook(nullptr);
    eventLog = nullptr;
    std::filesystem::remove_all(dir);
  }
  std::string WriteFirmware(const std::array<char, 4>& version) {
    const std::filesystem::path path = dir / "demo.fw";
    const std::vector<uint8_t> bytes = MakeDemoFirmware(version);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::vector<std::string> log;
  std::filesystem::path dir;
};

TEST_F(WholeRunTest, ScriptedClicksThroughToSuccessInOrderAndExitCodeZero) {
  VirtualClock clock;
  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);

  ScriptedUser user(log);
  user.firmwarePath = WriteFirmware({'0', '1', '0', '6'});
  bool closeRefused = false;
  std::string historyAtSuccess;  // the last history line when the success dialog came
  // The history is read from inside the callback, while the success dialog is open. Read after the
  // run, it could not show that the record was written first.
  user.onSuccess = [&] { historyAtSuccess = LastHistoryLine(); };
  user.portAnswer = [&](TemplateDialog& d) {
    // A close request from the window system while the update runs is refused.
    QWidget* frame = d.parentWidget();
    // The port dialog is modal on top of the frame at this point, so the close request arrives in
    // the middle of the update. The next line wants both the frame still visible and the
    // controller still alive.
    frame->close();
    closeRefused = frame->isVisible() && theController != nullptr;
    qobject_cast<QAbstractButton*>(d.GetDlgItem(res::kIdPortAuto + 1))->click();  // COM1
    d.ClickButton(res::kIdOk);
  };

  EXPECT_EQ(RunProgram(&line), 0);
  EXPECT_TRUE(closeRefused);
  // "dialog-104" is the success dialog, logged under its template number. The progress window was
  // shown too but leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"first-draw", "timer-99", "run-update", "port-dialog", "file-dialog",
                                           "dialog-104", "run-update-end", "quit-32771", "frame-destroyed",
                                           "controller-destroyed"}));
  EXPECT_EQ(user.portStatus, "Select the communication port. ");
  EXPECT_EQ(user.successText,
            "Firmware 1.06 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!");
  EXPECT_EQ(camera.Record().Outcome(), "installed");
  EXPECT_EQ(theController, nullptr);
  // The record was on disk before the success dialog showed.
  Json record;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(historyAtSuccess, record, why)) << why << ": " << historyAtSuccess;
  EXPECT_EQ(record.value("program", ""), "jt605fw");
  EXPECT_EQ(record.value("outcome", ""), "installed");
  EXPECT_EQ(record.value("message", ""), user.successText);
  EXPECT_EQ(record.value("port", ""), "COM1");
  // The file was written with the characters 0, 1, 0, 6: the leading 0 is dropped and a point
  // follows the second character, which gives 1.06.
  EXPECT_EQ(record.value("file_version", ""), "1.06");
  EXPECT_EQ(JsonNumberMember(record, "blocks_acknowledged"), 2048);
}

TEST_F(WholeRunTest, QuitInThePortDialogClosesWithoutSerialTraffic) {
  VirtualClock clock;
  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);
  ScriptedUser user(log);
  // The dialog's cancel button is its Quit, so the run ends before a file dialog appears.
  user.portAnswer = [](TemplateDialog& d) { d.ClickButton(res::kIdCancel); };

  EXPECT_EQ(RunProgram(&line), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"first-draw", "timer-99", "run-update", "port-dialog", "run-update-end",
                                           "quit-32771", "frame-destroyed", "controller-destroyed"}));
  EXPECT_TRUE(line.Log().empty());
}

// The real program on the real serial backend, against jt605sim on a pty.
TEST_F(WholeRunTest, RealSerialLineQuitAtThePortDialogSendsNothing) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({}, 1)) << sim.Error();
  ScriptedUser user(log);
  // Sends the key to the dialog itself instead of clicking a button, which covers the keyboard way
  // out of the same dialog.
  user.portAnswer = [](TemplateDialog& d) { PressKey(&d, Qt::Key_Escape); };
  EXPECT_EQ(RunProgram(nullptr), 0);
  // The simulator is stopped before its summary is read, so the byte counts cover the whole run.
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_EQ(sim.Summary().Number("host_bytes"), 0);
  EXPECT_EQ(sim.Summary().outcome, "none");
}

TEST_F(WholeRunTest, RealSerialLineFindsTheCameraAndQuitsAfterACancelledFileChoice) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({}, 1)) << sim.Error();
  // Nothing is set on the user, so its defaults apply: OK in the port dialog with the port already
  // chosen, no firmware path, and the cancel button in the cancel dialog.
  ScriptedUser user(log);  // cancels the file dialog, then Quit
  EXPECT_EQ(RunProgram(nullptr), 0);
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_EQ(log, (std::vector<std::string>{"first-draw", "timer-99", "run-update", "port-dialog", "file-dialog",
                                           "cancel-dialog", "run-update-end", "quit-32771", "frame-destroyed",
                                           "controller-destroyed"}));
  EXPECT_EQ(user.fileStatus, "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05");
  EXPECT_GT(sim.Summary().Commands(0x8D), 0);  // switched to update mode, then let go
  // Commands were sent, yet no update was begun that the simulator would count as an outcome.
  EXPECT_EQ(sim.Summary().outcome, "none");
  EXPECT_GT(sim.Summary().Number("host_bytes"), 0);
}

// A stop signal while the file dialog is open: the run goes out by its quit
// path (the camera let go with the end command), and its record says it was
// stopped, not that the file choice was cancelled.
struct StopSignalCase {
  const char* name;
  int signal;
  const char* message;
};

void PrintTo(const StopSignalCase& c, std::ostream* os) { *os << c.name; }

class WholeRunStopped : public WholeRunTest, public ::testing::WithParamInterface<StopSignalCase> {};

TEST_P(WholeRunStopped, IsRecordedAsInterrupted) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({}, 1)) << sim.Error();
  ScriptedUser user(log);
  user.onFileDialog = [] { raise(GetParam().signal); };
  EXPECT_EQ(RunProgram(nullptr), 0);
  ASSERT_TRUE(sim.Stop()) << sim.Error();
  EXPECT_GT(sim.Summary().Commands(0x8D), 0);
  EXPECT_EQ(sim.Summary().outcome, "none") << "nothing was sent to be installed";
  Json record;
  std::string why;
  const std::string line = LastHistoryLine();
  ASSERT_TRUE(ParseJsonLine(line, record, why)) << why << ": " << line;
  EXPECT_EQ(record["outcome"], "interrupted") << line;
  EXPECT_EQ(record["message"], GetParam().message) << line;
}

INSTANTIATE_TEST_SUITE_P(Signals, WholeRunStopped,
                         ::testing::Values(StopSignalCase{"Terminate", SIGTERM, "Ended by SIGTERM."},
                                           StopSignalCase{"Hangup", SIGHUP, "Ended by SIGHUP."},
                                           StopSignalCase{"Interrupt", SIGINT, "Interrupted."}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- In the pseudo-language ------------------------------------------------------
// Every text the program puts on screen (window titles, dialog texts and
// buttons, the status strip, the progress window) is read as it is shown or
// repainted, and none of the catalogue's English texts may be among them.

// Notes the texts of every widget that is shown or painted.
class ScreenReader : public QObject {
 public:
  ScreenReader() { QCoreApplication::instance()->installEventFilter(this); }
  ~ScreenReader() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::string seen;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // Paint is needed besides Show because a text can change while its widget stays on screen, as
    // progress and status texts do.
    if (event->type() != QEvent::Show && event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return false;
    QString text;
    // Later matches replace earlier ones: a window gives its title, but a label, button or group
    // box gives its own text even when it is a window itself.
    if (widget->isWindow()) text = widget->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    seen += text.toStdString() + "\n";
    // The status text is taken from the controller at each event, so it is recorded whichever
    // widget draws it.
    if (theController != nullptr) seen += theController->statusText + "\n";
    return false;
  }
};

// The pseudo-language for one test.
class PseudoLanguage {
 public:
  // The language is state of the whole process, so the destructor puts the default back for the
  // tests that follow, also when an assertion leaves the test early.
  PseudoLanguage() { res::UseLanguage("qps"); }
  ~PseudoLanguage() { res::UseLanguage(""); }
};

void ExpectNoEnglish(const std::string& seen) {
  // Pseudo-language texts carry a bracket. Without this check an empty recording would pass the
  // loop below, since nothing can be found in it.
  ASSERT_NE(seen.find('['), std::string::npos) << seen;
  for (const std::string& english : EnglishCataloguePieces()) {
    EXPECT_EQ(seen.find(english), std::string::npos) << "\"" << english << "\" in:\n" << seen;
  }
}

TEST_F(WholeRunTest, PseudoLanguageWholeUpdateToSuccessShowsNoEnglish) {
  const PseudoLanguage pseudo;
  VirtualClock clock;
  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);
  ScriptedUser user(log);
  user.firmwarePath = WriteFirmware({'0', '1', '0', '6'});
  user.portAnswer = ScriptedUser::ChooseCom1;
  ScreenReader reader;
  EXPECT_EQ(RunProgram(&line), 0);
  // Shows that the run got as far as the success dialog; a run that stopped early would have fewer
  // texts to check and could pass.
  ASSERT_FALSE(user.successText.empty());
  ExpectNoEnglish(reader.seen + user.portStatus + "\n" + user.fileStatus + "\n" + user.successText);
}

TEST_F(WholeRunTest, PseudoLanguageNotFoundAndCancelledFileChoiceShowNoEnglish) {
  const PseudoLanguage pseudo;
  VirtualClock clock;
  // The port is present but no camera is attached to it, so the search ends in the not-found
  // dialog.
  FakeLine silent(clock);
  silent.SetPresent(1, true);
  ScriptedUser user(log);
  user.portAnswer = ScriptedUser::ChooseCom1;
  ScreenReader reader;
  EXPECT_EQ(RunProgram(&silent), 0);

  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);
  // Both runs share the user, the reader and the log, so the checks below cover the texts and
  // dialogs of the two together.
  EXPECT_EQ(RunProgram(&line), 0);  // the file dialog is cancelled: the cancel dialog, then Quit
  ExpectNoEnglish(reader.seen);
  // These two entries prove that each run reached the dialog it was meant to show.
  EXPECT_NE(std::find(log.begin(), log.end(), "dialog-1539"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "cancel-dialog"), log.end());
}

}  // namespace
