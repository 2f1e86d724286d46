// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/system_error.h"

// What the camera link needs of a serial port, and nothing more. The real
// port (termios) and the test lines implement it, so they are interchangeable.

enum class Parity : uint8_t { None, Odd, Even };
enum class StopBits : uint8_t { One, Two };

// The line settings that the link reads and changes; everything else a port
// has (flow control, modem lines, special characters) stays as it was found.
struct LineSettings {
  uint32_t baudRate = 9600;
  uint8_t byteSize = 8;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool binary = true;
  bool parityCheck = false;
  // Refuse I/O after a line error until ClearError (where the platform has it).
  bool abortOnError = true;
};

// Read and write time-outs in milliseconds.
//  Read: once the first byte has come, at most `readInterval` between two
//  bytes (0 = no interval limit); in total at most
//  readTotalMultiplier * count + readTotalConstant (0 and 0 = no total limit).
//  Write: at most writeTotalMultiplier * count + writeTotalConstant for the
//  bytes to leave the driver (0 and 0 = no limit).
struct Timeouts {
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;
};

struct QueueCounts {
  uint32_t inQueue = 0;   // received bytes not read yet
  uint32_t outQueue = 0;  // written bytes that have not left the driver
};

enum class Queue : uint8_t { Input, Output };

// Line errors the driver counted since the device was opened.
struct LineErrorCounts {
  uint32_t frame = 0;    // a byte without its stop bit: usually the wrong speed
  uint32_t overrun = 0;  // bytes lost because the receiver was not read in time
  uint32_t parity = 0;
  uint32_t brk = 0;      // breaks received
  bool operator==(const LineErrorCounts&) const = default;
};

// One open serial device. Every call returns false when the platform refused
// it; LastError() then tells why. The destructor closes the device.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  [[nodiscard]] virtual bool SetQueueSizes(uint32_t input, uint32_t output) = 0;
  [[nodiscard]] virtual bool GetSettings(LineSettings& settings) = 0;
  [[nodiscard]] virtual bool SetSettings(const LineSettings& settings) = 0;
  // Clears a pending line error and reports the queue counts.
  [[nodiscard]] virtual bool ClearError(QueueCounts& counts) = 0;
  [[nodiscard]] virtual bool Purge(Queue queue) = 0;
  [[nodiscard]] virtual bool GetTimeouts(Timeouts& timeouts) = 0;
  [[nodiscard]] virtual bool SetTimeouts(const Timeouts& timeouts) = 0;
  // Returns when `count` bytes have arrived or a read time-out has passed;
  // `got` is how many arrived (also on failure). A short read is not a failure.
  [[nodiscard]] virtual bool Read(uint8_t* buffer, size_t count, size_t& got) = 0;
  // Returns when the bytes have left the driver or the write time-out has
  // passed; false when the platform refused the write.
  [[nodiscard]] virtual bool Write(const uint8_t* buffer, size_t count, size_t& written) = 0;
  [[nodiscard]] virtual bool SetBreak() = 0;
  [[nodiscard]] virtual bool ClearBreak() = 0;
  // Why the latest refused call was refused, in the system's own code.
  [[nodiscard]] virtual SystemError LastError() const = 0;
  // The driver's line error counts as read by the latest ClearError; false
  // where the driver keeps none.
  [[nodiscard]] virtual bool GetLineErrors(LineErrorCounts& /*counts*/) { return false; }
};

// Opens the devices COM1 to COM9 (by those names) for exclusive use.
class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // Returns null when the device is missing, in use or not accessible, with
  // the system's reason in `error` (errno ENOENT, or the Windows code for a
  // missing file, when no device is behind the name).
  [[nodiscard]] virtual std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) = 0;
};
