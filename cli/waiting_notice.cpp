// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/waiting_notice.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "link/protocol.h"
#include "res/catalogue.h"
#include "workflow/json_line.h"

// Tells the user that the camera is waiting, then looks through the history for the attempt that
// was cut off and adds a line about it. Text and JSON are written side by side, the text
// translated and the JSON message left in its source wording. WaitingNotice calls this from
// Connected, after `next` has had the call.
void TellCameraWaiting(std::ostream& text, std::ostream* json, HistoryStore* history, const AdapterPlace& place,
                       const std::string& currentId) {
  text << res::Tr(kCameraWaitingText) << "\n";
  if (json) {
    *json << JsonLine(Json{{"event", "waiting"},
                           {"port", place.port},
                           {"device", place.device},
                           {"message", kCameraWaitingText}});
  }
  std::vector<HistoryRecord> records;
  std::vector<std::string> warnings;
  // With no history the list stays empty and the search has nothing to find. The warnings are
  // collected because the call wants them, but they are not shown here.
  if (history) ReadHistory(*history, records, warnings);
  if (const std::optional<HistoryRecord> earlier = CutOffAttempt(records, place, currentId)) {
    const UpdateAttempt& a = earlier->attempt;
    // The device is put in brackets after the port, and the brackets go too when the record names
    // no device.
    text << res::Filled(res::Tr("Earlier update: %s on %s%s, %s at block %s of %s."),
                        {earlier->when, a.port, earlier->device.empty() ? "" : " (" + earlier->device + ")",
                         res::Tr(OutcomeName(a.outcome)), std::to_string(a.blocksAcknowledged),
                         std::to_string(protocol::kFirmwareBlocks)})
         << "\n";
    if (json) {
      Json line{{"event", "earlier_attempt"}};
      AddRecordMembers(line, *earlier);
      *json << JsonLine(line);
    }
  }
  text << std::flush;
  if (json) *json << std::flush;
}

// `next`, `store` and `text` are held by reference and must outlive this object; `json` may be
// null.
WaitingNotice::WaitingNotice(UpdateRecorder& next, HistoryStore& store, std::ostream& text, std::ostream* json,
                             std::function<AdapterPlace(const std::string&)> placeOf)
    : next(next), store(store), text(text), json(json), placeOf(std::move(placeOf)) {}

void WaitingNotice::Connected(const UpdateAttempt& a) {
  next.Connected(a);
  if (!a.cameraWaiting) return;
  // Without a `placeOf` the place holds the port alone, its other two fields empty.
  TellCameraWaiting(text, json, &store, placeOf ? placeOf(a.port) : AdapterPlace{a.port, "", ""}, a.id);
}
