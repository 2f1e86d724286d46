// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal front end's update run in-process: the camera model on a fake
// line, the virtual clock, and string streams for the terminal.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/commands.h"
#include "cli/file_digests.h"
#include "cli/terminal_ui.h"
#include "platform/port_inventory.h"
#include "link/clock.h"
#include "link/protocol.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "tests/simproc/model_peer.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"
#include "tests/workflow/temp_files.h"

namespace {

// A wake-up at every pause of the link, so the signals the tests place in
// time are looked at as a real wait would when the handler wakes it.
class IdleClock : public VirtualClock {
 public:
  // The base class's wait comes first and the wake-up second, so a callback that looks at the
  // clock on waking sees the time after the pause.
  void WaitMs(uint32_t ms) override {
    VirtualClock::WaitMs(ms);
    Wake();
  }
};

class TerminalUpdate : public ::testing::Test {
 protected:
  TerminalUpdate() : line(clock) {}

  // Puts a new camera model on port 1, the COM1 of the messages. A second call replaces the model
  // and its record, so command and block counts start again. The line is handed a plain pointer
  // and the fixture keeps ownership, which is why the attach must follow each new model.
  void Camera(CameraOptions options = {}) {
    camera = std::make_unique<ModelPeer>(1, options);
    line.AttachPeer(1, camera.get());
  }

  // Writes the file, runs the update command in-process and returns its exit status. A camera the
  // test has already made is kept; otherwise a default one is attached here. A test that needs
  // faults therefore calls Camera first.
  int Run(const std::vector<uint8_t>& file, std::function<void(TerminalUi::Terminal&)> adjust = {}) {
    if (!camera) Camera();
    options.command = CliOptions::Command::Update;
    options.portIndex = 1;
    // An empty vector still produces a file, of no bytes, which is how the Unreadable case is
    // made. A file that does not exist cannot be tested through Run.
    options.firmwareFile = dir.Write("firmware.fw", file);
    TerminalUi::Terminal terminal;
    terminal.out = &out;
    terminal.err = &err;
    // Set before adjust is called, so that a test can put its own callback in place of the count
    // made by Signals.
    terminal.interrupts = [this] { return Signals(); };
    if (adjust) adjust(terminal);
    return RunUpdateCommand(options, line, terminal, nullptr, digests);
  }

  // Ctrl+C presses, placed by how many blocks the camera has accepted.
  uint32_t Signals() const {
    // The result is a running total of presses and not a flag, so a total that stays the same
    // means no new press. With ctrlCAtBlock {100, 110} it is 0 up to block 99, 1 from block 100
    // and 2 from block 110.
    uint32_t count = alwaysSignals;
    for (int block : ctrlCAtBlock) {
      if (camera->Record().blocksAccepted >= block) ++count;
    }
    return count;
  }

  // An opcode the camera has not received has no entry in its record and counts as 0, so tests can
  // also check that a command was not sent.
  int Commands(uint8_t opcode) const {
    auto it = camera->Record().commands.find(opcode);
    return it == camera->Record().commands.end() ? 0 : it->second;
  }

  // Must stay declared before the line: members are built in this order, and the line's
  // constructor takes the clock.
  IdleClock clock;
  FakeLine line;
  std::unique_ptr<ModelPeer> camera;
  TempDir dir;
  CliOptions options;
  std::ostringstream out, err;
  std::vector<int> ctrlCAtBlock;
  // Presses that count whatever the number of accepted blocks, for signals that come before a
  // transfer.
  uint32_t alwaysSignals = 0;
  // Not owned. It stays null unless a test points it at digests of its own, which must then live
  // until Run returns.
  const FileDigests* digests = nullptr;
};

// One row of the exit status table: what the file, the options and the camera are like, then what
// the run must return, send and print.
struct ExitCase {
  const char* name;
  std::string fileVersion;
  // 0 stands for an empty file, for which no image is built at all.
  size_t fileSize;
  bool yes;
  bool silentCamera;
  // The block at which the camera stops answering the download; the rows that want no such fault
  // give -1.
  int stopAtBlock;
  int status;
  // How many end commands the camera must have received, which tells whether the connection was
  // closed in an orderly way.
  int endCommands;
  // The outcome in the camera's own record, which is not the run's: a wrong file leaves the camera
  // at "none" although the run ends with status 2.
  std::string outcome;
  // An empty text here or in stderrHas checks nothing, because an empty string is found at
  // position 0 of any output.
  std::string stdoutHas;
  std::string stderrHas;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in Test a second time.
class TerminalExit : public TerminalUpdate, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TerminalExit, StatusAndTexts) {
  const ExitCase& c = GetParam();
  CameraOptions camOptions;
  camOptions.faults.silent = c.silentCamera;
  camOptions.faults.stopAtBlock = c.stopAtBlock;
  // Has to come before Run, which would otherwise attach a camera without the faults of this case.
  Camera(camOptions);
  options.yes = c.yes;
  std::vector<uint8_t> file;
  if (c.fileSize > 0) file = FirmwareBytes(c.fileVersion, c.fileSize);
  EXPECT_EQ(Run(file), c.status) << out.str() << err.str();
  EXPECT_EQ(Commands(protocol::kOpEnd), c.endCommands);
  EXPECT_EQ(camera->Record().Outcome(), c.outcome);
  EXPECT_NE(out.str().find(c.stdoutHas), std::string::npos) << out.str();
  EXPECT_NE(err.str().find(c.stderrHas), std::string::npos) << err.str();
  // Holds for each row, failures included: whatever the exit status, the port is closed when the
  // command returns.
  EXPECT_FALSE(line.IsOpen(1));
}

const size_t kGood = firmware_file::kFileSize;
// The camera reports 1.05, so a file of version 0105 raises the question, while 0102 is installed
// without one although it is lower. The end command is expected once wherever a camera answered
// and no download broke off, and not at all for NotFound and DownloadFails. In the latter, block
// 300 of 2048 is 14.6 percent, which is shown as 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalExit,
    ::testing::Values(
        ExitCase{"Installed", "0102", kGood, false, false, -1, 0, 1, "installed",
                 "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05\n",
                 ""},
        ExitCase{"InstalledText", "0102", kGood, false, false, -1, 0, 1, "installed",
                 "Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!\n", ""},
        ExitCase{"NotFound", "0102", kGood, false, true, -1, 1, 0, "none", "Searching for",
                 "Camera can not be found. Please exit and verify that\nthe camera is on"},
        ExitCase{"WrongSize", "0102", kGood - 1, false, false, -1, 2, 1, "none", "",
                 "Selected file is wrong.\nTo select correct file"},
        ExitCase{"SameVersionNoTerminal", "0105", kGood, false, false, -1, 3, 1, "none",
                 "Selected firmware matches camera version.\nContinue? [y/N] ", "No terminal"},
        ExitCase{"SameVersionYes", "0105", kGood, true, false, -1, 0, 1, "installed", "Continue? [y/N] y", ""},
        ExitCase{"DownloadFails", "0102", kGood, false, false, 300, 4, 0, "incomplete", "Download stopped at 14%",
                 "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. \n"},
        ExitCase{"Unreadable", "0102", 0, false, false, -1, 5, 1, "none", "", "File open or read error!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file the run loads is digested again: one that changed after the check
// made before connecting is refused as a wrong file, and the connection ended.
TEST_F(TerminalUpdate, TheRunChecksTheDigestOfTheFileItLoads) {
  FileDigests published;
  // The test makes no comparison of its own before Run, so the refusal can come only from the
  // digest the run itself takes. The status is 2, the same as for a file of the wrong size.
  published.check.sha256 = SystemSha256;
  const std::string expected(64, '0');
  published.check.expected = {{"--sha256", expected}};
  digests = &published;
  EXPECT_EQ(Run(FirmwareBytes("0102")), 2) << out.str() << err.str();
  EXPECT_NE(err.str().find("firmware.fw: --sha256: expected " + expected +
                           ", got fa4fa1895b003408aeabb2e0e3c86288b9f5c0f4972af2ba911f4b72b5fb98dc\n"
                           "Selected file is wrong.\nTo select correct file"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(out.str().find("File: "), std::string::npos) << "a refused file has no facts line";
  EXPECT_EQ(Commands(protocol::kOpEnd), 1);
  // The refusal must come before the download is begun, while the camera still holds its old
  // firmware.
  EXPECT_EQ(Commands(protocol::kOpBeginDownload), 0);
}

// Run is not used, since it would create the file. The status is 5, as for an unreadable file, and
// only the text tells the two apart. The one end command shows that the camera was already
// connected when the file was looked for.
TEST_F(TerminalUpdate, MissingFileIsNotFoundAndEndsTheConnection) {
  Camera();
  options.command = CliOptions::Command::Update;
  options.portIndex = 1;
  options.firmwareFile = dir.Path("nothing-here.fw");
  TerminalUi::Terminal terminal;
  terminal.out = &out;
  terminal.err = &err;
  EXPECT_EQ(RunUpdateCommand(options, line, terminal), 5);
  EXPECT_NE(err.str().find("File not found error!"), std::string::npos);
  EXPECT_EQ(Commands(protocol::kOpEnd), 1);
}

TEST_F(TerminalUpdate, SameVersionAnsweredOnTheTerminal) {
  // Only "y" and "yes" go on to install. An empty line counts as a refusal, and so does the end of
  // input, given here as nullopt.
  const struct {
    std::optional<std::string> answer;
    int status;
  } table[] = {{"y", 0}, {"yes", 0}, {"n", 3}, {"", 3}, {std::nullopt, 3}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.answer.value_or("(end of input)"));
    // Each row gets a new camera, so that the single end command checked below is that of this row
    // alone.
    camera.reset();
    Camera();
    const int status = Run(FirmwareBytes("0105"), [&](TerminalUi::Terminal& t) {
      // Without this the run would find no terminal to answer on and quit with 3 before reading a
      // line, whatever the answer.
      t.inIsTty = true;
      t.readLine = [&] { return row.answer; };
    });
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(Commands(protocol::kOpEnd), 1);
  }
}

// With --json nobody may be there to answer: the question is not asked, not
// even on a terminal, and the run quits as a "no" would.
TEST_F(TerminalUpdate, SameVersionWithJsonIsDeclinedUnasked) {
  options.json = true;
  bool asked = false;
  const int status = Run(FirmwareBytes("0105"), [&](TerminalUi::Terminal& t) {
    t.inIsTty = true;
    // The answer would be "y" if it were asked for, so a run that put the question would go on to
    // install and return 0 instead of 3.
    t.readLine = [&]() -> std::optional<std::string> {
      asked = true;
      return "y";
    };
  });
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(asked);
  EXPECT_EQ((out.str() + err.str()).find("[y/N]"), std::string::npos) << out.str() << err.str();
  EXPECT_NE(err.str().find("Selected firmware matches camera version.\nQuit: no question is asked with --json"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Commands(protocol::kOpEnd), 1) << "the connection is ended";
  EXPECT_EQ(Commands(protocol::kOpBeginDownload), 0);
}

// A stop once the run has its outcome changes nothing: the end command still
// goes out, and the exit status is the outcome's, as its record and its
// outcome line already say.
TEST_F(TerminalUpdate, AStopAfterTheOutcomeLeavesIt) {
  const struct {
    const char* name;
    std::string version;
    size_t size;
    int status;
    const char* told;  // on standard error as the outcome is decided
  } rows[] = {
      {"wrong file", "0102", firmware_file::kFileSize - 1, 2, "Selected file is wrong."},
      {"same version, no terminal", "0105", firmware_file::kFileSize, 3, "No terminal to answer on: Quit."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The streams outlive a row, so both are emptied: the callback below and the checks search
    // standard error for text of this run only.
    out.str("");
    err.str("");
    camera.reset();
    Camera();
    const int status = Run(FirmwareBytes(row.version, row.size), [&](TerminalUi::Terminal& t) {
      // SIGTERM arrives as the outcome is told, before the end command has
      // gone out.
      t.termination = [&]() -> const char* {
        // Standard error itself serves as the trigger. Once the text is there, each later poll
        // gets SIGTERM again, so the signal is still raised while the end command goes out.
        return err.str().find(row.told) == std::string::npos ? nullptr : "SIGTERM";
      };
    });
    EXPECT_EQ(status, row.status) << err.str();
    EXPECT_EQ(err.str().find("Ended by SIGTERM."), std::string::npos) << err.str();
    EXPECT_EQ(Commands(protocol::kOpEnd), 1);
    EXPECT_FALSE(line.IsOpen(1));
  }
}

TEST_F(TerminalUpdate, OneCtrlCDuringTheTransferOnlyWarns) {
  // The total stays at 1 from block 100 to the end of the transfer. A run that took each poll with
  // a total above 0 for a new press would stop here.
  ctrlCAtBlock = {100};
  EXPECT_EQ(Run(FirmwareBytes("0102")), 0);
  EXPECT_NE(err.str().find("Stopping now may leave the camera unusable"), std::string::npos);
  EXPECT_EQ(camera->Record().Outcome(), "installed");
}

TEST_F(TerminalUpdate, SecondCtrlCWithinFiveSecondsStops) {
  ctrlCAtBlock = {100, 110};  // about two seconds apart on the line
  EXPECT_EQ(Run(FirmwareBytes("0102")), 4);
  EXPECT_NE(err.str().find("Stopping the download."), std::string::npos);
  EXPECT_EQ(camera->Record().Outcome(), "incomplete");
  // A download that was broken off is not followed by an end command, unlike a refusal before the
  // transfer.
  EXPECT_EQ(Commands(protocol::kOpEnd), 0);
  // The second press counts from block 110, which leaves fewer than ten further blocks for the run
  // to notice it and stop.
  EXPECT_LT(camera->Record().blocksAccepted, 120);
  EXPECT_FALSE(line.IsOpen(1));
}

TEST_F(TerminalUpdate, CtrlCsFarApartBothOnlyWarn) {
  // The distance that matters is time on the virtual clock, not blocks; 100 blocks take long
  // enough for the first warning to lapse, so the second press warns afresh.
  ctrlCAtBlock = {100, 200};  // far more than five seconds apart
  EXPECT_EQ(Run(FirmwareBytes("0102")), 0);
  EXPECT_EQ(camera->Record().Outcome(), "installed");
}

TEST_F(TerminalUpdate, CtrlCAtTheQuestionEndsTheConnection) {
  const int status = Run(FirmwareBytes("0105"), [&](TerminalUi::Terminal& t) {
    t.inIsTty = true;
    t.readLine = [&]() -> std::optional<std::string> {
      // The nullopt returned here looks the same as the end of input, which alone would be a "no"
      // with status 3. Only the raised count lets the run tell an interruption, which ends with
      // 130.
      alwaysSignals = 1;  // the signal broke the read
      return std::nullopt;
    };
  });
  EXPECT_EQ(status, 130);
  EXPECT_EQ(Commands(protocol::kOpEnd), 1);
  EXPECT_EQ(Commands(protocol::kOpBeginDownload), 0);
  EXPECT_NE(err.str().find("Interrupted."), std::string::npos);
}

TEST_F(TerminalUpdate, CtrlCWhileSearchingQuitsWithoutTraffic) {
  // The camera is silent, so the search waits; the first wait sees the signal.
  CameraOptions silent;
  silent.faults.silent = true;
  Camera(silent);
  alwaysSignals = 0;
  const int status = Run(FirmwareBytes("0102"), [&](TerminalUi::Terminal& t) {
    // Replaces the fixture's count, as no block is ever accepted here. It stays at 1 after 3000 ms
    // of virtual time, so the press cannot be missed between two polls.
    t.interrupts = [this] { return clock.NowMs() > 3000 ? 1u : 0u; };
  });
  EXPECT_EQ(status, 130);
  EXPECT_EQ(Commands(protocol::kOpEnd), 0);
  // A silent port keeps the search going for over twenty seconds.
  EXPECT_LT(clock.NowMs(), 6000u);
}

TEST_F(TerminalUpdate, PermissionDeniedSaysHowToFixIt) {
  Camera();
  // The failure is in opening the port, so the camera behind it is healthy but never reached. The
  // status is still 1, as for a camera that does not answer.
  line.SetOpenError(1, SystemError::Errno(EACCES));
  EXPECT_EQ(Run(FirmwareBytes("0102")), 1);
  EXPECT_NE(err.str().find("Camera can not be found."), std::string::npos);
  EXPECT_NE(err.str().find("Permission denied opening COM1"), std::string::npos);
  EXPECT_NE(err.str().find("dialout group"), std::string::npos);
  EXPECT_NE(err.str().find("udev rule"), std::string::npos);
}

TEST_F(TerminalUpdate, InfoReadsStatusOnly) {
  Camera();
  // Run is not involved in the info tests, so the port it would set has to be given here.
  options.portIndex = 1;
  EXPECT_EQ(RunInfoCommand(options, line, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("Camera ID: NORVO JT605 ZOOM DEMO CAMERA\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Firmware Version: 1.05\n"), std::string::npos);
  EXPECT_NE(out.str().find("Counts: 12, 34\n"), std::string::npos);
  EXPECT_NE(out.str().find("Picture size: 1152 x 864\n"), std::string::npos);
  // Reading the status must leave the camera in normal operation, so neither the command for the
  // update mode nor the mode itself may show up.
  EXPECT_EQ(Commands(protocol::kOpUpdateMode), 0);
  EXPECT_FALSE(camera->Model().InUpdateMode());
  EXPECT_FALSE(line.IsOpen(1));
}

// A camera left in its update mode answers no status query: `info` tries the
// handshake, says the camera is waiting and sends nothing more, so that it
// stays waiting for the next update.
TEST_F(TerminalUpdate, InfoOnAWaitingCameraSaysSoAndLeavesItWaiting) {
  CameraOptions waiting;
  waiting.startInUpdateMode = true;
  Camera(waiting);
  options.portIndex = 1;
  EXPECT_EQ(RunInfoCommand(options, line, out, err), 0) << err.str();
  // The whole output is compared and not searched, so any further line, such as a camera ID, would
  // fail the test.
  EXPECT_EQ(out.str(), "Port: COM1\nThe camera is waiting for firmware: an earlier update did not finish.\n");
  EXPECT_EQ(Commands(protocol::kOpEnd), 0);
  EXPECT_TRUE(camera->Model().InUpdateMode());
  EXPECT_FALSE(line.IsOpen(1));

  // The second run uses the same camera on purpose: it can report "waiting" again only if the
  // first run left the update mode alone.
  out.str("");
  options.json = true;
  EXPECT_EQ(RunInfoCommand(options, line, out, err), 0) << err.str();
  EXPECT_EQ(out.str(),
            "{\"event\":\"waiting\",\"port\":\"COM1\",\"device\":\"\",\"message\":\"The camera is waiting for firmware: "
            "an earlier update did not finish.\"}\n"
            "{\"event\":\"outcome\",\"outcome\":\"waiting\",\"message\":\"The camera is waiting for firmware: an "
            "earlier update did not finish.\",\"exit_status\":0}\n");
}

TEST_F(TerminalUpdate, InfoWithoutCamera) {
  CameraOptions silent;
  silent.faults.silent = true;
  Camera(silent);
  EXPECT_EQ(RunInfoCommand(options, line, out, err), 1);
  EXPECT_NE(err.str().find("Camera can not be found."), std::string::npos);
}

// A failure says what the line showed: a break the driver refused (the
// camera's reset needs it) or frame errors (the speeds differ), in the
// user's language.
TEST_F(TerminalUpdate, FailuresSayWhatTheLineShowed) {
  // The texts in said must all appear on standard error and those in notSaid must not, so that one
  // cause is not reported as the other. Only the last two rows name a language.
  const struct {
    const char* what;
    bool info;
    bool refuseBreak;
    uint32_t frameErrors;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
    const char* language = "";
  } cases[] = {
      {"nothing seen", false, false, 0, {"Camera can not be found."}, {"break", "framing"}},
      {"refused break", false, true, 0, {"COM1", "could not send a break (Invalid argument)", "9600 bit/s"}, {"framing"}},
      {"refused break, info", true, true, 0, {"could not send a break (Invalid argument)"}, {"framing"}},
      {"frame errors", false, false, 12,
       {"received 12 bytes with framing errors: the line speed does not match the camera's."}, {"break"}},
      {"refused break, German", false, true, 0,
       {"COM1", " konnte kein Break-Signal senden (Invalid argument), ", "9600 bit/s", "\nVerwenden Sie einen Adapter"},
       {"could not", "Use an adapter", "Rahmenfehler"}, "de"},
      {"frame errors, Japanese", false, false, 12, {"COM1", " はフレーミング エラーのあるバイトを 12 個受信しました"},
       {"framing", "ブレーク"}, "ja"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The choice of language lasts beyond the call, so it is set for each row and put back as soon
    // as the command has returned, before the next row or test prints anything.
    res::UseLanguage(c.language);
    err.str("");
    CameraOptions silent;
    silent.faults.silent = true;
    Camera(silent);
    // All rows share one line, so the refusal is set every time: 100 failing calls in the rows
    // that want it and 0 in the others, which must not inherit it from the row before. The frame
    // error count below is set in each row for the same reason.
    line.FailCall(1, FakeLine::Call::SetBreak, c.refuseBreak ? 100 : 0, SystemError::Errno(EINVAL));
    LineErrorCounts counts;
    counts.frame = c.frameErrors;
    line.SetLineErrors(1, counts);
    const int status = c.info ? RunInfoCommand(options, line, out, err) : Run(FirmwareBytes("0102"));
    res::UseLanguage("");
    EXPECT_EQ(status, 1);
    for (const std::string& text : c.said) EXPECT_NE(err.str().find(text), std::string::npos) << err.str();
    for (const std::string& text : c.notSaid) EXPECT_EQ(err.str().find(text), std::string::npos) << err.str();
  }
}

TEST_F(TerminalUpdate, PortInUseNamesTheHolder) {
  Camera();
  line.SetOpenError(1, SystemError::Errno(EBUSY));
  const int status = Run(FirmwareBytes("0102"), [](TerminalUi::Terminal& t) {
    // The holder's name and pid come from this callback and not from the failed open, because
    // EBUSY says only that the port is taken.
    t.inspectPort = [](int n) {
      PortDetails details;
      details.number = n;
      details.device = "/dev/ttyUSB0";
      details.state = PortState::Locked;
      details.holder = PortHolder{4242, "minicom"};
      return details;
    };
  });
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.str().find("Camera can not be found."), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("COM1 (/dev/ttyUSB0): in use by minicom (pid 4242).\n"), std::string::npos) << err.str();
}

TEST_F(TerminalUpdate, UnpluggedDuringTheTransferSaysAtWhichBlock) {
  Camera();
  bool unplugged = false;
  const int status = Run(FirmwareBytes("0102"), [&](TerminalUi::Terminal& t) {
    // Used as a hook and not as a source of signals: the run polls it during the transfer, which
    // gives the test a place to pull the adapter. It returns 0 each time, so no press is seen.
    t.interrupts = [&] {
      // The adapter goes once the camera has five blocks: every call fails.
      if (!unplugged && camera->Record().blocksAccepted >= 5) {
        // The calls are made to fail once only; the count of 1000000 is there to outlast every
        // retry of the run.
        unplugged = true;
        for (auto call : {FakeLine::Call::Write, FakeLine::Call::Read, FakeLine::Call::ClearError,
                          FakeLine::Call::Purge, FakeLine::Call::GetSettings, FakeLine::Call::SetSettings})
          line.FailCall(1, call, 1000000, SystemError::Errno(EIO));
      }
      return 0u;
    };
    t.inspectPort = [](int n) {
      PortDetails details;
      details.number = n;
      details.device = "/dev/ttyUSB0";
      details.state = PortState::Missing;
      return details;
    };
  });
  EXPECT_EQ(status, 4);
  EXPECT_NE(err.str().find("Camera update failed."), std::string::npos) << err.str();
  // The block named is the one under way, which is one more than the camera has accepted: 5
  // accepted blocks give block 6. The record is read after the run, as more than five may have
  // gone through.
  const std::string block = std::to_string(camera->Record().blocksAccepted + 1);
  EXPECT_NE(err.str().find("COM1 (/dev/ttyUSB0) went away during the update, at block " + block + " of 2048"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("RETRY PROCEDURE"), std::string::npos);
  EXPECT_FALSE(line.IsOpen(1));
}

TEST_F(TerminalUpdate, TerminationDuringTheTransferStopsItAtOnce) {
  Camera();
  const char* signal = nullptr;
  const int status = Run(FirmwareBytes("0102"), [&](TerminalUi::Terminal& t) {
    t.termination = [&] {
      // Once set, the signal stays set for every later poll. Unlike Ctrl+C, which has to be
      // pressed twice, one is enough to stop the transfer.
      if (camera->Record().blocksAccepted >= 3) signal = "SIGTERM";
      return signal;
    };
  });
  EXPECT_EQ(status, 4) << err.str();
  EXPECT_NE(err.str().find("Stopping the download (SIGTERM)."), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("Press Ctrl+C again"), std::string::npos) << "no confirmation is asked";
  // The signal is raised at three accepted blocks; the bound leaves a few more that may pass
  // before the next poll.
  EXPECT_LT(camera->Record().blocksAccepted, 10);
  EXPECT_EQ(camera->Record().Outcome(), "incomplete");
  EXPECT_FALSE(line.IsOpen(1));
}

TEST_F(TerminalUpdate, TerminationWhileSearchingClosesThePortAndQuits) {
  CameraOptions silent;
  silent.faults.silent = true;
  Camera(silent);
  std::string why;
  int stops = 0;
  const int status = Run(FirmwareBytes("0102"), [&](TerminalUi::Terminal& t) {
    // From then on SIGHUP is returned at every poll, yet the stop must be reported through the
    // callback below exactly once.
    t.termination = [this]() -> const char* { return clock.NowMs() > 3000 ? "SIGHUP" : nullptr; };
    t.stopped = [&](const std::string& told) {
      why = told;
      ++stops;
    };
  });
  EXPECT_EQ(status, 130);
  EXPECT_NE(err.str().find("Ended by SIGHUP."), std::string::npos) << err.str();
  EXPECT_EQ(why, "Ended by SIGHUP.") << "the record and the outcome line say what the user was told";
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(line.IsOpen(1)) << "the port is closed on the way out";
  EXPECT_EQ(err.str().find(LoadString(strings::kCameraNotFound)), std::string::npos)
      << "the stop is what the user is told, not the search's end";
  EXPECT_LT(clock.NowMs(), 6000u);
}

}  // namespace

namespace {

// A stop that comes at a chosen moment of a wait ends that wait there: the
// link writes nothing after it, the port is closed on the way out and the
// run ends 130, whatever the step of the connection it hit.
TEST_F(TerminalUpdate, AStopAtAnyMomentOfTheConnectionEndsItThere) {
  CameraOptions silent;
  silent.faults.silent = true;
  // The moments are spread so that the stop falls into different waits of the search, from its
  // first milliseconds to well into it.
  for (const uint32_t atMs : {5u, 150u, 2500u, 9000u}) {
    SCOPED_TRACE(testing::Message() << "stop " << atMs << " ms into the run");
    err.str("");
    camera.reset();
    Camera(silent);
    // Counted from the present time, since the clock runs on from one row to the next. A stop at
    // 150 ms lies 150000 microseconds after the start of its own row.
    const uint64_t stopUs = clock.NowUs() + uint64_t{atMs} * 1000;
    bool signalled = false;
    const int status = Run(FirmwareBytes("0102"), [&](TerminalUi::Terminal& t) {
      // Plans a wake-up inside whatever wait is under way at that moment; without it the stop
      // would be noticed only at the end of that wait.
      clock.WakeAtUs(stopUs);
      t.termination = [&]() -> const char* {
        signalled = signalled || clock.NowUs() >= stopUs;
        return signalled ? "SIGTERM" : nullptr;
      };
    });
    EXPECT_EQ(status, 130) << err.str();
    EXPECT_NE(err.str().find("Ended by SIGTERM."), std::string::npos) << err.str();
    // Events of earlier rows that are still in the log do no harm, as they lie before this row's
    // start and so before its stop.
    for (const FakeLine::Event& e : line.Log()) {
      if (e.kind == FakeLine::Event::Kind::HostBytes || e.kind == FakeLine::Event::Kind::BreakOn)
        EXPECT_LT(e.atUs, stopUs) << "nothing goes to the camera after the stop";
    }
    EXPECT_FALSE(line.IsOpen(1));
    EXPECT_LE(clock.NowUs(), stopUs + 1000) << "the run ends at the stop, not at a time-out";
    // UINT64_MAX means that no wake-up is pending, so the planned one was used up and cannot
    // disturb the next row.
    EXPECT_EQ(clock.NextWakeUs(), UINT64_MAX);
  }
}

// A stop while the end command is under way (the run already has its
// outcome) changes nothing: the command is seen through, the status stays.
TEST_F(TerminalUpdate, AStopDuringTheEndCommandLetsItFinish) {
  Camera();
  // A file one byte short settles the outcome as 2 without a download, so the end command follows
  // soon after.
  const int status = Run(FirmwareBytes("0102", firmware_file::kFileSize - 1), [&](TerminalUi::Terminal& t) {
    // The signal appears only when the camera has counted the end command, so it falls between
    // that command's arrival and the run's return.
    t.termination = [&]() -> const char* { return Commands(protocol::kOpEnd) > 0 ? "SIGTERM" : nullptr; };
  });
  EXPECT_EQ(status, 2) << err.str();
  // Exactly one: the stop neither cuts the command short nor makes the run send it again.
  EXPECT_EQ(Commands(protocol::kOpEnd), 1);
  EXPECT_EQ(err.str().find("Ended by SIGTERM."), std::string::npos) << err.str();
  EXPECT_FALSE(line.IsOpen(1));
}

}  // namespace
