// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <string>

// The Win32 calls that a serial device is made of, one virtual per call, so
// the device's logic runs against a scripted line in tests. Each behaves like
// the call it stands for: FALSE (or INVALID_HANDLE_VALUE) on failure, with
// the reason in LastError().
class CommIo {
 public:
  virtual ~CommIo() = default;
  // CreateFileW for reading and writing, no sharing, only if it exists,
  // overlapped (so no transfer ever blocks the calling thread).
  virtual HANDLE Open(const std::wstring& path) = 0;
  virtual BOOL Close(HANDLE handle) = 0;
  virtual BOOL SetupComm(HANDLE handle, DWORD input, DWORD output) = 0;
  virtual BOOL GetCommState(HANDLE handle, DCB& dcb) = 0;
  virtual BOOL SetCommState(HANDLE handle, const DCB& dcb) = 0;
  virtual BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS& timeouts) = 0;
  virtual BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS& timeouts) = 0;
  virtual BOOL ClearCommError(HANDLE handle, DWORD& errors, COMSTAT& status) = 0;
  virtual BOOL PurgeComm(HANDLE handle, DWORD flags) = 0;
  virtual BOOL SetCommBreak(HANDLE handle) = 0;
  virtual BOOL ClearCommBreak(HANDLE handle) = 0;
  // SETDTR, SETRTS, ...
  virtual BOOL EscapeCommFunction(HANDLE handle, DWORD function) = 0;
  // Overlapped transfers: FALSE with ERROR_IO_PENDING when the transfer runs
  // on; `overlapped.hEvent` is signalled when it has ended.
  virtual BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, OVERLAPPED& overlapped) = 0;
  virtual BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, OVERLAPPED& overlapped) = 0;
  // WaitForSingleObject on a transfer's event: WAIT_OBJECT_0 or WAIT_TIMEOUT.
  virtual DWORD Wait(OVERLAPPED& overlapped, DWORD ms) = 0;
  // GetOverlappedResult without waiting: the bytes moved by the ended transfer.
  virtual BOOL TransferResult(HANDLE handle, OVERLAPPED& overlapped, DWORD& moved) = 0;
  // CancelIoEx for one transfer.
  virtual BOOL Cancel(HANDLE handle, OVERLAPPED& overlapped) = 0;
  // A manual-reset event for one transfer; null on failure.
  virtual HANDLE NewEvent() = 0;
  virtual BOOL DeleteEvent(HANDLE event) = 0;
  virtual DWORD LastError() = 0;
};

// The real calls.
CommIo& SystemCommIo();
