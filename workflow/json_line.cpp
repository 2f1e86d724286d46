// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/json_line.h"

#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence that starts at `at` (1 for ASCII),
// 0 when the bytes there are not one.
size_t Utf8Length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!Continuation(byte(i))) return 0;
  }
  return length;
}

std::string Escaped(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  return text;
}

void Write(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (member != value.begin()) out += ',';
        out += JsonQuoted(member.key());
        out += ':';
        Write(out, member.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array:
      out += '[';
      for (auto item = value.begin(); item != value.end(); ++item) {
        if (item != value.begin()) out += ',';
        Write(out, *item);
      }
      out += ']';
      break;
    case Json::value_t::string:
      out += JsonQuoted(value.get_ref<const std::string&>());
      break;
    default:
      // Numbers, true, false and null in the library's own forms.
      out += value.dump();
  }
}

// The library's "[json.exception.parse_error.101] parse error at line 1,
// column 18: syntax error while parsing value - invalid string: missing
// closing quote; last read: '"2026-12-'" as "column 18: invalid string:
// missing closing quote". What it last read may hold the very bytes that
// are not UTF-8, so it is left out.
std::string Reason(const Json::exception& error, size_t column) {
  std::string text = error.what();
  if (const size_t tag = text.find("] "); tag != std::string::npos) text.erase(0, tag + 2);
  if (const size_t detail = text.find(" - "); detail != std::string::npos) text.erase(0, detail + 3);
  if (const size_t read = text.find("; last read"); read != std::string::npos) text.erase(read);
  return column ? "column " + std::to_string(column) + ": " + text : text;
}

}  // namespace

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += Escaped(c);  // a stray byte: read as Latin-1
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += Escaped(c);
        else out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string JsonText(const Json& value) {
  std::string out;
  Write(out, value);
  return out;
}

std::string JsonLine(const Json& value) { return JsonText(value) + "\n"; }

bool ParseJsonLine(std::string_view line, Json& out, std::string& why) {
  out = Json();
  // The library takes a NUL for the end of its input and would read what
  // comes before it, as the zeros a power cut leaves after a line: JSON has
  // no place for one anywhere.
  if (const size_t nul = line.find('\0'); nul != std::string_view::npos) {
    why = "column " + std::to_string(nul + 1) + ": a NUL byte";
    return false;
  }
  Json value;
  try {
    value = Json::parse(line.begin(), line.end());
  } catch (const Json::parse_error& error) {
    why = Reason(error, error.byte);
    return false;
  } catch (const Json::exception& error) {  // a number beyond what a double holds
    why = Reason(error, 0);
    return false;
  }
  if (!value.is_object()) {
    why = std::string("expected an object, got ") + value.type_name();
    return false;
  }
  out = std::move(value);
  return true;
}

std::optional<std::string> JsonTextMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(std::string(key));
  if (member == object.end() || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

std::optional<int64_t> JsonNumberMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(std::string(key));
  if (member == object.end()) return std::nullopt;
  if (member->is_number_unsigned()) {
    const uint64_t value = member->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (!member->is_number_integer()) return std::nullopt;
  return member->get<int64_t>();
}

std::optional<bool> JsonFlagMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(std::string(key));
  if (member == object.end() || !member->is_boolean()) return std::nullopt;
  return member->get<bool>();
}
