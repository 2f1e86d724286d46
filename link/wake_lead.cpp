// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/wake_lead.h"

#include <algorithm>

// Moves the lead after each sleep, clamped to 0..kMaxWakeLeadUs: lead 3 with lateness 2 drops to 0
// instead of wrapping.
void WakeLead::Note(uint64_t latenessUs) {
  uint64_t lead = LeadUs();
  if (latenessUs < lead)
    lead -= std::min(lead, 4 * kWakeLeadStepUs);
  else
    lead = std::min(kMaxWakeLeadUs, lead + kWakeLeadStepUs);
  leadUs_.store(lead, std::memory_order_relaxed);
}
