// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_device.h"
#include "tests/support/virtual_clock.h"

class FakeLine;

// The far end of a fake line: a scripted camera, or the camera model.
class LinePeer {
 public:
  virtual ~LinePeer() = default;
  // Host bytes reached the far end; the last one arrived at `atUs`. The host
  // sent them at `hostBaud`; a peer running at another speed should treat
  // them as garbage. May call line.Deliver() to answer.
  virtual void OnHostBytes(FakeLine& line, const std::vector<uint8_t>& bytes, uint64_t atUs,
                           uint32_t hostBaud) = 0;
  virtual void OnBreak(FakeLine& /*line*/, bool /*on*/, uint64_t /*atUs*/) {}
};

// An in-memory serial line on the virtual clock, for COM1..COM9. Like a UART,
// bytes take their line time (10 bits each at the host's speed): a write
// returns once they have left, which advances the clock; bytes the far end
// delivers arrive one after the other and wait in the input queue. Reads
// honour the interval and total time-outs exactly and advance the clock to
// the moment they return. Everything that happens is logged with its time.
class FakeLine : public SerialBackend {
 public:
  enum class Call { Open, SetQueueSizes, GetSettings, SetSettings, ClearError, Purge, GetTimeouts,
                    SetTimeouts, Read, Write, SetBreak, ClearBreak };

  struct Event {
    enum class Kind { Open, Close, HostBytes, PeerBytes, PurgeInput, PurgeOutput, Settings, BreakOn,
                      BreakOff };
    Kind kind;
    int port;
    uint64_t atUs;               // when it happened (for bytes: the first byte's start)
    std::vector<uint8_t> bytes;  // HostBytes, PeerBytes (bytes that were actually read)
    uint32_t baud = 0;           // Settings
    uint32_t AtMs() const { return static_cast<uint32_t>(atUs / 1000); }
  };

  explicit FakeLine(VirtualClock& clock);
  ~FakeLine() override;

  // Which ports exist (default: COM1 only) and how they fail to open.
  void SetPresent(int port, bool present);
  void SetOpenError(int port, SystemError error);  // e.g. errno EACCES; none clears
  // The settings the port reports before anyone changed them.
  void PresetSettings(int port, const LineSettings& settings);
  // The far end of `port` (not owned); none means a silent line.
  void AttachPeer(int port, LinePeer* peer);

  // Far end: `bytes` start arriving at `startUs` (at the current host speed;
  // never before the previous delivery has arrived).
  void Deliver(int port, const std::vector<uint8_t>& bytes, uint64_t startUs);
  // Far end: convenience for "now" plus a delay.
  void DeliverAfterMs(int port, const std::vector<uint8_t>& bytes, uint32_t delayMs);

  // Fault injection: the next `times` calls of `call` on `port` fail with `error`.
  void FailCall(int port, Call call, int times, SystemError error = SystemError::Errno(EIO));
  // `bytes` sit in the output queue and never leave (a stuck driver).
  void SetStuckOutput(int port, uint32_t bytes);
  // Every call but Read and Write takes this long (a driver's ioctl on a
  // busy machine), so that a test sees what the link does between a pause
  // and its write.
  void SetCallCostUs(int port, uint64_t us);
  // The driver counts line errors, these so far.
  void SetLineErrors(int port, const LineErrorCounts& counts);

  // Inspection.
  const std::vector<Event>& Log() const { return log; }
  std::vector<uint8_t> HostBytes(int port) const;  // all the host wrote
  const LineSettings& Settings(int port) const;
  const Timeouts& CurrentTimeouts(int port) const;
  bool IsOpen(int port) const;
  // Bytes that have arrived by now and were not read or discarded.
  size_t InputWaiting(int port) const;
  int OpenCount(int port) const;
  VirtualClock& GetClock() { return clock; }
  uint32_t HostBaud(int port) const { return Settings(port).baudRate; }

  // SerialBackend: opens "COM1".."COM9".
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override;

 private:
  struct PortState;
  class Device;
  PortState& State(int port);
  const PortState& State(int port) const;
  void CloseDevice(int port);
  bool TakeFailure(int port, Call call, SystemError& error);
  void Record(Event event);
  void Settle(int port);
  bool WriteBytes(int port, const uint8_t* buffer, size_t count, size_t& written, SystemError& error);
  bool ReadBytes(int port, uint8_t* buffer, size_t count, size_t& got, SystemError& error);

  VirtualClock& clock;
  std::map<int, std::unique_ptr<PortState>> ports;
  std::vector<Event> log;
};
