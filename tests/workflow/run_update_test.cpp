// SPDX-License-Identifier: GPL-2.0-or-later
// The update procedure end to end: scripted answers on one side, the camera
// model on a fake line on the other, all on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "tests/simproc/model_peer.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"
#include "tests/workflow/scripted_ui.h"
#include "tests/workflow/temp_files.h"
#include "workflow/update_attempt.h"
#include "workflow/update_controller.h"
#include "workflow/update_recorder.h"

namespace {

// Starts with the " / " that ScriptedUi::ShowMessageBox puts between text and caption, so the two
// box constants below equal a whole entry in the list of shown dialogs.
const std::string kCaption = " / Norvo JT605 Zoom Camera Update Software";
const std::string kReadErrorBox = "box File open or read error!" + kCaption;
const std::string kNotFoundBox = "box File not found error!" + kCaption;
const std::string kSearching = "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...";

// Files by name; the default camera reports version bytes 01 05 ("0105").
std::map<std::string, std::vector<uint8_t>> TestFiles() {
  // The keys are the names that the cases use in Answer::file. Run writes each entry to a
  // temporary file of the same name with ".fw" added, so a key must also be usable as a file name.
  std::map<std::string, std::vector<uint8_t>> files;
  files["good"] = FirmwareBytes("0102");
  files["same"] = FirmwareBytes("0105");
  // Only the first of the four version characters differs from the camera's 0105.
  // H_FirstCharacterIgnored expects such a file to count as the same version.
  files["first-differs"] = FirmwareBytes("9105");
  // One byte under and one byte over the exact size, so a check that only looked for a minimum or
  // a maximum would let one of them through.
  files["short"] = FirmwareBytes("0102", firmware_file::kFileSize - 1);
  files["long"] = FirmwareBytes("0102", firmware_file::kFileSize + 1);
  files["tiny"] = FirmwareBytes("0102", 40);  // shorter than the header text
  files["empty"] = {};
  auto header = FirmwareBytes("0102");
  header[0] = 'n';  // case matters
  files["header"] = header;
  auto nul = FirmwareBytes("0102");
  // Byte 47 is the last one compared and byte 48 the first one ignored, so this file and "byte48"
  // pin the end of the comparison from both sides. The zero also shows that the comparison does
  // not stop early at a terminator.
  nul[47] = 0;
  files["header-nul"] = nul;  // not "nul": Windows keeps that name for its null device
  auto byte48 = FirmwareBytes("0102");
  byte48[48] = 'X';  // outside the compared text
  files["byte48"] = byte48;
  // Meant for a camera whose low version byte is 0x0A and which therefore reports 010A. The file's
  // small a has to match the capital A.
  files["lower"] = FirmwareBytes("010a");
  files["upper"] = FirmwareBytes("010A");
  return files;
}

// Hears the procedure's record calls and notes them in the UI's call list,
// so their order against the dialogs shows.
class CallRecorder : public UpdateRecorder {
 public:
  void Connected(const UpdateAttempt& a) override {
    // The port goes into the note, so a test that counts "rec connected COM1" checks the call and
    // its port at once.
    Note("rec connected " + a.port);
    // The attempt is copied here, so changes made to it later in the run do not reach the stored
    // state. CarriesItsIdAndHowFarItGot relies on this when it compares the id at connection with
    // the id at the end.
    connected.push_back(a);
  }
  void FileChecked(const UpdateAttempt& a) override { Note(std::string("rec file ") + (a.fileChecked ? "ok" : "wrong")); }
  void Finished(const UpdateAttempt& a) override {
    Note(std::string("rec finished ") + OutcomeName(a.outcome));
    // Kept as a list rather than as the latest value, so a second record for one run shows up as a
    // size of 2.
    finished.push_back(a);
  }
  void Note(const std::string& what) {
    if (calls) calls->push_back(what);
  }
  // Not owned: Run points it at the list inside the scripted UI once that UI exists. While it is
  // null the attempts are still stored and only the notes are dropped.
  std::vector<std::string>* calls = nullptr;
  std::vector<UpdateAttempt> connected;
  std::vector<UpdateAttempt> finished;
};

// One scripted reply of the file dialog. The result is kDialogOk, kDialogCancel, or -1 for a
// dialog that failed; the file counts only with kDialogOk, so the other rows leave it empty.
struct Answer {
  int result;
  std::string file;  // a name from TestFiles()
};

// One run: the answers given, then what must come of them. The rows fill this aggregate by
// position, so a new member belongs at the end with a default. Inserting one earlier would shift
// values silently wherever the types still convert, and a row that needs a late member has to
// spell out the defaults before it.
struct RunCase {
  const char* name;
  std::vector<Answer> files;
  std::vector<int> cancelAnswers;
  std::vector<int> checkAnswers;
  // Dialogs and message boxes in the order expected. Only ShowsAndSends compares this list; the
  // other tests leave it empty.
  std::vector<std::string> shown;
  // What the camera saw.
  int endCommands;           // 0xAE
  std::string outcome;       // of the download
  // The answer to the port dialog. Anything but kDialogOk ends the run before a link is made.
  int portResult = kDialogOk;
  bool silentCamera = false;
  // The low byte of the version the camera reports: 0x05 gives "0105" and 0x0A gives "010A".
  uint8_t versionLow = 0x05;
  // The kind of progress report that gets the answer 0, which asks the download to stop; -1 leaves
  // them all answered with 1.
  int32_t stopOnKind = -1;
  // The number of the first block the camera does not accept, so 1000 lets blocks 0 to 999
  // through; -1 is for a camera that takes the whole image.
  int stopAtBlock = -1;
  // Makes CreateLink return null, as if no connection could be set up after the port was chosen.
  bool noLink = false;
  bool updateMode = false;  // the camera is waiting for firmware
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Shared by three suites whose parameter types differ. Run therefore takes a plain RunCase instead
// of calling GetParam, and the suites with a wider case pass the RunCase inside it.
template <typename Param>
class RunFixture : public ::testing::TestWithParam<Param> {
 protected:
  RunFixture() : line(clock) {}

  // Builds camera, files and UI from the case, then plays the whole procedure on the calling
  // thread. When it returns the run is over, and the tests read the results from the members. A
  // test that wants records must set the recording flag before calling it.
  void Run(const RunCase& c) {
    CameraOptions options;
    options.faults.silent = c.silentCamera;
    options.faults.stopAtBlock = c.stopAtBlock;
    options.status.versionLow = c.versionLow;
    options.startInUpdateMode = c.updateMode;
    camera = std::make_unique<ModelPeer>(1, options);
    // The line gets a bare pointer and the fixture keeps the ownership, so the camera has to stay
    // in place while the run uses the line.
    line.AttachPeer(1, camera.get());

    for (const auto& [name, bytes] : TestFiles()) paths[name] = dir.Write(name + ".fw", bytes);
    // A null backend is how the scripted UI is told to make no link.
    ui = std::make_unique<ScriptedUi>(controller, c.noLink ? nullptr : &line);
    ui->portResult = c.portResult;
    // Must name the port the camera was attached to above; the records show it as COM1.
    ui->portIndex = 1;
    // An answer without a file has an empty name, for which the lookup adds and returns an empty
    // path. That does no harm, as the scripted dialog hands out a path only with kDialogOk.
    for (const Answer& a : c.files) ui->files.push_back({a.result, paths[a.file]});
    ui->cancelAnswers.assign(c.cancelAnswers.begin(), c.cancelAnswers.end());
    ui->checkAnswers.assign(c.checkAnswers.begin(), c.checkAnswers.end());
    ui->stopOnKind = c.stopOnKind;
    // Comes after the UI is made, because the recorder writes into that UI's call list, and before
    // RunUpdate, so that no record call is missed. Without the flag the list holds UI calls alone,
    // as the call order tests expect.
    if (recording) {
      recorder.calls = &ui->calls;
      controller.recorder = &recorder;
    }
    controller.RunUpdate(*ui);
  }

  // How often the camera saw this opcode. An opcode it never saw has no entry in the map and
  // counts as 0, so tests can ask for the absence of a command too.
  int Commands(uint8_t opcode) const {
    const auto& seen = camera->Record().commands;
    auto it = seen.find(opcode);
    return it == seen.end() ? 0 : it->second;
  }

  // Declared ahead of the line, because members are built in declaration order and the constructor
  // passes the clock to the line.
  VirtualClock clock;
  FakeLine line;
  std::unique_ptr<ModelPeer> camera;
  TempDir dir;
  std::map<std::string, std::string> paths;
  // Declared ahead of the UI, which keeps a reference to it; members are destroyed in reverse
  // order, so the UI goes first.
  UpdateController controller{nullptr};
  std::unique_ptr<ScriptedUi> ui;
  // Set by a test before Run; setting it afterwards has no effect on that run.
  bool recording = false;
  CallRecorder recorder;
};

class RunUpdateTest : public RunFixture<RunCase> {};

// Compares what the user saw with what the camera received, so a run that shows the right dialogs
// but sends the wrong commands still fails.
TEST_P(RunUpdateTest, ShowsAndSends) {
  const RunCase& c = GetParam();
  Run(c);
  EXPECT_EQ(ui->shown, c.shown);
  EXPECT_EQ(Commands(protocol::kOpEnd), c.endCommands);
  EXPECT_EQ(camera->Record().Outcome(), c.outcome);
  EXPECT_FALSE(line.IsOpen(1)) << "every exit leaves the port closed";
  // Each wait cursor that was put up has been taken down again, on the failing exits as well.
  EXPECT_EQ(ui->waitDepth, 0);
  // Leftover answers mean that a question was never asked. The opposite, a question without an
  // answer, is taken as Quit and shows up in the dialog list instead.
  EXPECT_TRUE(ui->files.empty() && ui->cancelAnswers.empty() && ui->checkAnswers.empty())
      << "the run ended before the script did";
  // With no port chosen or no link made, even opening the port would leave an entry in the line's
  // log.
  if (c.portResult != kDialogOk || c.noLink) {
    EXPECT_TRUE(line.Log().empty()) << "no serial traffic at all";
    EXPECT_EQ(ui->linksMade, 0);
  }
  // Ending the connection is allowed after a quit, but the command that begins a download must not
  // have been sent.
  if (c.outcome == "none") {
    EXPECT_EQ(Commands(protocol::kOpBeginDownload), 0);
  }
}

using V = std::vector<std::string>;
// The letter before a name groups rows by the way out. A quit after connecting still sends one end
// command, while a camera that was not found or that stopped gets none. In I_LowerCaseShownUpper
// the file holds 010a and the camera reports 010A: the same-version question comes, the user
// continues, and the success dialog shows 1.0A. In J_DoneAnsweredStop only the closing report is
// answered with 0, so the camera has the full image and its end command, yet the user is told that
// the update failed.
INSTANTIATE_TEST_SUITE_P(
    Exits, RunUpdateTest,
    ::testing::Values(
        RunCase{"A_PortQuit", {}, {}, {}, V{"port"}, 0, "none", kDialogCancel},
        RunCase{"NoLink", {}, {}, {}, V{"port"}, 0, "none", kDialogOk, false, 0x05, -1, -1, true},
        RunCase{"B_NotFound", {}, {}, {}, V{"port", "not found"}, 0, "none", kDialogOk, true},
        RunCase{"C_CancelQuit", {{kDialogCancel, ""}}, {kDialogCancel}, {}, V{"port", "file", "cancel"}, 1, "none"},
        RunCase{"C_CancelContinueThenQuit", {{kDialogCancel, ""}, {kDialogCancel, ""}}, {kDialogOk, kDialogCancel}, {},
                V{"port", "file", "cancel", "file", "cancel"}, 1, "none"},
        RunCase{"D_DialogFailed", {{-1, ""}}, {}, {}, V{"port", "file", kNotFoundBox}, 1, "none"},
        RunCase{"E_EmptyFile", {{kDialogOk, "empty"}}, {}, {}, V{"port", "file", kReadErrorBox}, 1, "none"},
        RunCase{"F_HeaderCaseQuit", {{kDialogOk, "header"}}, {}, {kDialogCancel}, V{"port", "file", "check wrong"}, 1, "none"},
        RunCase{"F_HeaderNulQuit", {{kDialogOk, "header-nul"}}, {}, {kDialogCancel}, V{"port", "file", "check wrong"}, 1, "none"},
        RunCase{"F_TinyFileQuit", {{kDialogOk, "tiny"}}, {}, {kDialogCancel}, V{"port", "file", "check wrong"}, 1, "none"},
        RunCase{"G_ShortQuit", {{kDialogOk, "short"}}, {}, {kDialogCancel}, V{"port", "file", "check wrong"}, 1, "none"},
        RunCase{"G_LongQuit", {{kDialogOk, "long"}}, {}, {kDialogCancel}, V{"port", "file", "check wrong"}, 1, "none"},
        RunCase{"G_ShortContinueThenQuit", {{kDialogOk, "short"}, {kDialogOk, "long"}}, {}, {kDialogOk, kDialogCancel},
                V{"port", "file", "check wrong", "file", "check wrong"}, 1, "none"},
        RunCase{"H_SameVersionQuit", {{kDialogOk, "same"}}, {}, {kDialogCancel}, V{"port", "file", "check same"}, 1, "none"},
        RunCase{"H_FirstCharacterIgnored", {{kDialogOk, "first-differs"}}, {}, {kDialogCancel},
                V{"port", "file", "check same"}, 1, "none"},
        RunCase{"H_LowerCaseMeetsUpper", {{kDialogOk, "lower"}}, {}, {kDialogCancel}, V{"port", "file", "check same"}, 1,
                "none", kDialogOk, false, 0x0A},
        RunCase{"I_Installed", {{kDialogOk, "good"}}, {}, {}, V{"port", "file", "success 1.02"}, 1, "installed"},
        RunCase{"I_Byte48NotCompared", {{kDialogOk, "byte48"}}, {}, {}, V{"port", "file", "success 1.02"}, 1, "installed"},
        RunCase{"I_SameVersionContinue", {{kDialogOk, "same"}}, {}, {kDialogOk},
                V{"port", "file", "check same", "success 1.05"}, 1, "installed"},
        RunCase{"I_LowerCaseShownUpper", {{kDialogOk, "lower"}}, {}, {kDialogOk},
                V{"port", "file", "check same", "success 1.0A"}, 1, "installed", kDialogOk, false, 0x0A},
        RunCase{"I_AfterWrongFileAndCancel", {{kDialogOk, "header"}, {kDialogCancel, ""}, {kDialogOk, "good"}}, {kDialogOk},
                {kDialogOk}, V{"port", "file", "check wrong", "file", "cancel", "file", "success 1.02"}, 1, "installed"},
        RunCase{"J_CameraStops", {{kDialogOk, "good"}}, {}, {}, V{"port", "file", "update failed"}, 0, "incomplete",
                kDialogOk, false, 0x05, -1, 1000},
        RunCase{"J_StoppedByCallback", {{kDialogOk, "good"}}, {}, {}, V{"port", "file", "update failed"}, 0, "incomplete",
                kDialogOk, false, 0x05, ReportProgress},
        RunCase{"J_DoneAnsweredStop", {{kDialogOk, "good"}}, {}, {}, V{"port", "file", "update failed"}, 1, "installed",
                kDialogOk, false, 0x05, ReportDone}),
    [](const auto& info) { return std::string(info.param.name); });

// Every attempt past the port dialog leaves exactly one record, made before
// the dialog that tells the outcome (or, where the user's Quit decided it,
// before the connection is ended).
struct RecordCase {
  const char* name;
  // Its name and shown list stay empty, since this suite neither prints nor compares them.
  RunCase run;
  std::string outcome;
  // Blocks the camera acknowledged: 2048 for a complete image, 0 where no download began.
  int blocks;
  // Only the beginning of the message is compared, so a row can leave out text that follows.
  std::string messageStart;
  std::string lastCallBeforeRecord;  // the call just before "rec finished"
  std::string callAfterRecord;       // "" when the record is the last call
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RunUpdateRecord : public RunFixture<RecordCase> {};

TEST_P(RunUpdateRecord, OneRecordBeforeTheOutcomeIsShown) {
  const RecordCase& c = GetParam();
  recording = true;
  Run(c.run);
  // An assertion that stops the test, because the next statement reads the first element.
  ASSERT_EQ(recorder.finished.size(), 1u);
  const UpdateAttempt& a = recorder.finished[0];
  EXPECT_EQ(OutcomeName(a.outcome), c.outcome);
  EXPECT_EQ(a.blocksAcknowledged, c.blocks);
  EXPECT_EQ(a.message.substr(0, c.messageStart.size()), c.messageStart);
  EXPECT_EQ(a.portChosen, "COM1");
  // The recorder's notes and the UI's calls share one list, so the neighbours of this entry tell
  // what happened just before and just after the record was made.
  const auto at = std::find(ui->calls.begin(), ui->calls.end(), "rec finished " + c.outcome);
  ASSERT_NE(at, ui->calls.end());
  // Needed before looking one entry back, which would be undefined at the start of the list.
  ASSERT_NE(at, ui->calls.begin());
  EXPECT_EQ(*(at - 1), c.lastCallBeforeRecord);
  // A record at the very end has no neighbour, which the rows write as an empty string.
  EXPECT_EQ(at + 1 == ui->calls.end() ? std::string() : *(at + 1), c.callAfterRecord);
  // The chosen port is known in either case, but the port of the attempt and the camera's details
  // are filled in only once a camera has answered.
  if (c.outcome != "not-found") {
    EXPECT_EQ(a.port, "COM1");
    EXPECT_EQ(a.cameraId, "NORVO JT605 ZOOM DEMO CAMERA");
    EXPECT_EQ(a.cameraVersion, "1.05");
  } else {
    EXPECT_EQ(a.port, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exits, RunUpdateRecord,
    ::testing::Values(
        RecordCase{"B_NotFound", {"", {}, {}, {}, {}, 0, "none", kDialogOk, true}, "not-found", 0,
                   "Camera can not be found.", "wait-", "not found"},
        RecordCase{"C_CancelQuit", {"", {{kDialogCancel, ""}}, {kDialogCancel}, {}, {}, 1, "none"}, "cancelled", 0,
                   "File selection was canceled !", "cancel", ""},
        RecordCase{"D_DialogFailed", {"", {{-1, ""}}, {}, {}, {}, 1, "none"}, "file-not-found", 0,
                   "File not found error!", kNotFoundBox, ""},
        RecordCase{"E_EmptyFile", {"", {{kDialogOk, "empty"}}, {}, {}, {}, 1, "none"}, "file-unreadable", 0,
                   "File open or read error!", kReadErrorBox, ""},
        RecordCase{"G_ShortQuit", {"", {{kDialogOk, "short"}}, {}, {kDialogCancel}, {}, 1, "none"}, "wrong-file", 0,
                   "Selected file is wrong.", "check wrong", ""},
        RecordCase{"H_SameVersionQuit", {"", {{kDialogOk, "same"}}, {}, {kDialogCancel}, {}, 1, "none"}, "same-version",
                   0, "Selected firmware matches camera version.", "check same", ""},
        RecordCase{"I_Installed", {"", {{kDialogOk, "good"}}, {}, {}, {}, 1, "installed"}, "installed", 2048,
                   "Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!",
                   "wait-", "success 1.02"},
        RecordCase{"J_CameraStops",
                   {"", {{kDialogOk, "good"}}, {}, {}, {}, 0, "incomplete", kDialogOk, false, 0x05, -1, 1000},
                   "failed", 1000, "Camera update failed.", "wait-", "update failed"},
        // The stop comes with the first progress report: block 0 was taken.
        RecordCase{"J_StoppedByCallback",
                   {"", {{kDialogOk, "good"}}, {}, {}, {}, 0, "incomplete", kDialogOk, false, 0x05, ReportProgress},
                   "failed", 1, "Camera update failed.", "wait-", "update failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses TEST_F on a fixture with a parameter type, so there is no parameter here and GetParam must
// not be called. The case is passed to Run directly.
TEST_F(RunUpdateTest, RecordOfAnInstallNamesTheFileAndItsCheckValue) {
  recording = true;
  Run(RunCase{"", {{kDialogOk, "good"}}, {}, {}, {}, 1, "installed"});
  ASSERT_EQ(recorder.finished.size(), 1u);
  const UpdateAttempt& a = recorder.finished[0];
  EXPECT_EQ(a.filePath, paths["good"]);
  EXPECT_EQ(a.fileVersion, "1.02");
  EXPECT_TRUE(a.fileChecked);
  EXPECT_EQ(a.checkValue, camera->Record().checkValue) << "the value the camera was sent";
  // 2048 times 100 is 204800 ms, over three minutes. The virtual clock supplies that time, so the
  // test does not wait for it.
  EXPECT_GT(a.durationMs, 2048u * 100u) << "the download's pauses are in the duration";
  EXPECT_EQ(std::count(ui->calls.begin(), ui->calls.end(), "rec connected COM1"), 1);
  EXPECT_EQ(std::count(ui->calls.begin(), ui->calls.end(), "rec file ok"), 1);
}

// What the attempt tells the history besides its outcome: one id from start
// to end, whether the camera was waiting for firmware, whether the download
// began.
struct AttemptFlagsCase {
  const char* name;
  RunCase run;
  // Whether the camera was already in update mode when it was found. It is checked in the record
  // made at connection and in the final one.
  bool waiting;
  // Tells a run that ended before the download from one that failed during it. The camera that
  // stops at block 1000 gives true although nothing was installed.
  bool downloadStarted;
};

void PrintTo(const AttemptFlagsCase& c, std::ostream* os) { *os << c.name; }

class RunUpdateAttempt : public RunFixture<AttemptFlagsCase> {};

// Looks at both the copy taken on connection and the one taken at the end, so a value set too late
// or changed on the way shows as a difference.
TEST_P(RunUpdateAttempt, CarriesItsIdAndHowFarItGot) {
  const AttemptFlagsCase& c = GetParam();
  recording = true;
  Run(c.run);
  ASSERT_EQ(recorder.connected.size(), 1u);
  ASSERT_EQ(recorder.finished.size(), 1u);
  const UpdateAttempt& a = recorder.finished[0];
  // Sixteen characters, which the next check limits to digits and the small letters a to f.
  EXPECT_EQ(a.id.size(), 16u) << a.id;
  EXPECT_EQ(a.id.find_first_not_of("0123456789abcdef"), std::string::npos) << a.id;
  EXPECT_EQ(recorder.connected[0].id, a.id);
  EXPECT_EQ(recorder.connected[0].cameraWaiting, c.waiting);
  EXPECT_EQ(a.cameraWaiting, c.waiting);
  EXPECT_EQ(a.downloadStarted, c.downloadStarted);
}

// The two wrong-file rows differ only in the update mode flag, so a difference in the waiting flag
// can come from nothing else. That flag is the last member of RunCase, which is why those rows
// spell out the defaults before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunUpdateAttempt,
    ::testing::Values(
        AttemptFlagsCase{"OrdinaryCameraWrongFile",
                         {"", {{kDialogOk, "short"}}, {}, {kDialogCancel}, {}, 1, "none"}, false, false},
        AttemptFlagsCase{"WaitingCameraWrongFile",
                         {"", {{kDialogOk, "short"}}, {}, {kDialogCancel}, {}, 1, "none", kDialogOk, false, 0x05, -1,
                          -1, false, true},
                         true, false},
        AttemptFlagsCase{"WaitingCameraInstalled",
                         {"", {{kDialogOk, "good"}}, {}, {}, {}, 1, "installed", kDialogOk, false, 0x05, -1, -1,
                          false, true},
                         true, true},
        AttemptFlagsCase{"CameraStops",
                         {"", {{kDialogOk, "good"}}, {}, {}, {}, 0, "incomplete", kDialogOk, false, 0x05, -1, 1000},
                         false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Quitting at the port dialog happens before there is an attempt worth recording, so the list must
// be empty rather than hold a cancelled one.
TEST_F(RunUpdateTest, PortQuitLeavesNoRecord) {
  recording = true;
  Run(RunCase{"", {}, {}, {}, {}, 0, "none", kDialogCancel});
  EXPECT_TRUE(recorder.finished.empty());
}

// The order of every call on the way to a successful download: the view is
// updated before each blocking call and dialog, the wait cursor is up around
// Connect, the loader and the download, and the progress reports come inside
// the download's cursor.
TEST_F(RunUpdateTest, CallOrderOfAnInstall) {
  RunCase c{"", {{kDialogOk, "good"}}, {}, {}, {}, 1, "installed"};
  Run(c);
  // The three pairs of wait+ and wait- are Connect, the loader and the download, in that order.
  // Reports of the kind ReportProgress are left out of this list; "progress 0" and "progress 2"
  // are the opening and closing reports.
  EXPECT_EQ(ui->calls, (V{"rect", "port", "view", "link", "wait+", "wait-", "file", "wait+", "wait-", "view", "wait+",
                          "progress 0", "progress 2", "wait-", "success 1.02"}));
  // One opening report, one for each of the 2048 blocks and one closing report.
  ASSERT_EQ(ui->reports.size(), 2050u);
  EXPECT_EQ(ui->reports.back(), std::make_pair(int32_t{ReportDone}, int32_t{100}));
  EXPECT_EQ(controller.statusText, "Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05");
  EXPECT_TRUE(controller.cameraInfoValid);
  // Built with an explicit length of four, so the check does not depend on a terminator after the
  // version characters.
  EXPECT_EQ(std::string(controller.cameraVersion, 4), "0105");
  EXPECT_EQ(controller.viewRect.Width(), 800);
}

// The loader's wait cursor is down and the view has been refreshed before the question appears, so
// the user does not answer it under a busy cursor.
TEST_F(RunUpdateTest, WrongFileIsReleasedBeforeTheQuestion) {
  RunCase c{"", {{kDialogOk, "short"}}, {}, {kDialogCancel}, {}, 1, "none"};
  Run(c);
  EXPECT_EQ(ui->calls, (V{"rect", "port", "view", "link", "wait+", "wait-", "file", "wait+", "wait-", "view",
                          "check wrong"}));
}

// The searching text was set when the port dialog was confirmed. A failed search must not replace
// it with a camera line or mark the camera details as valid.
TEST_F(RunUpdateTest, NotFoundKeepsTheSearchingText) {
  RunCase c{"", {}, {}, {}, {}, 0, "none", kDialogOk, true};
  Run(c);
  EXPECT_EQ(ui->calls, (V{"rect", "port", "view", "link", "wait+", "wait-", "not found"}));
  EXPECT_EQ(controller.statusText, kSearching);
  EXPECT_FALSE(controller.cameraInfoValid);
}

// After a refused block the host must send neither the checksum nor the end command, as either
// could make the camera treat a partial image as finished.
TEST_F(RunUpdateTest, FailedDownloadSendsNothingAfterTheFailingBlock) {
  RunCase c{"", {{kDialogOk, "good"}}, {}, {}, {}, 0, "incomplete", kDialogOk, false, 0x05, -1, 1000};
  Run(c);
  EXPECT_EQ(Commands(protocol::kOpImageChecksum), 0);
  EXPECT_EQ(Commands(protocol::kOpEnd), 0);
  EXPECT_EQ(camera->Record().hostPackets, 1000);  // blocks 0..999; 1000 was never accepted
  // The last bytes the host wrote are the (repeated) announcement of block 1000.
  const std::vector<uint8_t> block1000{protocol::kOpFirmwareBlock, 0, 0x03, 0xE8, 0, 0, 0, protocol::kEndOfBlock};
  // Overwritten by each host write in the log, so after the loop it holds the last one. Block
  // number 1000 is 0x03E8, which gives the bytes 03 E8 in the expected announcement.
  std::vector<uint8_t> lastWrite;
  for (const FakeLine::Event& event : line.Log()) {
    if (event.kind == FakeLine::Event::Kind::HostBytes) lastWrite = event.bytes;
  }
  EXPECT_EQ(lastWrite, block1000);
  ASSERT_GE(ui->reports.size(), 2u);
  // 1000 of 2048 blocks is 48.8 percent, reported as the whole number 48.
  EXPECT_EQ(ui->reports.back(), std::make_pair(int32_t{ReportFailed}, int32_t{48}));
}

// A camera already in update mode answers at once: no status was read, the
// status line stays empty and the version question never comes, since the
// camera's version characters are zero bytes.
TEST_F(RunUpdateTest, CameraAlreadyInUpdateMode) {
  CameraOptions options;
  options.startInUpdateMode = true;
  camera = std::make_unique<ModelPeer>(1, options);
  line.AttachPeer(1, camera.get());
  // The same version that an ordinary default camera reports, which would bring up the
  // same-version question. Here the run has to go straight on to the download.
  const std::string path = dir.Write("same.fw", FirmwareBytes("0105"));
  // A UI local to this test, so the fixture's own UI stays null and the results are read from this
  // object.
  ScriptedUi scripted(controller, &line);
  scripted.files.push_back({kDialogOk, path});
  controller.RunUpdate(scripted);
  EXPECT_EQ(scripted.shown, (V{"port", "file", "success 1.05"}));
  EXPECT_EQ(controller.statusText, "");
  EXPECT_FALSE(controller.cameraInfoValid);
  // Neither a status request nor the command to enter update mode is sent, since the camera is in
  // that mode already.
  EXPECT_EQ(Commands(protocol::kOpStatus), 0);
  EXPECT_EQ(Commands(protocol::kOpUpdateMode), 0);
  EXPECT_EQ(camera->Record().Outcome(), "installed");
}

}  // namespace
