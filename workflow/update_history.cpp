// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/update_history.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "camera/camera_link.h"
#include "workflow/history_store.h"

namespace {

// "0x1234" -> 0x1234; -1 for anything else.
int32_t ParseHex4(const std::string& text) {
  // The fixed length keeps the result within 0..0xFFFF, so -1 cannot be a value that was read.
  // Empty text fails here too.
  if (text.size() != 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return -1;
  int32_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return -1;
    // "0x1A2B" grows as 1, 26, 418, 6699.
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

// Splits off the day, then takes hours, minutes and seconds out of the rest, which leaves the
// milliseconds.
std::string Iso8601Utc(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch());
  // floor rounds down even before 1970, so rest is never negative: -1 ms falls on 1969-12-31 with
  // 23:59:59.999 left.
  const sys_days day = floor<days>(sys_time<milliseconds>(ms));
  const year_month_day date(day);
  auto rest = ms - duration_cast<milliseconds>(day.time_since_epoch());
  const auto h = duration_cast<hours>(rest);
  rest -= h;
  const auto m = duration_cast<minutes>(rest);
  rest -= m;
  const auto s = duration_cast<seconds>(rest);
  rest -= s;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(h.count()),
                static_cast<int>(m.count()), static_cast<int>(s.count()), static_cast<int>(rest.count()));
  return text;
}

UpdateHistory::UpdateHistory(HistoryStore& store, ProgramIdentity program,
                             std::function<void(const std::string&)> warn)
    : store(store), program(std::move(program)), warn(std::move(warn)) {}

// Each line carries the whole attempt as it stands, not just what changed, so a reader needs only
// the last line of an id.
std::string UpdateHistory::RecordLine(const UpdateAttempt& a) {
  // Looked up once a port: the records of the transfer need no system calls
  // beyond their own.
  if (lookedUp != a.port) {
    lookedUp = a.port;
    // An empty port, or a lookup function that was not supplied, leaves the text empty.
    device = a.port.empty() || !program.deviceOf ? "" : program.deviceOf(a.port);
    serial = a.port.empty() || !program.serialOf ? "" : program.serialOf(a.port);
  }
  Json line = Json::object();
  AddRecordMembers(line, HistoryRecord{Iso8601Utc(a.started), program.name, program.version, device, serial, a});
  return JsonLine(line);
}

// RecordFromJson reads these same member names back, so change the two together. fileChecked,
// fileSha256 and fileProblem are not written.
void AddRecordMembers(Json& line, const HistoryRecord& r) {
  const UpdateAttempt& a = r.attempt;
  line["when"] = r.when;
  line["attempt"] = a.id;
  line["program"] = r.program;
  line["program_version"] = r.programVersion;
  line["port_chosen"] = a.portChosen;
  line["port"] = a.port;
  line["device"] = r.device;
  line["serial"] = r.serial;
  line["camera_waiting"] = a.cameraWaiting;
  line["camera_id"] = a.cameraId;
  line["camera_version"] = a.cameraVersion;
  line["file"] = a.filePath;
  line["file_version"] = a.fileVersion;
  // The sign is tested before the cast, which would turn -1 into 0xFFFF. An attempt without a
  // check value gets a JSON null.
  line["check_value"] = a.checkValue >= 0 ? Json(CheckValueText(static_cast<uint16_t>(a.checkValue))) : Json();
  line["download_started"] = a.downloadStarted;
  line["outcome"] = OutcomeName(a.outcome);
  line["message"] = a.message;
  line["blocks_acknowledged"] = a.blocksAcknowledged;
  line["duration_ms"] = a.durationMs;
}

void UpdateHistory::Write(const UpdateAttempt& attempt) {
  std::string why;
  // Append comes first in the condition, so each step is tried even after an earlier one failed;
  // warnedFor only holds back a second warning for the same attempt.
  if (store.Append(RecordLine(attempt), why) || warnedFor == attempt.id) return;
  warnedFor = attempt.id;
  if (warn) warn("Warning: this update could not be added to the history " + store.Location() + ": " + why);
}

void UpdateHistory::Started(const UpdateAttempt& attempt) {
  // A count left from the previous run would hold back this run's progress records.
  blocksRecorded = 0;
  Write(attempt);
}

void UpdateHistory::Connected(const UpdateAttempt& attempt) { Write(attempt); }

void UpdateHistory::FileChecked(const UpdateAttempt& attempt) { Write(attempt); }

void UpdateHistory::Progress(const UpdateAttempt& attempt, int kind, int) {
  // The start is recorded whatever the count. After that the distance is measured from the last
  // record, not in fixed multiples: a record made at block 10 puts the next at 10 +
  // kBlocksPerRecord or later.
  const bool due = kind == ReportStart ||
                   (kind == ReportProgress && attempt.blocksAcknowledged >= blocksRecorded + kBlocksPerRecord);
  if (!due) return;
  blocksRecorded = attempt.blocksAcknowledged;
  Write(attempt);
}

// Read back, this line takes the place of the attempt's earlier ones.
void UpdateHistory::Finished(const UpdateAttempt& attempt) { Write(attempt); }

// Only "when" and "outcome" are required; the other members fall back to empty, false, 0 or -1. On
// failure r is left as it was and why names the missing member.
bool RecordFromJson(const Json& o, HistoryRecord& r, std::string& why) {
  for (const char* key : {"when", "outcome"}) {
    if (!JsonTextMember(o, key)) {
      why = std::string("expected the text member \"") + key + "\"";
      return false;
    }
  }
  const auto text = [&o](const char* key) { return JsonTextMember(o, key).value_or(""); };
  // Clears what the caller's record held before. attempt.started keeps its default, as the time is
  // kept only as text in r.when.
  r = HistoryRecord{};
  r.when = text("when");
  r.program = text("program");
  r.programVersion = text("program_version");
  r.device = text("device");
  r.serial = text("serial");
  UpdateAttempt& a = r.attempt;
  a.id = text("attempt");
  a.cameraWaiting = JsonFlagMember(o, "camera_waiting").value_or(false);
  a.downloadStarted = JsonFlagMember(o, "download_started").value_or(false);
  a.portChosen = text("port_chosen");
  a.port = text("port");
  a.cameraId = text("camera_id");
  a.cameraVersion = text("camera_version");
  a.filePath = text("file");
  a.fileVersion = text("file_version");
  a.checkValue = ParseHex4(text("check_value"));
  // Derived, because a check value exists only for a file that passed its checks.
  a.fileChecked = a.checkValue >= 0;
  // An unfamiliar name becomes Unknown and does not make the record fail.
  a.outcome = OutcomeFromName(text("outcome"));
  a.message = text("message");
  a.blocksAcknowledged = static_cast<int32_t>(JsonNumberMember(o, "blocks_acknowledged").value_or(0));
  a.durationMs = static_cast<uint32_t>(JsonNumberMember(o, "duration_ms").value_or(0));
  return true;
}

// Gives one record per attempt id, holding its last readable line. False means the store could not
// be read; damaged lines only add warnings and the rest still counts.
bool ReadHistory(HistoryStore& store, std::vector<HistoryRecord>& records, std::vector<std::string>& warnings) {
  std::string text, why;
  if (!store.ReadAll(text, why)) {
    warnings.push_back("Cannot read the history " + store.Location() + ": " + why);
    return false;
  }
  std::map<std::string, size_t> attemptAt;  // id -> its place in `records`
  size_t start = 0;
  // Empty lines are counted too, so the number in a warning is the line's place in the text.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    const bool cut = end == std::string::npos;
    if (cut) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    Json object;
    HistoryRecord record;
    // The condition below stops at cut without parsing, so the reason has to be set here.
    if (cut) why = "the line has no end (a write was cut short)";
    if (cut || !ParseJsonLine(line, object, why) || !RecordFromJson(object, record, why)) {
      warnings.push_back(store.Location() + ":" + std::to_string(number) + ": damaged record skipped (" + why + ")");
      continue;
    }
    const std::string& id = record.attempt.id;
    // Without an id nothing ties the line to others, so it stays a record of its own.
    if (id.empty()) {
      records.push_back(std::move(record));
    } else if (const auto [at, fresh] = attemptAt.try_emplace(id, records.size()); fresh) {
      records.push_back(std::move(record));
    } else {
      // Replacing in place keeps the attempts in the order they first appear, which
      // CutOffAttempt's backward walk relies on.
      records[at->second] = std::move(record);  // a later step of the same attempt
    }
  }
  return true;
}

// The first mark that both sides have decides alone, from serial to device to port. Two different
// serials mean two adapters even on the same port; an empty port matches nothing.
bool SameAdapter(const HistoryRecord& record, const AdapterPlace& place) {
  if (!record.serial.empty() && !place.serial.empty()) return record.serial == place.serial;
  if (!record.device.empty() && !place.device.empty()) return record.device == place.device;
  return !record.attempt.port.empty() && record.attempt.port == place.port;
}

// Walks from the newest attempt back. The first one at this adapter that got as far as sending
// decides: installed gives none, any other outcome gives that record.
std::optional<HistoryRecord> CutOffAttempt(const std::vector<HistoryRecord>& records, const AdapterPlace& place,
                                           const std::string& currentId) {
  using Outcome = UpdateAttempt::Outcome;
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    const UpdateAttempt& a = r->attempt;
    // The running attempt may already be in the history. Records without an id are not skipped,
    // even when currentId is empty.
    if (!a.id.empty() && a.id == currentId) continue;
    if (!SameAdapter(*r, place)) continue;
    // Records from before the member was written: only a download fails
    // or installs.
    const bool sent = a.downloadStarted || a.outcome == Outcome::Failed || a.outcome == Outcome::Installed;
    // An attempt that sent nothing does not hide an older one: a failed download followed by a
    // cancelled file choice still returns the failed download.
    if (!sent) continue;
    if (a.outcome == Outcome::Installed) return std::nullopt;
    return *r;
  }
  return std::nullopt;
}
