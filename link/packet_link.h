// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>

#include "link/camera_device.h"
#include "link/protocol.h"
#include "link/serial_device.h"

// The serial port and the packet exchange of the camera link: the part of the
// camera link object that knows bytes, not camera commands. Single-threaded;
// every operation returns only when its last byte went out or its wait ended.
class PacketLink : public CameraDevice {
 public:
  // `backend` opens the COM devices; it must outlive the link.
  explicit PacketLink(SerialBackend& backend);
  // Releases the device and buffers without the purge of ClosePort.
  ~PacketLink() override;

  // --- Serial port -------------------------------------------------------
  // Opens COM<number> (1..9) exclusively at 9600 8N1. Ok, NoMemory, PortError;
  // never leaves a half-open port. On PortError lastOpenError holds the
  // system's reason.
  LinkResult OpenPort(int number);
  // Always Ok; harmless on a closed port.
  LinkResult ClosePort();
  // 0 = output, 1 = input, 2 = both; an empty queue is never purged.
  void PurgeQueues(int which);
  // Speed code 1..5 (BadArgument otherwise, nothing changes).
  LinkResult SetHostSpeed(int code);
  // 0 starts a break; 1 ends it, returns the host to 9600 and waits 2000 ms.
  LinkResult SetBreak(int state);
  // Sends transmitCount bytes of transmitBuffer. Waits up to budgetMs plus
  // 1 ms per byte still queued for the output queue to empty (NoResponse,
  // nothing written, if it does not); the write itself may take 50 ms a byte.
  LinkResult WriteOut(uint32_t budgetMs);
  // WriteOut in two steps: the wait for an empty output queue (which also
  // sets the write time-out), and the write itself. Nothing else writes in
  // between, so the queue stays empty.
  LinkResult AwaitOutputEmpty(uint32_t budgetMs);
  LinkResult Transmit();
  // Reads expectedCount bytes into receptionBuffer within timeoutMs in total
  // and 30 ms between bytes. A short read is NoResponse; when at least one
  // byte came, expectedCount becomes the count and the input is discarded.
  LinkResult ReadIn(uint32_t timeoutMs);
  // Waits 500 ms; Ok when nothing arrived meanwhile, else reads the strays
  // into receptionBuffer (expectedCount = their count) and gives NoResponse.
  LinkResult DrainInput();

  // --- Packet exchange -----------------------------------------------------
  void ClearCommand();
  LinkResult SendCommand();
  LinkResult AwaitReply(uint8_t acceptByte, uint8_t refuseByte);
  LinkResult AwaitCompletion(uint32_t timeoutMs);
  LinkResult SendControlByte(uint8_t byte);
  LinkResult ReceiveData(uint8_t* destination, int32_t length, int16_t size);
  LinkResult ReceivePacket(uint8_t* destination, int32_t wanted);
  LinkResult SendDataPacket(const uint8_t* source, int16_t size);

  // Notes that an exchange ends now (or `aheadMs` from now, after an open):
  // sets lastExchangeTime and lastExchangeUs together.
  void MarkExchange(uint32_t aheadMs = 0);
  // When the last exchange ended, in microseconds. Where only
  // lastExchangeTime was set, the start of that millisecond.
  [[nodiscard]] uint64_t LastExchangeUs() const;

  [[nodiscard]] bool PortOpen() const { return port != nullptr; }
  // True when some OpenPort of this link failed for lack of permission.
  [[nodiscard]] bool PermissionDenied() const { return permissionDenied; }

  // Fields, in the order of the camera link object.
  uint8_t commandBlock[protocol::kCommandBlockSize] = {};
  bool leadInExpected = false;
  std::unique_ptr<SerialDevice> port;
  int16_t hostSpeedCode = 1;
  std::unique_ptr<uint8_t[]> transmitBuffer;
  uint16_t transmitCount = 0;
  std::unique_ptr<uint8_t[]> receptionBuffer;
  uint16_t expectedCount = 0;
  int16_t attemptsPerCommand = protocol::kAttemptsPerCommand;
  uint32_t lastExchangeTime = 0;
  // The same moment to the microsecond: the gap before the next command
  // block is counted from here, so it is never cut short by the truncation
  // of the millisecond clock. MarkExchange sets both.
  uint64_t lastExchangeUs = 0;

  // COM number of the open port, for the record of a run; 0 when closed.
  int portNumber = 0;

  // Why the last OpenPort failed; none when it did not. A port number
  // outside 1..9 is errno ENOENT on every system: no device has that name.
  SystemError lastOpenError;

 protected:
  SerialBackend& backend;
  bool permissionDenied = false;
};
