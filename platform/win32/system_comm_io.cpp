// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/comm_io.h"

namespace {

class SystemComm final : public CommIo {
 public:
  HANDLE Open(const std::wstring& path) override {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  BOOL Close(HANDLE handle) override { return ::CloseHandle(handle); }
  BOOL SetupComm(HANDLE handle, DWORD input, DWORD output) override {
    return ::SetupComm(handle, input, output);
  }
  BOOL GetCommState(HANDLE handle, DCB& dcb) override {
    dcb.DCBlength = sizeof dcb;
    return ::GetCommState(handle, &dcb);
  }
  BOOL SetCommState(HANDLE handle, const DCB& dcb) override {
    DCB copy = dcb;
    copy.DCBlength = sizeof copy;
    return ::SetCommState(handle, &copy);
  }
  BOOL GetCommTimeouts(HANDLE handle, COMMTIMEOUTS& timeouts) override {
    return ::GetCommTimeouts(handle, &timeouts);
  }
  BOOL SetCommTimeouts(HANDLE handle, const COMMTIMEOUTS& timeouts) override {
    COMMTIMEOUTS copy = timeouts;
    return ::SetCommTimeouts(handle, &copy);
  }
  BOOL ClearCommError(HANDLE handle, DWORD& errors, COMSTAT& status) override {
    return ::ClearCommError(handle, &errors, &status);
  }
  BOOL PurgeComm(HANDLE handle, DWORD flags) override { return ::PurgeComm(handle, flags); }
  BOOL SetCommBreak(HANDLE handle) override { return ::SetCommBreak(handle); }
  BOOL ClearCommBreak(HANDLE handle) override { return ::ClearCommBreak(handle); }
  BOOL EscapeCommFunction(HANDLE handle, DWORD function) override {
    return ::EscapeCommFunction(handle, function);
  }
  BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD& moved) override {
    moved = 0;
    return ::ReadFile(handle, buffer, count, &moved, nullptr);
  }
  BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD& moved) override {
    moved = 0;
    return ::WriteFile(handle, buffer, count, &moved, nullptr);
  }
  DWORD LastError() override { return ::GetLastError(); }
};

}  // namespace

CommIo& SystemCommIo() {
  static SystemComm comm;
  return comm;
}
