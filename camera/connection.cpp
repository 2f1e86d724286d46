// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "camera/camera_link.h"
#include "link/clock.h"
#include "link/duration.h"

namespace {

void Pause(protocol::milliseconds duration) { PauseMs(ToMs(duration)); }

}  // namespace

void CameraLink::RequestCameraSpeed(int code) {
  ClearCommand();
  commandBlock[0] = protocol::kOpSpeed;
  if (!protocol::IsSpeedCode(code)) {
    linkResult = LinkResult::BadArgument;
    return;
  }
  commandBlock[2] = protocol::kSpeedDigits[code][0];
  commandBlock[3] = protocol::kSpeedDigits[code][1];

  // Acceptance only, up to attemptsPerCommand blocks of 3000 ms each. The
  // camera switches right after its acceptance byte and sends no completion,
  // so the exchange ends here.
  if (SendCommand() != LinkResult::Ok) {
    linkResult = LinkResult::CameraUnavailable;
    return;
  }
  linkResult = LinkResult::Ok;
  MarkExchange();
}

void CameraLink::ChangeSpeed(int code) {
  RequestCameraSpeed(code);
  if (linkResult != LinkResult::Ok) return;
  MarkExchange();

  // The camera already runs at the new speed: follow it at once.
  const LinkResult hostResult = SetHostSpeed(code);
  linkResult = hostResult;
  if (hostResult == LinkResult::Ok) {
    cameraSpeedCode = code;
    return;
  }

  // The host cannot follow: ask the camera back to the speed the host still
  // runs at. Going up, the command goes first; going down, the host's
  // settings are applied again first. The failed change is the outcome:
  // these only try to leave both ends at one speed, and a host that refuses
  // again stays where it is.
  const int current = hostSpeedCode;
  if (code > current) {
    RequestCameraSpeed(current);
    static_cast<void>(SetHostSpeed(current));
  } else {
    static_cast<void>(SetHostSpeed(current));
    RequestCameraSpeed(current);
  }
  MarkExchange();
  linkResult = hostResult;
}

void CameraLink::QueryStatusRecovering() {
  const auto linkFlagSet = [this] { return statusBlock[status_byte::kLinkFlag] != 0; };

  // Probe with a single transmission of the block: a silent camera should
  // reach the recovery quickly.
  attemptsPerCommand = 0;
  if (QueryStatus() == LinkResult::Ok) {
    const uint8_t state = statusBlock[status_byte::kStateCode];
    if (state != protocol::kStateOrdinary && state != protocol::kStateUpdate) {
      linkResult = LinkResult::CameraUnavailable;
      return;
    }
    Pause(protocol::kStatusSettle);
    attemptsPerCommand = protocol::kAttemptsPerCommand;
    if (linkFlagSet() || targetSpeedCode == cameraSpeedCode) return;

    ChangeSpeed(targetSpeedCode);
    if (linkResult != LinkResult::Ok) return;
    Pause(protocol::kSpeedSettle);
    if (QueryStatus() != LinkResult::Ok) return;
    Pause(protocol::kStatusSettle);
    attemptsPerCommand = protocol::kAttemptsPerCommand;
    return;
  }

  // No valid answer. While the camera reports a link of its own (the flag),
  // the line is left alone: no break and no change of the host speed.
  Pause(protocol::kRecoveryStart);
  constexpr int kPasses = 2;
  for (int pass = 1; pass <= kPasses; ++pass) {
    const bool resetLine = pass == kPasses;
    if (resetLine && !linkFlagSet()) {
      // A break resets a camera stuck at another speed back to 9600. The
      // recovery keeps its order and timing whether or not the driver sent
      // it: the query below is what tells whether the camera answers, and a
      // refused break is already on record with the device's reason (trace,
      // the terminal program's explanation).
      Pause(protocol::kRecoveryPreBreak);
      static_cast<void>(SetBreak(0));
      Pause(protocol::kRecoveryBreak);
      // Host back to 9600, then 2000 ms for the camera, also after a refusal.
      static_cast<void>(SetBreak(1));
      Pause(protocol::kRecoveryPostBreak);
      PurgeQueues(0);
    }
    attemptsPerCommand = 0;
    if (resetLine && !linkFlagSet()) {
      // The query below tells whether the line works at 9600.
      static_cast<void>(SetHostSpeed(protocol::kMinSpeedCode));
      Pause(protocol::kRecoveryHostSettle);
    }

    if (QueryStatus() != LinkResult::Ok) continue;
    attemptsPerCommand = protocol::kAttemptsPerCommand;
    if (linkFlagSet()) return;

    linkResult = LinkResult::Ok;
    ChangeSpeed(targetSpeedCode);
    if (linkResult != LinkResult::Ok) continue;
    Pause(protocol::kRecoverySpeedSettle);
    if (QueryStatus() == LinkResult::Ok) {
      Pause(protocol::kStatusSettle);
      attemptsPerCommand = protocol::kAttemptsPerCommand;
      return;
    }
  }

  if (!linkFlagSet()) {
    // Giving up either way: the host goes back to 9600 if it can.
    static_cast<void>(SetHostSpeed(protocol::kMinSpeedCode));
    cameraSpeedCode = protocol::kMinSpeedCode;
  }
  linkResult = LinkResult::CameraUnavailable;
}

LinkResult CameraLink::ReadSummary(StatusSummary* summary) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  QueryStatusRecovering();
  if (linkResult == LinkResult::Ok && summary != nullptr) DecodeSummary(summary);
  return PublishResult();
}

LinkResult CameraLink::ReadIdentification(CameraIdentity* identification) {
  userResult = 0;
  linkResult = LinkResult::Ok;
  QueryStatusRecovering();
  if (linkResult == LinkResult::Ok && identification != nullptr)
    DecodeIdentification(identification);
  return PublishResult();
}

void CameraLink::Handshake() {
  userResult = 0;
  linkResult = LinkResult::Ok;
  if (!PortOpen()) {
    linkResult = LinkResult::PortError;
    return;
  }
  PurgeQueues(2);

  // The request goes out raw: no command block, no gap after the last exchange.
  std::memcpy(transmitBuffer.get(), protocol::kHandshakeRequest, protocol::kHandshakeSize);
  transmitCount = protocol::kHandshakeSize;
  LinkResult result = WriteOut(ToMs(protocol::kWriteBudget));
  if (result != LinkResult::Ok) {
    linkResult = result;
    return;
  }

  // All 12 reply bytes within 2000 ms (30 ms between bytes); fewer is NoResponse.
  expectedCount = protocol::kHandshakeSize;
  result = ReadIn(ToMs(protocol::kHandshakeReadTimeout));
  if (result != LinkResult::Ok) {
    linkResult = result;
    return;
  }
  if (std::memcmp(receptionBuffer.get(), protocol::kHandshakeReply, protocol::kHandshakeSize) != 0) {
    linkResult = LinkResult::Rejected;
    return;
  }
  linkResult = SendControlByte(protocol::kAccept);
  Pause(protocol::kHandshakeSettle);
}

void CameraLink::EnterUpdateMode() {
  userResult = 0;
  linkResult = LinkResult::Ok;
  ClearCommand();
  commandBlock[0] = protocol::kOpUpdateMode;
  linkResult = SendCommand();
  if (linkResult != LinkResult::Ok) return;
  // 3000 ms per completion byte, renewed by each busy byte.
  linkResult = AwaitCompletion(ToMs(protocol::kCompletionTimeout));
}

LinkResult CameraLink::Connect(int32_t portIndex, int32_t targetSpeed, StatusSummary* summary,
                               CameraIdentity* identification, int32_t* answeredAtOnce) {
  statusBlock[status_byte::kLinkFlag] = 0;  // nothing has answered yet
  linkResult = LinkResult::Ok;

  bool handshakeAnswered = false;
  const bool named = portIndex >= protocol::kFirstPort && portIndex <= protocol::kLastPort;
  if (named && !searchNamedPort) {
    linkResult = OpenPort(portIndex);
  } else if (named || portIndex == 0) {
    const int32_t first = named ? portIndex : protocol::kFirstPort;
    const int32_t last = named ? portIndex : protocol::kLastPort;
    bool found = false;
    for (int n = first; n <= last && !found && !StopHolds(); ++n) {
      const LinkResult opened = OpenPort(n);
      if (opened != LinkResult::Ok) {
        linkResult = opened;
        continue;
      }
      constexpr int kTries = 2;
      for (int attempt = 1; attempt <= kTries && !found; ++attempt) {
        if (attempt > 1) {
          linkResult = LinkResult::Ok;
          Pause(protocol::kScanRetryPause);
        }
        // A camera in update mode answers the handshake...
        Handshake();
        if (linkResult == LinkResult::Ok) {
          Pause(protocol::kConnectStepPause);
          handshakeAnswered = true;
          found = true;
          break;
        }
        // ...one in its ordinary mode accepts a speed command.
        linkResult = LinkResult::Ok;
        Pause(protocol::kScanRetryPause);
        ChangeSpeed(protocol::kMinSpeedCode);
        if (linkResult == LinkResult::Ok) found = true;
      }
      if (!found) static_cast<void>(ClosePort());  // always Ok; linkResult keeps this port's failure
    }
  } else {
    linkResult = LinkResult::BadArgument;
  }

  if (linkResult != LinkResult::Ok) return PublishResult();  // no port is open

  if (!handshakeAnswered) Handshake();
  bool atOnce = true;
  if (linkResult != LinkResult::Ok) {
    // Ordinary mode: identify the camera, then switch it to update mode.
    atOnce = false;
    linkResult = LinkResult::Ok;
    targetSpeedCode = cameraSpeedCode;  // read without a speed change unless recovering
    Pause(protocol::kConnectStepPause);
    [&] {
      LinkResult read = ReadSummary(summary);
      if (read != LinkResult::Ok) {
        linkResult = read;
        return;
      }
      Pause(protocol::kConnectStepPause);
      read = ReadIdentification(identification);
      if (read != LinkResult::Ok) {
        linkResult = read;
        return;
      }
      Pause(protocol::kConnectStepPause);
      EnterUpdateMode();
      if (linkResult != LinkResult::Ok) return;
      Pause(protocol::kUpdateModeSettle);
      Handshake();
    }();
  }
  Pause(protocol::kConnectStepPause);

  if (linkResult != LinkResult::Ok) {
    static_cast<void>(ClosePort());  // always Ok
    return PublishResult();
  }

  ChangeSpeed(targetSpeed);
  if (linkResult != LinkResult::Ok) {
    const LinkResult failure = linkResult;
    ChangeSpeed(protocol::kMinSpeedCode);  // ask both ends back to 9600
    linkResult = failure;
    static_cast<void>(ClosePort());  // always Ok
    return PublishResult();
  }
  if (answeredAtOnce != nullptr) *answeredAtOnce = atOnce ? 1 : 0;
  return PublishResult();
}
