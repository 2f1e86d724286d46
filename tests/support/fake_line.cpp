// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/fake_line.h"

#include <algorithm>
#include <cerrno>
#include <deque>

#include "link/protocol.h"

namespace {

// Simulates serial lines in memory, with the virtual clock as their only time. A write queues
// bytes with the moment each leaves and advances the clock; Settle hands those that have left to
// the peer, whose Deliver calls queue the answer with arrival times; a read takes these in order
// and advances the clock to each. Device is the handle the host holds: it lets scripted failures
// go first, then works on the PortState kept for its port number. Since the peer answers only when
// Settle runs, Settle has to come before input is counted, purged or read.
constexpr uint64_t kBitsPerByte = 10;
constexpr uint64_t kUsPerSecond = 1000000;

// End of the `index`-th byte (0-based) of a run that starts at `startUs`:
// computed from the start each time so that rounding does not add up.
uint64_t ByteEndUs(uint64_t startUs, size_t index, uint32_t baud) {
  // Multiplying before dividing keeps the fraction: at 9600 baud the first byte ends 1041 us after
  // the start and the second 2083 us, not 2082. `baud` must not be zero.
  return startUs + ((index + 1) * kBitsPerByte * kUsPerSecond) / baud;
}

}  // namespace

// What a port remembers, open or not. An entry is made the first time a port is touched, and it
// counts as absent until SetPresent says otherwise.
struct FakeLine::PortState {
  struct InByte {
    uint8_t value;
    // Used only to date the log entry; arriveUs decides when a read may take the byte.
    uint64_t startUs;
    uint64_t arriveUs;
  };
  struct OutByte {
    uint8_t value;
    uint64_t leaveUs;  // when its last bit is on the far end
  };
  struct Failure {
    int times = 0;
    SystemError error;
  };

  bool present = false;
  SystemError openError;
  LinePeer* peer = nullptr;
  bool open = false;
  int openCount = 0;
  // Not owned: whoever called Open owns the device. It is null while the port is closed.
  Device* device = nullptr;
  LineSettings settings;
  Timeouts timeouts;
  bool countsErrors = false;
  LineErrorCounts lineErrors;
  std::deque<InByte> input;
  // Keeps deliveries in single file, each starting no earlier than the end of the one before.
  uint64_t lastArrivalUs = 0;
  std::deque<OutByte> output;
  uint64_t lastLeaveUs = 0;
  // Only a number, as these bytes never reach the peer; while it is above zero, each write adds to
  // it.
  uint32_t stuck = 0;
  uint64_t callCostUs = 0;
  std::map<Call, Failure> failures;
  // Everything passed to a write that was not made to fail beforehand, including bytes later
  // purged or stuck.
  std::vector<uint8_t> hostBytes;
};

class FakeLine::Device : public SerialDevice {
 public:
  Device(FakeLine& owner, int number) : line(&owner), port(number) {}
  ~Device() override {
    if (line != nullptr) line->CloseDevice(port);
  }
  void Detach() { line = nullptr; }

  bool SetQueueSizes(uint32_t, uint32_t) override { return Allowed(Call::SetQueueSizes); }

  bool GetSettings(LineSettings& settings) override {
    if (!Allowed(Call::GetSettings)) return false;
    settings = State().settings;
    return true;
  }

  bool SetSettings(const LineSettings& settings) override {
    if (!Allowed(Call::SetSettings)) return false;
    // Bytes already queued keep the times worked out at the old speed; the new one applies to
    // later writes and deliveries.
    State().settings = settings;
    line->Record(Event{Event::Kind::Settings, port, line->clock.NowUs(), {}, settings.baudRate});
    return true;
  }

  bool ClearError(QueueCounts& counts) override {
    if (!Allowed(Call::ClearError)) return false;
    // Lets the peer hear what has left by now, so that an answer it queues is there to be counted.
    line->Settle(port);
    counts.inQueue = static_cast<uint32_t>(line->InputWaiting(port));
    counts.outQueue = State().stuck + static_cast<uint32_t>(State().output.size());
    return true;
  }

  bool GetLineErrors(LineErrorCounts& counts) override {
    counts = State().lineErrors;
    return State().countsErrors;
  }

  bool Purge(Queue queue) override {
    if (!Allowed(Call::Purge)) return false;
    // Bytes that have already left go to the peer first and so escape the purge.
    line->Settle(port);
    PortState& s = State();
    const uint64_t now = line->clock.NowUs();
    std::vector<uint8_t> dropped;
    if (queue == Queue::Input) {
      // Only bytes that have arrived are dropped; those still on the way stay and can be read
      // later. At 5000 us, a byte due at 4166 goes and one due at 5208 remains.
      while (!s.input.empty() && s.input.front().arriveUs <= now) {
        dropped.push_back(s.input.front().value);
        s.input.pop_front();
      }
      line->Record(Event{Event::Kind::PurgeInput, port, now, dropped});
    } else {
      for (const auto& b : s.output) dropped.push_back(b.value);
      s.output.clear();
      s.stuck = 0;
      // The line is free again from now; otherwise the next write would queue behind bytes that
      // were thrown away.
      s.lastLeaveUs = now;
      line->Record(Event{Event::Kind::PurgeOutput, port, now, dropped});
    }
    return true;
  }

  bool GetTimeouts(Timeouts& timeouts) override {
    if (!Allowed(Call::GetTimeouts)) return false;
    timeouts = State().timeouts;
    return true;
  }

  bool SetTimeouts(const Timeouts& timeouts) override {
    if (!Allowed(Call::SetTimeouts)) return false;
    State().timeouts = timeouts;
    return true;
  }

  bool Read(uint8_t* buffer, size_t count, size_t& got) override {
    got = 0;
    if (!Allowed(Call::Read)) return false;
    line->Settle(port);
    return line->ReadBytes(port, buffer, count, got, lastError);
  }

  bool Write(const uint8_t* buffer, size_t count, size_t& written) override {
    written = 0;
    if (!Allowed(Call::Write)) return false;
    line->Settle(port);
    return line->WriteBytes(port, buffer, count, written, lastError);
  }

  bool SetBreak() override { return Break(Call::SetBreak, true); }
  bool ClearBreak() override { return Break(Call::ClearBreak, false); }
  SystemError LastError() const override { return lastError; }

 private:
  PortState& State() { return line->State(port); }

  // A call on a line that is gone, or one chosen to fail, is refused.
  bool Allowed(Call call) {
    if (line == nullptr) {
      lastError = SystemError::Errno(EIO);
      return false;
    }
    // Charged before the failure check, so a call scripted to fail takes just as long. Read and
    // Write are left out because they advance the clock themselves.
    if (call != Call::Read && call != Call::Write) line->clock.AdvanceUs(State().callCostUs);
    SystemError error;
    if (line->TakeFailure(port, call, error)) {
      lastError = error;
      return false;
    }
    lastError = {};
    return true;
  }

  bool Break(Call call, bool on) {
    if (!Allowed(call)) return false;
    const uint64_t now = line->clock.NowUs();
    line->Record(Event{on ? Event::Kind::BreakOn : Event::Kind::BreakOff, port, now, {}});
    // The peer hears of a break at once, at the current time, and not through the output queue.
    if (LinePeer* peer = State().peer) peer->OnBreak(*line, on, now);
    return true;
  }

  FakeLine* line;
  int port;
  SystemError lastError;
};

FakeLine::FakeLine(VirtualClock& virtualClock) : clock(virtualClock) { SetPresent(1, true); }

FakeLine::~FakeLine() {
  for (auto& [number, state] : ports) {
    // A device may outlive the line. Once detached, its destructor no longer calls back into the
    // destroyed FakeLine.
    if (state->device != nullptr) state->device->Detach();
  }
}

FakeLine::PortState& FakeLine::State(int port) {
  auto& slot = ports[port];
  if (!slot) slot = std::make_unique<PortState>();
  return *slot;
}

const FakeLine::PortState& FakeLine::State(int port) const {
  // Inspecting an unknown port must not create it, so all such ports share this one default state.
  static const PortState absent;
  auto it = ports.find(port);
  return it == ports.end() ? absent : *it->second;
}

void FakeLine::SetPresent(int port, bool present) { State(port).present = present; }
void FakeLine::SetOpenError(int port, SystemError error) { State(port).openError = error; }
void FakeLine::PresetSettings(int port, const LineSettings& settings) { State(port).settings = settings; }
void FakeLine::AttachPeer(int port, LinePeer* peer) { State(port).peer = peer; }

void FakeLine::Deliver(int port, const std::vector<uint8_t>& bytes, uint64_t startUs) {
  PortState& s = State(port);
  const uint32_t baud = s.settings.baudRate;
  // With 9600 baud and a first delivery of two bytes at 1000 us, the bytes end at 2041 and 3083; a
  // second delivery asked for at 2000 then starts at 3083.
  uint64_t start = std::max(startUs, s.lastArrivalUs);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint64_t end = ByteEndUs(start, i, baud);
    const uint64_t begin = i == 0 ? start : ByteEndUs(start, i - 1, baud);
    s.input.push_back(PortState::InByte{bytes[i], begin, end});
    s.lastArrivalUs = end;
  }
}

void FakeLine::DeliverAfterMs(int port, const std::vector<uint8_t>& bytes, uint32_t delayMs) {
  Deliver(port, bytes, clock.NowUs() + static_cast<uint64_t>(delayMs) * 1000);
}

void FakeLine::FailCall(int port, Call call, int times, SystemError error) {
  // Replaces an earlier plan for the same call instead of adding to it; a count of zero cancels
  // it.
  State(port).failures[call] = PortState::Failure{times, error};
}

void FakeLine::SetLineErrors(int port, const LineErrorCounts& counts) {
  // From here on GetLineErrors succeeds, even if the counts are all zero.
  State(port).countsErrors = true;
  State(port).lineErrors = counts;
}

void FakeLine::SetStuckOutput(int port, uint32_t bytes) { State(port).stuck = bytes; }

std::vector<uint8_t> FakeLine::HostBytes(int port) const { return State(port).hostBytes; }
const LineSettings& FakeLine::Settings(int port) const { return State(port).settings; }
const Timeouts& FakeLine::CurrentTimeouts(int port) const { return State(port).timeouts; }
bool FakeLine::IsOpen(int port) const { return State(port).open; }
int FakeLine::OpenCount(int port) const { return State(port).openCount; }

size_t FakeLine::InputWaiting(int port) const {
  const uint64_t now = clock.NowUs();
  size_t count = 0;
  for (const auto& b : State(port).input) {
    // Deliver queues bytes in order of arrival, so the first one still to come ends the count.
    if (b.arriveUs > now) break;
    ++count;
  }
  return count;
}

std::unique_ptr<SerialDevice> FakeLine::Open(const std::string& name, SystemError& error) {
  int port = 0;
  // Just one digit is taken: "COM10" and "com1" leave `port` at 0 and are refused as not existing.
  if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '0' + protocol::kFirstPort &&
      name[3] <= '0' + protocol::kLastPort)
    port = name[3] - '0';
  if (port == 0 || !State(port).present) {
    error = SystemError::Errno(ENOENT);
    return nullptr;
  }
  PortState& s = State(port);
  if (s.openError.Failed()) {
    error = s.openError;
    return nullptr;
  }
  // A scripted failure is used up only by an attempt that gets this far, past a missing port or a
  // standing open error, but before the busy check.
  if (TakeFailure(port, Call::Open, error)) return nullptr;
  if (s.open) {
    error = SystemError::Errno(EBUSY);
    return nullptr;
  }
  error = {};
  s.open = true;
  ++s.openCount;
  auto device = std::make_unique<Device>(*this, port);
  s.device = device.get();
  Record(Event{Event::Kind::Open, port, clock.NowUs(), {}});
  return device;
}

void FakeLine::CloseDevice(int port) {
  PortState& s = State(port);
  // Settings, time-outs and both queues are left alone, so the next Open finds the previous speed
  // and any unread input.
  s.open = false;
  s.device = nullptr;
  Record(Event{Event::Kind::Close, port, clock.NowUs(), {}});
}

void FakeLine::SetCallCostUs(int port, uint64_t us) { State(port).callCostUs = us; }

bool FakeLine::TakeFailure(int port, Call call, SystemError& error) {
  auto& failures = State(port).failures;
  auto it = failures.find(call);
  // `error` is left untouched when there is nothing to inject.
  if (it == failures.end() || it->second.times <= 0) return false;
  --it->second.times;
  error = it->second.error;
  return true;
}

void FakeLine::Record(Event event) { log.push_back(std::move(event)); }

// Bytes that have left the host by now reach the far end.
void FakeLine::Settle(int port) {
  PortState& s = State(port);
  const uint64_t now = clock.NowUs();
  std::vector<uint8_t> arrived;
  uint64_t lastUs = 0;
  while (!s.output.empty() && s.output.front().leaveUs <= now) {
    arrived.push_back(s.output.front().value);
    lastUs = s.output.front().leaveUs;
    s.output.pop_front();
  }
  // The bytes are off the queue before the peer is called, and it gets them as one batch dated by
  // the last, however many writes they came from.
  if (!arrived.empty() && s.peer != nullptr) s.peer->OnHostBytes(*this, arrived, lastUs, s.settings.baudRate);
}

bool FakeLine::WriteBytes(int port, const uint8_t* buffer, size_t count, size_t& written, SystemError& error) {
  PortState& s = State(port);
  const uint64_t now = clock.NowUs();
  const Timeouts& t = s.timeouts;
  // A total of zero means no limit. With a multiplier of 2 and a constant of 100, eight bytes may
  // take 116 ms.
  const uint64_t limitMs = static_cast<uint64_t>(t.writeTotalMultiplier) * count + t.writeTotalConstant;
  const bool limited = limitMs > 0;
  const uint64_t deadline = now + limitMs * 1000;
  s.hostBytes.insert(s.hostBytes.end(), buffer, buffer + count);

  if (s.stuck > 0) {
    // Behind bytes that never leave, these never leave either.
    Record(Event{Event::Kind::HostBytes, port, now, std::vector<uint8_t>(buffer, buffer + count)});
    s.stuck += static_cast<uint32_t>(count);
    if (!limited) {
      error = SystemError::Errno(ETIMEDOUT);  // a real driver would block for ever
      return false;
    }
    // A write that times out still succeeds: it returns true with `written` at 0 once the whole
    // limit has passed.
    clock.AdvanceToUs(deadline);
    return true;
  }

  const uint32_t baud = s.settings.baudRate;
  // A write that finds earlier bytes still leaving starts behind them, as on a real line.
  const uint64_t start = std::max(now, s.lastLeaveUs);
  Record(Event{Event::Kind::HostBytes, port, start, std::vector<uint8_t>(buffer, buffer + count)});
  for (size_t i = 0; i < count; ++i) {
    s.output.push_back(PortState::OutByte{buffer[i], ByteEndUs(start, i, baud)});
  }
  // An empty write adds nothing, and back() on an empty queue would be undefined.
  if (count > 0) s.lastLeaveUs = s.output.back().leaveUs;
  const uint64_t end = count > 0 ? s.lastLeaveUs : now;
  // Bytes cut off by the limit stay queued and leave later. On an idle line at 9600 baud, eight
  // bytes need 8333 us; with a 5 ms limit four have left on return.
  clock.AdvanceToUs(limited ? std::min(end, deadline) : end);
  for (const auto& b : s.output) {
    if (b.leaveUs <= clock.NowUs()) ++written;
  }
  // Gives the peer the bytes now, so its answer can be queued before the host's next read.
  Settle(port);
  return true;
}

bool FakeLine::ReadBytes(int port, uint8_t* buffer, size_t count, size_t& got, SystemError& error) {
  PortState& s = State(port);
  const Timeouts& t = s.timeouts;
  const uint64_t start = clock.NowUs();
  const uint64_t totalMs = static_cast<uint64_t>(t.readTotalMultiplier) * count + t.readTotalConstant;
  const bool totalLimited = totalMs > 0;
  const uint64_t deadline = start + totalMs * 1000;
  const uint64_t intervalUs = static_cast<uint64_t>(t.readInterval) * 1000;

  std::vector<uint8_t> read;
  uint64_t firstStartUs = start;
  uint64_t lastSeenUs = start;  // when the read saw its latest byte
  while (got < count) {
    // The latest moment the next byte may arrive and still be taken.
    bool limited = totalLimited;
    uint64_t limit = deadline;
    // The interval counts only once a byte has been taken; until then the total limit alone
    // applies. The earlier of the two wins.
    if (got > 0 && intervalUs > 0) {
      limit = limited ? std::min(limit, lastSeenUs + intervalUs) : lastSeenUs + intervalUs;
      limited = true;
    }
    // Without a limit, a queued byte counts however late it is due.
    const bool next = !s.input.empty() && (!limited || s.input.front().arriveUs <= limit);
    // The wait for the next byte (or the limit) is where a wake-up may come.
    const uint64_t until = next ? s.input.front().arriveUs : limit;
    if ((next || limited) && until > clock.NowUs()) {
      const WaitEnd end = clock.SleepLineUntil(until);
      // Stop ends the read early but not as a failure: what was taken so far is logged and
      // returned.
      if (end == WaitEnd::Stop) break;
      // The wake-up may have changed the queue, so the limit and the next byte are worked out
      // again.
      if (end == WaitEnd::Ready) continue;  // woken and told to go on
    }
    if (!next) {
      if (!limited) {
        // Nothing will ever come and nothing ends the wait: a real read hangs.
        error = SystemError::Errno(ETIMEDOUT);
        // The bytes taken before the hang are still logged, although the call fails.
        clock.AdvanceToUs(lastSeenUs);
        if (!read.empty()) Record(Event{Event::Kind::PeerBytes, port, firstStartUs, read});
        return false;
      }
      // Running into the limit is a success with a short count, which may be 0.
      clock.AdvanceToUs(limit);
      break;
    }
    const auto byte = s.input.front();
    s.input.pop_front();
    if (got == 0) firstStartUs = byte.startUs;
    buffer[got++] = byte.value;
    read.push_back(byte.value);
    // A byte that was already waiting must not turn time back: one that arrived at 1000 us and is
    // read at 5000 counts as seen at 5000, and the interval runs from there.
    lastSeenUs = std::max(lastSeenUs, byte.arriveUs);
    clock.AdvanceToUs(lastSeenUs);
  }
  if (!read.empty()) Record(Event{Event::Kind::PeerBytes, port, firstStartUs, read});
  // The clock has moved during the read, so output left over from a time-limited write may have
  // reached the peer meanwhile.
  Settle(port);
  return true;
}
