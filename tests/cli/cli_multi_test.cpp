// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli updating several simulated cameras at once, each jt605sim on a
// pty of its own: the children, their lines, the summary and the status.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/cli/port_holders.h"
#include "tests/cli/slave_line.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"
#include "tests/support/test_lock_dir.h"
#include "tests/workflow/temp_files.h"
#include "workflow/json_line.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of a --json run, each checked to be one whole object.
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> events;
  for (const std::string& line : Lines(out)) {
    Json event;
    std::string why;
    EXPECT_TRUE(ParseJsonLine(line, event, why)) << why << ": " << line;
    events.push_back(event);
  }
  return events;
}

// The summary's rows by port.
std::map<std::string, Json> Rows(const std::vector<Json>& events) {
  std::map<std::string, Json> rows;
  for (const Json& event : events) {
    if (event.value("event", "") != "summary") continue;
    for (const Json& row : event["ports"]) rows[row["port"].get<std::string>()] = row;
  }
  return rows;
}

class CliMulti : public ::testing::Test {
 protected:
  void SetUp() override { UseTestLockDir(); }

  SimProcess& Camera(const std::vector<std::string>& args) {
    cameras.push_back(std::make_unique<SimProcess>());
    EXPECT_TRUE(cameras.back()->Start(args)) << cameras.back()->Error();
    return *cameras.back();
  }
  std::vector<std::string> Update(std::vector<std::string> extra, const std::string& version = "0106") {
    std::vector<std::string> args{"update"};
    for (const auto& camera : cameras) {
      args.push_back("--port");
      args.push_back(camera->DevicePath());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir.Write("multi.fw", FirmwareBytes(version)));
    return args;
  }

  TempDir dir;
  ScopedStateHome state;
  std::vector<std::unique_ptr<SimProcess>> cameras;
};

// Without a terminal every line is one event of one port, however the
// children's lines interleave; the summary table follows, and the status is
// that of the first port given that failed. The camera that already has the
// version is left alone: there is no terminal to ask on.
TEST_F(CliMulti, LinesWithoutATerminalAreEachOneEventOfOnePort) {
  const std::string failing = Camera({"--stop-at-block", "3"}).DevicePath();
  const std::string same = Camera({"--version", "1.06"}).DevicePath();
  const std::string silent = Camera({"--silent"}).DevicePath();
  const Result result = RunCli(dir, Update({}));
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  const auto blank = std::find(lines.begin(), lines.end(), "");
  ASSERT_NE(blank, lines.end()) << result.out;
  std::map<std::string, int> perPort;
  for (auto line = lines.begin(); line != blank; ++line) {
    const std::string port = line->substr(0, line->find(": "));
    ASSERT_TRUE(port == failing || port == same || port == silent) << *line;
    ++perPort[port];
  }
  EXPECT_GT(perPort[failing], 4) << "connected, camera, file, progress, outcome";
  EXPECT_NE(result.out.find(same + ": same-version: Selected firmware matches camera version.\n"), std::string::npos);
  EXPECT_NE(result.out.find(silent + ": not-found: Camera can not be found."), std::string::npos) << result.out;
  const std::string table(blank + 1 == lines.end() ? "" : *(blank + 1));
  EXPECT_EQ(table.rfind("port", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("1.05     failed"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("no camera"), std::string::npos) << result.out;
  const std::string asked = "No terminal to answer on: Quit for the cameras that already have the file's version.\n";
  ASSERT_NE(result.err.find(asked), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find(asked), result.err.rfind(asked)) << "said once";
  for (const auto& camera : cameras) ASSERT_TRUE(camera->Stop());
  EXPECT_EQ(cameras[1]->Summary().Commands(0x1E), 0) << "the camera at the version got no download";
  EXPECT_EQ(cameras[0]->Summary().Commands(0x1E), 1);
}

// --json: every line is one object naming its port, the children's outcomes
// are rows, and the run's own outcome line comes last. --yes answers the
// same-version question for every camera at once; the history has one
// attempt a camera.
TEST_F(CliMulti, JsonWithYesTakesEveryCameraToTheDownload) {
  Camera({"--version", "1.06", "--stop-at-block", "2"});
  Camera({"--stop-at-block", "2"});
  Camera({"--version", "1.06", "--stop-at-block", "2"});
  const Result result = RunCli(dir, Update({"--json", "--yes", "--trace", dir.Path("traces")}));
  EXPECT_EQ(result.status, 4) << result.out << result.err;
  const std::vector<Json> events = JsonLines(result.out);
  ASSERT_GE(events.size(), 3u);
  std::set<std::string> ports;
  for (const auto& camera : cameras) ports.insert(camera->DevicePath());
  for (size_t i = 0; i + 2 < events.size(); ++i) {
    EXPECT_EQ(ports.count(events[i].value("port", "")), 1u) << events[i].dump();
    EXPECT_NE(events[i].value("event", ""), "outcome") << "only the run's outcome is an outcome line";
  }
  EXPECT_EQ(events[events.size() - 2].value("event", ""), "summary");
  EXPECT_EQ(events.back().value("event", ""), "outcome");
  EXPECT_EQ(events.back().value("outcome", ""), "failed");
  EXPECT_EQ(events.back().value("exit_status", 0), 4);
  const std::map<std::string, Json> rows = Rows(events);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& camera : cameras) {
    const Json& row = rows.at(camera->DevicePath());
    EXPECT_EQ(row["outcome"], "failed") << row.dump();
    EXPECT_EQ(row["camera_id"], "NORVO JT605 ZOOM DEMO CAMERA");
    std::string name = camera->DevicePath().substr(1);
    std::replace(name.begin(), name.end(), '/', '_');
    EXPECT_TRUE(std::filesystem::exists(dir.Path("traces") + "/" + name + ".trace")) << name;
  }
  for (const auto& camera : cameras) {
    ASSERT_TRUE(camera->Stop());
    EXPECT_EQ(camera->Summary().Commands(0x1E), 1) << "--yes took it to the download";
  }
  const Result history = RunCli(dir, {"history", "--json"});
  std::set<std::string> attempts;
  for (const Json& record : JsonLines(history.out)) {
    if (record.value("event", "") == "record") attempts.insert(record.value("attempt", ""));
  }
  EXPECT_EQ(attempts.size(), 3u) << history.out;
}

// --port all: every COMn that is there, with the locked and the held ones
// skipped and named, a port without a camera "no camera", and the rest run.
TEST_F(CliMulti, EveryPortSkipsLockedAndHeldOnesAndGoesOnPastNoCamera) {
  SimProcess& locked = Camera({});
  SimProcess& held = Camera({});
  SimProcess& silent = Camera({"--silent"});
  SimProcess& same = Camera({"--version", "1.06"});
  LockingProgram locker(locked.DevicePath());
  HoldingProgram holder(held.DevicePath());
  ASSERT_TRUE(holder.Holding());
  // A system without serial ports of its own: only the ones named here.
  const std::string sys = dir.Path("sys");
  std::filesystem::create_directories(sys + "/class/tty");
  setenv("JT605FW_SYSFS", sys.c_str(), 1);
  locked.MapToCom(1);
  held.MapToCom(2);
  silent.MapToCom(3);
  same.MapToCom(5);
  setenv("JT605FW_COM7", "/dev/jt605-unplugged", 1);
  const Result result = RunCli(dir, {"update", "--port", "all", "--json", dir.Write("all.fw", FirmwareBytes("0106"))});
  for (const char* name : {"JT605FW_SYSFS", "JT605FW_COM1", "JT605FW_COM2", "JT605FW_COM3", "JT605FW_COM5",
                           "JT605FW_COM7"})
    unsetenv(name);
  EXPECT_EQ(result.status, 3) << "the one camera found declined: " << result.out << result.err;
  const std::map<std::string, Json> rows = Rows(JsonLines(result.out));
  ASSERT_EQ(rows.size(), 4u) << result.out;
  EXPECT_EQ(rows.at("COM1")["outcome"], "skipped");
  EXPECT_EQ(rows.at("COM1")["message"], "locked by sleep (pid " + std::to_string(locker.Pid()) + ")");
  EXPECT_EQ(rows.at("COM2")["outcome"], "skipped");
  EXPECT_EQ(rows.at("COM2")["message"], "in use by cam-holder (pid " + std::to_string(holder.Pid()) + ")");
  EXPECT_EQ(rows.at("COM3")["outcome"], "not-found");
  EXPECT_EQ(rows.at("COM5")["outcome"], "same-version");
  EXPECT_EQ(rows.at("COM5")["camera_id"], "NORVO JT605 ZOOM DEMO CAMERA");
  ASSERT_TRUE(locked.Stop());
  EXPECT_TRUE(locked.Summary().commands.empty()) << "a skipped port is not opened";
  // Each port is looked at as auto looks: two tries of the handshake and
  // the speed command (sent three times each), no status query.
  ASSERT_TRUE(silent.Stop());
  EXPECT_EQ(silent.Summary().Commands(0x41), 6) << silent.Summary().text;
  EXPECT_EQ(silent.Summary().Commands(0x7F), 0) << silent.Summary().text;
}

TEST_F(CliMulti, EveryPortWithoutAnyCameraIsNotFound) {
  SimProcess& silent = Camera({"--silent"});
  const std::string sys = dir.Path("sys");
  std::filesystem::create_directories(sys + "/class/tty");
  setenv("JT605FW_SYSFS", sys.c_str(), 1);
  silent.MapToCom(4);
  const Result result = RunCli(dir, {"update", "--port", "all", dir.Write("all.fw", FirmwareBytes("0106"))});
  unsetenv("JT605FW_SYSFS");
  unsetenv("JT605FW_COM4");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("COM4: not-found"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("Camera can not be found."), std::string::npos) << result.err;
}

// The program on a terminal of its own (a pty for its input and output),
// for what it shows and asks there.
class OnATerminal {
 public:
  explicit OnATerminal(const std::vector<std::string>& args) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      std::vector<char*> argv{const_cast<char*>(JT605FW_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(JT605FW_CLI_PATH, argv.data());
      _exit(127);
    }
  }
  ~OnATerminal() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Wait();
    }
    if (master >= 0) ::close(master);
  }
  // Reads until `shown(screen)` holds (false after `seconds`).
  template <typename Shown>
  bool AwaitScreen(Shown shown, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!shown(screen)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 200) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) return shown(screen);
      screen.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  // Reads until the screen holds `text`.
  bool Await(const std::string& text, int seconds) {
    return AwaitScreen([&text](const std::string& shown) { return shown.find(text) != std::string::npos; }, seconds);
  }
  void Type(const std::string& text) { EXPECT_EQ(::write(master, text.data(), text.size()), ssize_t(text.size())); }
  int Wait() {
    Await("\x01never", 120);  // everything it writes, until it closes the terminal
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string screen;

 private:
  int master = -1;
  pid_t pid = -1;
};

// On a terminal the same-version question is asked once, naming the two
// cameras that have the version, while the third goes on; a yes takes both
// to the download.
TEST_F(CliMulti, SameVersionIsAskedOnceForEveryCameraAtIt) {
  for (const std::string answer : {"n", "y"}) {
    SCOPED_TRACE("answer " + answer);
    cameras.clear();
    Camera({"--version", "1.06", "--stop-at-block", "2"});
    Camera({"--stop-at-block", "4"});
    Camera({"--version", "1.06", "--stop-at-block", "2"});
    OnATerminal cli(Update({}));
    ASSERT_TRUE(cli.Await("? [y/N] ", 60)) << cli.screen;
    const std::string question = "Selected firmware matches camera version.\r\n  " + cameras[0]->DevicePath() +
                                 "  NORVO JT605 ZOOM DEMO CAMERA 1.06\r\n  " + cameras[2]->DevicePath() +
                                 "  NORVO JT605 ZOOM DEMO CAMERA 1.06\r\nContinue on these cameras? [y/N] ";
    EXPECT_NE(cli.screen.find(question), std::string::npos) << cli.screen;
    cli.Type(answer + "\n");
    EXPECT_EQ(cli.Wait(), answer == "y" ? 4 : 3) << cli.screen;
    EXPECT_EQ(cli.screen.find("[y/N]"), cli.screen.rfind("[y/N]")) << "asked once: " << cli.screen;
    EXPECT_NE(cli.screen.find("\x1b[2K"), std::string::npos) << "the live lines are redrawn in place";
    for (const size_t at : {size_t{0}, size_t{2}}) {
      ASSERT_TRUE(cameras[at]->Stop());
      EXPECT_EQ(cameras[at]->Summary().Commands(0x1E), answer == "y" ? 1 : 0);
    }
  }
}

// The stops of a single update, for every camera: SIGTERM to the parent is
// passed on to each child, which stops its transfer; two Ctrl+C (sent to
// the parent alone, as a test can) do the same, the first only warning.
TEST_F(CliMulti, StopsReachEveryCamera) {
  for (const bool byCtrlC : {false, true}) {
    SCOPED_TRACE(byCtrlC ? "two Ctrl+C" : "SIGTERM");
    cameras.clear();
    Camera({});
    Camera({});
    CliProcess cli(dir);
    ASSERT_TRUE(cli.Start(Update({"--json"})));
    for (const auto& camera : cameras) {
      ASSERT_TRUE(cli.AwaitOutput("{\"event\":\"progress\",\"port\":" + JsonQuoted(camera->DevicePath()) +
                                      ",\"percent\":1,",
                                  60))
          << cli.Out() << cli.Err();
    }
    if (byCtrlC) {
      cli.Interrupt();
      ASSERT_TRUE(cli.AwaitOutput("Press Ctrl+C again within 5 seconds to stop them all", 10, true)) << cli.Err();
      // Two signals that reach a child before it runs can count as one: the
      // second press waits until every child has sent a block since the first.
      for (const auto& camera : cameras) {
        const std::string progress = "{\"event\":\"progress\",\"port\":" + JsonQuoted(camera->DevicePath()) +
                                     ",\"percent\":";
        int percent = 0;
        for (const std::string& line : Lines(cli.Out())) {
          Json event;
          std::string why;  // the last line may be still on its way
          if (ParseJsonLine(line, event, why) && event.value("event", "") == "progress" &&
              event.value("port", "") == camera->DevicePath())
            percent = std::max(percent, event.value("percent", 0));
        }
        ASSERT_TRUE(cli.AwaitOutput(progress + std::to_string(percent + 1) + ",", 30)) << cli.Out();
      }
      cli.Interrupt();
    } else {
      cli.Signal(SIGTERM);
    }
    EXPECT_EQ(cli.Wait(), 4) << cli.Out() << cli.Err();
    const std::map<std::string, Json> rows = Rows(JsonLines(cli.Out()));
    ASSERT_EQ(rows.size(), 2u) << cli.Out();
    for (const auto& camera : cameras) {
      EXPECT_EQ(rows.at(camera->DevicePath())["outcome"], "failed") << cli.Out();
      EXPECT_FALSE(std::filesystem::exists(LockFileOf(camera->DevicePath()))) << "its lock is gone";
      ASSERT_TRUE(camera->Stop());
      EXPECT_EQ(camera->Summary().outcome, "incomplete");
    }
  }
}

// The highest percent that the live lines have shown for `port` (-1: none).
int ShownPercent(const std::string& screen, const std::string& port) {
  int shown = -1;
  const std::string start = "\x1b[2K" + port + "  ";
  for (size_t at = screen.find(start); at != std::string::npos; at = screen.find(start, at + 1)) {
    const std::string line = screen.substr(at, screen.find('\n', at) - at);
    const size_t percent = line.find('%');
    if (percent == std::string::npos) continue;
    const size_t digits = line.find_last_not_of("0123456789", percent - 1) + 1;
    if (digits < percent) shown = std::max(shown, std::stoi(line.substr(digits, percent - digits)));
  }
  return shown;
}

// Ctrl+C typed on the terminal: the line discipline sends SIGINT to the
// parent and to every child at once, so each of them counts the press once
// (the parent passes on only a Ctrl+C that it alone got). The first press
// warns and every transfer goes on; the second stops them all, each camera
// left without an end command, its line as it was found and its lock gone.
TEST_F(CliMulti, CtrlCTypedOnTheTerminalWarnsThenStopsEveryCamera) {
  std::vector<SlaveLine> found;
  for (int i = 0; i < 3; ++i) {
    const std::string device = Camera({}).DevicePath();
    ASSERT_TRUE(CookSlave(device));
    const std::optional<SlaveLine> line = SlaveSettings(device);
    ASSERT_TRUE(line);
    found.push_back(*line);
  }
  OnATerminal cli(Update({}));
  // Whether every camera's live line has shown more than `percents`.
  auto past = [&](const std::vector<int>& percents) {
    return [&, percents](const std::string& screen) {
      for (size_t i = 0; i < cameras.size(); ++i) {
        if (ShownPercent(screen, cameras[i]->DevicePath()) <= percents[i]) return false;
      }
      return true;
    };
  };
  // Every camera in its transfer.
  ASSERT_TRUE(cli.AwaitScreen(past({0, 0, 0}), 60)) << cli.screen;

  const std::string warning = "Press Ctrl+C again within 5 seconds to stop them all; the downloads go on.";
  cli.Type("\x03");
  ASSERT_TRUE(cli.Await(warning, 10)) << cli.screen;
  // The downloads go on: every camera's percent moves past the one shown at
  // the press (a child that took the press twice would have stopped).
  std::vector<int> atPress;
  for (const auto& camera : cameras) atPress.push_back(ShownPercent(cli.screen, camera->DevicePath()));
  const size_t warnedAt = cli.screen.find(warning);
  ASSERT_TRUE(cli.AwaitScreen(past(atPress), 30)) << cli.screen;
  EXPECT_EQ(cli.screen.find("failed", warnedAt), std::string::npos) << cli.screen;

  // A press within 5 s of the first stops them all. On a machine so slow
  // that the window has passed, the press warns again, as for a user: press
  // once more then.
  const auto stopping = [warnedAt](const std::string& shown) {
    return shown.find("Stopping the downloads.", warnedAt) != std::string::npos;
  };
  int presses = 1;
  do {
    cli.Type("\x03");
    ++presses;
  } while (!cli.AwaitScreen(stopping, 8) && presses < 4);
  EXPECT_EQ(cli.Wait(), 4) << cli.screen;
  EXPECT_TRUE(stopping(cli.screen)) << cli.screen;
  int warnings = 0;
  for (size_t at = cli.screen.find(warning); at != std::string::npos; at = cli.screen.find(warning, at + 1)) ++warnings;
  EXPECT_EQ(warnings, presses - 1) << "a warning for each press but the one that stopped: " << cli.screen;
  const Result history = RunCli(dir, {"history", "--json"});
  std::map<std::string, Json> attempts;  // each attempt's newest record
  for (const Json& record : JsonLines(history.out)) {
    if (record.value("event", "") == "record") attempts[record.value("attempt", "")] = record;
  }
  ASSERT_EQ(attempts.size(), 3u) << history.out;
  std::map<std::string, Json> byDevice;
  for (const auto& [attempt, record] : attempts) byDevice[record.value("device", "")] = record;
  for (size_t i = 0; i < cameras.size(); ++i) {
    SimProcess& camera = *cameras[i];
    SCOPED_TRACE(camera.DevicePath());
    EXPECT_NE(cli.screen.find("\x1b[2K" + camera.DevicePath() + "  NORVO JT605 ZOOM DEMO CAMERA 1.05  failed"),
              std::string::npos)
        << cli.screen;
    EXPECT_FALSE(std::filesystem::exists(LockFileOf(camera.DevicePath()))) << "its lock is gone";
    const std::optional<SlaveLine> line = SlaveSettings(camera.DevicePath());
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, found[i]) << "the line as it was found";
    ASSERT_TRUE(camera.Stop());
    const SimSummary& summary = camera.Summary();
    EXPECT_EQ(summary.outcome, "incomplete") << summary.text;
    EXPECT_EQ(summary.Commands(0xAE), 0) << "no end command after a stopped transfer";
    // The camera's own count: on past the percent shown at the first press.
    EXPECT_GE(summary.Number("blocks_accepted"), (atPress[i] + 1) * 2048 / 100) << summary.text;
    ASSERT_EQ(byDevice.count(camera.DevicePath()), 1u) << history.out;
    const Json& record = byDevice.at(camera.DevicePath());
    EXPECT_EQ(record.value("outcome", ""), "failed") << record.dump();
    EXPECT_EQ(record.value("blocks_acknowledged", -1), summary.Number("blocks_accepted")) << record.dump();
  }
}

// Three cameras through a whole update at once: one stops answering at a
// block, one's pty vanishes mid-download, one installs; the installing one
// gets its image whole and its gaps as if it were alone.
TEST_F(CliMulti, SlowThreeCamerasOneStopsOneVanishesOneInstalls) {
  const std::string image = dir.Path("installed.img");
  SimProcess& stops = Camera({"--stop-at-block", "300"});
  SimProcess& vanishes = Camera({});
  SimProcess& installs = Camera({"--image-out", image});
  CliProcess cli(dir);
  ASSERT_TRUE(cli.Start(Update({"--json"})));
  ASSERT_TRUE(cli.AwaitOutput("{\"event\":\"progress\",\"port\":" + JsonQuoted(vanishes.DevicePath()) +
                                  ",\"percent\":5,",
                              120))
      << cli.Out() << cli.Err();
  ::kill(vanishes.Pid(), SIGKILL);  // the cable is pulled
  const int status = cli.Wait();
  EXPECT_EQ(status, 4) << cli.Out() << cli.Err();
  const std::vector<Json> events = JsonLines(cli.Out());
  const std::map<std::string, Json> rows = Rows(events);
  ASSERT_EQ(rows.size(), 3u) << cli.Out();
  EXPECT_EQ(rows.at(stops.DevicePath())["outcome"], "failed");
  EXPECT_EQ(rows.at(vanishes.DevicePath())["outcome"], "failed");
  EXPECT_GE(rows.at(vanishes.DevicePath())["blocks_acknowledged"].get<int>(), 100);
  const Json& done = rows.at(installs.DevicePath());
  EXPECT_EQ(done["outcome"], "installed");
  EXPECT_EQ(done["version_before"], "1.05");
  EXPECT_EQ(done["version_after"], "1.06");
  EXPECT_EQ(done["blocks_acknowledged"], 2048);
  EXPECT_EQ(events.back().value("exit_status", 0), 4) << "the first port given that failed";
  ASSERT_TRUE(installs.Stop());
  const SimSummary& summary = installs.Summary();
  EXPECT_EQ(summary.outcome, "installed");
  EXPECT_TRUE(summary.Flag("check_matched"));
  EXPECT_EQ(summary.Number("gap_violations"), 0) << "shortest gap " << summary.Number("min_gap_us") << " us";
  // Not held up by the others: its gaps between blocks are the 100 ms the
  // protocol asks for, on average within 5 ms of it even on a loaded
  // machine (a parent that stopped reading a child's pipe would stall that
  // child for seconds: the three-camera run would be far past this).
  const int64_t gaps = summary.Number("transfer_gaps_checked");
  ASSERT_GT(gaps, 2000);
  EXPECT_LT(summary.Number("transfer_gap_total_us") / gaps, 105000) << summary.text;
  const std::string received = ReadAll(image);
  const std::vector<uint8_t> bytes = FirmwareBytes("0106");
  ASSERT_EQ(received.size(), static_cast<size_t>(firmware_file::kImageSize));
  EXPECT_TRUE(std::equal(received.begin(), received.end(), bytes.begin() + firmware_file::kHeaderSize,
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

}  // namespace
