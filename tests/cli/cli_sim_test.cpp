// jt605fw-cli as a program, against the jt605sim program on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/simproc/cli_process.h"
#include "tests/simproc/sim_process.h"
#include "tests/workflow/temp_files.h"

namespace {

// The terminal program built with this tree.
class CliProcess : public ChildProcess {
 public:
  explicit CliProcess(const TempDir& dir) : ChildProcess(dir, JT605FW_CLI_PATH) {}
};

Result RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& program = JT605FW_CLI_PATH) {
  return RunProgram(dir, program, args);
}

class CliAgainstSim : public ::testing::Test {
 protected:
  void StartSim(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(sim.Start(args)) << sim.Error();
  }
  std::string File(const std::string& version, size_t size = firmware_file::kFileSize) {
    return dir.Write("firmware-" + version + "-" + std::to_string(size) + ".fw", FirmwareBytes(version, size));
  }

  TempDir dir;
  SimProcess sim;
};

// --- Without a camera ---------------------------------------------------------

struct OfflineCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string outHas;
  std::string errHas;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.name; }

class CliOffline : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(CliOffline, ExitStatusAndText) {
  TempDir dir;
  dir.Write("good.fw", FirmwareBytes("0102"));
  dir.Write("short.fw", FirmwareBytes("0102", firmware_file::kFileSize - 1));
  dir.Write("empty.fw", {});
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg.rfind("@", 0) == 0) arg = dir.Path(arg.substr(1));
  }
  const Result result = RunCli(dir, args);
  EXPECT_EQ(result.status, GetParam().status) << result.out << result.err;
  EXPECT_NE(result.out.find(GetParam().outHas), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(GetParam().errHas), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOffline,
    ::testing::Values(
        OfflineCase{"CheckGood", {"check", "@good.fw"}, 0, "Firmware Version: 1.02\nCheck value: 0x", ""},
        OfflineCase{"CheckShort", {"check", "@short.fw"}, 2, "", "Selected file is wrong."},
        OfflineCase{"CheckEmpty", {"check", "@empty.fw"}, 5, "", "File open or read error!"},
        OfflineCase{"CheckMissing", {"check", "@missing.fw"}, 5, "", "File open or read error!"},
        OfflineCase{"NoArguments", {}, 64, "", "Usage:"},
        OfflineCase{"UnknownCommand", {"flash", "@good.fw"}, 64, "", "unknown command"},
        OfflineCase{"BadPort", {"update", "--port", "COM12", "@good.fw"}, 64, "", "--port"},
        OfflineCase{"UpdateWithoutFile", {"update"}, 64, "", "no firmware file"},
        OfflineCase{"Help", {"--help"}, 0, "jt605fw-cli update [--port auto|COM1..COM9|DEVICE]", ""},
        OfflineCase{"Version", {"--version"}, 0, "jt605fw-cli 1.0.0", ""},
        OfflineCase{"NoSuchDevice", {"info", "--port", "/dev/jt605-no-such-device"}, 1, "",
                    "Camera can not be found."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliCheck, CheckValueOfTheSimulatorsDemoFile) {
  TempDir dir;
  const std::string path = dir.Path("demo.fw");
  ASSERT_EQ(RunCli(dir, {"--write-demo-firmware", path, "--version", "1.06"}, SimProcess::BinaryPath()).status, 0);
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(firmware_file::kFileSize));
  // The XOR of the image read as little-endian 16-bit words.
  uint16_t expected = 0;
  for (size_t i = firmware_file::kHeaderSize; i < bytes.size(); i += 2) {
    expected ^= static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  }
  char line[32];
  std::snprintf(line, sizeof line, "Check value: 0x%04X\n", expected);
  const Result result = RunCli(dir, {"check", path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string("Firmware Version: 1.06\n") + line);
}

// --- Against the simulated camera ---------------------------------------------

TEST_F(CliAgainstSim, InfoReadsStatusAndLeavesTheOrdinaryMode) {
  StartSim({"--version", "1.05", "--ident", "TEST CAMERA 7"});
  const Result result = RunCli(dir, {"info", "--port", sim.DevicePath()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Camera ID: TEST CAMERA 7\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Firmware Version: 1.05\n"), std::string::npos);
  EXPECT_NE(result.out.find("Picture size: 1152 x 864\n"), std::string::npos);
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0x8D), 0);
  EXPECT_EQ(sim.Summary().mode, "ordinary");
}

TEST_F(CliAgainstSim, WrongFileQuitsAndEndsTheConnection) {
  StartSim();
  const Result result = RunCli(dir, {"update", "--port", sim.DevicePath(), File("0102", firmware_file::kFileSize + 1)});
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_NE(result.err.find("Selected file is wrong."), std::string::npos) << result.err;
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1);
  EXPECT_EQ(sim.Summary().Commands(0x1E), 0);
}

TEST_F(CliAgainstSim, SameVersionWithoutTerminalIsDeclined) {
  StartSim({"--version", "1.05"});
  const Result result = RunCli(dir, {"update", "--port", sim.DevicePath(), File("0105")});
  EXPECT_EQ(result.status, 3) << result.out << result.err;
  EXPECT_NE(result.out.find("Selected firmware matches camera version.\nContinue? [y/N]"), std::string::npos)
      << result.out;
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1);
  EXPECT_EQ(sim.Summary().outcome, "none");
}

TEST_F(CliAgainstSim, MappedComPortAndTrace) {
  StartSim();
  sim.MapToCom(4);
  const std::string trace = dir.Path("line.trace");
  const Result result = RunCli(dir, {"update", "--port", "COM4", "--trace", trace, File("0102", 100)});
  EXPECT_EQ(result.status, 2) << result.err;
  const std::string events = ReadAll(trace);
  EXPECT_NE(events.find("OPEN COM4"), std::string::npos) << events;
  EXPECT_NE(events.find("TX ae 00 00 00 00 00 00 1a"), std::string::npos) << events;
  EXPECT_NE(events.find("CLOSE COM4"), std::string::npos) << events;
}

TEST_F(CliAgainstSim, CtrlCWhileSearchingQuitsAtOnce) {
  StartSim({"--silent"});
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", sim.DevicePath(), File("0102")}));
  ASSERT_TRUE(cli.AwaitOutput("Searching for", 10));
  cli.Interrupt();
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_NE(cli.Err().find("Interrupted."), std::string::npos);
}

TEST_F(CliAgainstSim, TwoCtrlCsStopTheTransfer) {
  StartSim();
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start({"update", "--port", sim.DevicePath(), File("0102")}));
  ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", 30)) << cli.Err();
  cli.Interrupt();
  // The second press only after the first was seen (signals do not queue).
  ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again", 10, true)) << cli.Err();
  cli.Interrupt();
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  EXPECT_NE(cli.Err().find("Stopping now may leave the camera unusable"), std::string::npos) << cli.Err();
  EXPECT_NE(cli.Err().find("Camera update failed."), std::string::npos);
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, "incomplete");
  EXPECT_EQ(sim.Summary().Commands(0xAE), 0);
}

// A whole update: the host's pacing of 100 ms between commands makes it
// take over three minutes.
TEST_F(CliAgainstSim, SlowFullUpdate) {
  StartSim({"--version", "1.05"});
  const Result result = RunCli(dir, {"update", "--port", sim.DevicePath(), File("0102")});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(" 50%  block 1024 of 2048"), std::string::npos);
  EXPECT_NE(result.out.find("Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!"),
            std::string::npos);
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, "installed");
}

}  // namespace
