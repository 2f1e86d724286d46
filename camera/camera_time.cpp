// SPDX-License-Identifier: GPL-2.0-or-later
#include "camera/camera_time.h"

#include <cstdint>
#include <ctime>
#include <mutex>

namespace {

constexpr int kEpochYear = 97;  // 1997, as years since 1900

void Clear(CameraTime* out) { *out = CameraTime{}; }

// std::localtime fills one buffer shared by the whole program (localtime_r
// is POSIX only): the lock makes the call and the copy one step.
bool LocalTime(std::time_t when, std::tm& local) {
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  const std::tm* shared = std::localtime(&when);
  if (shared == nullptr) return false;
  local = *shared;
  return true;
}

}  // namespace

void DecodeCameraTime(uint32_t clock, CameraTime* out) {
  if (out == nullptr) return;

  // The camera counts from midnight of 1 January 1997 in local standard time.
  std::tm epoch{};
  epoch.tm_year = kEpochYear;
  epoch.tm_mon = 0;
  epoch.tm_mday = 1;
  epoch.tm_isdst = 0;
  const std::time_t base = std::mktime(&epoch);
  if (base == static_cast<std::time_t>(-1)) {
    Clear(out);
    return;
  }

  // Counted in 64 bits: the clock's 2^32 half-seconds reach into 2065, past
  // the end of a 32-bit time value in 2038. Only a platform whose time value
  // cannot hold the date gives the nine zeros.
  const int64_t seconds = static_cast<int64_t>(base) + clock / 2;  // odd half-second dropped
  const std::time_t when = static_cast<std::time_t>(seconds);
  if (static_cast<int64_t>(when) != seconds) {
    Clear(out);
    return;
  }

  std::tm local{};
  if (!LocalTime(when, local)) {
    Clear(out);
    return;
  }
  out->second = static_cast<int16_t>(local.tm_sec);
  out->minute = static_cast<int16_t>(local.tm_min);
  out->hour = static_cast<int16_t>(local.tm_hour);
  out->day = static_cast<int16_t>(local.tm_mday);
  out->month = static_cast<int16_t>(local.tm_mon);
  out->year = static_cast<int16_t>(local.tm_year);
  out->weekday = static_cast<int16_t>(local.tm_wday);
  out->yearDay = static_cast<int16_t>(local.tm_yday);
  out->dst = static_cast<int16_t>(local.tm_isdst);
}
