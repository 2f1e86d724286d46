// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli as a program, against the jt605sim program on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "camera/firmware_checksum.h"
#include "link/protocol.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_output.h"
#include "tests/cli/cli_scenarios.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace {

// The update history of every run stays out of the user's home.
[[maybe_unused]] ::testing::Environment* const kStateHome =
    ::testing::AddGlobalTestEnvironment(new StateHomeEnvironment);

// Gives each test its own folder and its own simulator process. The camera does not run until the
// test calls StartSim, so options such as the version or a fault can differ per test;
// sim.DevicePath() is read after that and passed as --port.
class CliAgainstSim : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
  void StartSim(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(sim.Start(args)) << sim.Error();
  }
  // The size is part of the file name, so files of one version but different sizes can stand side
  // by side: File("0102", 100) is firmware-0102-100.fw. The version is given as four digits, which
  // the program shows as 1.02.
  std::string File(const std::string& version, size_t size = firmware_file::kFileSize) {
    return dir.Write("firmware-" + version + "-" + std::to_string(size) + ".fw", FirmwareBytes(version, size));
  }

  // Declared before sim, so it is destroyed after it.
  TempDir dir;
  SimProcess sim;
};

// The simulator's own binary writes the file and the program under test reads it. The whole output
// is compared, so an extra or missing line fails too, and the expected SHA-256 comes from the
// host's sha256sum rather than from the program's own code.
TEST(CliCheck, CheckValueOfTheSimulatorsDemoFile) {
  TempDir dir;
  const std::string path = dir.Path("demo.fw");
  ASSERT_EQ(RunCli(dir, {"--write-demo-firmware", path, "--version", "1.06"}, SimProcess::BinaryPath()).status, 0);
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(firmware_file::kFileSize));
  const Result result = RunCli(dir, {"check", path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Firmware Version: 1.06\n" + CheckValueLine(std::vector<uint8_t>(bytes.begin(), bytes.end())) +
                            "SHA-256: " + FileSha256(path) + "\n");
}

// --- Against the simulated camera ---------------------------------------------

TEST_F(CliAgainstSim, MappedComPortAndTrace) {
  StartSim();
  // From here the camera is addressed by a COM name; the other tests pass the device path.
  sim.MapToCom(4);
  const std::string trace = dir.Path("line.trace");
  // A file of 100 bytes is refused with status 2 after connecting, so the trace covers a complete
  // session without the time a download takes.
  const Result result = RunCli(dir, {"update", "--port", "COM4", "--trace", trace, File("0102", 100)});
  EXPECT_EQ(result.status, 2) << result.err;
  const std::string events = ReadAll(trace);
  EXPECT_NE(events.find("OPEN COM4"), std::string::npos) << events;
  // 0xAE is the command that ends the connection. Finding it between OPEN and CLOSE shows that a
  // refused file still leaves the camera properly disconnected.
  EXPECT_NE(events.find("TX ae 00 00 00 00 00 00 1a"), std::string::npos) << events;
  EXPECT_NE(events.find("CLOSE COM4"), std::string::npos) << events;
}

// --- JSON output ---------------------------------------------------------------

std::string CheckValueText(const std::vector<uint8_t>& file) {
  // Computes the expected check value straight from the bytes. The file must hold the header and
  // all kFirmwareBlocks blocks, since no length is checked here; callers pass only full-size
  // files.
  FirmwareChecksum checksum;
  for (int block = 0; block < protocol::kFirmwareBlocks; ++block) {
    // Block 0 starts right after the header, so the header's bytes do not count towards the value.
    // The cast makes the offset a size_t product instead of an int one.
    checksum.Fold(file.data() + firmware_file::kHeaderSize + static_cast<size_t>(block) * protocol::kFirmwareBlockSize);
  }
  // A value such as 0xEACC takes six characters and the terminating null, seven of the eight
  // bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", checksum.Value());
  return text;
}

using Strings = std::vector<std::string>;

struct CheckJsonCase {
  const char* name;
  size_t size;  // 0: no file at all
  // Expected both as the process's exit status and as exit_status in the outcome line.
  int status;
  // Also selects which members are checked: a good file has a version and a check value, a bad one
  // a null check value and a message.
  bool ok;
  std::string outcome;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// CheckJsonCase.
void PrintTo(const CheckJsonCase& c, std::ostream* os) { *os << c.name; }

class CliCheckJson : public ::testing::TestWithParam<CheckJsonCase> {};

TEST_P(CliCheckJson, FileLineThenOutcome) {
  const CheckJsonCase& c = GetParam();
  TempDir dir;
  const std::vector<uint8_t> bytes = FirmwareBytes("0102", c.size);
  // With size 0 nothing is written: the path names a file in the fresh folder that does not exist.
  const std::string path = c.size ? dir.Write("file.fw", bytes) : dir.Path("missing.fw");
  const Result result = RunCli(dir, {"check", "--json", path});
  EXPECT_EQ(result.status, c.status) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  // An ASSERT, because the checks below index lines[0] and lines[1].
  ASSERT_EQ(Events(lines), (Strings{"file", "outcome"})) << result.out;
  EXPECT_EQ(lines[0].value("file", ""), path);
  EXPECT_EQ(JsonFlagMember(lines[0], "ok"), c.ok);
  if (c.ok) {
    EXPECT_EQ(lines[0].value("file_version", ""), "1.02");
    EXPECT_EQ(lines[0].value("check_value", ""), CheckValueText(bytes));
  } else {
    // at() throws when the member is absent, so this demands a check_value that is present and
    // null, not one left out.
    EXPECT_TRUE(lines[0].at("check_value").is_null());
    EXPECT_FALSE(result.err.empty()) << "the message goes to standard error";
  }
  EXPECT_EQ(lines[1].value("outcome", ""), c.outcome);
  EXPECT_EQ(JsonNumberMember(lines[1], "exit_status"), c.status);
}

// One byte less than the full size is already a wrong file (status 2), which is kept apart from a
// file that cannot be read at all (status 5).
INSTANTIATE_TEST_SUITE_P(Cases, CliCheckJson,
                         ::testing::Values(CheckJsonCase{"Good", firmware_file::kFileSize, 0, true, "ok"},
                                           CheckJsonCase{"Short", firmware_file::kFileSize - 1, 2, false, "wrong-file"},
                                           CheckJsonCase{"Missing", 0, 5, false, "file-unreadable"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliAgainstSim, InfoJson) {
  // The quotation marks in the ident must be escaped in the output; unescaped they would end the
  // JSON string early and the line would not parse.
  StartSim({"--version", "1.05", "--ident", "TEST CAMERA \"7\"", "--no-counts"});
  const Result result = RunCli(dir, {"info", "--json", "--port", sim.DevicePath()});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  ASSERT_EQ(Events(lines), (Strings{"camera", "outcome"})) << result.out;
  const Json& camera = lines[0];
  // The run was given a device path, yet "port" holds a COM name; the path itself is reported in
  // "device".
  EXPECT_EQ(camera.value("port", ""), "COM1");
  EXPECT_EQ(camera.value("device", ""), sim.DevicePath());
  EXPECT_EQ(camera.value("camera_id", ""), "TEST CAMERA \"7\"");
  EXPECT_EQ(camera.value("camera_version", ""), "1.05");
  EXPECT_EQ(JsonNumberMember(camera, "picture_width"), 1152);
  EXPECT_EQ(JsonNumberMember(camera, "picture_height"), 864);
  EXPECT_TRUE(camera.at("primary_count").is_null()) << "counts marked not valid";
  EXPECT_EQ(lines[1].value("outcome", ""), "ok");
}

TEST_F(CliAgainstSim, InfoJsonNotFound) {
  // The camera never answers, so no camera line may appear: the outcome is the only event, and the
  // message for the user goes to standard error.
  StartSim({"--silent"});
  const Result result = RunCli(dir, {"info", "--json", "--port", sim.DevicePath()});
  EXPECT_EQ(result.status, 1);
  const std::vector<Json> lines = JsonLines(result.out);
  ASSERT_EQ(Events(lines), (Strings{"outcome"})) << result.out;
  EXPECT_EQ(lines[0].value("outcome", ""), "not-found");
  EXPECT_EQ(JsonNumberMember(lines[0], "exit_status"), 1);
  EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos);
}

// A camera that stops at block 21: progress 0 and 1 percent, then the
// failure; the history holds the same attempt.
TEST_F(CliAgainstSim, UpdateJsonOfAFailedDownload) {
  // The check of the history compares every record with the first, so it must hold no attempt but
  // this one.
  ScopedStateHome state;
  // The camera's 1.05 differs from the file's 1.02, so the run goes past the same-version check
  // and into the download.
  StartSim({"--version", "1.05", "--stop-at-block", "21"});
  const std::vector<uint8_t> bytes = FirmwareBytes("0102");
  const std::string file = dir.Write("update.fw", bytes);
  const Result result = RunCli(dir, {"update", "--json", "--port", sim.DevicePath(), file});
  EXPECT_EQ(result.status, 4) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  ASSERT_EQ(Events(lines), (Strings{"connected", "camera", "file", "progress", "progress", "outcome"})) << result.out;
  EXPECT_EQ(lines[0].value("port", ""), "COM1");
  EXPECT_EQ(lines[0].value("device", ""), sim.DevicePath());
  EXPECT_EQ(lines[1].value("camera_id", ""), "NORVO JT605 ZOOM DEMO CAMERA");
  EXPECT_EQ(lines[1].value("camera_version", ""), "1.05");
  EXPECT_EQ(JsonFlagMember(lines[2], "ok"), true);
  EXPECT_EQ(lines[2].value("file_version", ""), "1.02");
  EXPECT_EQ(lines[2].value("check_value", ""), CheckValueText(bytes));
  EXPECT_EQ(JsonNumberMember(lines[3], "percent"), 0);
  EXPECT_EQ(JsonNumberMember(lines[4], "percent"), 1);
  // Counted from 0, block 20 is the twenty-first. Of 2048 blocks, 20 are 0.98 percent and 21 are
  // 1.03, so the second progress line comes with 21 acknowledged.
  EXPECT_EQ(JsonNumberMember(lines[4], "blocks_acknowledged"), 21) << "block 20 is the first that reports 1 percent";
  const Json& outcome = lines[5];
  EXPECT_EQ(outcome.value("outcome", ""), "failed");
  // The message keeps its line break and trailing space. Inside the JSON string the break is
  // escaped, so the event still takes one line of output.
  EXPECT_EQ(outcome.value("message", ""), "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ");
  EXPECT_EQ(JsonNumberMember(outcome, "exit_status"), 4);
  EXPECT_EQ(JsonNumberMember(outcome, "blocks_acknowledged"), 21);
  // What the user reads is all on standard error.
  EXPECT_NE(result.err.find("Camera ID: NORVO JT605 ZOOM DEMO CAMERA"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Camera update failed."), std::string::npos) << result.err;

  // The attempt's records as it went on, the last with its outcome.
  const std::vector<Json> records = JsonLines(ReadAll(state.HistoryPath()));
  // Guards records[0] and back(), which are undefined on an empty vector.
  ASSERT_FALSE(records.empty());
  // One attempt may leave several records; the shared id is what ties them together.
  for (const Json& record : records) EXPECT_EQ(record.value("attempt", ""), records[0].value("attempt", ""));
  const Json& last = records.back();
  EXPECT_EQ(last.value("program", ""), "jt605fw-cli");
  EXPECT_EQ(last.value("outcome", ""), "failed");
  EXPECT_EQ(JsonNumberMember(last, "blocks_acknowledged"), 21);
  EXPECT_EQ(last.value("check_value", ""), CheckValueText(bytes));
  EXPECT_EQ(last.value("device", ""), sim.DevicePath());
  // Equal to the millisecond: the history and the outcome line must report one measured duration,
  // not two taken moments apart.
  EXPECT_EQ(JsonNumberMember(last, "duration_ms"), JsonNumberMember(outcome, "duration_ms"));
}

TEST_F(CliAgainstSim, UpdateJsonSameVersionDeclined) {
  StartSim({"--version", "1.05"});
  const Result result = RunCli(dir, {"update", "--json", "--port", sim.DevicePath(), File("0105")});
  EXPECT_EQ(result.status, 3) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  // No progress line: the run ends before any download starts.
  ASSERT_EQ(Events(lines), (Strings{"connected", "camera", "file", "outcome"})) << result.out;
  EXPECT_EQ(lines[3].value("outcome", ""), "same-version");
  EXPECT_EQ(JsonNumberMember(lines[3], "exit_status"), 3);
  EXPECT_EQ(lines[3].value("reason", ""), "no question is asked with --json; --yes installs the file anyway");
  EXPECT_EQ(result.err.find("Continue? [y/N]"), std::string::npos) << "no question is asked with --json";
  EXPECT_NE(result.err.find("Selected firmware matches camera version.\nQuit: "), std::string::npos) << result.err;
  // The simulator is stopped first, so the summary covers the whole session.
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1) << "the connection is ended";
}

// History: newest last, a damaged line skipped with its number (and left in
// the file), the text listing and the JSON one showing the same records.
TEST_F(CliAgainstSim, HistoryListsEveryAttemptPastADamagedLine) {
  ScopedStateHome state;
  StartSim({"--version", "1.05"});
  // The first attempt, refused for its size, gives the wrong-file record expected below.
  EXPECT_EQ(RunCli(dir, {"update", "--port", sim.DevicePath(), File("0102", 100)}).status, 2);
  const std::string first = ReadAll(state.HistoryPath());
  const std::string damagedLine = std::to_string(std::count(first.begin(), first.end(), '\n') + 1);
  {
    std::ofstream damage(state.HistoryPath(), std::ios::app | std::ios::binary);
    damage << "{\"when\":\"2026-12-21T0";  // a record cut short, no line end
  }
  // The file now ends in the middle of a line. This run has to start its record on a new line;
  // joined to the cut one, it would be lost as damaged too.
  EXPECT_EQ(RunCli(dir, {"update", "--port", sim.DevicePath(), File("0105")}).status, 3);
  const std::string before = ReadAll(state.HistoryPath());

  const Result json = RunCli(dir, {"history", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  const std::vector<Json> lines = JsonLines(json.out);
  // One record per attempt, and none for the damaged line, which is only counted in "skipped".
  ASSERT_EQ(Events(lines), (Strings{"record", "record", "outcome"})) << json.out;
  EXPECT_EQ(lines[0].value("outcome", ""), "wrong-file");
  EXPECT_TRUE(lines[0].at("check_value").is_null());
  EXPECT_EQ(lines[1].value("outcome", ""), "same-version");
  EXPECT_EQ(lines[1].value("file_version", ""), "1.05");
  EXPECT_EQ(JsonNumberMember(lines[2], "records"), 2);
  EXPECT_EQ(JsonNumberMember(lines[2], "skipped"), 1);
  EXPECT_NE(json.err.find(state.HistoryPath() + ":" + damagedLine + ": damaged record skipped"), std::string::npos)
      << json.err;
  EXPECT_EQ(ReadAll(state.HistoryPath()), before) << "listing never changes the file";

  const Result text = RunCli(dir, {"history"});
  EXPECT_EQ(text.status, 0);
  const size_t wrong = text.out.find("wrong-file: Selected file is wrong.");
  const size_t same = text.out.find("same-version: Selected firmware matches camera version.");
  EXPECT_NE(wrong, std::string::npos) << text.out;
  EXPECT_NE(same, std::string::npos) << text.out;
  EXPECT_LT(wrong, same) << "newest last";
}

// A history that cannot be written changes nothing about the update but a
// warning.
TEST_F(CliAgainstSim, UnwritableHistoryIsAWarningOnly) {
  ScopedStateHome state;
  const std::string blocked = state.path + "/not-a-folder";
  // A regular file where a folder is needed makes creating the folder fail even for root, which
  // removing write permission would not.
  std::ofstream(blocked) << "a file where the folder should be";
  // Set after ScopedStateHome, so that this value is the one in force when the program starts.
  setenv("XDG_STATE_HOME", blocked.c_str(), 1);
  // Refusing a command makes the update itself fail, so the test can see that status 4 and the
  // outcome stay as they are despite the history error.
  StartSim({"--refuse", "0x1e"});
  const Result result = RunCli(dir, {"update", "--json", "--port", sim.DevicePath(), File("0102")});
  EXPECT_EQ(result.status, 4) << result.err;
  const std::vector<Json> lines = JsonLines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().value("outcome", ""), "failed");
  EXPECT_NE(result.err.find("Warning: this update could not be added to the history " + blocked +
                            "/jt605fw/history.jsonl: cannot make the folder"),
            std::string::npos)
      << result.err;
  const size_t warning = result.err.find("Warning:");
  EXPECT_LT(warning, result.err.find("Camera update failed.")) << "warned before the outcome is shown";
}

// Ctrl+C ends the program at once, and the attempt still leaves its record
// and its outcome line.
TEST_F(CliAgainstSim, CtrlCWhileSearchingIsRecorded) {
  ScopedStateHome state;
  // A silent camera keeps the program searching, so the interrupt arrives before any connection.
  StartSim({"--silent"});
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--json", "--port", sim.DevicePath(), File("0102")}));
  // Waiting for this text makes sure that the attempt is under way; an earlier signal could hit
  // the program while it is still starting.
  ASSERT_TRUE(cli.AwaitOutput("Searching for", 10, true));
  cli.Interrupt();
  // 130 is the shell's convention for an end by SIGINT: 128 plus signal 2.
  EXPECT_EQ(cli.Wait(), 130);
  const std::vector<Json> lines = JsonLines(cli.Out());
  ASSERT_EQ(lines.size(), 1u) << cli.Out();
  EXPECT_EQ(lines[0].value("outcome", ""), "interrupted");
  EXPECT_EQ(JsonNumberMember(lines[0], "exit_status"), 130);
  const std::vector<Json> records = JsonLines(ReadAll(state.HistoryPath()));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().value("outcome", ""), "interrupted");
  EXPECT_EQ(records.back().value("port_chosen", ""), "COM1");
  // Only the chosen port is known, because no camera was found on it. An absent member would read
  // as empty here too.
  EXPECT_EQ(records.back().value("port", ""), "");
}

}  // namespace
