// SPDX-License-Identifier: GPL-2.0-or-later
// The history's records: what one attempt writes, and how the list is read
// back past damaged lines, on a store held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "camera/camera_link.h"
#include "workflow/history_store.h"
#include "workflow/json_line.h"
#include "workflow/update_history.h"

namespace {

// UpdateHistory appends a JSON line to a HistoryStore as an update attempt moves on, and
// ReadHistory folds the lines that share an id back into one record. Most tests here run both ends
// over the same MemoryStore, so what is written must also read back. Attempt and Program supply
// fixed input, and Drive replays the calls of a whole attempt, which may stop early as if the
// program had been killed. CutOffAttempt is tested apart, on records built by hand, for its choice
// of the earlier attempt that may have left a camera waiting.
class MemoryStore : public HistoryStore {
 public:
  bool Append(const std::string& line, std::string& why) override {
    // A text in `refuse` makes each append fail with that text as the reason, and nothing is
    // stored.
    if (!refuse.empty()) {
      why = refuse;
      return false;
    }
    // Stored just as it comes, without adding a line end, so the tests that count '\n' check that
    // the history writes its own.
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
  // No file is opened here; the name only has to turn up in the warnings.
  std::string Location() const override { return "/state/jt605fw/history.jsonl"; }

  // Open to the tests, which splice damaged lines in between two records.
  std::string text;
  std::string refuse;
  std::string unreadable;
};

// A filled-in attempt. The quotes in the camera id and the line break in the message are there to
// be escaped: written raw, they would break the JSON or split the record over two lines.
UpdateAttempt Attempt(UpdateAttempt::Outcome outcome, int blocks, const std::string& id = "00c0ffee00c0ffee") {
  UpdateAttempt a;
  a.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797825906789));
  a.id = id;
  a.portChosen = "AUTO";
  a.port = "COM3";
  a.cameraId = "NORVO JT605 \"ZOOM\"";
  a.cameraVersion = "1.05";
  a.filePath = "/home/user/fw/jt605 1.06.fw";
  a.fileVersion = "1.06";
  a.fileChecked = true;
  a.checkValue = 0xEACC;
  // Only these two outcomes imply a download; for an Unfinished attempt that did send blocks, the
  // caller has to set the flag itself.
  a.downloadStarted = outcome == UpdateAttempt::Outcome::Failed || outcome == UpdateAttempt::Outcome::Installed;
  a.outcome = outcome;
  a.message = "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ";
  a.blocksAcknowledged = blocks;
  a.durationMs = 12573;
  return a;
}

// The two functions look up the device and the serial number for a port. They know COM3 only and
// answer with an empty string for other ports, so an attempt without a port is recorded without a
// device.
ProgramIdentity Program() {
  return ProgramIdentity{"jt605fw-cli", "1.0.0",
                         [](const std::string& port) { return port == "COM3" ? std::string("/dev/ttyUSB0") : std::string(); },
                         [](const std::string& port) { return port == "COM3" ? std::string("A50285BI") : std::string(); }};
}

TEST(Iso8601Utc, MillisecondsAndZone) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  // The zero milliseconds are written out, which keeps the texts the same length.
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(0))), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(1797825906789))), "2026-12-21T04:05:06.789Z");
  // This time and the next are one day and one millisecond apart: the whole of 29 February 2000
  // lies between them, so a calendar without that leap day would fail here.
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(951782399999))), "2000-02-28T23:59:59.999Z");
  EXPECT_EQ(Iso8601Utc(system_clock::time_point(milliseconds(951868800000))), "2000-03-01T00:00:00.000Z");
}

TEST(UpdateHistory, OneLineWithEveryFieldThatReadsBack) {
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 3));
  // The message contains a line break, so a count of 1 also shows that it was escaped.
  ASSERT_EQ(std::count(store.text.begin(), store.text.end(), '\n'), 1) << store.text;
  Json o;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(store.text, o, why)) << why;
  EXPECT_EQ(o.value("when", ""), "2026-12-21T04:05:06.789Z");
  EXPECT_EQ(o.value("attempt", ""), "00c0ffee00c0ffee");
  EXPECT_EQ(o.value("program", ""), "jt605fw-cli");
  EXPECT_EQ(o.value("program_version", ""), "1.0.0");
  EXPECT_EQ(o.value("port_chosen", ""), "AUTO");
  EXPECT_EQ(o.value("port", ""), "COM3");
  EXPECT_EQ(o.value("device", ""), "/dev/ttyUSB0");
  EXPECT_EQ(o.value("serial", ""), "A50285BI");
  EXPECT_EQ(JsonFlagMember(o, "camera_waiting"), false);
  EXPECT_EQ(o.value("camera_id", ""), "NORVO JT605 \"ZOOM\"");
  EXPECT_EQ(o.value("camera_version", ""), "1.05");
  EXPECT_EQ(o.value("file", ""), "/home/user/fw/jt605 1.06.fw");
  EXPECT_EQ(o.value("file_version", ""), "1.06");
  // Written as hexadecimal text and, further down, read back as the number 0xEACC.
  EXPECT_EQ(o.value("check_value", ""), "0xEACC");
  EXPECT_EQ(JsonFlagMember(o, "download_started"), true);
  EXPECT_EQ(o.value("outcome", ""), "failed");
  EXPECT_EQ(o.value("message", ""), "Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ");
  EXPECT_EQ(JsonNumberMember(o, "blocks_acknowledged"), 3);
  EXPECT_EQ(JsonNumberMember(o, "duration_ms"), 12573);

  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(records[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(records[0].serial, "A50285BI");
  EXPECT_EQ(records[0].attempt.id, "00c0ffee00c0ffee");
  EXPECT_TRUE(records[0].attempt.downloadStarted);
  EXPECT_EQ(records[0].attempt.checkValue, 0xEACC);
  EXPECT_EQ(records[0].attempt.outcome, UpdateAttempt::Outcome::Failed);
  EXPECT_EQ(records[0].attempt.message, Attempt(UpdateAttempt::Outcome::Failed, 3).message);
}

TEST(UpdateHistory, FileNotCheckedHasNoCheckValue) {
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  UpdateAttempt a = Attempt(UpdateAttempt::Outcome::NotFound, 0);
  a.port.clear();
  // fileChecked is still true from Attempt, so it is the -1 that makes the member null.
  a.checkValue = -1;
  history.Finished(a);
  Json o;
  std::string why;
  ASSERT_TRUE(ParseJsonLine(store.text, o, why)) << why;
  EXPECT_TRUE(o.at("check_value").is_null());
  // The default "missing" tells a member that is absent from one that is there but empty; with ""
  // as the default both would pass.
  EXPECT_EQ(o.value("device", "missing"), "");
  EXPECT_EQ(o.value("outcome", ""), "not-found");
}

TEST(UpdateHistory, AStoreThatRefusesIsAWarningOnly) {
  MemoryStore store;
  store.refuse = "cannot open: Read-only file system";
  std::vector<std::string> warnings;
  // The callback receives the warning as one text, made of the store's Location() and the reason
  // it gave. The other tests pass nullptr when they expect no warning.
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
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 1, "a1"));
  // 27 characters long, so the parser reports the missing quote at column 28, one past the end.
  store.text += "{\"when\":\"2026-12-21T04:05:0";  // cut short by a crash
  store.text += "\n";
  history.Finished(Attempt(UpdateAttempt::Outcome::Failed, 2, "a2"));
  store.text += "\n";  // an empty line is no record and no damage
  store.text += "{\"outcome\":\"installed\"}\n";  // valid JSON, not a record
  // The length is passed because a string built from the bare literal would stop at its first zero
  // and add nothing.
  store.text += std::string("\0\0\0\0\n", 5);    // a block of zeros after a power cut
  history.Finished(Attempt(UpdateAttempt::Outcome::Installed, 2048, "a3"));
  // Lacks its closing brace too, but the missing line end is what gets reported. It has to come
  // last, as anything appended after it would join the same line.
  store.text += "{\"when\":\"x\",\"outcome\":\"installed\"";  // the last line, without its end
  const std::string before = store.text;

  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  // Damage does not make the read fail: the result stays true and the warnings tell what was left
  // out.
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].attempt.blocksAcknowledged, 1);
  EXPECT_EQ(records[1].attempt.blocksAcknowledged, 2);
  EXPECT_EQ(records[2].attempt.blocksAcknowledged, 2048);
  ASSERT_EQ(warnings.size(), 4u);
  const std::string at = "/state/jt605fw/history.jsonl:";
  EXPECT_EQ(warnings[0], at + "2: damaged record skipped (column 28: invalid string: missing closing quote)");
  // rfind with position 0 matches only at the start, so this compares the beginning of the warning
  // and leaves the rest of its wording open.
  EXPECT_EQ(warnings[1].rfind(at + "5: damaged record skipped (expected the text member \"when\")", 0), 0u) << warnings[1];
  EXPECT_EQ(warnings[2], at + "6: damaged record skipped (column 1: a NUL byte)");
  EXPECT_EQ(warnings[3], at + "8: damaged record skipped (the line has no end (a write was cut short))");
  EXPECT_EQ(store.text, before) << "reading never changes the file";
}

TEST(ReadHistory, UnreadableFileIsReported) {
  MemoryStore store;
  store.unreadable = "cannot open: Permission denied";
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  // Unlike damaged lines, a store that cannot be read at all gives false, with the one warning
  // naming the place and the reason.
  EXPECT_FALSE(ReadHistory(store, records, warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Cannot read the history /state/jt605fw/history.jsonl: cannot open: Permission denied");
}

TEST(OutcomeName, EveryOutcomeReadsBack) {
  using O = UpdateAttempt::Outcome;
  // The list is kept by hand: a new outcome is not tested until it is added here.
  for (O o : {O::Unfinished, O::Unknown, O::Installed, O::Failed, O::NotFound, O::WrongFile, O::SameVersion, O::Cancelled,
              O::FileNotFound, O::FileUnreadable, O::Interrupted}) {
    EXPECT_EQ(OutcomeFromName(OutcomeName(o)), o) << OutcomeName(o);
  }
  // A name that is not known is read as Unknown, so it does not fail the reading.
  EXPECT_EQ(OutcomeFromName("no-such"), O::Unknown);
}

// --- The records an attempt leaves as it goes on ------------------------------

using Outcome = UpdateAttempt::Outcome;

// How far one attempt got before it ended, or before its program was killed
// (no outcome).
struct AttemptCase {
  const char* name;
  // False ends the attempt while the camera is still being searched for: no port is set, so the
  // record has no device.
  bool connected;
  int blocks;  // -1: no download; else the blocks acknowledged before it ended
  std::optional<Outcome> outcome;
  // Counts the lines written, not the attempts read, which are one in each case.
  size_t lines;       // records in the file
  Outcome read;       // the outcome the history reads
  int blocksRead;     // the blocks it reads
};

void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }

// Tells `history` what the procedure tells it, in its order.
void Drive(UpdateHistory& history, const AttemptCase& c) {
  UpdateAttempt a = Attempt(Outcome::Unfinished, 0);
  // The port is not known until the camera answers. Clearing what Attempt filled in lets the test
  // see that the device appears only after Connected.
  a.port.clear();
  a.fileChecked = false;
  a.downloadStarted = false;
  history.Started(a);
  if (!c.connected) {
    // Without an outcome the function just stops, as a killed program would, and the last record
    // written has to speak for the attempt.
    if (c.outcome) {
      a.outcome = *c.outcome;
      history.Finished(a);
    }
    return;
  }
  a.port = "COM3";
  history.Connected(a);
  history.FileChecked(a);
  if (c.blocks >= 0) {
    a.downloadStarted = true;
    history.Progress(a, ReportStart, 0);
    for (int k = 0; k < c.blocks; ++k) {
      // Counted before the report, so a record written at this step includes the block just
      // acknowledged.
      ++a.blocksAcknowledged;
      // Whole percent, rounded down: block 100 of 2048 is reported as 4.
      history.Progress(a, ReportProgress, a.blocksAcknowledged * 100 / 2048);
    }
    // The closing report comes before Finished and adds no line of its own; the line counts in the
    // table depend on that.
    if (c.outcome) history.Progress(a, *c.outcome == Outcome::Installed ? ReportDone : ReportFailed, 100);
  }
  if (c.outcome) {
    a.outcome = *c.outcome;
    history.Finished(a);
  }
}

class UpdateHistorySteps : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(UpdateHistorySteps, TheLastRecordStandsForTheAttempt) {
  const AttemptCase& c = GetParam();
  MemoryStore store;
  UpdateHistory history(store, Program(), nullptr);
  Drive(history, c);
  // The file keeps a line for every step recorded, while the reader below must return a single
  // record for them.
  EXPECT_EQ(static_cast<size_t>(std::count(store.text.begin(), store.text.end(), '\n')), c.lines) << store.text;
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(records.size(), 1u) << "one attempt, however many records";
  EXPECT_EQ(records[0].attempt.outcome, c.read);
  EXPECT_EQ(records[0].attempt.blocksAcknowledged, c.blocksRead);
  EXPECT_EQ(records[0].attempt.downloadStarted, c.blocks >= 0);
  EXPECT_EQ(records[0].device, c.connected ? "/dev/ttyUSB0" : "");
}

// Started, Connected, FileChecked and the start of the download write one line each, then comes
// one for every kBlocksPerRecord blocks and one from Finished. Killed at block 100 there are 4 + 3
// = 7 lines, the last of them at block 96, so the 4 blocks after it are lost to the history.
// Failing at block 100 adds an eighth line, which carries the exact count.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateHistorySteps,
    ::testing::Values(
        AttemptCase{"NotFound", false, -1, Outcome::NotFound, 2, Outcome::NotFound, 0},
        AttemptCase{"KilledWhileSearching", false, -1, std::nullopt, 1, Outcome::Unfinished, 0},
        AttemptCase{"KilledBeforeTheDownload", true, -1, std::nullopt, 3, Outcome::Unfinished, 0},
        AttemptCase{"KilledBeforeTheFirstProgressRecord", true, UpdateHistory::kBlocksPerRecord - 1, std::nullopt, 4,
                    Outcome::Unfinished, 0},
        AttemptCase{"KilledAtItsFirstProgressRecord", true, UpdateHistory::kBlocksPerRecord, std::nullopt, 5,
                    Outcome::Unfinished, UpdateHistory::kBlocksPerRecord},
        AttemptCase{"KilledAtBlock100", true, 100, std::nullopt, 7, Outcome::Unfinished, 96},
        AttemptCase{"FailedAtBlock100", true, 100, Outcome::Failed, 8, Outcome::Failed, 100},
        AttemptCase{"Installed", true, 2048, Outcome::Installed, 4 + 2048 / UpdateHistory::kBlocksPerRecord + 1,
                    Outcome::Installed, 2048}),
    [](const auto& info) { return std::string(info.param.name); });

// Two programs recording at the same time: their records interleave in the
// file, each attempt still reads as its own, in the order they started; a
// record without an id (written before ids) is an attempt of its own.
TEST(ReadHistory, InterleavedAttemptsReadApart) {
  MemoryStore store;
  // Has neither an id nor most other members, so "when" and "outcome" are enough for a record to
  // be read.
  store.text = "{\"when\":\"2026-01-01T00:00:00.000Z\",\"outcome\":\"installed\"}\n";
  UpdateHistory first(store, Program(), nullptr), second(store, Program(), nullptr);
  UpdateAttempt a = Attempt(Outcome::Unfinished, 0, "aaaa"), b = Attempt(Outcome::Unfinished, 0, "bbbb");
  first.Started(a);
  second.Started(b);
  a.blocksAcknowledged = 40;
  first.Progress(a, ReportStart, 0);
  b.outcome = Outcome::WrongFile;
  // The second attempt ends before the first, yet is read after it: the place in the list comes
  // from the first record of an attempt and the outcome from its last.
  second.Finished(b);
  a.outcome = Outcome::Failed;
  first.Finished(a);
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ReadHistory(store, records, warnings));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].attempt.outcome, Outcome::Installed);
  EXPECT_EQ(records[1].attempt.id, "aaaa");
  EXPECT_EQ(records[1].attempt.outcome, Outcome::Failed);
  EXPECT_EQ(records[1].attempt.blocksAcknowledged, 40);
  EXPECT_EQ(records[2].attempt.id, "bbbb");
  EXPECT_EQ(records[2].attempt.outcome, Outcome::WrongFile);
}

// A history that cannot be written is said once an attempt, not at every
// record of the transfer.
TEST(UpdateHistory, ARefusingStoreWarnsOnceAnAttempt) {
  MemoryStore store;
  store.refuse = "write: No space left on device";
  std::vector<std::string> warnings;
  UpdateHistory history(store, Program(), [&](const std::string& w) { warnings.push_back(w); });
  // Drive uses only `connected`, `blocks` and `outcome`, so the other members are fillers. A full
  // installation tries to write dozens of records, and all of them are refused.
  Drive(history, AttemptCase{"", true, 2048, Outcome::Installed, 0, Outcome::Installed, 0});
  EXPECT_EQ(warnings.size(), 1u);
  // A new attempt may warn again, but its two refused records add one warning between them, which
  // makes 2 in all.
  UpdateAttempt next = Attempt(Outcome::NotFound, 0, "another");
  history.Started(next);
  history.Finished(next);
  EXPECT_EQ(warnings.size(), 2u);
}

// --- Which earlier attempt left a camera waiting ------------------------------

HistoryRecord Record(const std::string& id, const std::string& port, const std::string& device,
                     const std::string& serial, Outcome outcome, bool downloadStarted = true) {
  HistoryRecord r;
  // The same time in every record, so which attempt is newest can only come from the order of the
  // list.
  r.when = "2026-12-21T04:05:06.789Z";
  r.device = device;
  r.serial = serial;
  r.attempt.id = id;
  r.attempt.port = port;
  r.attempt.outcome = outcome;
  r.attempt.downloadStarted = downloadStarted;
  return r;
}

struct CutOffCase {
  const char* name;
  std::vector<HistoryRecord> records;  // oldest first
  // Where the adapter is now: its port, device and serial number, any of which may differ from
  // what an old record says.
  AdapterPlace place;
  std::string found;  // the id of the attempt found; empty: none
};

void PrintTo(const CutOffCase& c, std::ostream* os) { *os << c.name; }

class CutOffAttemptTest : public ::testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffAttemptTest, Finds) {
  const CutOffCase& c = GetParam();
  // The last argument is the id of the attempt under way. Its own record is already in the history
  // and must not be taken for an earlier one.
  const std::optional<HistoryRecord> found = CutOffAttempt(c.records, c.place, "current");
  EXPECT_EQ(found ? found->attempt.id : std::string(), c.found);
}

// The three places know less and less about the adapter, so that the cases can match by serial
// number, then by device, then by port alone.
const AdapterPlace kHere{"COM1", "/dev/ttyUSB0", "A50285BI"};
const AdapterPlace kHereNoSerial{"COM1", "/dev/ttyUSB0", ""};
const AdapterPlace kHereBare{"COM1", "", ""};  // a system that names neither

// Going back from the newest record, those of other adapters and those that sent nothing are
// passed over, and the first one left decides: Installed means none is found, Unfinished or Failed
// gives its id. In "NotSentSinceArePassedOver" d, c and b drop out and a is found. A Failed record
// counts even with downloadStarted false, while an Unfinished one like c does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutOffAttemptTest,
    ::testing::Values(
        CutOffCase{"Empty", {}, kHere, ""},
        CutOffCase{"UnfinishedOnTheDevice", {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished)},
                   kHereNoSerial, "a"},
        CutOffCase{"FailedOnTheDevice", {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Failed)}, kHereNoSerial, "a"},
        CutOffCase{"FailedRecordFromBeforeTheFlag",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Failed, false)}, kHereNoSerial, "a"},
        // The adapter moved to another port and device: its serial number says it is the one.
        CutOffCase{"SameSerialElsewhere", {Record("a", "COM4", "/dev/ttyUSB3", "A50285BI", Outcome::Unfinished)},
                   kHere, "a"},
        // Another adapter on the same device: not this camera's attempt.
        CutOffCase{"OtherSerialSameDevice", {Record("a", "COM1", "/dev/ttyUSB0", "FT0THER1", Outcome::Unfinished)},
                   kHere, ""},
        CutOffCase{"OtherDevice", {Record("a", "COM1", "/dev/ttyUSB1", "", Outcome::Unfinished)}, kHereNoSerial, ""},
        CutOffCase{"ByPortWhereNoDeviceIsNamed", {Record("a", "COM1", "", "", Outcome::Unfinished)}, kHereBare, "a"},
        CutOffCase{"OtherPortWhereNoDeviceIsNamed", {Record("a", "COM2", "", "", Outcome::Unfinished)}, kHereBare, ""},
        // Installed since: whatever left the camera waiting, it was not that attempt.
        CutOffCase{"InstalledSince",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished),
                    Record("b", "COM1", "/dev/ttyUSB0", "", Outcome::Installed)},
                   kHereNoSerial, ""},
        // Attempts that sent no firmware changed nothing in the camera.
        CutOffCase{"NotSentSinceArePassedOver",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished),
                    Record("b", "COM1", "/dev/ttyUSB0", "", Outcome::NotFound, false),
                    Record("c", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished, false),
                    Record("d", "COM1", "/dev/ttyUSB0", "", Outcome::WrongFile, false)},
                   kHereNoSerial, "a"},
        CutOffCase{"NewestOfTwo",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished),
                    Record("b", "COM1", "/dev/ttyUSB0", "", Outcome::Failed)},
                   kHereNoSerial, "b"},
        CutOffCase{"OtherAdaptersAttemptsDoNotCount",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished),
                    Record("b", "COM2", "/dev/ttyUSB1", "", Outcome::Installed)},
                   kHereNoSerial, "a"},
        CutOffCase{"NotTheAttemptUnderWay",
                   {Record("a", "COM1", "/dev/ttyUSB0", "", Outcome::Failed),
                    Record("current", "COM1", "/dev/ttyUSB0", "", Outcome::Unfinished)},
                   kHereNoSerial, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
