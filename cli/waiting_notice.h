// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <ostream>
#include <string>

#include "res/catalogue.h"
#include "workflow/update_attempt.h"
#include "workflow/update_history.h"
#include "workflow/update_recorder.h"

class HistoryStore;

// What the terminal program says when a camera answers the handshake at
// once: it is waiting for firmware, because an update was cut off. The
// line, then (when the history has it) the attempt that left it so: when it
// was and at which block it stopped.
inline constexpr const char* kCameraWaitingText =
    N_("The camera is waiting for firmware: an earlier update did not finish.");

// Says it on `text`, and with `json` as the `waiting` line and, when found,
// the `earlier_attempt` line. `currentId` is the attempt under way (none for
// `info`), whose own records are not an earlier attempt. Without a history,
// or one that cannot be read, the earlier attempt is left out.
void TellCameraWaiting(std::ostream& text, std::ostream* json, HistoryStore* history, const AdapterPlace& place,
                       const std::string& currentId);

// Passes every call on to `next`, and after a camera that answered at once
// has been reported connected says so (TellCameraWaiting).
class WaitingNotice final : public UpdateRecorder {
 public:
  WaitingNotice(UpdateRecorder& next, HistoryStore& store, std::ostream& text, std::ostream* json,
                std::function<AdapterPlace(const std::string& port)> placeOf);
  void Started(const UpdateAttempt& a) override { next.Started(a); }
  void Connected(const UpdateAttempt& a) override;
  void FileChecked(const UpdateAttempt& a) override { next.FileChecked(a); }
  void Progress(const UpdateAttempt& a, int kind, int percent) override { next.Progress(a, kind, percent); }
  void Finished(const UpdateAttempt& a) override { next.Finished(a); }

 private:
  UpdateRecorder& next;
  HistoryStore& store;
  std::ostream& text;
  std::ostream* json;
  std::function<AdapterPlace(const std::string&)> placeOf;
};
