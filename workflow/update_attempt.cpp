// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/update_attempt.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "res/catalogue.h"

namespace {

using Outcome = UpdateAttempt::Outcome;

// The names are the history's and the JSON lines' own; the terminal shows
// them to a person through the catalogue.
// TRANSLATORS: an update's outcome, at the head of its line in the history.
constexpr std::array<std::pair<Outcome, const char*>, 11> kNames{{
    {Outcome::Unfinished, N_("unfinished")},
    {Outcome::Unknown, N_("unknown")},
    {Outcome::Installed, N_("installed")},
    {Outcome::Failed, N_("failed")},
    {Outcome::NotFound, N_("not-found")},
    {Outcome::WrongFile, N_("wrong-file")},
    {Outcome::SameVersion, N_("same-version")},
    {Outcome::Cancelled, N_("cancelled")},
    {Outcome::FileNotFound, N_("file-not-found")},
    {Outcome::FileUnreadable, N_("file-unreadable")},
    {Outcome::Interrupted, N_("interrupted")},
}};

}  // namespace

const char* OutcomeName(Outcome outcome) {
  for (const auto& [value, name] : kNames) {
    if (value == outcome) return name;
  }
  return "unknown";
}

Outcome OutcomeFromName(const std::string& name) {
  for (const auto& [value, text] : kNames) {
    if (name == text) return value;
  }
  return Outcome::Unknown;
}

std::string PortName(int portIndex) { return portIndex == 0 ? "AUTO" : "COM" + std::to_string(portIndex); }

std::string CheckValueText(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string NewAttemptId() {
  std::random_device random;
  // Where the system has no random source the device may repeat itself
  // from run to run: the clock tells such runs apart.
  const uint64_t ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint64_t value = (static_cast<uint64_t>(random()) << 32 | random()) ^ ticks;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}
