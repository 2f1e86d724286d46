// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/replay_script.h"

#include <cstdlib>
#include <map>

namespace {

// Turns the text of a line trace into the steps from which one port's camera is played. Split cuts
// the text into RawEvents, and LoadReplayScript goes over them twice: first to check their form
// and settle which port is the camera's, then to build the steps. The port may be known only after
// the first RX, which is why building waits for a second pass. Errors come back as text that
// starts with the line number, and the first one ends the load.
struct RawEvent {
  int line = 0;
  uint32_t ms = 0;
  std::string kind;
  std::string rest;  // after the kind
};

// Makes trace text fit for an error message: at most 40 bytes of it, with control and non-ASCII
// bytes as '?'. A text of 41 bytes shows its first 40 and then dots.
std::string Shown(std::string_view text) {
  constexpr size_t kShownMost = 40;
  std::string shown(text.substr(0, kShownMost));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return "'" + shown + (text.size() > kShownMost ? "...'" : "'");
}

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

// Ten digits at most keep the sum far below the 64-bit limit, so the range test after the loop can
// be relied on: 4294967295 passes and 4294967296 fails. `ms` is written only on success.
bool ParseTime(std::string_view word, uint32_t& ms) {
  if (word.empty() || word.size() > 10) return false;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  ms = static_cast<uint32_t>(value);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// " 7f 00 1a" -> bytes; at least one.
bool ParseBytes(const std::string& text, std::vector<uint8_t>& bytes, std::string& why) {
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const size_t end = text.find(' ', at);
    const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (word.size() != 2 || HexDigit(word[0]) < 0 || HexDigit(word[1]) < 0) {
      why = "expected a byte as two hex digits, got " + Shown(word);
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(HexDigit(word[0]) << 4 | HexDigit(word[1])));
    at = end == std::string::npos ? text.size() : end;
  }
  if (bytes.empty()) {
    why = "expected the bytes after the kind";
    return false;
  }
  return true;
}

// The port named by an OPEN or CLOSE line: its first word.
std::string PortOf(const std::string& rest) { return rest.substr(0, rest.find(' ')); }

// Line numbers count from 1 and include blank lines, so that messages match what an editor shows.
// "12 TX 7f 00" becomes ms 12, kind "TX" and rest "7f 00"; an empty text gives no events and
// `lines` 0.
bool Split(std::string_view text, std::vector<RawEvent>& events, int& lines, std::string& error) {
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    ++number;
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      error = At(number) + "the trace is cut short: its last line has no end";
      return false;
    }
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Traces with CR LF line ends read the same; a line of only a CR counts as blank.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    RawEvent event;
    event.line = number;
    if (space == std::string::npos || !ParseTime(line.substr(0, space), event.ms)) {
      error = At(number) + "expected a time stamp in milliseconds and a kind, got " + Shown(line);
      return false;
    }
    std::string_view rest = line.substr(space + 1);
    const size_t kindEnd = rest.find(' ');
    event.kind = std::string(rest.substr(0, kindEnd));
    event.rest = kindEnd == std::string::npos ? "" : std::string(rest.substr(kindEnd + 1));
    // Two spaces after the time stamp end up here, since the kind then has no characters.
    if (event.kind.empty()) {
      error = At(number) + "expected a kind after the time stamp, got " + Shown(line);
      return false;
    }
    events.push_back(std::move(event));
  }
  lines = number;
  return true;
}

}  // namespace

bool LoadReplayScript(std::string_view text, const std::string& port, ReplayScript& script, std::string& error) {
  script = ReplayScript{};
  std::vector<RawEvent> events;
  if (!Split(text, events, script.lines, error)) return false;

  // First pass: check every line's form, and find the camera's port.
  std::string open;  // the port whose session the lines belong to
  std::string answered;
  std::map<std::string, int> openedAt;
  for (const RawEvent& e : events) {
    if (e.kind == "OPEN") {
      if (e.rest.empty()) {
        error = At(e.line) + "expected the port after OPEN";
        return false;
      }
      // A failed OPEN starts no session, so it needs no CLOSE and must not enter openedAt.
      const bool failed = e.rest.find(" failed") != std::string::npos;
      if (!failed) {
        open = PortOf(e.rest);
        openedAt[open] = e.line;
      }
    } else if (e.kind == "CLOSE") {
      openedAt.erase(PortOf(e.rest));
      open.clear();
    } else if (e.kind == "TX" || e.kind == "RX") {
      std::vector<uint8_t> bytes;
      std::string why;
      if (!ParseBytes(e.rest, bytes, why)) {
        error = At(e.line) + e.kind + ": " + why;
        return false;
      }
      if (open.empty()) {
        error = At(e.line) + e.kind + " while no port is open";
        return false;
      }
      if (e.kind == "RX" && answered.empty()) answered = open;
    } else if (e.kind == "SPEED") {
      char* end = nullptr;
      const unsigned long baud = std::strtoul(e.rest.c_str(), &end, 10);
      // strtoul stops at the first character it cannot use, so "9600x" is refused by the test of
      // `end`. Zero is refused too: ReplayPlayer takes a speed of 0 as not set.
      if (e.rest.empty() || *end != '\0' || baud == 0) {
        error = At(e.line) + "SPEED: expected the speed in bit/s, got " + Shown(e.rest);
        return false;
      }
    }
  }
  // The map is sorted by name, so of several open ports the message gives the first by name, not
  // the first opened.
  if (!openedAt.empty()) {
    error = At(script.lines) + "the trace is cut short: " + openedAt.begin()->first + " (opened at line " +
            std::to_string(openedAt.begin()->second) + ") is never closed";
    return false;
  }
  script.port = port.empty() ? answered : port;
  if (script.port.empty()) {
    error = At(script.lines) + "no port answered in this trace: there is no camera to play";
    return false;
  }

  // Second pass: the steps of the camera's port.
  bool inSession = false;
  for (const RawEvent& e : events) {
    ReplayStep step;
    step.line = e.line;
    step.ms = e.ms;
    if (e.kind == "OPEN") {
      if (e.rest.find(" failed") != std::string::npos || PortOf(e.rest) != script.port) continue;
      inSession = true;
      step.kind = ReplayStep::Kind::Open;
    } else if (e.kind == "CLOSE") {
      if (!inSession || PortOf(e.rest) != script.port) continue;
      inSession = false;
      step.kind = ReplayStep::Kind::Close;
    } else if (!inSession) {
      continue;  // another port's session
    } else if (e.kind == "TX" || e.kind == "RX") {
      step.kind = e.kind == "TX" ? ReplayStep::Kind::Expect : ReplayStep::Kind::Answer;
      std::string why;
      // The result can be ignored: the first pass has already parsed these same bytes without
      // error.
      ParseBytes(e.rest, step.bytes, why);
    } else if (e.kind == "SPEED") {
      step.kind = ReplayStep::Kind::Speed;
      step.baud = static_cast<uint32_t>(std::strtoul(e.rest.c_str(), nullptr, 10));
    } else {
      ++script.skippedLines;  // PURGE, BREAK, ERROR and kinds this replay does not know
      continue;
    }
    script.steps.push_back(std::move(step));
  }
  bool any = false;
  for (const ReplayStep& s : script.steps) any = any || s.kind == ReplayStep::Kind::Open;
  // Only a port that the caller named can fail here; one found through an RX line had an OPEN
  // before it.
  if (!any) {
    error = At(script.lines) + "the port " + script.port + " is never opened in this trace";
    return false;
  }
  return true;
}
