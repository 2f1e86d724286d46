// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/cli/port_holders.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/port_lock.h"
#include "tests/support/test_lock_dir.h"

// Starts real child processes that occupy a serial port, so that tests meet genuine pids and
// locks. One kind only leaves a lock file with the pid of a `sleep`; the other takes the device
// itself and answers over a pipe before its constructor returns. A pid of -1 means there is no
// child to stop.
extern char** environ;

std::string LockFileOf(const std::string& device) {
  return UseTestLockDir() + "/" + LockFileName(std::filesystem::canonical(device).string());
}

LockingProgram::LockingProgram(const std::string& device) : file(LockFileOf(device)) {
  char sleep[] = "sleep", sixty[] = "60";
  char* argv[] = {sleep, sixty, nullptr};
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) pid = -1;
  std::ofstream(file) << "      " << pid << "\n";
}

// The lock file stays, now naming a process that is gone. Waiting matters: an unreaped child would
// still count as an existing pid.
void LockingProgram::Stop() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

HoldingProgram::HoldingProgram(const std::string& device) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid = fork();
  if (pid == 0) {
    ::close(ready[0]);
    prctl(PR_SET_NAME, kName);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool held = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const char answer = held ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    for (;;) pause();
  }
  ::close(ready[1]);
  char answer = 'n';
  // Blocks until the child has tried its locks. Our write end is closed by now, so a child that
  // dies first gives end of file, not a hang.
  holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
}

HoldingProgram::~HoldingProgram() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}
