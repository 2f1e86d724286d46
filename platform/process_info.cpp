// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process_info.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A directory name of digits only is a process id; anything else is not.
long PidFromName(const std::string& name) {
  // Nine digits at most, so the number fits even a 32-bit long and std::stol cannot throw; 0 means
  // no process id.
  if (name.empty() || name.size() > 9) return 0;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return std::stol(name);
}

}  // namespace

bool ProcessAlive(long pid) {
  // kill() takes 0 and negative ids as process groups, so an id of 0 would otherwise count as
  // alive.
  if (pid <= 0) return false;
  // EPERM: it exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string ProgramName(long pid, const std::string& procDir) {
  std::ifstream comm(procDir + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<long> ProcessesHolding(const std::string& device, const std::string& procDir) {
  std::vector<long> holders;
  const long self = static_cast<long>(::getpid());
  std::error_code ec;
  // Processes may end during the walk and fd directories may be unreadable: with error codes
  // instead of exceptions, a failure inside one process skips only that process.
  for (fs::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = PidFromName(it->path().filename().string());
    if (pid == 0 || pid == self) continue;
    std::error_code fdError;
    for (fs::directory_iterator fd(it->path() / "fd", fdError), fdEnd; !fdError && fd != fdEnd;
         fd.increment(fdError)) {
      std::error_code linkError;
      const fs::path target = fs::read_symlink(fd->path(), linkError);
      // Compares path text: `device` must be spelled as the link's target, not as a symlink to it.
      if (!linkError && target == device) {
        holders.push_back(pid);
        // One match is enough, so a process holding several descriptors is listed once.
        break;
      }
    }
  }
  return holders;
}
