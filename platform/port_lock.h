// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/system_error.h"

// UUCP lock files, the way programs that share serial ports (minicom,
// picocom, cu, ModemManager's helpers) tell each other that a port is taken:
// a file LCK..NAME in a lock directory holding the owner's pid as ten ASCII
// digits and a newline. A lock whose pid is dead is stale and may be taken
// over.

// Where lock files are looked for and written, and where process names are read.
struct LockPlaces {
  std::vector<std::string> dirs;
  std::string procDir = "/proc";
};

// The environment variable that names other lock directories
// (colon-separated; set and empty means no lock files at all), and the
// directories used without it.
inline constexpr const char* kLockDirsVariable = "JT605FW_LOCK_DIRS";
std::vector<std::string> SystemLockDirs();
std::vector<std::string> ParseLockDirs(const std::string& list);

struct PortHolder {
  long pid = 0;
  std::string program;  // from /proc/PID/comm; empty when unknown
};

// "/dev/ttyUSB0" -> "LCK..ttyUSB0", "/dev/pts/3" -> "LCK..pts_3": the path
// below /dev with '/' turned into '_'; outside /dev the file name alone.
std::string LockFileName(const std::string& device);

// The live process that holds a lock on `device` (a resolved path), if any.
// Stale locks are not reported (nor removed).
std::optional<PortHolder> FindLockHolder(const std::string& device, const LockPlaces& places);

// A lock held by this process; its files go when it is destroyed.
class PortLock {
 public:
  // Takes the lock on `device` (a resolved path) in every lock directory that
  // can be written, after removing stale locks. Null with errno EBUSY in `error`
  // and the owner in `holder` when a live process holds it. Directories that
  // cannot be written are passed over; with none, the lock holds no file
  // (the device's own exclusive open still keeps other programs out).
  [[nodiscard]] static std::unique_ptr<PortLock> Acquire(const std::string& device, const LockPlaces& places,
                                                         SystemError& error, std::optional<PortHolder>& holder);
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  const std::vector<std::string>& Files() const { return files; }

 private:
  PortLock() = default;
  std::vector<std::string> files;
};
