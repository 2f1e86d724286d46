// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/win32/comm_io.h"
#include "tests/support/virtual_clock.h"

// One Windows serial driver on the virtual clock, below the Win32 seam. It
// keeps the driver's own rules: reads end by COMMTIMEOUTS (interval after the
// first byte, total multiplier and constant), the output queue sends one byte
// per 10 bit times at the set speed and PURGE_TXCLEAR throws away what has
// not left, received bytes arrive at scripted moments. A read that cannot be
// done at once is under way until its end by those rules, and waiting for it
// moves the clock there (or to a wake-up the clock has pending that stops
// the run); a write takes its bytes into the queue at once.
class FakeCommIo final : public CommIo {
 public:
  explicit FakeCommIo(VirtualClock& clock);

  // --- Script ---------------------------------------------------------------
  DWORD openError = 0;       // CreateFileW fails with this
  DWORD commStateError = 0;  // GetCommState fails with this (a missing device)
  bool modemLines = false;   // a pty under Wine has none: error 50
  bool stuck = false;        // output never leaves (flow control held)
  // Wine's way: a read that its total time-out ended with nothing fails
  // with ERROR_TIMEOUT (Windows reports success and no bytes).
  bool timeoutFails = false;
  // Windows' way: a write is under way until its last byte has left (Wine
  // takes the bytes at once).
  bool writesPend = false;
  DCB initialDcb{};          // what GetCommState reads right after open
  COMMTIMEOUTS initialTimeouts{};
  // `bytes` arrive at `atUs`.
  void Arrive(uint64_t atUs, const std::vector<uint8_t>& bytes);
  void Arrive(uint64_t atUs, size_t count);  // 0x00, 0x01, ...
  // The device goes away at `atUs`: a transfer under way then fails.
  void VanishAt(uint64_t atUs) { vanishUs = atUs; }

  // --- Inspection -------------------------------------------------------------
  struct Sent {
    uint64_t atUs;  // when the byte finished leaving
    uint8_t byte;
  };
  std::vector<Sent> line;
  std::vector<uint8_t> LineBytes() const;
  std::wstring openPath;
  bool isOpen = false;
  DCB dcb{};
  COMMTIMEOUTS timeouts{};
  std::vector<DWORD> escapes;
  std::vector<DWORD> purges;
  std::vector<bool> breaks;
  // Reads: how many, and the driver's time-outs each one ran under.
  int reads = 0;
  std::vector<COMMTIMEOUTS> readTimeouts;
  int cancels = 0;  // transfers cancelled while under way
  int timeoutSets = 0;  // SetCommTimeouts calls
  DWORD queueIn = 0, queueOut = 0;  // SetupComm

  // --- CommIo ---------------------------------------------------------------
  HANDLE Open(const std::wstring& path) override;
  BOOL Close(HANDLE handle) override;
  BOOL SetupComm(HANDLE handle, DWORD input, DWORD output) override;
  BOOL GetCommState(HANDLE handle, DCB& dcb) override;
  BOOL SetCommState(HANDLE handle, const DCB& dcb) override;
  BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS& timeouts) override;
  BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS& timeouts) override;
  BOOL ClearCommError(HANDLE handle, DWORD& errors, COMSTAT& status) override;
  BOOL PurgeComm(HANDLE handle, DWORD flags) override;
  BOOL SetCommBreak(HANDLE handle) override;
  BOOL ClearCommBreak(HANDLE handle) override;
  BOOL EscapeCommFunction(HANDLE handle, DWORD function) override;
  HANDLE NewEvent() override;
  BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD& moved, OVERLAPPED& transfer) override;
  BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD& moved, OVERLAPPED& transfer) override;
  WaitEnd AwaitTransfer(HANDLE handle, OVERLAPPED& transfer, uint64_t deadlineUs) override;
  BOOL TransferResult(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) override;
  BOOL CancelTransfer(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) override;
  DWORD LastError() override { return lastError; }

 private:
  static constexpr uint64_t kNever = UINT64_MAX;
  struct Byte {
    uint64_t atUs;
    uint8_t value;
  };
  // Moves the output queue on to the clock's present.
  void Transmit();
  uint64_t ByteUs() const;
  // When a read of `asked` bytes from `startUs` ends, how many bytes it
  // then has, and whether its total limit ended it.
  uint64_t ReadEndUs(uint64_t startUs, DWORD asked, size_t& count, bool& byTotal) const;
  BOOL Refuse(DWORD error);
  // Hands the read under way the bytes that came by now.
  DWORD TakeInput();

  // The transfer under way.
  struct Pending {
    uint8_t* buffer = nullptr;  // null: a write
    DWORD asked = 0;
    uint64_t endUs = 0;
    bool byTotal = false;  // a read its total limit ends
    size_t sentBefore = 0; // a write: the line's bytes before it
  };
  bool pending = false;
  Pending read;

  VirtualClock& clock;
  DWORD lastError = 0;
  uint64_t vanishUs = kNever;
  std::deque<Byte> input;     // scripted arrivals, in time order
  std::deque<uint8_t> output; // the driver's output queue
  uint64_t nextLeaveUs = 0;   // when the first queued byte finishes leaving
};
