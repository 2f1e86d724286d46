// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program through whole runs in the pseudo-language: every
// text it puts on screen (window titles, dialog texts and buttons, the
// status strip, the progress window) is read as it is shown or repainted,
// and none of the catalogue's English texts may be among them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "res/catalogue.h"
#include "shell/jt605fw_app.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"
#include "shell/template_dialog.h"
#include "sim/demo_firmware.h"
#include "tests/shell/user/scripted_user.h"
#include "tests/simproc/model_peer.h"
#include "tests/support/catalogue_pieces.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"
#include "workflow/update_controller.h"

namespace {

// Notes the texts of every widget that is shown or painted.
class ScreenReader : public QObject {
 public:
  // Installed on the application object, the filter sees the events of all its widgets, also of
  // dialogs made later. The application must exist before the reader does.
  ScreenReader() { QCoreApplication::instance()->installEventFilter(this); }
  ~ScreenReader() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::string seen;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // Reading at each paint as well as at the first show also catches a text that is set while the
    // widget is already visible.
    if (event->type() != QEvent::Show && event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return false;
    QString text;
    // The later casts win over this one: a label, button or group box that is itself a window
    // gives its own text, not its title.
    if (widget->isWindow()) text = widget->windowTitle();
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    seen += text.toStdString() + "\n";
    // Events can also arrive while no controller is set, hence the check.
    if (theController != nullptr) seen += theController->statusText + "\n";
    return false;
  }
};

class PseudoLanguageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    res::UseLanguage("qps");
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("jt605fw-pseudo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    res::UseLanguage("");
    std::filesystem::remove_all(dir);
  }
  // The program as main() runs it, on `line`.
  static void Run(SerialBackend& line) {
    CJt605fwApp app;
    app.InitInstance();
    ASSERT_NE(app.MainFrame(), nullptr);
    // The line has to be in place before exec() starts the program's events. exec() returns once
    // the program quits, so the scripted user's answers must lead there.
    app.MainFrame()->View()->UseSerialBackend(&line);
    QCoreApplication::exec();
    app.ExitInstance();
  }
  std::string Firmware(const std::array<char, 4>& version) const {
    const std::filesystem::path path = dir / "demo.fw";
    const std::vector<uint8_t> bytes = MakeDemoFirmware(version);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  static void ExpectNoEnglish(const std::string& seen) {
    // A screen on which nothing was read would hold no English either, so some bracketed text must
    // be found first.
    ASSERT_NE(seen.find('['), std::string::npos) << seen;
    for (const std::string& english : EnglishCataloguePieces()) {
      EXPECT_EQ(seen.find(english), std::string::npos) << "\"" << english << "\" in:\n" << seen;
    }
  }

  std::filesystem::path dir;
  std::vector<std::string> log;
};

TEST_F(PseudoLanguageRun, WholeUpdateToSuccess) {
  VirtualClock clock;
  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);
  ScriptedUser user(log);
  user.firmwarePath = Firmware({'0', '1', '0', '6'});
  user.portAnswer = ScriptedUser::ChooseCom1;
  ScreenReader reader;
  Run(line);
  // Shows that the run got as far as the success text; a run that stopped early could pass the
  // search for English without having shown much.
  ASSERT_FALSE(user.successText.empty());
  ExpectNoEnglish(reader.seen + user.portStatus + "\n" + user.fileStatus + "\n" + user.successText);
}

// One reader and one user serve both runs, so the texts add up. The first line has the port but no
// camera on it; the second has a camera, but the user has no firmware path to give.
TEST_F(PseudoLanguageRun, CameraNotFoundAndFileChoiceCancelled) {
  VirtualClock clock;
  FakeLine silent(clock);
  silent.SetPresent(1, true);
  ScriptedUser user(log);
  user.portAnswer = ScriptedUser::ChooseCom1;
  ScreenReader reader;
  Run(silent);

  FakeLine line(clock);
  ModelPeer camera(1);
  line.SetPresent(1, true);
  line.AttachPeer(1, &camera);
  Run(line);  // the file dialog is cancelled: the cancel dialog, then Quit
  ExpectNoEnglish(reader.seen);
  // The two log entries show that both dialogs really came up, so their texts were among those
  // searched.
  EXPECT_NE(std::find(log.begin(), log.end(), "dialog-1539"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "cancel-dialog"), log.end());
}

}  // namespace
