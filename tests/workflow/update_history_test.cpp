// SPDX-License-Identifier: GPL-2.0-or-later
// The history's records: what one attempt writes, and how the list is read
// back past damaged lines, on a store held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workflow/history_store.h"
#include "workflow/json_line.h"
#include "workflow/update_history.h"

namespace {

class MemoryStore : public HistoryStore {
 public:
  bool Append(const std::string& line, std::string& why) override {
    if (!refuse.empty()) {
      why = refuse;
      return false;
    }
    text += line;
    return true;
  }
  bool ReadAll(std::string& out, std::string& why) override {
    if (!unreadable.empty()) {
      why = unreadable;
      return false;
    }
    out = text;
    return true;
  }
  std::string Location() const override { return "/state/jt605fw/history.jsonl"; }

  std::string text;
  std::string refuse;
  std::string unreadable;
};

UpdateAttempt Attempt(UpdateAttempt::Outcome outcome, int blocks) {
  UpdateAttempt a;
  a.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797825906789));
  a.portChosen = "AUTO";
  a.port = "COM3";
  a.cameraId = "NORVO JT605 \"ZOOM\"";
  a.cameraVersion = "1.05";
  a.filePath = "/home/user/fw/jt605 1.06.fw";
  a.fileVersion = "1.06";
  a.fileChecked = true;
  a.checkValue = 0xEACC;
  a.outcome = outcome;
  a.message = "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ";
  a.blocksAcknowledged = blocks;
  a.durationMs = 12573;
  return a;
}

ProgramIdentity Program() {
  return ProgramIdentity{"jt605fw-cli", "1.0.0", [](const std::string& port) {
                           return port == "COM3" ? std::string("/dev/ttyUSB0") : std::string();
                         }};
}

TEST(Iso8601Utc, MillisecondsAndZone) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(1797825906789))), "2026-12-21T04:05:06.789Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(951782399999))), "2000-02-28T23:59:59.999Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(951868800000))), "2000-03-01T00:00:00.000Z");
}

TEST(UpdateHistory, OneLineWithEveryFieldThatReadsBack) {
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 3));
  ASSERT_EQ(std::count(store.text.begin(), store.text.end(), '\n'), 1) << store.text;
  JsonObject o;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(store.text, o, why)) << why;
  EXPECT_EQ(o.TextOr("when"), "2026-12-21T04:05:06.789Z");
  EXPECT_EQ(o.TextOr("program"), "jt605fw-cli");
  EXPECT_EQ(o.TextOr("program_version"), "1.0.0");
  EXPECT_EQ(o.TextOr("port_chosen"), "AUTO");
  EXPECT_EQ(o.TextOr("port"), "COM3");
  EXPECT_EQ(o.TextOr("device"), "/dev/ttyUSB0");
  EXPECT_EQ(o.TextOr("camera_id"), "NORVO JT605 \"ZOOM\"");
  EXPECT_EQ(o.TextOr("camera_version"), "1.05");
  EXPECT_EQ(o.TextOr("file"), "/home/user/fw/jt605 1.06.fw");
  EXPECT_EQ(o.TextOr("file_version"), "1.06");
  EXPECT_EQ(o.TextOr("check_value"), "0xEACC");
  EXPECT_EQ(o.TextOr("outcome"), "failed");
  EXPECT_EQ(o.TextOr("message"), "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ");
  EXPECT_EQ(o.NumberOf("blocks_acknowledged"), 3);
  EXPECT_EQ(o.NumberOf("duration_ms"), 12573);

  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(records[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(records[0].attempt.checkValue, 0xEACC);
  EXPECT_EQ(records[0].attempt.outcome, UpdateAttempt::Outcome::Failed);
  EXPECT_EQ(records[0].attempt.message, Attempt(UpdateAttempt::Outcome::Failed, 3).message);
}

TEST(UpdateHistory, FileNotCheckedHasNoCheckValue) {
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  UpdateAttempt a = Attempt(UpdateAttempt::Outcome::NotFound, 0);
  a.port.clear();
  a.checkValue = -1;
  history.Finished(a);
  JsonObject o;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(store.text, o, why)) << why;
  EXPECT_EQ(o.Find("check_value")->kind, JsonValue::Kind::Null);
  EXPECT_EQ(o.TextOr("device", "missing"), "");
  EXPECT_EQ(o.TextOr("outcome"), "not-found");
}

TEST(UpdateHistory, AStoreThatRefusesIsAWarningOnly) {
  MemoryStore store;
  store.refuse = "cannot open: Read-only file system";
  std::vector<std::string> warnings;
  UpdateHistory history(store, Program(), [&](const std::string& w) { warnings.push_back(w); });
  history.Finished(Attempt(UpdateAttempt::Outcome::Installed, 2048));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Warning: this update could not be added to the history /state/jt605fw/history.jsonl: "
            "cannot open: Read-only file system");
}

// Damaged lines anywhere are skipped with their line number; the records
// around them are all there, in file order.
TEST(ReadHistory, DamagedLinesAreSkippedWithTheirNumber) {
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 1));
  store.text += "{\"when\":\"2026-12-21T04:05:0";  // cut short by a crash
  store.text += "\n";
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 2));
  store.text += "\n";  // an empty line is no record and no damage
  store.text += "{\"outcome\":\"installed\"}\n";  // valid JSON, not a record
  store.text += std::string("\0\0\0\0\n", 5);    // a block of zeros after a power cut
  history.Finished(Attempt(UpdateAttempt::Outcome::Installed, 2048));
  store.text += "{\"when\":\"x\",\"outcome\":\"installed\"";  // the last line, without its end
  const std::string before = store.text;

  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].attempt.blocksAcknowledged, 1);
  EXPECT_EQ(records[1].attempt.blocksAcknowledged, 2);
  EXPECT_EQ(records[2].attempt.blocksAcknowledged, 2048);
  ASSERT_EQ(warnings.size(), 4u);
  const std::string at = "/state/jt605fw/history.jsonl:";
  EXPECT_EQ(warnings[0].rfind(at + "2: damaged record skipped (expected '\"' (the end of the text)", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings[1].rfind(at + "5: damaged record skipped (expected the text member \"when\")", 0), 0u) << warnings[1];
  EXPECT_EQ(warnings[2].rfind(at + "6: damaged record skipped (expected '{' at column 1", 0), 0u) << warnings[2];
  EXPECT_EQ(warnings[3], at + "8: damaged record skipped (the line has no end (a write was cut short))");
  EXPECT_EQ(store.text, before) << "reading never changes the file";
}

TEST(ReadHistory, UnreadableFileIsReported) {
  MemoryStore store;
  store.unreadable = "cannot open: Permission denied";
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  EXPECT_FALSE(ReadHistory(store, records, warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Cannot read the history /state/jt605fw/history.jsonl: cannot open: Permission denied");
}

TEST(OutcomeName, EveryOutcomeReadsBack) {
  using O = UpdateAttempt::Outcome;
  for (O o : {O::Unknown, O::Installed, O::Failed, O::NotFound, O::WrongFile, O::SameVersion, O::Cancelled,
              O::FileNotFound, O::FileUnreadable, O::Interrupted}) {
    EXPECT_EQ(OutcomeFromName(OutcomeName(o)), o) << OutcomeName(o);
  }
  EXPECT_EQ(OutcomeFromName("no-such"), O::Unknown);
}

}  // namespace
