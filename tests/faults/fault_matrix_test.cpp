// SPDX-License-Identifier: GPL-2.0-or-later
// Every fault the simulated camera can play, end to end: the real serial
// backend on a pseudo-terminal against jt605sim, through Connect and
// Download, and through jt605fw-cli's exit status and messages. Whatever goes
// wrong, success is reported only when the camera holds the whole image, a
// matching check value and the end command; no call outlasts the time-outs
// of the protocol; the port ends closed; and the user is told what the
// update procedure says for that ending.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "link/duration.h"
#include "link/protocol.h"
#include "platform/posix_serial_backend.h"
#include "res/string_table.h"
#include "tests/simproc/sim_process.h"
#include "tests/support/state_home.h"

namespace {

// The update history of the runs stays out of the user's home.
[[maybe_unused]] ::testing::Environment* const kStateHome =
    ::testing::AddGlobalTestEnvironment(new StateHomeEnvironment);

using namespace protocol;
using Clock = std::chrono::steady_clock;

constexpr int kSlot = 1;
constexpr int kWorkingSpeed = 3;

// What is done to the line besides the simulator's own fault.
enum class Vanish { None, MissingPort, BeforeDownload, MidDownload };

struct FaultCase {
  const char* name;
  std::vector<std::string> simArgs;
  bool connects;
  bool installs;
  int failPercent;  // percent of the failure report; -1: not checked
  Vanish vanish = Vanish::None;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Connect fails: the camera is reported as not found.
const FaultCase kConnectCases[] = {
    {"silent", {"--silent"}, false, false, -1},
    {"refuses_status", {"--refuse", "0x7F"}, false, false, -1},
    {"refuses_update_mode", {"--refuse", "0x8D"}, false, false, -1},
    {"refuses_speed", {"--refuse", "0x41"}, false, false, -1},
    {"abandons_status", {"--abandon-status"}, false, false, -1},
    {"wrong_handshake", {"--bad-handshake"}, false, false, -1},
    {"update_mode_fails", {"--fail-completion", "0x8D"}, false, false, -1},
    {"wrong_state_code", {"--state", "5"}, false, false, -1},
    {"port_missing", {}, false, false, -1, Vanish::MissingPort},
    {"status_completion_fails", {"--fail-completion", "0x7F"}, false, false, -1},
    {"always_not_ready", {"--not-ready", "100000"}, false, false, -1},
    {"status_checksum_always_bad", {"--bad-status-checksum", "100000"}, false, false, -1},
    {"update_mode_wrong_handshake", {"--start-update-mode", "--bad-handshake"}, false, false, -1},
    // The download fails at its start: quick as well.
    {"refuses_begin", {"--refuse", "0x1E"}, true, false, 0},
    {"begin_fails", {"--fail-completion", "0x1E"}, true, false, 0},
    {"block_fails", {"--fail-completion", "0x1D"}, true, false, 0},
    {"refuses_blocks", {"--refuse", "0x1D"}, true, false, 0},
    {"packets_always_resent", {"--resend", "5"}, true, false, 0},
    {"gone_before_download", {}, true, false, 0, Vanish::BeforeDownload},
};

// The whole image goes over the line (or a good part of it): minutes each.
const FaultCase kDownloadCases[] = {
    {"ordinary_mode", {}, true, true, -1},
    {"update_mode", {"--start-update-mode"}, true, true, -1},
    {"not_ready", {"--not-ready", "2"}, true, true, -1},
    {"busy", {"--busy", "2"}, true, true, -1},
    {"bad_status_checksum", {"--bad-status-checksum", "2"}, true, true, -1},
    {"status_abandoned_once", {"--abandon-status=1"}, true, true, -1},
    {"packets_resent", {"--resend", "4"}, true, true, -1},
    {"busy_long", {"--busy", "40"}, true, true, -1},
    {"link_flag_set", {"--link-flag", "1"}, true, true, -1},
    {"stops_at_block_1000", {"--stop-at-block", "1000"}, true, false, 48},
    {"refuses_check_value", {"--refuse", "0x21"}, true, false, 100},
    {"check_value_fails", {"--fail-completion", "0x21"}, true, false, 100},
    {"refuses_end", {"--refuse", "0xAE"}, true, false, 100},
    {"end_fails", {"--fail-completion", "0xAE"}, true, false, 100},
    {"gone_mid_download", {}, true, false, -1, Vanish::MidDownload},
};

// Longest a call may take before it counts as hung: the protocol's waits
// for one failing command on top of the pace of the commands that went well.
uint64_t FailingCommandMs() {
  return ToMs(kCommandGap) + kAttemptsPerCommand * (ToMs(kWriteBudget) + ToMs(kReplyTimeout) + ToMs(kNotReadyPause)) +
         kPacketAttempts * (ToMs(kWriteBudget) + ToMs(kReplyTimeout)) + ToMs(kBeginDownloadTimeout);
}
// Connect on one port: two handshakes, two status reads with their whole
// recovery (break, 9600 bit/s, three queries, speed changes), 0x8D, the
// final speed change and its way back: far less than this.
constexpr uint64_t kConnectLimitMs = 150000;
uint64_t DownloadLimitMs(int64_t commandsSeen) {
  return static_cast<uint64_t>(commandsSeen < 0 ? 0 : commandsSeen) * (ToMs(kCommandGap) + 250) + FailingCommandMs();
}

std::vector<uint8_t> TestImage() {
  std::vector<uint8_t> image(kFirmwareImageSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 131) ^ (i >> 11));
  return image;
}

// File descriptors of this process that still lead to `device` (the pty
// slave; also once its far end is gone).
int OpenDescriptorsTo(const std::string& device) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char target[512];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    const std::string to(target);
    if (to == device || to.rfind(device + " ", 0) == 0) ++count;
  }
  closedir(dir);
  return count;
}

bool Installed(const SimSummary& s) {
  return s.Flag("end_completed") && s.Flag("check_matched") && s.Number("blocks_stored") == kFirmwareBlocks;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, ConnectAndDownload) {
  const FaultCase& c = GetParam();
  SimProcess sim;
  ASSERT_TRUE(sim.Start(c.simArgs, kSlot)) << sim.Error();
  const std::string device = sim.DevicePath();
  if (c.vanish == Vanish::MissingPort) setenv("JT605FW_COM1", "/dev/jt605fw-no-such-port", 1);

  PosixSerialBackend backend;
  auto link = std::make_unique<CameraLink>(backend);
  StatusSummary summary;
  char text[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = text;
  int32_t answeredAtOnce = -1;

  auto start = Clock::now();
  // Published: read from GetUserResult(), as the update procedure reads it.
  static_cast<void>(link->Connect(kSlot, kWorkingSpeed, &summary, &identity, &answeredAtOnce));
  const auto connectMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LE(static_cast<uint64_t>(connectMs), kConnectLimitMs) << "Connect took too long";
  const int16_t connectResult = link->GetUserResult();
  ASSERT_EQ(connectResult == 0, c.connects) << "Connect gave " << connectResult;

  if (!c.connects) {
    EXPECT_FALSE(link->PortOpen());
    EXPECT_EQ(OpenDescriptorsTo(device), 0) << "port left open after a failed Connect";
    EXPECT_EQ(answeredAtOnce, -1) << "answeredAtOnce written by a failed Connect";
    if (c.vanish == Vanish::MissingPort) {
      EXPECT_EQ(connectResult, UserResultFor(LinkResult::PortError));
    }
    sim.Stop();
    EXPECT_FALSE(sim.Summary().Flag("download_begun"));
    EXPECT_LE(sim.Summary().Number("gap_violations"), 0) << sim.Summary().text;
    return;
  }
  EXPECT_TRUE(answeredAtOnce == 0 || answeredAtOnce == 1) << answeredAtOnce;
  EXPECT_TRUE(link->PortOpen());

  if (c.vanish == Vanish::BeforeDownload) kill(sim.Pid(), SIGKILL);
  const std::vector<uint8_t> image = TestImage();
  int starts = 0, dones = 0, fails = 0;
  int32_t lastPercent = 0, failPercent = -1;
  bool killed = false;
  ProgressCallback progress = [&](int32_t kind, int32_t percent, int32_t) -> int32_t {
    if (kind == ReportStart) ++starts;
    if (kind == ReportProgress) {
      EXPECT_GE(percent, lastPercent);
      lastPercent = percent;
      if (c.vanish == Vanish::MidDownload && percent >= 10 && !killed) {
        kill(sim.Pid(), SIGKILL);  // the camera's end of the line disappears
        killed = true;
      }
    }
    if (kind == ReportDone) ++dones;
    if (kind == ReportFailed) {
      ++fails;
      failPercent = percent;
    }
    return 1;
  };
  start = Clock::now();
  static_cast<void>(link->Download(image.data(), progress));  // published, as above
  const auto downloadMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  const int16_t result = link->GetUserResult();

  EXPECT_FALSE(link->PortOpen());
  EXPECT_EQ(OpenDescriptorsTo(device), 0) << "port left open after Download";
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(dones + fails, 1) << "one final report";
  EXPECT_EQ(dones == 1, result == 0);
  if (fails == 1) {
    EXPECT_EQ(failPercent, lastPercent) << "failure report carries the last percent";
  }
  if (c.failPercent >= 0) {
    EXPECT_EQ(failPercent, c.failPercent);
  }

  sim.Stop();
  const SimSummary& record = sim.Summary();
  const bool vanished = c.vanish == Vanish::MidDownload || c.vanish == Vanish::BeforeDownload;
  if (!vanished) {
    ASSERT_TRUE(record.valid) << "no summary from the simulator";
    EXPECT_EQ(record.Number("gap_violations"), 0) << "a command block came too soon: " << record.text;
    EXPECT_LE(static_cast<uint64_t>(downloadMs), DownloadLimitMs(record.Number("commands_total")))
        << "Download took too long";
    if (result == 0) {
      EXPECT_TRUE(Installed(record)) << "success reported, but the camera has: " << record.text;
    }
    EXPECT_EQ(record.outcome == "installed", c.installs) << record.text;
  } else {
    EXPECT_LE(static_cast<uint64_t>(downloadMs), DownloadLimitMs(kFirmwareBlocks / 5)) << "Download took too long";
  }
  EXPECT_EQ(result == 0, c.installs) << "Download gave " << result;
}

// ---- The terminal front end ------------------------------------------------

struct CliRun {
  int exitStatus = -1;
  std::string out, err;
  int64_t wallMs = 0;
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \n\r");
  const size_t b = s.find_last_not_of(" \n\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Runs jt605fw-cli with `args`; when `killSimOn` is not empty, the simulator
// is killed as soon as the program has printed that text.
CliRun RunCli(const std::vector<std::string>& args, pid_t simPid, const std::string& killSimOn) {
  CliRun run;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  std::vector<std::string> all = {JT605FW_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execv(all[0].c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  bool killed = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 50) < 0) break;
    for (auto& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(f.fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else {
        (f.fd == out[0] ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      }
    }
    if (!killSimOn.empty() && !killed && run.out.find(killSimOn) != std::string::npos) {
      kill(simPid, SIGKILL);
      killed = true;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string DemoFirmware(const SimProcess&) {
  const std::string path = "/tmp/jt605fw-faults-" + std::to_string(getpid()) + ".fw";
  const std::string command = SimProcess::BinaryPath() + " --write-demo-firmware " + path + " --version 1.07";
  if (std::system(command.c_str()) != 0) return std::string();
  return path;
}

TEST_P(FaultMatrix, TerminalExitStatus) {
  const FaultCase& c = GetParam();
  SimProcess sim;
  ASSERT_TRUE(sim.Start(c.simArgs, kSlot)) << sim.Error();
  const std::string firmware = DemoFirmware(sim);
  ASSERT_FALSE(firmware.empty());
  const std::string port = c.vanish == Vanish::MissingPort ? "/dev/jt605fw-no-such-port" : sim.DevicePath();
  // The progress lines tell where the download is: its first line comes
  // before anything is sent, the next at 10 percent.
  std::string killOn;
  if (c.vanish == Vanish::BeforeDownload) killOn = "Sending the firmware";
  if (c.vanish == Vanish::MidDownload) killOn = " 10%";
  const CliRun run = RunCli({"update", "--port", port, "--yes", firmware}, sim.Pid(), killOn);
  std::remove(firmware.c_str());
  sim.Stop();

  const std::string notFound = LoadString(strings::kCameraNotFound);
  const std::string failed = Trim(LoadString(strings::kUpdateFailed));
  if (!c.connects) {
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(notFound), std::string::npos) << run.err;
    EXPECT_LE(static_cast<uint64_t>(run.wallMs), kConnectLimitMs);
  } else if (!c.installs) {
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_NE(run.err.find(failed), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("successfully installed"), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Firmware 1.07 was successfully installed"), std::string::npos) << run.out;
    ASSERT_TRUE(sim.Summary().valid);
    EXPECT_TRUE(Installed(sim.Summary())) << sim.Summary().text;
  }
  if (sim.Summary().valid) {
    EXPECT_EQ(sim.Summary().Number("gap_violations"), 0) << "a command block came too soon: " << sim.Summary().text;
  }
  if (sim.Summary().valid && run.exitStatus == 0) {
    EXPECT_TRUE(Installed(sim.Summary()));
  }
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Quick, FaultMatrix, ::testing::ValuesIn(kConnectCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Slow, FaultMatrix, ::testing::ValuesIn(kDownloadCases), CaseName);

}  // namespace
