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
  // CreateFileW for reading and writing, no sharing, only if it exists, for
  // synchronous transfers: under Wine an overlapped one costs several trips
  // to its server, a synchronous one at most one. The caller keeps each
  // transfer short by the driver's time-outs.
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
  // Synchronous transfers: they return when the count has moved or the
  // driver's time-outs in force end them (TRUE, `moved` short); FALSE when
  // the driver refused or the device failed, `moved` then what did move.
  [[nodiscard]] virtual BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD& moved) = 0;
  [[nodiscard]] virtual BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD& moved) = 0;
  [[nodiscard]] virtual DWORD LastError() = 0;
};

// The real calls.
CommIo& SystemCommIo();
