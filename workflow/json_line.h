// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The project's JSON values: nlohmann-json's, with members kept in the order
// they were set, so a line reads as it always has for whoever compares them.
using Json = nlohmann::ordered_json;

// One value on one line, as the history file and the terminal program's
// --json output have it: no spaces, members in order, text as UTF-8 with
// quotes, backslashes, control characters and DEL escaped. A byte that is not
// part of well-formed UTF-8 (a camera that sends Latin-1) is written as the
// character of that value (\u00XX), so every line is valid JSON; here the
// project's rule differs from the library's, which refuses such text.
[[nodiscard]] std::string JsonText(const Json& value);
// The same with its line feed: what goes into a file or onto a stream.
[[nodiscard]] std::string JsonLine(const Json& value);
// `text` as a JSON string, quotes included, by the rule above.
[[nodiscard]] std::string JsonQuoted(std::string_view text);

// One line read as an object (a trailing line feed or carriage return is
// allowed). False, with "column N: ..." in `why`, for anything else: a cut or
// damaged line, two values, a NUL byte, a value that is not an object, text
// that is not UTF-8.
[[nodiscard]] bool ParseJsonLine(std::string_view line, Json& out, std::string& why);

// A member of `object` when it is there and of that kind; nothing otherwise
// (a line written by another version may hold anything).
[[nodiscard]] std::optional<std::string> JsonTextMember(const Json& object, std::string_view key);
[[nodiscard]] std::optional<int64_t> JsonNumberMember(const Json& object, std::string_view key);
[[nodiscard]] std::optional<bool> JsonFlagMember(const Json& object, std::string_view key);
