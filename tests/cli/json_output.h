// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "workflow/json_line.h"

// Every line of a program's --json output as a JSON object; a line that does
// not parse fails the test with its number.
inline std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> objects;
  std::istringstream lines(out);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    Json object;
    std::string why;
    EXPECT_TRUE(ParseJsonLine(line, object, why)) << "line " << number << ": " << why << "\n" << line;
    objects.push_back(std::move(object));
  }
  EXPECT_FALSE(!out.empty() && out.back() != '\n') << "the last line has no end";
  return objects;
}

// The "event" of each line, in order.
inline std::vector<std::string> Events(const std::vector<Json>& objects) {
  std::vector<std::string> events;
  for (const Json& o : objects) events.push_back(JsonTextMember(o, "event").value_or("(none)"));
  return events;
}
