// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/sim_record.h"

#include <cstdio>

#include "sim/camera_protocol.h"

bool SimRecord::AllBlocks() const {
  return blocksStored == camera_protocol::kFirmwareBlocks && blocksInOrder;
}

std::string SimRecord::Outcome() const {
  if (!downloadBegun) return "none";
  if (checkValueReceived && !checkMatched) return "failed";
  if (endCompleted) return checkMatched && AllBlocks() ? "installed" : "failed";
  return "incomplete";
}

namespace {

class JsonWriter {
 public:
  void Key(const char* key) {
    if (!first) text += ',';
    first = false;
    text += '"';
    text += key;
    text += "\":";
  }
  void Int(const char* key, int64_t v) {
    Key(key);
    text += std::to_string(v);
  }
  void UInt(const char* key, uint64_t v) {
    Key(key);
    text += std::to_string(v);
  }
  void Bool(const char* key, bool v) {
    Key(key);
    text += v ? "true" : "false";
  }
  void String(const char* key, const std::string& v) {
    Key(key);
    text += '"';
    for (char c : v) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  void Raw(const char* key, const std::string& v) {
    Key(key);
    text += v;
  }
  std::string Finish() { return "{" + text + "}"; }

 private:
  std::string text;
  bool first = true;
};

}  // namespace

std::string SummaryJson(const SimRecord& r) {
  JsonWriter w;
  w.String("outcome", r.Outcome());
  w.String("mode", r.updateMode ? "update" : "ordinary");
  w.UInt("camera_baud", r.cameraBaud);
  JsonWriter commands;
  int total = 0;
  for (const auto& [op, count] : r.commands) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", op);
    commands.Int(name, count);
    total += count;
  }
  w.Raw("commands", commands.Finish());
  w.Int("commands_total", total);
  w.Int("handshakes", r.handshakes);
  w.Int("handshakes_acknowledged", r.handshakesAcknowledged);
  w.Int("status_packets", r.statusPacketsSent);
  w.Int("status_resends", r.statusResends);
  w.Int("host_packets", r.hostPackets);
  w.Int("bad_host_packets", r.badHostPackets);
  w.Int("resend_requests", r.resendRequests);
  w.Int("gaps_checked", r.gapsChecked);
  w.Int("gap_violations", r.gapViolations);
  w.Int("min_gap_us", r.minGapUs);
  w.Int("gap_total_us", r.gapTotalUs);
  w.Int("transfer_gaps_checked", r.transferGapsChecked);
  w.Int("transfer_min_gap_us", r.transferMinGapUs);
  w.Int("transfer_gap_total_us", r.transferGapTotalUs);
  w.UInt("dropped_bytes", r.droppedBytes);
  w.UInt("host_bytes", r.hostBytes);
  w.UInt("camera_bytes", r.cameraBytes);
  w.UInt("host_line_us", r.hostLineUs);
  w.UInt("camera_line_us", r.cameraLineUs);
  w.UInt("camera_delay_us", r.cameraDelayUs);
  w.UInt("first_byte_us", r.firstByteUs);
  w.UInt("last_byte_us", r.lastByteUs);
  w.UInt("late_write_total_us", r.lateWriteTotalUs);
  w.UInt("late_write_max_us", r.lateWriteMaxUs);
  w.Int("speed_changes", r.speedChanges);
  w.Bool("download_begun", r.downloadBegun);
  w.Int("blocks_accepted", r.blocksAccepted);
  w.Int("blocks_stored", r.blocksStored);
  w.Bool("blocks_in_order", r.blocksInOrder);
  w.Int("repeated_blocks", r.repeatedBlocks);
  w.Int("last_block", r.lastBlock);
  w.Bool("check_value_received", r.checkValueReceived);
  w.UInt("check_value", r.checkValue);
  w.UInt("image_checksum", r.imageChecksum);
  w.Bool("check_matched", r.checkMatched);
  w.Bool("end_completed", r.endCompleted);
  w.Bool("stopped", r.stopped);
  return w.Finish();
}
