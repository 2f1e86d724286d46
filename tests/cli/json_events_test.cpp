// SPDX-License-Identifier: GPL-2.0-or-later
// `update --json`'s lines: one outcome line however the run ends, the
// record kept before it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "cli/json_events.h"

namespace {

// Keeps what it is told, to see that it hears of the end first.
class Recorder final : public UpdateRecorder {
 public:
  explicit Recorder(const std::ostringstream& out) : out(out) {}
  void Finished(const UpdateAttempt& a) override {
    outcomes.push_back(OutcomeName(a.outcome));
    linesBefore.push_back(out.str());
  }
  const std::ostringstream& out;
  std::vector<std::string> outcomes, linesBefore;
};

std::vector<nlohmann::json> Lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

UpdateAttempt Ended(UpdateAttempt::Outcome outcome, const char* message) {
  UpdateAttempt a;
  a.portChosen = "COM1";
  a.outcome = outcome;
  a.message = message;
  a.blocksAcknowledged = 7;
  a.durationMs = 1234;
  return a;
}

// What the program does when a stop ends it at once: the watcher passes on
// an attempt under way as interrupted (if one was), then the outcome line is
// asked for again.
TEST(JsonUpdateEvents, OneOutcomeLineHoweverTheRunEnds) {
  using Outcome = UpdateAttempt::Outcome;
  const struct {
    const char* name;
    bool finished;  // the run reached an outcome (or the watcher ended it)
    Outcome outcome;
    bool stopped;   // then the program was stopped
    std::string expected;
  } rows[] = {
      {"Finished", true, Outcome::Failed, false,
       R"({"event":"outcome","outcome":"failed","message":"m","exit_status":4,"blocks_acknowledged":7,"duration_ms":1234})"},
      {"InterruptedWhileRunning", true, Outcome::Interrupted, true,
       R"({"event":"outcome","outcome":"interrupted","message":"m","exit_status":130,"blocks_acknowledged":7,"duration_ms":1234})"},
      {"StoppedBeforeItBegan", false, Outcome::Unknown, true,
       R"({"event":"outcome","outcome":"interrupted","message":"Ended by SIGTERM.","exit_status":130,"blocks_acknowledged":0,"duration_ms":0})"},
      {"DeclinedWithoutAQuestion", true, Outcome::SameVersion, false,
       R"({"event":"outcome","outcome":"same-version","message":"m","exit_status":3,"blocks_acknowledged":7,"duration_ms":1234,"reason":"no question is asked with --json; --yes installs the file anyway"})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ostringstream out;
    Recorder history(out);
    JsonUpdateEvents events(out, &history, nullptr);
    if (row.finished) events.Finished(Ended(row.outcome, "m"));
    if (row.stopped) events.Stopped("Ended by SIGTERM.");
    EXPECT_EQ(out.str(), row.expected + "\n");
    if (row.finished) {
      EXPECT_EQ(history.linesBefore, std::vector<std::string>{""}) << "the record is kept before the line";
    }
  }
}

TEST(JsonUpdateEvents, ProgressOncePerPercent) {
  std::ostringstream out;
  JsonUpdateEvents events(out, nullptr, nullptr);
  UpdateAttempt a;
  const int reports[][2] = {{ReportStart, 0}, {ReportProgress, 0}, {ReportProgress, 1},
                            {ReportProgress, 1}, {ReportProgress, 2}, {ReportDone, 100}};
  for (const auto& [kind, percent] : reports) {
    a.blocksAcknowledged += kind == ReportProgress;
    events.Progress(a, kind, percent);
  }
  std::vector<int> percents;
  for (const nlohmann::json& line : Lines(out.str())) percents.push_back(line.at("percent").get<int>());
  EXPECT_EQ(percents, (std::vector<int>{0, 1, 2}));
}

}  // namespace
