// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/sim_record.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim/camera_protocol.h"

// Boils one session's counters down to a verdict and a single line of JSON. SummaryJson() asks
// Outcome() for the verdict, and Outcome() leans on AllBlocks() for its last step. All three just
// read the record, so they can run in mid-session, where a download with no mismatch and no
// completed end reads as "incomplete".
bool SimRecord::AllBlocks() const {
  // The count alone would also pass a full set that arrived out of order.
  return blocksStored == camera_protocol::kFirmwareBlocks && blocksInOrder;
}

std::string SimRecord::Outcome() const {
  if (!downloadBegun) return "none";
  // Tested before the end command: a mismatch settles the outcome even if the end never follows.
  if (checkValueReceived && !checkMatched) return "failed";
  // An end that completes while checkMatched is still false counts as "failed", and so does one
  // with a block missing.
  if (endCompleted) return checkMatched && AllBlocks() ? "installed" : "failed";
  return "incomplete";
}


std::string SummaryJson(const SimRecord& r) {
  // ordered_json keeps insertion order; the plain json type would sort the keys.
  nlohmann::ordered_json commands = nlohmann::ordered_json::object();
  int total = 0;
  for (const auto& [op, count] : r.commands) {
    // "0x7F" and its NUL need 5 bytes.
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", op);
    commands[name] = count;
    total += count;
  }
  // Pairs that all start with a string make nlohmann build an object, not an array of arrays.
  const nlohmann::ordered_json summary = {
      {"outcome", r.Outcome()},
      {"mode", r.updateMode ? "update" : "ordinary"},
      {"camera_baud", r.cameraBaud},
      {"commands", commands},
      {"commands_total", total},
      {"handshakes", r.handshakes},
      {"handshakes_acknowledged", r.handshakesAcknowledged},
      {"status_packets", r.statusPacketsSent},
      {"status_resends", r.statusResends},
      {"host_packets", r.hostPackets},
      {"bad_host_packets", r.badHostPackets},
      {"resend_requests", r.resendRequests},
      {"gaps_checked", r.gapsChecked},
      {"gap_violations", r.gapViolations},
      {"min_gap_us", r.minGapUs},
      {"gap_total_us", r.gapTotalUs},
      {"transfer_gaps_checked", r.transferGapsChecked},
      {"transfer_min_gap_us", r.transferMinGapUs},
      {"transfer_gap_total_us", r.transferGapTotalUs},
      {"dropped_bytes", r.droppedBytes},
      {"host_bytes", r.hostBytes},
      {"camera_bytes", r.cameraBytes},
      {"host_line_us", r.hostLineUs},
      {"camera_line_us", r.cameraLineUs},
      {"camera_delay_us", r.cameraDelayUs},
      {"first_byte_us", r.firstByteUs},
      {"last_byte_us", r.lastByteUs},
      {"late_write_total_us", r.lateWriteTotalUs},
      {"late_write_max_us", r.lateWriteMaxUs},
      {"speed_changes", r.speedChanges},
      {"download_begun", r.downloadBegun},
      {"blocks_accepted", r.blocksAccepted},
      {"blocks_stored", r.blocksStored},
      {"blocks_in_order", r.blocksInOrder},
      {"repeated_blocks", r.repeatedBlocks},
      {"last_block", r.lastBlock},
      {"check_value_received", r.checkValueReceived},
      {"check_value", r.checkValue},
      {"image_checksum", r.imageChecksum},
      {"check_matched", r.checkMatched},
      {"end_completed", r.endCompleted},
      {"stopped", r.stopped},
  };
  return summary.dump();
}
