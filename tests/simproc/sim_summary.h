// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <map>
#include <string>

// The JSON summary that jt605sim writes at exit, read back. Every key of
// the object is kept (numbers and booleans by name); the ones tests use
// most have their own fields.
struct SimSummary {
  bool valid = false;   // the text parsed as the expected object
  std::string text;     // as written
  std::string outcome;  // "none", "incomplete", "failed", "installed"
  std::string mode;     // "ordinary", "update"
  std::map<int, int> commands;  // opcode -> command blocks seen
  std::map<std::string, int64_t> numbers;
  std::map<std::string, bool> flags;

  int64_t Number(const std::string& key, int64_t otherwise = -1) const;
  bool Flag(const std::string& key) const;
  int Commands(int opcode) const;
};

// False (and `valid` false) for text that is not one JSON object whose
// "commands", if there, is an object of counts by opcode ("0x7F").
bool ParseSimSummary(const std::string& text, SimSummary& out);
