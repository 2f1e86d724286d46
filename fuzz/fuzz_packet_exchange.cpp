// SPDX-License-Identifier: GPL-2.0-or-later
// The packet exchange and the camera commands built on it, fed arbitrary
// camera bytes on the fake line. Besides the sanitizers' checks (no write past
// a buffer), every call must end within the waits the protocol allows it, on
// the virtual clock, and must leave the port as its contract says.
//
// Input: one operation byte, five parameter bytes, then the camera's answers
// as chunks: [length][flags][length bytes]. One chunk is delivered before the
// call and one after each write of the host; flags bits 0-5 delay a chunk by
// 50 ms steps, bit 6 delivers the next chunk straight after this one.
// The time limit of a call is the sum of the waits the protocol gives its
// steps, plus one more wait for every busy byte the camera sent.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "camera/camera_link.h"
#include "fuzz/fuzz_input.h"
#include "link/duration.h"
#include "link/protocol.h"
#include "tests/support/fake_line.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace protocol;

constexpr int kPort = 1;
constexpr uint64_t kDelayStepMs = 50;

// The camera: hands out the input's chunks as the host writes.
class ChunkPeer : public LinePeer {
 public:
  explicit ChunkPeer(FuzzInput& input) : input(input) {}

  void OnHostBytes(FakeLine& line, const std::vector<uint8_t>&, uint64_t atUs, uint32_t) override {
    DeliverNext(line, atUs);
  }

  void DeliverNext(FakeLine& line, uint64_t atUs) {
    bool chained = true;
    while (chained && !input.Empty()) {
      size_t length = input.Byte();
      uint8_t flags = input.Byte();
      size_t got = 0;
      const uint8_t* bytes = input.Take(length, got);
      chained = (flags & 0x40) != 0;
      if (got == 0) continue;
      atUs += (flags & 0x3F) * kDelayStepMs * 1000;
      line.Deliver(kPort, std::vector<uint8_t>(bytes, bytes + got), atUs);
      delivered += got;
      busy += static_cast<uint64_t>(std::count(bytes, bytes + got, kBusy));
    }
  }

  uint64_t delivered = 0;
  uint64_t busy = 0;  // 0xF0 bytes among them: each may restart one wait

 private:
  FuzzInput& input;
};

// Worst cases of the building blocks, from the protocol's waits. A write may
// take its budget plus its line time (at most kWritePerByte a byte).
uint64_t WriteBound(uint64_t bytes) { return ToMs(kWriteBudget) + bytes * (ToMs(kWritePerByte) + 1); }
uint64_t ControlByteBound() { return WriteBound(1); }
uint64_t CommandBound(int attempts) {
  uint64_t n = static_cast<uint64_t>(std::max(attempts, 1));
  return ToMs(kCommandGap) + n * (WriteBound(kCommandBlockSize) + ToMs(kReplyTimeout) + ToMs(kNotReadyPause));
}
uint64_t PacketReceiveBound(bool leadIn, uint64_t size) {
  uint64_t attempt = ToMs(kPacketReadTimeout) + size * ToMs(kReadInterval) + ToMs(kDrainPause) + ControlByteBound();
  return (leadIn ? ToMs(kReplyTimeout) : 0) + kPacketAttempts * attempt;
}
uint64_t ReceiveDataBound(bool leadIn, uint64_t length, uint64_t size) {
  uint64_t packets = (length + size - 2) / (size - 1);
  return packets * PacketReceiveBound(leadIn, size);
}
uint64_t SendPacketBound(uint64_t size) {
  return kPacketAttempts * (WriteBound(size) + ToMs(kReplyTimeout));
}
uint64_t QueryBound() {
  return CommandBound(kAttemptsPerCommand) + ReceiveDataBound(true, kStatusBlockSize, kPacketSize) +
         ToMs(kCompletionTimeout);
}
uint64_t SpeedChangeBound() { return 2 * CommandBound(kAttemptsPerCommand) + 10; }
uint64_t HandshakeBound() {
  return WriteBound(kHandshakeSize) + ToMs(kHandshakeReadTimeout) + kHandshakeSize * ToMs(kReadInterval) +
         ControlByteBound() + ToMs(kHandshakeSettle);
}
uint64_t RecoveringQueryBound() {
  // A first query, its speed change and second query; else the pause before
  // the recovery and its two passes (break, 9600, query, speed, query).
  uint64_t first = QueryBound() + 10 + SpeedChangeBound() + 400 + QueryBound() + 10;
  uint64_t pass = 100 + 350 + ToMs(kBreakRecovery) + 100 + 200 + QueryBound() + SpeedChangeBound() + 200 +
                  QueryBound() + 10;
  return first + 1500 + 2 * pass;
}
uint64_t OpenBound() { return ToMs(kOpenSettle) + 50; }
uint64_t ConnectBound(bool scan) {
  uint64_t find = OpenBound();
  if (scan) find += 2 * (HandshakeBound() + 1000 + SpeedChangeBound()) + 100;
  return find + HandshakeBound() + 100 + RecoveringQueryBound() + 100 + RecoveringQueryBound() + 100 +
         CommandBound(kAttemptsPerCommand) + ToMs(kCompletionTimeout) + 500 + HandshakeBound() + 100 +
         2 * SpeedChangeBound();
}
uint64_t SingleCommandBound(uint64_t completion) { return CommandBound(kAttemptsPerCommand) + completion; }
uint64_t BlockBound() { return SingleCommandBound(ToMs(kCompletionTimeout)) + SendPacketBound(kPacketSize); }

enum Op : uint8_t {
  kSendCommand,
  kAwaitReply,
  kAwaitCompletion,
  kReceiveData,
  kSendDataPacket,
  kControlByte,
  kCommandWithData,
  kQueryStatus,
  kHandshake,
  kChangeSpeed,
  kRecoveringQuery,
  kConnect,
  kBeginDownload,
  kFirmwareBlock,
  kChecksumAndEnd,
  kDisconnect,
  kDownload,
  kOpCount
};

const uint8_t* Image() {
  static const std::unique_ptr<uint8_t[]> image = [] {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[kFirmwareImageSize]);
    for (size_t i = 0; i < kFirmwareImageSize; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
  }();
  return image.get();
}

void CheckUserResult(const CameraLink& link) {
  int code = link.GetUserResult();
  if (code != 0 && (code < -1022 || code > -1000)) FuzzFail("user result in 0, -1000..-1022", -1000, code);
}

void CheckClosed(const CameraLink& link, FakeLine& line, const char* what) {
  if (link.PortOpen() || line.IsOpen(kPort)) FuzzFail(what, 0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const Op op = static_cast<Op>(input.Byte() % kOpCount);
  const uint8_t a = input.Byte();
  const uint16_t b = input.Word();
  const uint16_t c = input.Word();

  VirtualClock clock;
  FakeLine line(clock);
  ChunkPeer peer(input);
  line.AttachPeer(kPort, &peer);
  CameraLink link(line);

  const bool needsOpenPort = op != kConnect;
  if (needsOpenPort) {
    if (link.OpenPort(kPort) != LinkResult::Ok) FuzzFail("OpenPort on a present fake port", 0, 1);
    int code = 1 + a % kMaxSpeedCode;
    if (op < kQueryStatus && link.SetHostSpeed(code) != LinkResult::Ok) FuzzFail("SetHostSpeed", 0, 1);
  }
  // Connect opens the port itself: its camera speaks only after a write.
  if (needsOpenPort) peer.DeliverNext(line, clock.NowUs());

  const uint64_t startUs = clock.NowUs();
  uint64_t boundMs = 0;
  uint64_t perByteMs = ToMs(kReplyTimeout);
  LinkResult got = LinkResult::Ok;  // the call's result, for the trace

  switch (op) {
    case kSendCommand: {
      link.attemptsPerCommand = static_cast<int16_t>(a % 5);
      link.ClearCommand();
      link.commandBlock[0] = static_cast<uint8_t>(b);
      boundMs = CommandBound(link.attemptsPerCommand);
      got = link.SendCommand();
      break;
    }
    case kAwaitReply:
      boundMs = ToMs(kReplyTimeout);
      if (a & 1)
        got = link.AwaitReply(kPacketOk, kPacketResend);
      else
        got = link.AwaitReply(kAccept, kRefuse);
      break;
    case kAwaitCompletion: {
      uint32_t timeout = (a & 1) ? ToMs(kBeginDownloadTimeout) : ToMs(kCompletionTimeout);
      perByteMs = timeout;
      boundMs = timeout;
      got = link.AwaitCompletion(timeout);
      break;
    }
    case kReceiveData:
    case kCommandWithData: {
      const bool leadIn = (a & 0x80) != 0;
      const int32_t length = 1 + b % 600;
      const int16_t packet = static_cast<int16_t>(2 + c % (kBufferSize - 1));
      std::unique_ptr<uint8_t[]> destination(new uint8_t[length]);
      link.leadInExpected = leadIn;
      if (op == kCommandWithData) {
        link.ClearCommand();
        link.commandBlock[0] = kOpStatus;
        boundMs = CommandBound(kAttemptsPerCommand) + ReceiveDataBound(leadIn, length, packet) +
                  ToMs(kCompletionTimeout);
        got = link.SendCommand();
        if (got == LinkResult::Ok) got = link.ReceiveData(destination.get(), length, packet);
        if (got == LinkResult::Ok) got = link.AwaitCompletion(ToMs(kCompletionTimeout));
      } else {
        boundMs = ReceiveDataBound(leadIn, length, packet);
        got = link.ReceiveData(destination.get(), length, packet);
      }
      link.leadInExpected = false;
      break;
    }
    case kSendDataPacket: {
      const int16_t packet = static_cast<int16_t>(2 + b % (kBufferSize - 1));
      std::unique_ptr<uint8_t[]> source(new uint8_t[packet - 1]);
      for (int i = 0; i < packet - 1; ++i) source[i] = static_cast<uint8_t>(i ^ a);
      boundMs = SendPacketBound(packet);
      got = link.SendDataPacket(source.get(), packet);
      break;
    }
    case kControlByte:
      boundMs = ControlByteBound();
      got = link.SendControlByte(a);
      break;
    case kQueryStatus:
      boundMs = QueryBound();
      got = link.QueryStatus();
      if (link.leadInExpected) FuzzFail("lead-in flag cleared after the status query", 0, 1);
      break;
    case kHandshake:
      boundMs = HandshakeBound();
      link.Handshake();
      got = link.linkResult;
      break;
    case kChangeSpeed:
      boundMs = SpeedChangeBound();
      link.ChangeSpeed(a % 7);
      got = link.linkResult;
      break;
    case kRecoveringQuery:
      link.targetSpeedCode = 1 + a % kMaxSpeedCode;
      boundMs = RecoveringQueryBound();
      link.QueryStatusRecovering();
      got = link.linkResult;
      break;
    case kConnect: {
      const bool scan = (a & 1) != 0;
      // A named port may be looked at as the scan looks at each port.
      link.searchNamedPort = !scan && (a & 0x80) != 0;
      StatusSummary summary;
      char text[kIdentTextSize];
      CameraIdentity identity;
      identity.text = text;
      int32_t answeredAtOnce = -7;
      boundMs = ConnectBound(scan || link.searchNamedPort);
      got = link.Connect(scan ? 0 : kPort, kMinSpeedCode + (a >> 1) % kMaxSpeedCode, &summary, &identity,
                   &answeredAtOnce);
      CheckUserResult(link);
      if (link.GetUserResult() != 0) {
        CheckClosed(link, line, "port closed after a failed Connect");
        if (answeredAtOnce != -7) FuzzFail("answeredAtOnce untouched after a failed Connect", -7, answeredAtOnce);
      } else if (answeredAtOnce != 0 && answeredAtOnce != 1) {
        FuzzFail("answeredAtOnce after Connect", 1, answeredAtOnce);
      }
      break;
    }
    case kBeginDownload:
      perByteMs = ToMs(kBeginDownloadTimeout);
      boundMs = SingleCommandBound(ToMs(kBeginDownloadTimeout));
      got = link.BeginDownload(b);
      break;
    case kFirmwareBlock:
      boundMs = BlockBound();
      got = link.SendFirmwareBlock(Image() + (b % kFirmwareBlocks) * kFirmwareBlockSize, b);
      break;
    case kChecksumAndEnd:
      boundMs = 2 * SingleCommandBound(ToMs(kCompletionTimeout));
      got = link.SendImageChecksum(kChecksumArgument, b);
      if (got == LinkResult::Ok) {
        link.SendEndCommand();
        got = link.linkResult;
      }
      break;
    case kDisconnect:
      boundMs = SingleCommandBound(ToMs(kCompletionTimeout));
      got = link.Disconnect();
      CheckUserResult(link);
      CheckClosed(link, line, "port closed after Disconnect");
      break;
    case kDownload: {
      // A block can only succeed on three camera bytes, so the input bounds
      // how many blocks run before the first failure ends the download.
      perByteMs = ToMs(kBeginDownloadTimeout);
      uint64_t blocks = std::min<uint64_t>(kFirmwareBlocks, size / 3 + 1);
      boundMs = SingleCommandBound(ToMs(kBeginDownloadTimeout)) + blocks * BlockBound() + SpeedChangeBound() +
                2 * SingleCommandBound(ToMs(kCompletionTimeout));
      int reports = 0;
      int finals = 0;
      int32_t lastPercent = 0;
      const int stopAt = (a & 0x80) ? -1 : a;  // a report number that answers 0
      ProgressCallback callback = [&](int32_t kind, int32_t percent, int32_t) -> int32_t {
        ++reports;
        if (kind == ReportProgress) {
          if (percent < lastPercent || percent > 100) FuzzFail("progress percent never decreases", lastPercent, percent);
          lastPercent = percent;
        }
        if (kind == ReportDone || kind == ReportFailed) ++finals;
        return reports == stopAt ? 0 : 1;
      };
      got = link.Download(Image(), callback);
      CheckUserResult(link);
      CheckClosed(link, line, "port closed after Download");
      if (stopAt != 1 && finals != 1) FuzzFail("one final report after a started download", 1, finals);
      if (stopAt == 1 && reports != 1) FuzzFail("no report after a refused start", 1, reports);
      break;
    }
    case kOpCount:
      break;
  }

  const uint64_t elapsedMs = (clock.NowUs() - startUs) / 1000;
  // Waits end on their time-outs; only a busy byte starts a wait afresh.
  const uint64_t limitMs = boundMs + peer.busy * perByteMs + 100;
  // JT605FW_FUZZ_TRACE=1 when replaying inputs: what each one came to.
  static const bool trace = std::getenv("JT605FW_FUZZ_TRACE") != nullptr;
  if (trace) {
    std::fprintf(stderr, "op %d: %s, user result %d, %llu ms of at most %llu, %llu camera bytes\n", op,
                 LinkResultName(got), link.GetUserResult(), static_cast<unsigned long long>(elapsedMs),
                 static_cast<unsigned long long>(limitMs), static_cast<unsigned long long>(peer.delivered));
  }
  if (elapsedMs > limitMs) FuzzFail("virtual time spent within the protocol's waits", limitMs, elapsedMs);

  static_cast<void>(link.ClosePort());  // always Ok
  return 0;
}
