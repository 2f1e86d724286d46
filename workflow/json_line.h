// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One flat JSON object on one line: the history file's records and the
// terminal program's --json output. Values are text, whole numbers, true or
// false, and null; nothing nests.
//
// Text is written as UTF-8: quotes, backslashes and control characters are
// escaped, well-formed UTF-8 passes through unchanged, and a byte that is not
// part of well-formed UTF-8 (a camera that sends Latin-1) is written as the
// character of that value (\u00XX), so every line is valid JSON.
class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Number(std::string_view key, int64_t value);
  JsonLine& Flag(std::string_view key, bool value);
  JsonLine& Null(std::string_view key);

  // The object without a line feed.
  std::string Object() const { return body + "}"; }
  // The object and its line feed: what goes into a file or onto a stream.
  std::string Line() const { return Object() + "\n"; }

 private:
  void Key(std::string_view key);
  std::string body = "{";
};

// `text` as a JSON string, quotes included.
std::string JsonQuoted(std::string_view text);

struct JsonValue {
  enum class Kind { Null, Flag, Number, Text };
  Kind kind = Kind::Null;
  bool flag = false;
  int64_t number = 0;
  std::string text;
};

// A parsed object: its members in the order written.
struct JsonObject {
  std::vector<std::pair<std::string, JsonValue>> members;

  const JsonValue* Find(std::string_view key) const;
  // The member's text; `otherwise` when it is missing or not text.
  std::string TextOr(std::string_view key, std::string otherwise = {}) const;
  std::optional<int64_t> NumberOf(std::string_view key) const;
  std::optional<bool> FlagOf(std::string_view key) const;
};

// Reads one line as written by JsonLine (a trailing line feed or carriage
// return is allowed). False, with "expected X at column N, got Y" in `why`,
// for anything else: a cut or damaged line, a nested value, a number with a
// fraction, text that is not UTF-8.
bool ParseJsonLine(std::string_view line, JsonObject& out, std::string& why);
