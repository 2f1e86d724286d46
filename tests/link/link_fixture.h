// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "link/link_result.h"
#include "link/packet_link.h"
#include "tests/support/fake_line.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/virtual_clock.h"

inline void PrintTo(LinkResult result, std::ostream* os) {
  *os << LinkResultName(result) << " (" << static_cast<int32_t>(result) << ")";
}

using Kind = FakeLine::Event::Kind;
using Bytes = std::vector<uint8_t>;

// Line time of `count` bytes at `baud`, as the fake line counts it.
inline uint64_t LineUs(size_t count, uint32_t baud = 9600) { return (count * 10 * 1000000ull) / baud; }

// A link on COM1 of a fake line, with the clock at a round start.
class LinkTest : public ::testing::Test {
 protected:
  void OpenLink() {
    ASSERT_EQ(link.OpenPort(1), LinkResult::Ok);
    openedUs = clock.NowUs();
  }

  std::vector<FakeLine::Event> EventsOf(Kind kind) const {
    std::vector<FakeLine::Event> found;
    for (const auto& e : line.Log()) {
      if (e.kind == kind) found.push_back(e);
    }
    return found;
  }

  // The host's writes since the port was opened, one entry per write.
  std::vector<Bytes> Writes() const {
    std::vector<Bytes> writes;
    for (const auto& e : EventsOf(Kind::HostBytes)) writes.push_back(e.bytes);
    return writes;
  }

  VirtualClock clock{100000};
  FakeLine line{clock};
  PacketLink link{line};
  uint64_t openedUs = 0;
};
