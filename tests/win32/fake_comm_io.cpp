// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/win32/fake_comm_io.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Plays a serial driver whose input and output follow the virtual clock. Arrive scripts input,
// WriteFile queues output, and Transmit moves the bytes due by now to `line` before the queue is
// looked at or changed. ReadFile gets its end from ReadEndUs and either finishes at once or goes
// pending; AwaitTransfer then moves the clock, and TransferResult or CancelTransfer closes the
// transfer. Reads and pending writes share one slot, where a null buffer marks a write.
HANDLE const kHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x70));
constexpr uint64_t kBitsPerByte = 10;
constexpr uint64_t kUsPerMs = 1000;

}  // namespace

FakeCommIo::FakeCommIo(VirtualClock& clock) : clock(clock) {
  initialDcb.DCBlength = sizeof(DCB);
  initialDcb.BaudRate = CBR_9600;
  initialDcb.ByteSize = 8;
  initialDcb.fBinary = TRUE;
}

void FakeCommIo::Arrive(uint64_t atUs, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) input.push_back({atUs, b});
  // Stable, so bytes with the same arrival time keep their scripted order. Readers rely on the
  // sorting to stop at the first byte still to come.
  std::stable_sort(input.begin(), input.end(), [](const Byte& a, const Byte& b) { return a.atUs < b.atUs; });
}

void FakeCommIo::Arrive(uint64_t atUs, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  Arrive(atUs, bytes);
}

std::vector<uint8_t> FakeCommIo::LineBytes() const {
  std::vector<uint8_t> bytes;
  for (const Sent& s : line) bytes.push_back(s.byte);
  return bytes;
}

BOOL FakeCommIo::Refuse(DWORD error) {
  lastError = error;
  return FALSE;
}

uint64_t FakeCommIo::ByteUs() const {
  const uint64_t rate = std::max<DWORD>(dcb.BaudRate, 1);
  // Rounded up: 9600 baud gives 1042 us a byte. The floor of 1 on the rate avoids a division by
  // zero.
  return (kBitsPerByte * 1000000 + rate - 1) / rate;
}

void FakeCommIo::Transmit() {
  if (stuck) return;
  while (!output.empty() && nextLeaveUs <= clock.NowUs()) {
    line.push_back({nextLeaveUs, output.front()});
    output.pop_front();
    // Counted from the byte's own leaving time, not from the clock, so a late call still stamps
    // exact times: 1042, 2084 and so on at 9600 baud.
    nextLeaveUs += ByteUs();
  }
}

HANDLE FakeCommIo::Open(const std::wstring& path) {
  openPath = path;
  if (openError != 0) {
    lastError = openError;
    return INVALID_HANDLE_VALUE;
  }
  isOpen = true;
  dcb = initialDcb;
  timeouts = initialTimeouts;
  return kHandle;
}

BOOL FakeCommIo::Close(HANDLE) {
  isOpen = false;
  return TRUE;
}

BOOL FakeCommIo::SetupComm(HANDLE, DWORD in, DWORD out) {
  queueIn = in;
  queueOut = out;
  return TRUE;
}

BOOL FakeCommIo::GetCommState(HANDLE, DCB& out) {
  if (commStateError != 0) return Refuse(commStateError);
  out = dcb;
  return TRUE;
}

BOOL FakeCommIo::SetCommState(HANDLE, const DCB& in) {
  // Bytes due by now must leave at the old speed before the new one applies.
  Transmit();
  dcb = in;
  return TRUE;
}

BOOL FakeCommIo::GetCommTimeouts(HANDLE, COMMTIMEOUTS& out) {
  out = timeouts;
  return TRUE;
}

BOOL FakeCommIo::SetCommTimeouts(HANDLE, const COMMTIMEOUTS& in) {
  ++timeoutSets;
  timeouts = in;
  return TRUE;
}

BOOL FakeCommIo::ClearCommError(HANDLE, DWORD& errors, COMSTAT& status) {
  if (clock.NowUs() >= vanishUs) return Refuse(ERROR_GEN_FAILURE);
  Transmit();
  errors = 0;
  status = COMSTAT{};
  for (const Byte& b : input)
    if (b.atUs <= clock.NowUs()) ++status.cbInQue;
  status.cbOutQue = static_cast<DWORD>(output.size());
  return TRUE;
}

BOOL FakeCommIo::PurgeComm(HANDLE, DWORD flags) {
  // Runs before the purge so that bytes which have already left stay in `line` and only the rest
  // is thrown away.
  Transmit();
  purges.push_back(flags);
  if (flags & PURGE_RXCLEAR)
    while (!input.empty() && input.front().atUs <= clock.NowUs()) input.pop_front();
  if (flags & PURGE_TXCLEAR) output.clear();
  return TRUE;
}

BOOL FakeCommIo::SetCommBreak(HANDLE) {
  breaks.push_back(true);
  return TRUE;
}

BOOL FakeCommIo::ClearCommBreak(HANDLE) {
  breaks.push_back(false);
  return TRUE;
}

BOOL FakeCommIo::EscapeCommFunction(HANDLE, DWORD function) {
  escapes.push_back(function);
  if (!modemLines) return Refuse(ERROR_NOT_SUPPORTED);
  return TRUE;
}

HANDLE FakeCommIo::NewEvent() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x74)); }

BOOL FakeCommIo::ReadFile(HANDLE, void* buffer, DWORD count, DWORD& moved, OVERLAPPED&) {
  moved = 0;
  if (clock.NowUs() >= vanishUs) return Refuse(ERROR_GEN_FAILURE);
  if (pending) std::abort();  // one transfer at a time
  ++reads;
  readTimeouts.push_back(timeouts);
  size_t arrived = 0;
  read = Pending{static_cast<uint8_t*>(buffer), count, 0, false};
  read.endUs = ReadEndUs(clock.NowUs(), count, arrived, read.byTotal);
  // A wait for ever: the device under test must never ask for one.
  if (read.endUs == kNever) std::abort();
  // Only a read whose bytes are all here completes in the call. With one of two bytes waiting it
  // goes pending, and that byte is handed over when the transfer closes.
  if (read.endUs == clock.NowUs() && arrived == count) {
    moved = TakeInput();
    return TRUE;
  }
  pending = true;
  return Refuse(ERROR_IO_PENDING);
}

WaitEnd FakeCommIo::AwaitTransfer(HANDLE, OVERLAPPED&, uint64_t deadlineUs) {
  if (!pending) std::abort();
  const uint64_t until = std::min({read.endUs, vanishUs, deadlineUs});
  // A wait for ever: the device under test must never ask for one.
  if (until == kNever) std::abort();
  // A wake-up that is no stop leaves the transfer under way.
  while (clock.NowUs() < until)
    if (clock.SleepLineUntil(until) == WaitEnd::Stop) return WaitEnd::Stop;
  // A vanished device also counts as Ready, so that TransferResult can report the failure. On
  // Deadline the transfer stays pending and can be awaited again or cancelled.
  if (clock.NowUs() < std::min(read.endUs, vanishUs)) return WaitEnd::Deadline;
  return WaitEnd::Ready;
}

BOOL FakeCommIo::TransferResult(HANDLE, OVERLAPPED&, DWORD& moved) {
  moved = 0;
  if (!pending) return TRUE;
  pending = false;
  if (clock.NowUs() >= vanishUs) return Refuse(ERROR_GEN_FAILURE);
  if (read.buffer == nullptr) {
    Transmit();
    moved = read.asked;
    return TRUE;
  }
  moved = TakeInput();
  if (timeoutFails && read.byTotal && moved == 0) return Refuse(ERROR_TIMEOUT);
  return TRUE;
}

BOOL FakeCommIo::CancelTransfer(HANDLE, OVERLAPPED&, DWORD& moved) {
  moved = 0;
  if (!pending) return TRUE;
  pending = false;
  ++cancels;
  if (read.buffer == nullptr) {
    Transmit();
    // What has not left goes with the request.
    moved = static_cast<DWORD>(line.size() - read.sentBefore);
    output.clear();
    return TRUE;
  }
  moved = TakeInput();
  return TRUE;
}

DWORD FakeCommIo::TakeInput() {
  DWORD moved = 0;
  // Relies on `read` being filled in, which ReadFile does even when it completes without going
  // pending.
  while (moved < read.asked && !input.empty() && input.front().atUs <= clock.NowUs()) {
    read.buffer[moved++] = input.front().value;
    input.pop_front();
  }
  return moved;
}

BOOL FakeCommIo::WriteFile(HANDLE, const void* buffer, DWORD count, DWORD& moved, OVERLAPPED&) {
  moved = 0;
  if (clock.NowUs() >= vanishUs) return Refuse(ERROR_GEN_FAILURE);
  Transmit();
  // An idle line starts the first byte now; otherwise the new bytes queue behind those already
  // being timed.
  if (output.empty()) nextLeaveUs = clock.NowUs() + ByteUs();
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  output.insert(output.end(), bytes, bytes + count);
  if (writesPend && count > 0) {
    if (pending) std::abort();  // one transfer at a time
    // Ends when the last queued byte has left: three bytes written at 0 on an idle 9600 baud line
    // end at 1042 + 2 * 1042 = 3126 us. A stuck line has no end of its own, so only the caller's
    // deadline, a stop or the device vanishing ends the wait.
    read = Pending{nullptr, count, stuck ? kNever : nextLeaveUs + (output.size() - 1) * ByteUs(), false, line.size()};
    pending = true;
    return Refuse(ERROR_IO_PENDING);
  }
  moved = count;
  return TRUE;
}

// The driver's read rules: the total limit counts from the start, the
// interval from each byte once the first has come; all asked for ends it.
// A read without any limit on a silent line would never end.
uint64_t FakeCommIo::ReadEndUs(uint64_t startUs, DWORD asked, size_t& count, bool& byTotal) const {
  const COMMTIMEOUTS& t = timeouts;
  const bool totalLimited = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
  const uint64_t deadline =
      totalLimited ? startUs + (uint64_t{t.ReadTotalTimeoutMultiplier} * asked + t.ReadTotalTimeoutConstant) * kUsPerMs
                   : kNever;
  const uint64_t intervalUs = uint64_t{t.ReadIntervalTimeout} * kUsPerMs;
  // Whichever of the total limit and the interval after `last` comes first.
  auto quietEnd = [&](uint64_t last) {
    byTotal = deadline <= last + intervalUs;
    return std::min(deadline, last + intervalUs);
  };
  count = 0;
  byTotal = true;
  uint64_t last = 0;
  for (const Byte& b : input) {
    // Bytes that were waiting before the read count as arriving at its start.
    const uint64_t at = std::max(b.atUs, startUs);
    // The interval does not apply before the first byte. With a 20 ms interval, a 100 ms total and
    // bytes at 5 and 40 ms, a read of two ends at 25 ms with one byte.
    if (count > 0 && intervalUs != 0 && at > last + intervalUs) return quietEnd(last);
    if (at > deadline) return deadline;
    ++count;
    last = at;
    if (count == asked) {
      byTotal = false;
      return at;
    }
  }
  if (count > 0 && intervalUs != 0) return quietEnd(last);
  // Reached when the script runs out with no interval running; without a total limit this is
  // kNever, on which ReadFile aborts.
  return deadline;
}
