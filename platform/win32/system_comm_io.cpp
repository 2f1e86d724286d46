// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/comm_io.h"

#include "platform/win32/win32_waiter.h"

namespace {

// Passes each serial call straight to Win32, which reports a failure by its return value and
// leaves the reason for LastError(). A transfer starts in ReadFile or WriteFile and may finish at
// once; otherwise AwaitTransfer waits on its event, and TransferResult or CancelTransfer then
// collects the count. The caller keeps the OVERLAPPED and the buffer alive until one of these has
// ended the transfer.
class SystemComm final : public CommIo {
 public:
  explicit SystemComm(Win32Waiter& waiter) : waiter(waiter) {}

  HANDLE Open(const std::wstring& path) override {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  }
  BOOL Close(HANDLE handle) override { return ::CloseHandle(handle); }
  BOOL SetupComm(HANDLE handle, DWORD input, DWORD output) override {
    return ::SetupComm(handle, input, output);
  }
  BOOL GetCommState(HANDLE handle, DCB& dcb) override {
    // GetCommState expects the structure's size to be filled in beforehand.
    dcb.DCBlength = sizeof dcb;
    return ::GetCommState(handle, &dcb);
  }
  BOOL SetCommState(HANDLE handle, const DCB& dcb) override {
    // The call takes a non-const pointer, so it gets a copy and the caller's block stays as it
    // was.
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
  // Manual reset, initially unsignalled: a wait that sees the event does not use the signal up, so
  // the result can still be fetched afterwards.
  HANDLE NewEvent() override { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD& moved, OVERLAPPED& transfer) override {
    return Started(handle, ::ReadFile(handle, buffer, count, nullptr, Fresh(transfer)), transfer, moved);
  }
  BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD& moved, OVERLAPPED& transfer) override {
    return Started(handle, ::WriteFile(handle, buffer, count, nullptr, Fresh(transfer)), transfer, moved);
  }
  WaitEnd AwaitTransfer(HANDLE, OVERLAPPED& transfer, uint64_t deadlineUs) override {
    // Only the event is waited on, so the handle goes unused; the transfer itself is left
    // untouched whatever ends the wait.
    return waiter.WaitFor(transfer.hEvent, deadlineUs);
  }
  BOOL TransferResult(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) override {
    moved = 0;
    return ::GetOverlappedResult(handle, &transfer, &moved, FALSE);
  }
  BOOL CancelTransfer(HANDLE handle, OVERLAPPED& transfer, DWORD& moved) override {
    moved = 0;
    // ERROR_NOT_FOUND: done meanwhile; the result below tells either way.
    static_cast<void>(::CancelIoEx(handle, &transfer));
    // TRUE makes this wait: until the driver is finished, it may still write to the buffer and the
    // OVERLAPPED.
    if (::GetOverlappedResult(handle, &transfer, &moved, TRUE)) return TRUE;
    // Aborted is the expected end of a cancelled transfer and counts as success; another code is a
    // real failure.
    return ::GetLastError() == ERROR_OPERATION_ABORTED;
  }
  DWORD LastError() override { return ::GetLastError(); }

 private:
  // The same OVERLAPPED serves every transfer of a device, one at a time.
  static OVERLAPPED* Fresh(OVERLAPPED& transfer) {
    // The event outlives the reset, while status and offsets from the previous transfer are
    // cleared.
    const HANDLE event = transfer.hEvent;
    transfer = OVERLAPPED{};
    transfer.hEvent = event;
    return &transfer;
  }
  // The count of an overlapped transfer is only in its OVERLAPPED (the
  // call's own count may be wrong for one): read without waiting.
  static BOOL Started(HANDLE handle, BOOL done, OVERLAPPED& transfer, DWORD& moved) {
    moved = 0;
    // The error code stays in place, so LastError() can tell ERROR_IO_PENDING from a refusal.
    if (!done) return FALSE;
    return ::GetOverlappedResult(handle, &transfer, &moved, FALSE);
  }

  Win32Waiter& waiter;
};

}  // namespace

std::unique_ptr<CommIo> MakeSystemCommIo(Win32Waiter& waiter) { return std::make_unique<SystemComm>(waiter); }
