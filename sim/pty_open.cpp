// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/pty_open.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int OpenCameraPty(const std::string& linkPath, std::string& name, std::string& error) {
  int master = -1, slave = -1;
  char path[256] = {};
  if (openpty(&master, &slave, path, nullptr, nullptr) != 0) {
    error = std::string("openpty failed: ") + std::strerror(errno);
    return -1;
  }
  // Raw 8N1 at 9600 from the start, so nothing is echoed or translated
  // before the host applies its own settings.
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(slave, TCSANOW, &t);
  // Not kept open: the master's hang-up then tells when the host has gone.
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (!linkPath.empty()) {
    // An old link (from a run that was killed) is replaced; anything else
    // at that path is left alone.
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(linkPath.c_str());
    if (symlink(path, linkPath.c_str()) != 0) {
      error = "cannot link " + linkPath + ": " + std::strerror(errno);
      close(master);
      return -1;
    }
  }
  name = path;
  return master;
}

namespace {

volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

uint64_t MonotonicUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SleepUs(uint64_t us) {
  timespec ts{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !stopRequested) {
  }
}

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

int AnnounceCameraPty(const std::string& linkPath) {
  std::string name, error;
  const int master = OpenCameraPty(linkPath, name, error);
  if (master < 0) {
    std::fprintf(stderr, "jt605sim: %s\n", error.c_str());
    return -1;
  }
  CatchStopSignals();
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  return master;
}
