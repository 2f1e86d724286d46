// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/simproc/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/test_lock_dir.h"

// Runs the simulator as a child process and gathers what it reports. Start spawns it with a pipe
// as its stdout and waits for the device path; Stop and WaitExit both wait through Reap and only
// then read the summary file. The child's id is the state they share: it is positive while a child
// is still to be reaped. The child gets this process's environment, so variables must be set
// before the spawn.
extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 10000;
constexpr int kReapSliceMs = 10;

}  // namespace

std::string SimProcess::BinaryPath() { return JT605SIM_PATH; }

// The order matters: the child must be gone before its summary file is removed, and rmdir takes
// only an empty directory.
SimProcess::~SimProcess() {
  if (pid > 0) Stop();
  if (stdoutFd >= 0) close(stdoutFd);
  if (!summaryPath.empty()) unlink(summaryPath.c_str());
  if (!tempDir.empty()) rmdir(tempDir.c_str());
}

bool SimProcess::Start(const std::vector<std::string>& args, int comSlot) {
  if (pid > 0) {
    error = "already running";
    return false;
  }
  // The backend under test, and every program started from here, lock the
  // simulator's pty in a directory of the test's own.
  UseTestLockDir();
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char dir[] = "/tmp/jt605sim-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    error = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  tempDir = dir;
  summaryPath = tempDir + "/summary.json";

  std::vector<std::string> all = {BinaryPath(), "--summary", summaryPath};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must not change until the spawn is done.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec drops both pipe ends in the child; the copy made by dup2 lacks the flag and
  // stays as its stdout.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end, the read below would never see end of file when the child
  // dies.
  close(fds[1]);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno, and pid is unspecified after
    // a failure, so it is reset.
    close(fds[0]);
    pid = -1;
    error = std::string("posix_spawn ") + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  stdoutFd = fds[0];

  // The first line is the device path.
  std::string line;
  while (line.find('\n') == std::string::npos) {
    pollfd p{stdoutFd, POLLIN, 0};
    if (poll(&p, 1, kStartTimeoutMs) <= 0) {
      error = "no device path from jt605sim within 10 s";
      Stop();
      return false;
    }
    char buf[256];
    ssize_t n = read(stdoutFd, buf, sizeof buf);
    if (n <= 0) {
      error = "jt605sim ended before printing its device path";
      Reap(kStopTimeoutMs);
      return false;
    }
    line.append(buf, static_cast<size_t>(n));
  }
  devicePath = line.substr(0, line.find('\n'));
  if (comSlot > 0) MapToCom(comSlot);
  return true;
}

void SimProcess::MapToCom(int slot) const {
  std::string name = "JT605FW_COM" + std::to_string(slot);
  setenv(name.c_str(), devicePath.c_str(), 1);
}

bool SimProcess::Reap(int timeoutMs) {
  for (int waited = 0;; waited += kReapSliceMs) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so even a timeout of 0 checks once.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = -1;
      return true;
    }
    if (r < 0) {
      pid = -1;
      return false;
    }
    if (waited >= timeoutMs) return false;
    poll(nullptr, 0, kReapSliceMs);
  }
}

bool SimProcess::ReadSummary() {
  std::ifstream f(summaryPath);
  std::stringstream text;
  text << f.rdbuf();
  if (!ParseSimSummary(text.str(), summary)) {
    error = "summary is not the expected JSON: '" + text.str() + "'";
    return false;
  }
  return true;
}

bool SimProcess::Stop() {
  if (pid <= 0) {
    error = "not running";
    return false;
  }
  kill(pid, SIGTERM);
  if (!Reap(kStopTimeoutMs)) {
    kill(pid, SIGKILL);
    // A killed child still has to be reaped, or it stays behind as a zombie.
    Reap(kStopTimeoutMs);
    error = "jt605sim did not end within 10 s of SIGTERM";
    return false;
  }
  return ReadSummary();
}

bool SimProcess::WaitExit(int timeoutMs) {
  if (pid <= 0) {
    error = "not running";
    return false;
  }
  // On a timeout the child runs on and pid is kept, so Stop can still end it.
  if (!Reap(timeoutMs)) {
    error = "jt605sim still running";
    return false;
  }
  return ReadSummary();
}
