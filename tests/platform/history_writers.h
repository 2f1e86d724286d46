// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "workflow/json_line.h"

// Writers appending to one history at the same time: writer `w` appends its
// records n = 0, 1, ... in turn. They are long, so that a writer that wrote
// in pieces would be caught between them.
inline std::string WriterRecord(int writer, int n) {
  return JsonLine(Json{{"writer", writer}, {"n", n}, {"padding", std::string(3000, 'x')}});
}

// Every record arrived whole, on a line of its own, each writer's in order,
// none lost.
inline void ExpectEveryWriterRecordWhole(const std::string& text, int writers, int records) {
  std::istringstream lines(text);
  std::string line;
  std::map<int64_t, int64_t> next;  // writer -> the n it must write next
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    Json o;
    std::string why;
    ASSERT_TRUE(ParseJsonLine(line, o, why)) << "line " << count << ": " << why;
    const int64_t writer = JsonNumberMember(o, "writer").value_or(-1);
    EXPECT_EQ(JsonNumberMember(o, "n"), next[writer]) << "line " << count << ": writer " << writer << " out of order";
    next[writer] = JsonNumberMember(o, "n").value_or(0) + 1;
    EXPECT_EQ(o.value("padding", ""), std::string(3000, 'x'));
  }
  EXPECT_EQ(count, writers * records);
  for (int w = 0; w < writers; ++w) EXPECT_EQ(next[w], records) << "writer " << w;
}
