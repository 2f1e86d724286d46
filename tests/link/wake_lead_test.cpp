// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/wake_lead.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct LeadCase {
  std::string name;
  uint64_t startLatenessUs;                 // fed first, 500 times
  std::function<uint64_t(int)> latenessUs;  // then this, 1000 times
  uint64_t minLeadUs, maxLeadUs;
};

class WakeLeadTest : public ::testing::TestWithParam<LeadCase> {};

TEST_P(WakeLeadTest, FollowsALowQuantileOfTheLatenessWithinItsLimit) {
  const LeadCase& c = GetParam();
  WakeLead lead;
  EXPECT_EQ(lead.LeadUs(), 0u);
  for (int i = 0; i < 500; ++i) lead.Note(c.startLatenessUs);
  for (int i = 0; i < 1000; ++i) lead.Note(c.latenessUs(i));
  EXPECT_GE(lead.LeadUs(), c.minLeadUs);
  EXPECT_LE(lead.LeadUs(), c.maxLeadUs);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, WakeLeadTest,
    ::testing::Values(
        // A steady machine: the sleep ends within a few microseconds of the deadline.
        LeadCase{"steady", 0, [](int) { return uint64_t{48}; }, 45, 49},
        // Two kinds of wake-up: the lead keeps to the quicker, so the slower
        // half end after the deadline and the others close to it.
        LeadCase{"two_kinds", 0, [](int i) { return uint64_t(i % 2 ? 60 : 40); }, 37, 42},
        // A machine that wakes late by milliseconds: the lead stops at its limit.
        LeadCase{"slow", 0, [](int) { return uint64_t{5000}; }, kMaxWakeLeadUs, kMaxWakeLeadUs},
        // A machine that became quick: the lead comes down to it.
        LeadCase{"became_quick", 5000, [](int) { return uint64_t{20}; }, 17, 21},
        // Sleeps that end on time: nothing to lead by.
        LeadCase{"exact", 0, [](int) { return uint64_t{0}; }, 0, 1}),
    [](const auto& info) { return info.param.name; });

TEST(WakeLead, ComesDownQuicklyWhenTheMachineDoes) {
  WakeLead lead;
  for (int i = 0; i < 500; ++i) lead.Note(5000);
  ASSERT_EQ(lead.LeadUs(), kMaxWakeLeadUs);
  // Four steps down per early wake: 20 of them from the limit to 20 us.
  for (int i = 0; i < 20; ++i) lead.Note(20);
  EXPECT_LE(lead.LeadUs(), 20u);
}

}  // namespace
