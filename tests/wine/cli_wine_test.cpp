// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli.exe under Wine against the Linux jt605sim: the Windows build's
// real serial backend on Wine's COM ports, which the test script maps to
// build-win/ports/comN. The scenarios are those of the native program
// (tests/cli/cli_scenarios.cpp), run here by the Wine runner. Run from the
// Windows tree's ctest, which passes
//   JT605FW_WIN_CLI    the .exe          JT605FW_WINE   the wine program
//   JT605FW_WINE_PORTS where COMn leads  WINEPREFIX     the prefix it made
// Without them (a plain Linux ctest run) every test is skipped.
#include <signal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_scenarios.h"
#include "tests/cli/json_output.h"
#include "tests/simproc/sim_process.h"
#include "tests/workflow/temp_files.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Windows ends its text lines with CR LF; the texts are compared without.
std::string Unix(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The camera on COM1; COM2 leads to a path where no simulator is linked.
class WineRunner : public CliRunner {
 public:
  std::string Unavailable() const override {
    if (exe.empty() || wine.empty() || ports.empty()) return "not run from the Windows tests";
    return {};
  }
  bool IsWine() const override { return true; }
  std::string Program() const override { return wine; }
  std::vector<std::string> Prefix() const override { return {exe}; }
  bool StartSim(SimProcess& sim, std::vector<std::string> args) const override {
    args.insert(args.begin(), {"--link", Com(1)});
    return sim.Start(args);
  }
  std::string Port(const SimProcess&) const override { return "COM1"; }
  std::string AbsentPort() const override { return "COM2"; }
  std::string Text(std::string text) const override { return Unix(std::move(text)); }
  int Patience(int seconds) const override { return 3 * seconds; }
  void CleanUp() const override {
    if (!ports.empty()) std::remove(Com(1).c_str());
  }

  // In the prefix's %LOCALAPPDATA%; empty while there is none.
  std::string HistoryPath() const override {
    std::error_code error;
    const std::filesystem::path users = std::filesystem::path(Env("WINEPREFIX")) / "drive_c" / "users";
    for (std::filesystem::directory_iterator it(users, error), end; !error && it != end; it.increment(error)) {
      const std::filesystem::path file = it->path() / "AppData" / "Local" / "jt605fw" / "history.jsonl";
      if (std::filesystem::exists(file, error)) return file.string();
    }
    return {};
  }

  std::string Com(int n) const { return ports + "/com" + std::to_string(n); }

  const std::string exe = Env("JT605FW_WIN_CLI");
  const std::string wine = Env("JT605FW_WINE");
  const std::string ports = Env("JT605FW_WINE_PORTS");
};

// Paths: both programs declare themselves long-path aware, and a file deeper
// than MAX_PATH (260) is read whole. Wine itself has no such limit, so under
// Wine this guards the programs' own path handling (no fixed-size buffer on
// the way); real Windows honours the manifest only where the system's long
// path setting is on.
class WineCliCheckPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = runner.Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }

  WineRunner runner;
  TempDir dir;
};

TEST_F(WineCliCheckPaths, BothProgramsDeclareLongPathAwareness) {
  const std::string desktop = Env("JT605FW_WIN_DESKTOP");
  ASSERT_FALSE(desktop.empty()) << "JT605FW_WIN_DESKTOP names jt605fw.exe";
  for (const std::string& program : {runner.exe, desktop}) {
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
  const Result result = RunCli(dir, {runner.exe, "check", path}, runner.wine);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(Unix(result.out), "Firmware Version: 1.06\n" + CheckValueLine(bytes) + "SHA-256: " + FileSha256(path) + "\n");
}

// Two cameras at once through jt605fw-cli.exe: COM3 and COM4, away from the
// COM1 of the other tests, so this whole update runs beside theirs.
using WineCliMulti = WineCliCheckPaths;

TEST_F(WineCliMulti, SlowTwoCamerasAtOnce) {
  SimProcess first, second;
  ASSERT_TRUE(first.Start({"--link", runner.Com(3)})) << first.Error();
  ASSERT_TRUE(second.Start({"--link", runner.Com(4), "--ident", "SECOND CAMERA"})) << second.Error();
  const std::string file = dir.Write("two.fw", FirmwareBytes("0106"));
  const Result result =
      RunCli(dir, {runner.exe, "update", "--port", "COM3", "--port", "COM4", "--json", file}, runner.wine);
  std::remove(runner.Com(3).c_str());
  std::remove(runner.Com(4).c_str());
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const std::string out = Unix(result.out);
  for (const char* row : {"{\"port\":\"COM3\",\"device\":", "{\"port\":\"COM4\",\"device\":"}) {
    const size_t at = out.find(row);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("\"version_after\":\"1.06\",\"outcome\":\"installed\"", at), std::string::npos) << out;
  }
  EXPECT_NE(out.find("{\"event\":\"camera\",\"port\":\"COM4\",\"status_read\":true,\"camera_id\":\"SECOND CAMERA\""),
            std::string::npos)
      << out;
  for (SimProcess* sim : {&first, &second}) {
    ASSERT_TRUE(sim->Stop());
    EXPECT_EQ(sim->Summary().outcome, "installed");
    EXPECT_TRUE(sim->Summary().Flag("check_matched"));
    EXPECT_EQ(sim->Summary().Number("gap_violations"), 0);
  }
}

// The highest percent the finished lines of a --json run show for `port`;
// -1 before its first.
int PercentOf(const std::string& out, const std::string& port) {
  int percent = -1;
  for (const Json& event : JsonLines(out.substr(0, out.rfind('\n') + 1))) {
    if (event.value("event", "") == "progress" && event.value("port", "") == port)
      percent = std::max(percent, event.value("percent", -1));
  }
  return percent;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// `signal` to each process whose command line holds `text`: the parent and
// its children, which Wine starts as processes of their own.
void SignalEach(const std::string& text, int signal) {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ReadAll(it->path() / "cmdline").find(text) != std::string::npos) ::kill(std::stoi(name), signal);
  }
}

// A Ctrl+C typed on the console reaches every program on it; under Wine a
// SIGINT becomes CTRL_C_EVENT.
void PressCtrlC(const std::string& text) { SignalEach(text, SIGINT); }

// A test that fails half-way leaves no child running on its port.
struct KillsEach {
  ~KillsEach() { SignalEach(text, SIGKILL); }
  std::string text;
};

// Ctrl+C during the transfers of two cameras: the first press reaches the
// parent as a console event (it has no signal to wait on) and its warning
// shows, while both downloads go on; the second within 5 s stops them all,
// each child by its own rules.
TEST_F(WineCliMulti, CtrlCWarnsThenStopsThemAll) {
  SimProcess first, second;
  ASSERT_TRUE(first.Start({"--link", runner.Com(3)})) << first.Error();
  ASSERT_TRUE(second.Start({"--link", runner.Com(4)})) << second.Error();
  // Each program of the run names the file; nothing else does.
  const std::string file = dir.Write("stopped.fw", FirmwareBytes("0106"));
  const KillsEach leftOver{file};
  CliProcess cli(dir, runner.wine);
  ASSERT_TRUE(cli.Start({runner.exe, "update", "--port", "COM3", "--port", "COM4", "--json", file}));
  const char* const ports[] = {"COM3", "COM4"};
  for (const char* port : ports) {
    ASSERT_TRUE(cli.AwaitOutput("{\"event\":\"progress\",\"port\":\"" + std::string(port) + "\",\"percent\":1,",
                                runner.Patience(60)))
        << cli.Out() << cli.Err();
  }
  const std::string warning =
      "Stopping now may leave the cameras unusable (they would need the RETRY PROCEDURE of the ReadMe file).\n"
      "Press Ctrl+C again within 5 seconds to stop them all; the downloads go on.\n";
  PressCtrlC(file);
  ASSERT_TRUE(cli.AwaitOutput("the downloads go on.", runner.Patience(10), true)) << cli.Err();
  EXPECT_EQ(Count(Unix(cli.Err()), warning), 1u) << cli.Err();
  for (const char* port : ports) {
    const std::string progress = "{\"event\":\"progress\",\"port\":\"" + std::string(port) + "\",\"percent\":";
    ASSERT_TRUE(cli.AwaitOutput(progress + std::to_string(PercentOf(Unix(cli.Out()), port) + 1) + ",",
                                runner.Patience(10)))
        << "the download on " << port << " goes on: " << cli.Out();
  }
  // A second press that comes after the window is a first one again (a
  // loaded machine can take that long over a percent): pressed once more.
  const std::string stopping = "Stopping the downloads.\n";
  for (size_t warned = 1; Unix(cli.Err()).find(stopping) == std::string::npos; ++warned) {
    ASSERT_LT(warned, 4u) << cli.Err();
    PressCtrlC(file);
    ASSERT_TRUE(cli.AwaitOutput(
        [&](const std::string& err) {
          return Unix(err).find(stopping) != std::string::npos || Count(Unix(err), warning) > warned;
        },
        runner.Patience(10), true))
        << cli.Err();
  }
  EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
  std::remove(runner.Com(3).c_str());
  std::remove(runner.Com(4).c_str());
  const std::string out = Unix(cli.Out());
  for (const char* port : ports) {
    const size_t at = out.find("{\"port\":\"" + std::string(port) + "\",\"device\":");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("\"outcome\":\"failed\"", at), std::string::npos) << out;
  }
  for (SimProcess* sim : {&first, &second}) {
    ASSERT_TRUE(sim->Stop());
    EXPECT_EQ(sim->Summary().outcome, "incomplete");
  }
}

// Ctrl+C reaches a Windows program as a console event on a thread of its
// own (Wine turns the SIGINT into one); the wait under way ends and the run
// unwinds to its record in the history.
struct WineStop {
  const char* name;
  std::vector<std::string> sim;
  const char* pressAfter;
  bool twice;  // the second press after the warning
  int status;
  const char* record;   // the outcome in the history
  const char* camera;   // the simulator's outcome
};

void PrintTo(const WineStop& c, std::ostream* os) { *os << c.name; }

class WineCliStop : public CliRunnerTest<WineStop> {};

TEST_P(WineCliStop, TheRunUnwindsToItsRecord) {
  const WineStop& c = GetParam();
  ASSERT_TRUE(runner->StartSim(sim, c.sim)) << sim.Error();
  const std::string before = runner->HistoryPath().empty() ? "" : ReadAll(runner->HistoryPath());
  const std::string file = dir.Write("update.fw", FirmwareBytes("0102"));
  CliProcess cli(dir, runner->Program());
  std::vector<std::string> args = runner->Prefix();
  args.insert(args.end(), {"update", "--port", runner->Port(sim), file});
  ASSERT_TRUE(cli.Start(args));
  ASSERT_TRUE(cli.AwaitOutput(c.pressAfter, runner->Patience(30))) << cli.Err();
  cli.Interrupt();
  if (c.twice) {
    ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again", runner->Patience(10), true)) << cli.Err();
    cli.Interrupt();
  }
  EXPECT_EQ(cli.Wait(), c.status) << cli.Out() << cli.Err();
  const std::string path = runner->HistoryPath();
  ASSERT_FALSE(path.empty()) << "no history was written";
  const std::string after = ReadAll(path);
  ASSERT_GT(after.size(), before.size());
  const std::vector<Json> added = JsonLines(after.substr(before.size()));
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added.back().value("outcome", ""), c.record) << after.substr(before.size());
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(sim.Summary().outcome, c.camera);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, WineCliStop,
    ::testing::Values(WineStop{"CtrlCWhileSearching", {"--silent"}, "Searching for", false, 130, "interrupted", "none"},
                      WineStop{"CtrlCTwiceInTheTransfer", {}, "Sending the firmware", true, 4, "failed", "incomplete"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

std::unique_ptr<CliRunner> MakeCliRunner() { return std::make_unique<WineRunner>(); }
