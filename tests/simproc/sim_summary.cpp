// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/simproc/sim_summary.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

// Files each top-level value of the simulator's JSON text by its JSON type and answers lookups on
// the result. ParseSimSummary fills the maps and sets `valid` last, so a text rejected half way
// may leave some entries but stays invalid. The lookups give a default for an absent key, so a
// test can ask for a key without checking first.
int64_t SimSummary::Number(const std::string& key, int64_t otherwise) const {
  auto it = numbers.find(key);
  return it == numbers.end() ? otherwise : it->second;
}

bool SimSummary::Flag(const std::string& key) const {
  auto it = flags.find(key);
  return it != flags.end() && it->second;
}

int SimSummary::Commands(int opcode) const {
  auto it = commands.find(opcode);
  return it == commands.end() ? 0 : it->second;
}

bool ParseSimSummary(const std::string& text, SimSummary& out) {
  out = SimSummary{};
  out.text = text;
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  // With exceptions off, malformed text gives a discarded value, which is no object either, so one
  // test covers both cases.
  if (!object.is_object()) return false;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) {
      if (key == "outcome") out.outcome = value.get<std::string>();
      if (key == "mode") out.mode = value.get<std::string>();
    } else if (value.is_boolean()) {
      out.flags[key] = value.get<bool>();
    } else if (value.is_number_integer()) {
      out.numbers[key] = value.get<int64_t>();
    } else if (key == "commands") {
      if (!value.is_object()) return false;
      for (const auto& [op, count] : value.items()) {
        if (!count.is_number_integer()) return false;
        // Base 16 accepts the "0x" prefix: "0x7F" is filed under 127.
        out.commands[static_cast<int>(std::strtol(op.c_str(), nullptr, 16))] = count.get<int>();
      }
    }
  }
  return out.valid = true;
}
