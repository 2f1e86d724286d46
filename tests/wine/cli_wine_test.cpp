// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli.exe under Wine against the Linux jt605sim: the Windows build's
// real serial backend on Wine's COM ports, which the test script maps to
// build-win/ports/comN. Run from the Windows tree's ctest, which passes
//   JT605FW_WIN_CLI    the .exe          JT605FW_WINE   the wine program
//   JT605FW_WINE_PORTS where COMn leads  WINEPREFIX     the prefix it made
// Without them (a plain Linux ctest run) every test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/simproc/sim_process.h"
#include "tests/workflow/temp_files.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The firmware's check value: the XOR of the image read as little-endian
// 16-bit words.
std::string CheckValueLine(const std::vector<uint8_t>& bytes) {
  uint16_t value = 0;
  for (size_t i = firmware_file::kHeaderSize; i + 1 < bytes.size(); i += 2)
    value ^= static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
  char line[32];
  std::snprintf(line, sizeof line, "Check value: 0x%04X\n", value);
  return line;
}

class WineCli : public ::testing::Test {
 protected:
  void SetUp() override {
    exe = Env("JT605FW_WIN_CLI");
    wine = Env("JT605FW_WINE");
    ports = Env("JT605FW_WINE_PORTS");
    if (exe.empty() || wine.empty() || ports.empty()) GTEST_SKIP() << "not run from the Windows tests";
  }
  void TearDown() override {
    if (!ports.empty()) std::remove(Com(1).c_str());
  }

  std::string Com(int n) const { return ports + "/com" + std::to_string(n); }

  // The camera on COM1.
  void StartSim(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--link", Com(1)});
    ASSERT_TRUE(sim.Start(args)) << sim.Error();
  }

  // Windows ends its text lines with CR LF; the texts are compared without.
  Result Run(const std::vector<std::string>& args) {
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    Result result = RunCli(dir, all, wine);
    result.out = Unix(result.out);
    result.err = Unix(result.err);
    return result;
  }
  static std::string Unix(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  }

  std::string File(const std::string& version, size_t size = firmware_file::kFileSize) {
    return dir.Write("firmware-" + version + "-" + std::to_string(size) + ".fw", FirmwareBytes(version, size));
  }

  std::string exe, wine, ports;
  TempDir dir;
  SimProcess sim;
};

struct OfflineCase {
  const char* name;
  const char* file;  // in the test's folder; written unless "missing"
  size_t size;
  int status;
  const char* outHas;
  const char* errHas;
};
void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.name; }

class WineCliCheck : public WineCli, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(WineCliCheck, ExitStatusAndText) {
  const OfflineCase& c = GetParam();
  std::string path = dir.Path(c.file);
  const std::vector<uint8_t> bytes = FirmwareBytes("0106", c.size);
  if (std::string(c.file) != "missing.fw") path = dir.Write(c.file, bytes);
  const Result result = Run({"check", path});
  EXPECT_EQ(result.status, c.status) << result.out << result.err;
  EXPECT_NE(result.out.find(c.outHas), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
  if (c.status == 0) {
    EXPECT_EQ(result.out, "Firmware Version: 1.06\n" + CheckValueLine(bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineCliCheck,
    ::testing::Values(
        OfflineCase{"Good", "good.fw", firmware_file::kFileSize, 0, "Firmware Version: 1.06\n", ""},
        // The wide command line: a name outside every ANSI code page.
        OfflineCase{"NonAsciiName", "Kamera-\xCE\xB1\xCE\xB2-\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA4.fw",
                    firmware_file::kFileSize, 0, "Firmware Version: 1.06\n", ""},
        OfflineCase{"Short", "short.fw", firmware_file::kFileSize - 1, 2, "", "Selected file is wrong."},
        OfflineCase{"Missing", "missing.fw", 0, 5, "", "File open or read error!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Paths: both programs declare themselves long-path aware, and a file deeper
// than MAX_PATH (260) is read whole. Wine itself has no such limit, so under
// Wine this guards the programs' own path handling (no fixed-size buffer on
// the way); real Windows honours the manifest only where the system's long
// path setting is on.
class WineCliCheckPaths : public WineCli {};

TEST_F(WineCliCheckPaths, BothProgramsDeclareLongPathAwareness) {
  const std::string desktop = Env("JT605FW_WIN_DESKTOP");
  ASSERT_FALSE(desktop.empty()) << "JT605FW_WIN_DESKTOP names jt605fw.exe";
  for (const std::string& program : {exe, desktop}) {
    SCOPED_TRACE(program);
    std::ifstream in(program, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << program;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A manifest resource is stored as its text.
    EXPECT_NE(bytes.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos);
    EXPECT_NE(bytes.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(bytes.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
  }
}

TEST_F(WineCliCheckPaths, AFileDeeperThanMaxPathIsChecked) {
  std::filesystem::path folder = dir.path;
  for (char part = 'a'; folder.string().size() < 300; ++part) folder /= std::string(60, part);
  std::filesystem::create_directories(folder);
  const std::vector<uint8_t> bytes = FirmwareBytes("0106");
  const std::string path = (folder / "firmware-1.06-with-a-long-name.fw").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  ASSERT_GT(path.size(), 300u);
  const Result result = Run({"check", path});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "Firmware Version: 1.06\n" + CheckValueLine(bytes));
}

// Ctrl+C under Wine: a SIGINT to the Wine process of a console program
// reaches its SetConsoleCtrlHandler handler as CTRL_C_EVENT, as a press of
// Ctrl+C in its console would.
TEST_F(WineCli, CtrlCWhileSearchingQuitsAtOnce) {
  StartSim({"--silent"});
  CliProcess cli(dir, wine);
  ASSERT_TRUE(cli.Start({exe, "update", "--port", "COM1", File("0102")}));
  ASSERT_TRUE(cli.AwaitOutput("Searching for", 30)) << cli.Err();
  cli.Interrupt();
  EXPECT_EQ(cli.Wait(), 130) << cli.Out() << cli.Err();
  EXPECT_NE(cli.Err().find("Interrupted."), std::string::npos) << cli.Err();
}

TEST_F(WineCli, TwoCtrlCsStopTheTransfer) {
  StartSim();
  CliProcess cli(dir, wine);
  ASSERT_TRUE(cli.Start({exe, "update", "--port", "COM1", File("0102")}));
  ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", 60)) << cli.Err();
  cli.Interrupt();
  // The second press only after the first was seen.
  ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again", 10, true)) << cli.Err();
  cli.Interrupt();
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  EXPECT_NE(cli.Err().find("Stopping now may leave the camera unusable"), std::string::npos) << cli.Err();
  EXPECT_NE(cli.Err().find("Camera update failed."), std::string::npos) << cli.Err();
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, "incomplete");
  EXPECT_EQ(sim.Summary().Commands(0xAE), 0);
}

TEST_F(WineCli, InfoReadsTheStatusInTheOrdinaryMode) {
  StartSim({"--version", "1.05", "--ident", "TEST CAMERA 7"});
  const Result result = Run({"info", "--port", "COM1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Port: COM1\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Camera ID: TEST CAMERA 7\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Firmware Version: 1.05\n"), std::string::npos);
  EXPECT_NE(result.out.find("Picture size: 1152 x 864\n"), std::string::npos);
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0x8D), 0);
  EXPECT_EQ(sim.Summary().mode, "ordinary");
}

TEST_F(WineCli, WrongFileQuitsAndEndsTheConnection) {
  StartSim();
  const std::string trace = dir.Path("line.trace");
  const Result result = Run({"update", "--port", "COM1", "--trace", trace, File("0102", firmware_file::kFileSize + 1)});
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_NE(result.err.find("Selected file is wrong."), std::string::npos) << result.err;
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1);
  EXPECT_EQ(sim.Summary().Commands(0x1E), 0);
  const std::string events = Unix(ReadAll(trace));
  EXPECT_NE(events.find("OPEN COM1"), std::string::npos) << events;
  EXPECT_NE(events.find("SPEED 38400"), std::string::npos) << events;
  EXPECT_NE(events.find("TX ae 00 00 00 00 00 00 1a"), std::string::npos) << events;
  EXPECT_NE(events.find("CLOSE COM1"), std::string::npos) << events;
}

TEST_F(WineCli, SameVersionWithoutATerminalIsDeclined) {
  StartSim({"--version", "1.05"});
  const Result result = Run({"update", "--port", "COM1", File("0105")});
  EXPECT_EQ(result.status, 3) << result.out << result.err;
  EXPECT_NE(result.out.find("Selected firmware matches camera version.\nContinue? [y/N]"), std::string::npos)
      << result.out;
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().Commands(0xAE), 1);
  EXPECT_EQ(sim.Summary().outcome, "none");
}

TEST_F(WineCli, APortWithoutADeviceIsNotFound) {
  // COM2 leads to a path where no simulator is linked.
  const Result result = Run({"update", "--port", "COM2", File("0102")});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("in use by another program"), std::string::npos) << result.err;
}

TEST_F(WineCli, ADeviceThatVanishesMidDownloadFailsTheUpdate) {
  StartSim();
  CliProcess cli(dir, wine);
  ASSERT_TRUE(cli.Start({exe, "update", "--port", "COM1", File("0102")}));
  ASSERT_TRUE(cli.AwaitOutput("Sending the firmware", 60)) << cli.Out() << cli.Err();
  // A few seconds into the image (without a console, progress shows only
  // every 10 percent).
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // The cable is pulled: the pty's other end goes away.
  ::kill(sim.Pid(), SIGKILL);
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  EXPECT_NE(Unix(cli.Err()).find("Camera update failed."), std::string::npos) << cli.Err();
}

// A whole update through Wine's serial calls: over three minutes of the
// protocol's own pacing.
TEST_F(WineCli, SlowWholeUpdate) {
  const std::string received = dir.Path("received.bin");
  StartSim({"--version", "1.05", "--image-out", received});
  const std::vector<uint8_t> bytes = FirmwareBytes("0102");
  const std::string file = dir.Write("full.fw", bytes);
  const Result result = Run({"update", "--port", "COM1", file});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(" 50%  block 1024 of 2048"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Firmware 1.02 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!"),
            std::string::npos)
      << result.out;
  ASSERT_TRUE(sim.Stop());
  const SimSummary& summary = sim.Summary();
  EXPECT_EQ(summary.outcome, "installed");
  EXPECT_TRUE(summary.Flag("check_matched"));
  // The camera's own verdict on the 100 ms between commands.
  EXPECT_EQ(summary.Number("gap_violations"), 0) << "shortest gap " << summary.Number("min_gap_us") << " us";
  RecordProperty("min_gap_us", std::to_string(summary.Number("min_gap_us")));
  const std::string image = ReadAll(received);
  ASSERT_EQ(image.size(), static_cast<size_t>(firmware_file::kImageSize));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + firmware_file::kHeaderSize,
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
      << "the camera holds the file's image byte for byte";
}

}  // namespace
