// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/tracing_backend.h"

#include <cstdio>

#include "link/clock.h"
#include "platform/port_problem.h"

namespace {

// Writes a timed text trace of serial traffic while passing the calls on to a wrapped device. The
// backend opens the real device, records the outcome and returns it inside a tracing one that owns
// it. Results and errors reach the caller unchanged, since LastError() is asked of the wrapped
// device. Queue sizes, settings reads and time-outs leave a line only when they fail. The stream
// is held by reference and written to even on destruction, so it must outlive the devices.
class TracingDevice final : public SerialDevice {
 public:
  TracingDevice(std::unique_ptr<SerialDevice> inner, std::string name, std::ostream& out)
      : inner(std::move(inner)), name(std::move(name)), out(out) {}
  ~TracingDevice() override {
    // Closed before the line is written, so its time includes whatever the close waited for.
    inner.reset();
    Line() << "CLOSE " << name << '\n';
    out.flush();
  }

  bool SetQueueSizes(uint32_t input, uint32_t output) override {
    return Checked(inner->SetQueueSizes(input, output), "queue sizes");
  }
  bool GetSettings(LineSettings& settings) override {
    return Checked(inner->GetSettings(settings), "get settings");
  }
  bool SetSettings(const LineSettings& settings) override {
    if (!Checked(inner->SetSettings(settings), "set settings")) return false;
    Line() << "SPEED " << settings.baudRate << '\n';
    return true;
  }
  bool ClearError(QueueCounts& counts) override {
    if (!Checked(inner->ClearError(counts), "clear error")) return false;
    // The driver's error counts, whenever they have moved: frame errors
    // that rise while the camera talks mean the speeds do not match.
    LineErrorCounts errors;
    // Compared with the counts last written, not with zero: polling an unchanged count adds no
    // line, however often the link asks.
    if (inner->GetLineErrors(errors) && !(errors == shownErrors)) {
      Line() << "LINE ERRORS frame " << errors.frame << " overrun " << errors.overrun << " parity "
             << errors.parity << " break " << errors.brk << '\n';
      shownErrors = errors;
    }
    return true;
  }
  bool Purge(Queue queue) override {
    bool ok = Checked(inner->Purge(queue), "purge");
    if (ok) Line() << "PURGE " << (queue == Queue::Input ? "in" : "out") << '\n';
    return ok;
  }
  bool GetTimeouts(Timeouts& timeouts) override {
    return Checked(inner->GetTimeouts(timeouts), "get timeouts");
  }
  bool SetTimeouts(const Timeouts& timeouts) override {
    return Checked(inner->SetTimeouts(timeouts), "set timeouts");
  }
  bool Read(uint8_t* buffer, size_t count, size_t& got) override {
    bool ok = inner->Read(buffer, count, got);
    // Logged before the result is checked, because a read that fails midway may already have
    // delivered bytes. This relies on the wrapped device setting `got` on failure too.
    if (got > 0) Bytes("RX", buffer, got);
    return Checked(ok, "read");
  }
  bool Write(const uint8_t* buffer, size_t count, size_t& written) override {
    bool ok = inner->Write(buffer, count, written);
    if (written > 0) Bytes("TX", buffer, written);
    return Checked(ok, "write");
  }
  // A refused break is named as such: the camera's reset to 9600 relies on it.
  bool SetBreak() override {
    if (inner->SetBreak()) {
      Line() << "BREAK on\n";
      return true;
    }
    const SystemError error = inner->LastError();
    Line() << "BREAK refused by the driver " << error << " (" << PortErrorText(error) << ")\n";
    return false;
  }
  bool ClearBreak() override {
    bool ok = Checked(inner->ClearBreak(), "break off");
    if (ok) Line() << "BREAK off\n";
    return ok;
  }
  SystemError LastError() const override { return inner->LastError(); }
  bool GetLineErrors(LineErrorCounts& counts) override { return inner->GetLineErrors(counts); }

 private:
  std::ostream& Line() { return out << NowMs() << ' '; }
  // Passes `ok` through, so a call can be wrapped in place. It must directly follow the call it
  // reports, as LastError() would otherwise tell of a later one.
  bool Checked(bool ok, const char* what) {
    if (!ok) Line() << "ERROR " << what << ' ' << inner->LastError() << '\n';
    return ok;
  }
  void Bytes(const char* direction, const uint8_t* bytes, size_t count) {
    std::string text;
    // Three characters a byte, a space and two hex digits: 0x0a 0xff becomes " 0a ff". The
    // buffer's fourth place is for the terminating null.
    text.reserve(count * 3);
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
      text += hex;
    }
    Line() << direction << text << '\n';
  }

  std::unique_ptr<SerialDevice> inner;
  std::string name;
  std::ostream& out;
  LineErrorCounts shownErrors;
};

}  // namespace

TracingBackend::TracingBackend(SerialBackend& inner, std::ostream& out) : inner(inner), out(out) {}

std::unique_ptr<SerialDevice> TracingBackend::Open(const std::string& name, SystemError& error) {
  std::unique_ptr<SerialDevice> device = inner.Open(name, error);
  // The time is taken after the open has returned. The line is left unfinished here and ended
  // below by either the error or a bare newline.
  out << NowMs() << " OPEN " << name;
  if (!device) {
    out << " failed " << error << '\n';
    return nullptr;
  }
  out << '\n';
  return std::make_unique<TracingDevice>(std::move(device), name, out);
}
