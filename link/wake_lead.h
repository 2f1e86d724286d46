// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <atomic>
#include <cstdint>

// How early to aim the last sleep of a wait so that it ends at its deadline.
// The system wakes a sleeper some tens of microseconds late, and fairly
// steadily on a given machine; a pause that sleeps to its deadline ends that
// much after it, and every gap to the camera grows by as much. The lead
// follows a low quantile of the lateness seen (it falls four times as fast
// as it rises), so most sleeps still end just after the deadline and only
// about one in five a little before it, when the clock is watched for the
// few microseconds left. Never more than kMaxWakeLeadUs: what is left to
// watch stays short on any machine, whatever it wakes like.
inline constexpr uint64_t kMaxWakeLeadUs = 100;
// How far one lateness reading moves the lead: up by one step when the sleep
// ended at or past its aim plus the lead, down by four when before.
inline constexpr uint64_t kWakeLeadStepUs = 1;

class WakeLead {
 public:
  uint64_t LeadUs() const { return leadUs_.load(std::memory_order_relaxed); }
  // `latenessUs`: how long after the point it aimed at a sleep ended.
  void Note(uint64_t latenessUs);

 private:
  std::atomic<uint64_t> leadUs_{0};
};
