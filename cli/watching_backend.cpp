// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/watching_backend.h"

namespace {

// Forwards every call; a refused one is noted with the device's error, a
// refused break and the line's frame errors also in the line notes.
class WatchingDevice final : public SerialDevice {
 public:
  // Takes over the inner device, but `report` and `notes` are only referred to and must outlive
  // this object.
  WatchingDevice(std::unique_ptr<SerialDevice> inner, std::string name, PortReport& report, LineNotes& notes)
      : inner(std::move(inner)), name(std::move(name)), report(report), notes(notes) {}

  bool SetQueueSizes(uint32_t input, uint32_t output) override { return Noted(inner->SetQueueSizes(input, output)); }
  bool GetSettings(LineSettings& settings) override { return Noted(inner->GetSettings(settings)); }
  bool SetSettings(const LineSettings& settings) override { return Noted(inner->SetSettings(settings)); }
  bool ClearError(QueueCounts& counts) override {
    if (!Noted(inner->ClearError(counts))) return false;
    LineErrorCounts errors;
    // Failing to get the error counts does not fail the call: ClearError itself has already
    // succeeded.
    if (inner->GetLineErrors(errors) && errors.frame > 0) {
      // The entry is made at zero on first use, and only for a port that had frame errors. It
      // keeps the highest count seen under that name: 2, then 5, then 3 leaves 5, also across
      // devices opened one after the other.
      uint32_t& most = notes.frameErrors[name];
      if (errors.frame > most) most = errors.frame;
    }
    return true;
  }
  bool Purge(Queue queue) override { return Noted(inner->Purge(queue)); }
  bool GetTimeouts(Timeouts& timeouts) override { return Noted(inner->GetTimeouts(timeouts)); }
  bool SetTimeouts(const Timeouts& timeouts) override { return Noted(inner->SetTimeouts(timeouts)); }
  bool Read(uint8_t* buffer, size_t count, size_t& got) override { return Noted(inner->Read(buffer, count, got)); }
  bool Write(const uint8_t* buffer, size_t count, size_t& written) override {
    return Noted(inner->Write(buffer, count, written));
  }
  bool SetBreak() override {
    if (Noted(inner->SetBreak())) return true;
    // Noted has already put the failure in the port report; this adds it to the line notes, with
    // the same device error.
    notes.refusedBreaks.push_back({name, inner->LastError()});
    return false;
  }
  bool ClearBreak() override { return Noted(inner->ClearBreak()); }
  SystemError LastError() const override { return inner->LastError(); }
  // Passed on without Noted, so a device that cannot give these counts is not reported as failing.
  bool GetLineErrors(LineErrorCounts& counts) override { return inner->GetLineErrors(counts); }

 private:
  // Hands the result back unchanged, so each call can be wrapped in one expression. The error is
  // fetched at once, before another call on the device could replace it.
  bool Noted(bool ok) {
    if (!ok) report.DeviceFailed(name, inner->LastError());
    return ok;
  }

  std::unique_ptr<SerialDevice> inner;
  std::string name;
  PortReport& report;
  LineNotes& notes;
};

}  // namespace

// A failed open is reported with the error the inner backend gave, and the caller gets null and
// that same error. An opened device is wrapped, and all devices of this backend write to the same
// report and notes, told apart by `name`.
std::unique_ptr<SerialDevice> WatchingBackend::Open(const std::string& name, SystemError& error) {
  std::unique_ptr<SerialDevice> device = inner.Open(name, error);
  if (!device) {
    report.OpenFailed(name, error);
    return nullptr;
  }
  return std::make_unique<WatchingDevice>(std::move(device), name, report, notes);
}
