#include "cli/line_watch.h"

#include <cstring>

#include "platform/com_port_names.h"
#include "platform/port_problem.h"
#include "platform/tty_driver_name.h"

namespace {

class WatchedDevice final : public SerialDevice {
 public:
  WatchedDevice(std::unique_ptr<SerialDevice> inner, std::string name, LineNotes& notes)
      : inner(std::move(inner)), name(std::move(name)), notes(notes) {}

  bool SetQueueSizes(uint32_t input, uint32_t output) override { return inner->SetQueueSizes(input, output); }
  bool GetSettings(LineSettings& settings) override { return inner->GetSettings(settings); }
  bool SetSettings(const LineSettings& settings) override { return inner->SetSettings(settings); }
  bool ClearError(QueueCounts& counts) override {
    const bool ok = inner->ClearError(counts);
    LineErrorCounts errors;
    if (ok && inner->GetLineErrors(errors) && errors.frame > 0) {
      uint32_t& most = notes.frameErrors[name];
      if (errors.frame > most) most = errors.frame;
    }
    return ok;
  }
  bool Purge(Queue queue) override { return inner->Purge(queue); }
  bool GetTimeouts(Timeouts& timeouts) override { return inner->GetTimeouts(timeouts); }
  bool SetTimeouts(const Timeouts& timeouts) override { return inner->SetTimeouts(timeouts); }
  bool Read(uint8_t* buffer, size_t count, size_t& got) override { return inner->Read(buffer, count, got); }
  bool Write(const uint8_t* buffer, size_t count, size_t& written) override {
    return inner->Write(buffer, count, written);
  }
  bool SetBreak() override {
    if (inner->SetBreak()) return true;
    notes.refusedBreaks.push_back({name, inner->LastError()});
    return false;
  }
  bool ClearBreak() override { return inner->ClearBreak(); }
  int LastError() const override { return inner->LastError(); }
  bool GetLineErrors(LineErrorCounts& counts) override { return inner->GetLineErrors(counts); }

 private:
  std::unique_ptr<SerialDevice> inner;
  std::string name;
  LineNotes& notes;
};

// "COM1 (/dev/ttyUSB0, driver pl2303)", as much of it as is known.
std::string PortText(const std::string& port) {
  std::string device;
  if (const int number = ComPortNumber(port)) device = ResolveComPort(number).value_or("");
  if (device.empty() || device == port) return port;
  const std::string driver = TtyDriverName(device);
  return port + " (" + device + (driver.empty() ? "" : ", driver " + driver) + ")";
}

}  // namespace

std::unique_ptr<SerialDevice> LineWatchingBackend::Open(const std::string& name, int& error) {
  std::unique_ptr<SerialDevice> device = inner.Open(name, error);
  if (!device) return nullptr;
  return std::make_unique<WatchedDevice>(std::move(device), name, notes);
}

std::string LineNotes::Explanation() const {
  std::string text;
  std::vector<std::string> named;
  for (const RefusedBreak& refused : refusedBreaks) {
    bool seen = false;
    for (const std::string& port : named) seen = seen || port == refused.port;
    if (seen) continue;
    named.push_back(refused.port);
    text += PortText(refused.port) + " could not send a break (" + PortErrorText(refused.error) +
            "), so a camera left at another speed could not be reset to 9600 bit/s.\n"
            "Use an adapter whose driver sends breaks, or switch the camera off and on before trying again.\n";
  }
  for (const auto& [port, frames] : frameErrors) {
    text += PortText(port) + " received " + std::to_string(frames) +
            " bytes with framing errors: the line speed does not match the camera's.\n";
  }
  return text;
}
