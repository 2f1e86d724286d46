// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/json_line.h"

#include <cstdio>
#include <limits>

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

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Escaped(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", code);
  return text;
}

// A reader over one line that says where it stopped.
class Reader {
 public:
  explicit Reader(std::string_view text) : s(text) {}

  bool Object(JsonObject& out) {
    Space();
    if (!Take('{', "'{'")) return false;
    Space();
    if (Peek() == '}') {
      ++at;
      return End();
    }
    for (;;) {
      Space();
      std::string key;
      if (Peek() != '"') return Fail("'\"' (a key)");
      if (!String(key)) return false;
      Space();
      if (!Take(':', "':'")) return false;
      Space();
      JsonValue value;
      if (!Value(value)) return false;
      out.members.emplace_back(std::move(key), std::move(value));
      Space();
      if (Peek() == ',') {
        ++at;
        continue;
      }
      if (!Take('}', "',' or '}'")) return false;
      return End();
    }
  }

  std::string why;

 private:
  char Peek() const { return at < s.size() ? s[at] : '\0'; }
  void Space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  std::string Got() const {
    if (at >= s.size()) return "the end of the line";
    const unsigned char c = static_cast<unsigned char>(s[at]);
    if (c < 0x20 || c >= 0x7F) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02x", c);
      return text;
    }
    return std::string("'") + s[at] + "'";
  }
  bool Fail(const std::string& expected) {
    why = "expected " + expected + " at column " + std::to_string(at + 1) + ", got " + Got();
    return false;
  }
  bool Take(char c, const char* expected) {
    if (Peek() != c) return Fail(expected);
    ++at;
    return true;
  }
  bool End() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
    if (at != s.size()) return Fail("the end of the line");
    return true;
  }
  bool Word(std::string_view word) {
    if (s.substr(at, word.size()) != word) return Fail("a value");
    at += word.size();
    return true;
  }

  bool Value(JsonValue& value) {
    const char c = Peek();
    if (c == '"') {
      value.kind = JsonValue::Kind::Text;
      return String(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = JsonValue::Kind::Flag;
      value.flag = c == 't';
      return Word(value.flag ? "true" : "false");
    }
    if (c == 'n') {
      value.kind = JsonValue::Kind::Null;
      return Word("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = JsonValue::Kind::Number;
      return Number(value.number);
    }
    return Fail("a value (text, a whole number, true, false or null)");
  }

  bool Number(int64_t& value) {
    const bool negative = Peek() == '-';
    if (negative) ++at;
    if (Peek() < '0' || Peek() > '9') return Fail("a digit");
    if (Peek() == '0' && at + 1 < s.size() && s[at + 1] >= '0' && s[at + 1] <= '9') return Fail("no leading zero");
    // Gathered as a negative number so that INT64_MIN fits.
    int64_t n = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      const int digit = Peek() - '0';
      if (n < (std::numeric_limits<int64_t>::min() + digit) / 10) return Fail("a number that fits 64 bits");
      n = n * 10 - digit;
      ++at;
    }
    if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') return Fail("a whole number");
    if (!negative && n == std::numeric_limits<int64_t>::min()) return Fail("a number that fits 64 bits");
    value = negative ? n : -n;
    return true;
  }

  bool Hex4(uint32_t& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      uint32_t digit;
      if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
      else return Fail("a hex digit");
      code = code << 4 | digit;
      ++at;
    }
    return true;
  }

  bool String(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
      if (at >= s.size()) return Fail("'\"' (the end of the text)");
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return Fail("an escaped control character");
      if (c >= 0x80) {
        const size_t length = Utf8Length(s, at);
        if (length == 0) return Fail("UTF-8");
        out.append(s.substr(at, length));
        at += length;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at;
        continue;
      }
      ++at;
      const char e = Peek();
      ++at;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code;
          if (!Hex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a high surrogate first");
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low;
            if (Peek() != '\\' || at + 1 >= s.size() || s[at + 1] != 'u') return Fail("a low surrogate");
            at += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a low surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          --at;
          return Fail("an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u)");
      }
    }
  }

  std::string_view s;
  size_t at = 0;
};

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

void JsonLine::Key(std::string_view key) {
  if (body.size() > 1) body += ',';
  body += JsonQuoted(key);
  body += ':';
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  body += JsonQuoted(value);
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, int64_t value) {
  Key(key);
  body += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Flag(std::string_view key, bool value) {
  Key(key);
  body += value ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
  Key(key);
  body += "null";
  return *this;
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::string JsonObject::TextOr(std::string_view key, std::string otherwise) const {
  const JsonValue* value = Find(key);
  return value && value->kind == JsonValue::Kind::Text ? value->text : otherwise;
}

std::optional<int64_t> JsonObject::NumberOf(std::string_view key) const {
  const JsonValue* value = Find(key);
  if (!value || value->kind != JsonValue::Kind::Number) return std::nullopt;
  return value->number;
}

std::optional<bool> JsonObject::FlagOf(std::string_view key) const {
  const JsonValue* value = Find(key);
  if (!value || value->kind != JsonValue::Kind::Flag) return std::nullopt;
  return value->flag;
}

bool ParseJsonLine(std::string_view line, JsonObject& out, std::string& why) {
  out.members.clear();
  Reader reader(line);
  if (reader.Object(out)) return true;
  why = reader.why;
  out.members.clear();
  return false;
}
