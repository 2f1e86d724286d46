// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/simproc/sim_summary.h"

#include <cctype>
#include <cstdlib>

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

namespace {

struct Reader {
  const std::string& s;
  size_t i = 0;
  void Space() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool Eat(char c) {
    Space();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    out.clear();
    while (i < s.size() && s[i] != '"') {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      out += s[i++];
    }
    return Eat('"');
  }
  bool Number(int64_t& out) {
    Space();
    char* end = nullptr;
    out = std::strtoll(s.c_str() + i, &end, 10);
    size_t used = static_cast<size_t>(end - (s.c_str() + i));
    i += used;
    return used > 0;
  }
  bool Word(const char* w) {
    Space();
    std::string word(w);
    if (s.compare(i, word.size(), word) != 0) return false;
    i += word.size();
    return true;
  }
};

}  // namespace

bool ParseSimSummary(const std::string& text, SimSummary& out) {
  out = SimSummary{};
  out.text = text;
  Reader r{text};
  if (!r.Eat('{')) return false;
  if (r.Eat('}')) return out.valid = true;
  do {
    std::string key;
    if (!r.String(key) || !r.Eat(':')) return false;
    r.Space();
    if (r.i >= text.size()) return false;
    char c = text[r.i];
    if (c == '"') {
      std::string value;
      if (!r.String(value)) return false;
      if (key == "outcome") out.outcome = value;
      if (key == "mode") out.mode = value;
    } else if (c == '{') {
      r.Eat('{');
      if (!r.Eat('}')) {
        do {
          std::string op;
          int64_t count;
          if (!r.String(op) || !r.Eat(':') || !r.Number(count)) return false;
          if (key == "commands") out.commands[static_cast<int>(std::strtol(op.c_str(), nullptr, 16))] = static_cast<int>(count);
        } while (r.Eat(','));
        if (!r.Eat('}')) return false;
      }
    } else if (r.Word("true")) {
      out.flags[key] = true;
    } else if (r.Word("false")) {
      out.flags[key] = false;
    } else {
      int64_t v;
      if (!r.Number(v)) return false;
      out.numbers[key] = v;
    }
  } while (r.Eat(','));
  if (!r.Eat('}')) return false;
  return out.valid = true;
}
