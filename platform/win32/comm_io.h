// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "link/wait.h"

class Win32Waiter;

// The Win32 calls that a serial device is made of, one virtual per call, so
// the device's logic runs against a scripted line in tests. Each behaves like
// the call it stands for: FALSE (or INVALID_HANDLE_VALUE) on failure, with
// the reason in LastError().
class CommIo {
 public:
  virtual ~CommIo() = default;
  // CreateFileW for reading and writing, no sharing, only if it exists, for
  // overlapped transfers: a transfer is waited for together with the
  // program's wake-up, so a stop or a repaint need not wait for the driver.
  [[nodiscard]] virtual HANDLE Open(const std::wstring& path) = 0;
  [[nodiscard]] virtual BOOL Close(HANDLE handle) = 0;
  [[nodiscard]] virtual BOOL SetupComm(HANDLE handle, DWORD input, DWORD output) = 0;
  [[nodiscard]] virtual BOOL GetCommState(HANDLE handle, DCB& dcb) = 0;
  [[nodiscard]] virtual BOOL SetCommState(HANDLE handle, const DCB& dcb) = 0;
  [[nodiscard]] virtual BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS& timeouts) = 0;
  [[nodiscard]] virtual BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS& timeouts) = 0;
  [[nodiscard]] virtual BOOL ClearCommError(HANDLE handle, DWORD& errors, COMSTAT& status) = 0;
  [[nodiscard]] virtual BOOL PurgeComm(HANDLE handle, DWORD flags) = 0;
  [[nodiscard]] virtual BOOL SetCommBreak(HANDLE handle) = 0;
  [[nodiscard]] virtual BOOL ClearCommBreak(HANDLE handle) = 0;
  // SETDTR, SETRTS, ...
  [[nodiscard]] virtual BOOL EscapeCommFunction(HANDLE handle, DWORD function) = 0;
  // The event an OVERLAPPED carries (manual reset); null on failure.
  [[nodiscard]] virtual HANDLE NewEvent() = 0;
  // Overlapped transfers, ended by the driver's time-outs in force: TRUE
  // when done at once (`moved` set); FALSE with ERROR_IO_PENDING while under
  // way, otherwise refused.
  [[nodiscard]] virtual BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD& moved,
                                      OVERLAPPED& transfer) = 0;
  [[nodiscard]] virtual BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD& moved,
                                       OVERLAPPED& transfer) = 0;
  // Waits until the transfer under way is done (Ready), until NowUs()
  // reaches `deadlineUs` (Deadline; UINT64_MAX: none) or until the program's
  // wake-up turned into a stop (Stop); after Deadline and Stop the transfer
  // is still under way.
  [[nodiscard]] virtual WaitEnd AwaitTransfer(HANDLE handle, OVERLAPPED& transfer, uint64_t deadlineUs) = 0;
  // GetOverlappedResult of a transfer that is done.
  [[nodiscard]] virtual BOOL TransferResult(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) = 0;
  // CancelIoEx, then waits until the driver has given the transfer back;
  // `moved` is what moved before. TRUE also when it was done meanwhile.
  [[nodiscard]] virtual BOOL CancelTransfer(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) = 0;
  [[nodiscard]] virtual DWORD LastError() = 0;
};

// The real calls, whose transfers wait through `waiter` (not owned).
std::unique_ptr<CommIo> MakeSystemCommIo(Win32Waiter& waiter);
