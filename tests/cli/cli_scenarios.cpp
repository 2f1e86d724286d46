// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal program's scenarios, each a row run the same way by the
// native and the Wine runner (cli_scenarios.h).
#include "tests/cli/cli_scenarios.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include "tests/cli/cli_process.h"
#include "tests/workflow/temp_files.h"

// The firmware's check value: the XOR of the image read as little-endian
// 16-bit words.
std::string CheckValueLine(const std::vector<uint8_t>& bytes) {
  uint16_t value = 0;
  // The header is not part of the sum, and `i + 1` leaves out a lone last byte. The bytes 34 12
  // form the word 0x1234; with a second word 0x00FF the value becomes 0x12CB.
  for (size_t i = firmware_file::kHeaderSize; i + 1 < bytes.size(); i += 2)
    value ^= static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
  // The line needs 21 bytes with its terminator: 15 for the text up to "0x", four digits and a
  // newline.
  char line[32];
  std::snprintf(line, sizeof line, "Check value: 0x%04X\n", value);
  return line;
}

std::string Sha256sumList(const std::string& folder, const std::string& mode, const std::string& name) {
  // "sh" becomes $0 and the folder $1. After the shift, "$@" holds just the mode, if there is one,
  // and the file name, passed on without word splitting. Changing the folder first makes the list
  // show the bare name and not a full path.
  std::vector<std::string> args{"-c", "cd \"$1\" && shift && exec sha256sum \"$@\"", "sh", folder};
  // An empty argument would be taken by sha256sum as a file name, so it is left out.
  if (!mode.empty()) args.push_back(mode);
  args.push_back(name);
  // A run writes its output to files of its folder. A separate one keeps this helper from
  // overwriting the output of the program under test.
  TempDir scratch;
  const Result result = RunCli(scratch, args, "/bin/sh");
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Takes the digest from a separate tool, so that the program's own SHA-256 is not checked against
// itself. A digest is 32 bytes, hence 64 hex digits; a run that fails to start gives an empty
// string, which matches no digest.
std::string FileSha256(const std::string& path) {
  TempDir scratch;
  // "HEX  PATH"
  return RunCli(scratch, {path}, "/usr/bin/sha256sum").out.substr(0, 64);
}

namespace {

// Limits a row to one of the two runners; ForThisRunner drops the rows meant for the other.
enum class Runners { Both, NativeOnly, WineOnly };

// What happens to the run after it started.
enum class Stop {
  None,
  CtrlCWhileSearching,
  CtrlCTwiceInTheTransfer,
  CableGoneInTheTransfer,  // the simulator is killed a few seconds in
};

// One row of the tables below: how to set up, what to run and what to expect. The rows use
// designated initializers, which must follow the order of the fields here, so moving a field
// breaks the rows that name it. The defaults describe a plain run that succeeds without a camera,
// and a row states only what differs.
struct Scenario {
  const char* name;
  Runners runners = Runners::Both;
  bool camera = false;  // a jt605sim is started with `sim`
  std::vector<std::string> sim = {};
  // "@port": the camera's port; "@absent": a port without a device;
  // "@trace": the trace file; "@NAME": that file of Files() (absent if it
  // is not one).
  std::vector<std::string> args = {};
  Stop stop = Stop::None;
  // The program's exit status. The rows expect 130 for a stop during the search but 4 for one
  // during the transfer.
  int status = 0;
  // Pieces of text that must, or must not, occur somewhere in the output. Their order is not
  // checked.
  std::vector<std::string> outHas = {}, errHas = {}, errLacks = {};
  // The whole output of `check` on this file of Files().
  const char* checkOutputOf = nullptr;
  // The trace names the port by its slot on both systems.
  std::vector<std::string> traceHas = {};
  // The simulator's summary; it is read when any of these is given.
  const char* outcome = nullptr;
  const char* mode = nullptr;
  // A count of 0 is a check too: it demands that the simulator never received that command.
  std::vector<std::pair<int, int>> commands = {};  // opcode, how many
  // The camera's verdict on a whole update: check value, gaps, the image.
  bool wholeUpdate = false;
};

// GoogleTest finds this by its name and argument types. Without it, a failure would print the row
// as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The version is four digits, and the program shows "0106" as 1.06.
struct TestFile {
  const char* version;
  size_t size;
};

// A hex escape swallows all hex digits that follow it. Here each run of escapes ends at a '-' or a
// '.', which are not hex digits; a letter from a to f in that place would change the name.
const char kNonAsciiName[] = "Kamera-\xCE\xB1\xCE\xB2-\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA4.fw";

// The recipes for the files, not their content: FileBytes makes the bytes and Arg writes them to
// disk when a row names the file. short.fw and long.fw miss the right size by one byte each way.
const std::map<std::string, TestFile>& Files() {
  static const std::map<std::string, TestFile> files{
      {"good.fw", {"0106", firmware_file::kFileSize}},
      // The wide command line on Windows: a name outside every ANSI code page.
      {kNonAsciiName, {"0106", firmware_file::kFileSize}},
      {"short.fw", {"0106", firmware_file::kFileSize - 1}},
      {"long.fw", {"0102", firmware_file::kFileSize + 1}},
      {"empty.fw", {"0102", 0}},
      {"same.fw", {"0105", firmware_file::kFileSize}},
      {"update.fw", {"0102", firmware_file::kFileSize}},
  };
  return files;
}

// The checks after a run call this again to get the expected bytes, so the same name must give the
// same content each time. at() throws for a name that is not in the table.
std::vector<uint8_t> FileBytes(const std::string& name) {
  const TestFile& made = Files().at(name);
  // Returned early, so an empty file is made without asking FirmwareBytes for a size of 0.
  if (made.size == 0) return {};
  return FirmwareBytes(made.version, made.size);
}

class CliScenario : public CliRunnerTest<Scenario> {
 protected:
  // Turns a row's placeholder into a real argument. Naming a file also writes it, so it exists
  // before the program starts. The fixed words are tested first, and a file called "port",
  // "absent" or "trace" could therefore not be reached.
  std::string Arg(const std::string& arg) {
    if (arg == "@port") return port;
    if (arg == "@absent") return runner->AbsentPort();
    if (arg == "@trace") return dir.Path("line.trace");
    // With position 0, rfind tests only for a leading '@'. Anything else goes through as it
    // stands.
    if (arg.rfind("@", 0) != 0) return arg;
    const std::string name = arg.substr(1);
    // Gives a path but makes no file, which is how "@missing.fw" comes to name a file that does
    // not exist.
    if (Files().count(name) == 0) return dir.Path(name);
    return dir.Write(name, FileBytes(name));
  }
};

// Runs one row from start to end: simulator, program, the interruption if there is one, then the
// checks. The program's status and output come first, and the simulator is stopped and its summary
// read only if the row expects something of it.
TEST_P(CliScenario, Run) {
  const Scenario& s = GetParam();
  std::vector<std::string> simArgs = s.sim;
  const std::string received = dir.Path("received.bin");
  if (s.wholeUpdate) simArgs.insert(simArgs.end(), {"--image-out", received});
  if (s.camera) {
    ASSERT_TRUE(runner->StartSim(sim, simArgs)) << sim.Error();
    // Has to be set before the arguments are built, because Arg replaces "@port" with it.
    port = runner->Port(sim);
  }
  // The runner's own leading arguments go first, followed by the row's.
  std::vector<std::string> args = runner->Prefix();
  for (const std::string& arg : s.args) args.push_back(Arg(arg));

  CliProcess cli(dir, runner->Program());
  ASSERT_TRUE(cli.Start(args));
  switch (s.stop) {
    case Stop::None:
      break;
    case Stop::CtrlCWhileSearching:
      // The limit passes through the runner, which can set its own waiting time. An interrupt
      // before this text would not test the search.
      ASSERT_TRUE(cli.AwaitOutput("Searching for", runner->Patience(10))) << cli.Err();
      cli.Interrupt();
      break;
    case Stop::CtrlCTwiceInTheTransfer:
      ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", runner->Patience(30))) << cli.Err();
      cli.Interrupt();
      // The second press only after the first was seen (signals do not queue).
      ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again", runner->Patience(10), true)) << cli.Err();
      cli.Interrupt();
      break;
    case Stop::CableGoneInTheTransfer:
      ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", runner->Patience(30))) << cli.Out() << cli.Err();
      // A few seconds into the image (without a console, progress shows
      // only every 10 percent).
      std::this_thread::sleep_for(std::chrono::seconds(3));
      // The cable is pulled: the pty's other end goes away.
      ::kill(sim.Pid(), SIGKILL);
      break;
  }
  const int status = cli.Wait();
  // Both texts go through the runner, so one set of expected strings serves the native and the
  // Wine run.
  const std::string out = runner->Text(cli.Out());
  const std::string err = runner->Text(cli.Err());

  EXPECT_EQ(status, s.status) << out << err;
  for (const std::string& text : s.outHas) EXPECT_NE(out.find(text), std::string::npos) << text << "\nin\n" << out;
  for (const std::string& text : s.errHas) EXPECT_NE(err.find(text), std::string::npos) << text << "\nin\n" << err;
  for (const std::string& text : s.errLacks) EXPECT_EQ(err.find(text), std::string::npos) << text << "\nin\n" << err;
  if (s.checkOutputOf) {
    const TestFile& made = Files().at(s.checkOutputOf);
    // Compares the whole output, so an extra line fails as well. From "0106" the digit at index 1
    // gives "1" and the rest from index 2 gives "06", together 1.06.
    EXPECT_EQ(out, "Firmware Version: " + std::string(1, made.version[1]) + "." + (made.version + 2) + "\n" +
                       CheckValueLine(FileBytes(s.checkOutputOf)) + "SHA-256: " +
                       FileSha256(dir.Path(s.checkOutputOf)) + "\n");
  }
  if (!s.traceHas.empty()) {
    // Read after Wait, when the program has finished writing the trace.
    const std::string events = runner->Text(ReadAll(dir.Path("line.trace")));
    for (const std::string& text : s.traceHas)
      EXPECT_NE(events.find(text), std::string::npos) << text << "\nin\n" << events;
  }
  // Rows without a camera must leave here, since they have no simulator to stop. So must the row
  // that kills its simulator, which is why it sets none of these fields.
  if (!s.outcome && !s.mode && s.commands.empty() && !s.wholeUpdate) return;
  // The summary is read only after the simulator has been stopped.
  ASSERT_TRUE(sim.Stop());
  const SimSummary& summary = sim.Summary();
  if (s.outcome) {
    EXPECT_EQ(summary.outcome, s.outcome);
  }
  if (s.mode) {
    EXPECT_EQ(summary.mode, s.mode);
  }
  for (const auto& [opcode, count] : s.commands) EXPECT_EQ(summary.Commands(opcode), count) << "command " << opcode;
  if (s.wholeUpdate) {
    EXPECT_TRUE(summary.Flag("check_matched"));
    // The camera's own verdict on the 100 ms between commands.
    EXPECT_EQ(summary.Number("gap_violations"), 0) << "shortest gap " << summary.Number("min_gap_us") << " us";
    // Puts the shortest gap into the test report even when the check passes, so a shrinking margin
    // can be noticed.
    RecordProperty("min_gap_us", std::to_string(summary.Number("min_gap_us")));
    const std::string image = ReadAll(received);
    // The name is fixed here, so a row with wholeUpdate has to send "@update.fw".
    const std::vector<uint8_t> bytes = FileBytes("update.fw");
    // Must hold before the comparison: std::equal takes its length from the first range, and a
    // longer image would make it read past the end of `bytes`.
    ASSERT_EQ(image.size(), static_cast<size_t>(firmware_file::kImageSize));
    // The file's header is skipped, because the camera receives only the image. The cast matters
    // where char is signed: a byte 0x80 would be -128 on one side and 128 on the other.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + firmware_file::kHeaderSize,
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
        << "the camera holds the file's image byte for byte";
  }
}

// The rows this test program's runner runs.
std::vector<Scenario> ForThisRunner(std::vector<Scenario> rows) {
  // Holds the tag of the runner that is not in use. Rows marked Both never equal it and are kept.
  const Runners other = MakeCliRunner()->IsWine() ? Runners::NativeOnly : Runners::WineOnly;
  // The rows are removed before the tests are registered, so they don't appear as skipped.
  std::erase_if(rows, [&](const Scenario& s) { return s.runners == other; });
  return rows;
}

// GoogleTest builds the test's name from this, so a row's name must be unique in its table and
// free of spaces and punctuation.
std::string Name(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

// --- Without a camera ---------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Offline, CliScenario,
    ::testing::ValuesIn(ForThisRunner({
        Scenario{.name = "CheckGood", .args = {"check", "@good.fw"}, .checkOutputOf = "good.fw"},
        Scenario{.name = "CheckNonAsciiName",
                 .args = {"check", std::string("@") + kNonAsciiName},
                 .checkOutputOf = kNonAsciiName},
        Scenario{.name = "CheckShort", .args = {"check", "@short.fw"}, .status = 2, .errHas = {"Selected file is wrong."}},
        Scenario{.name = "CheckEmpty", .args = {"check", "@empty.fw"}, .status = 5, .errHas = {"File open or read error!"}},
        Scenario{
            .name = "CheckMissing", .args = {"check", "@missing.fw"}, .status = 5, .errHas = {"File open or read error!"}},
        Scenario{.name = "NoArguments", .runners = Runners::NativeOnly, .status = 64, .errHas = {"Usage:"}},
        Scenario{.name = "UnknownCommand",
                 .runners = Runners::NativeOnly,
                 .args = {"flash", "@good.fw"},
                 .status = 64,
                 .errHas = {"unknown command"}},
        Scenario{.name = "UsageErrorPointsToHelp",
                 .runners = Runners::NativeOnly,
                 .args = {"flash"},
                 .status = 64,
                 .errHas = {"jt605fw-cli check [--json] [--sha256 HEX] FILE.fw\n"
                            "  jt605fw-cli ports [--json]\n"
                            "  jt605fw-cli history [--json]\n"
                            "  jt605fw-cli --help | --version\n"
                            "Run 'jt605fw-cli --help'"}},
        Scenario{.name = "BadPort",
                 .runners = Runners::NativeOnly,
                 .args = {"update", "--port", "COM12", "@good.fw"},
                 .status = 64,
                 .errHas = {"--port"}},
        Scenario{.name = "UpdateWithoutFile",
                 .runners = Runners::NativeOnly,
                 .args = {"update"},
                 .status = 64,
                 .errHas = {"no firmware file"}},
        Scenario{.name = "Help",
                 .runners = Runners::NativeOnly,
                 .args = {"--help"},
                 .outHas = {"jt605fw-cli update [--port auto|COM1..COM9|DEVICE]"}},
        Scenario{.name = "Version", .runners = Runners::NativeOnly, .args = {"--version"}, .outHas = {"jt605fw-cli 1.0.0"}},
        Scenario{.name = "InfoOnAPortWithoutADevice",
                 .args = {"info", "--port", "@absent"},
                 .status = 1,
                 .errHas = {"Camera can not be found."}},
        Scenario{.name = "UpdateOnAPortWithoutADevice",
                 .args = {"update", "--port", "@absent", "@update.fw"},
                 .status = 1,
                 .errHas = {"Camera can not be found."},
                 .errLacks = {"in use by another program"}}})),
    Name);

// --- Against the simulated camera ---------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Camera, CliScenario,
    ::testing::ValuesIn(ForThisRunner({
        Scenario{.name = "InfoReadsTheStatusInTheOrdinaryMode",
                 .camera = true,
                 .sim = {"--version", "1.05", "--ident", "TEST CAMERA 7"},
                 .args = {"info", "--port", "@port"},
                 .outHas = {"Port: COM1\n", "Camera ID: TEST CAMERA 7\n", "Firmware Version: 1.05\n",
                            "Picture size: 1152 x 864\n"},
                 .mode = "ordinary",
                 .commands = {{0x8D, 0}}},
        Scenario{.name = "WrongFileQuitsAndEndsTheConnection",
                 .camera = true,
                 .args = {"update", "--port", "@port", "--trace", "@trace", "@long.fw"},
                 .status = 2,
                 .errHas = {"Selected file is wrong."},
                 .traceHas = {"OPEN COM1", "SPEED 38400", "TX ae 00 00 00 00 00 00 1a", "CLOSE COM1"},
                 .commands = {{0xAE, 1}, {0x1E, 0}}},
        Scenario{.name = "SameVersionWithoutATerminalIsDeclined",
                 .camera = true,
                 .sim = {"--version", "1.05"},
                 .args = {"update", "--port", "@port", "@same.fw"},
                 .status = 3,
                 .outHas = {"Selected firmware matches camera version.\nContinue? [y/N]"},
                 .outcome = "none",
                 .commands = {{0xAE, 1}}},
        Scenario{.name = "CtrlCWhileSearchingQuitsAtOnce",
                 .camera = true,
                 .sim = {"--silent"},
                 .args = {"update", "--port", "@port", "@update.fw"},
                 .stop = Stop::CtrlCWhileSearching,
                 .status = 130,
                 .errHas = {"Interrupted."}},
        Scenario{.name = "TwoCtrlCsStopTheTransfer",
                 .camera = true,
                 .args = {"update", "--port", "@port", "@update.fw"},
                 .stop = Stop::CtrlCTwiceInTheTransfer,
                 .status = 4,
                 .errHas = {"Stopping now may leave the camera unusable", "Camera update failed."},
                 .outcome = "incomplete",
                 .commands = {{0xAE, 0}}},
        // Natively the pulled cable is told in detail (cli_port_problems_test).
        Scenario{.name = "ADeviceThatVanishesMidDownloadFailsTheUpdate",
                 .runners = Runners::WineOnly,
                 .camera = true,
                 .args = {"update", "--port", "@port", "@update.fw"},
                 .stop = Stop::CableGoneInTheTransfer,
                 .status = 4,
                 .errHas = {"Camera update failed."}}})),
    Name);

// A whole update: the host's pacing of 100 ms between commands makes it
// take over three minutes.
INSTANTIATE_TEST_SUITE_P(
    Slow, CliScenario,
    ::testing::ValuesIn(ForThisRunner({Scenario{
        .name = "WholeUpdate",
        .camera = true,
        .sim = {"--version", "1.05"},
        .args = {"update", "--port", "@port", "@update.fw"},
        .outHas = {"Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05\n", " 50%  block 1024 of 2048",
                   "Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!"},
        .outcome = "installed",
        .wholeUpdate = true}})),
    Name);

}  // namespace
