#include "cli/commands.h"

#include <cstdio>
#include <cstring>

#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "cli/port_advice.h"
#include "cli/watching_backend.h"
#include "link/clock.h"
#include "res/string_table.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/version_text.h"

namespace {

TerminalUi* activeUi = nullptr;

void UpdateIdle() {
  if (activeUi) activeUi->SafePoint();
}

// Same pause between the two status reads as the connection makes.
constexpr uint32_t kBetweenReadsMs = 100;

std::string TimeText(const CameraTime& time) {
  if (time.year == 0 && time.day == 0) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year + 1900, time.month + 1,
                time.day, time.hour, time.minute, time.second);
  return text;
}

std::string CountText(int16_t count) { return count < 0 ? "n/a" : std::to_string(count); }

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Reads both records from a camera in its ordinary mode on the open port.
bool ReadStatus(CameraLink& link, StatusSummary& summary, CameraIdentity& identity) {
  // Nothing has answered on this port yet, and the reads are to leave the
  // speed as it is (as the connection does before its status reads).
  link.statusBlock[status_byte::kLinkFlag] = 0;
  link.targetSpeedCode = link.cameraSpeedCode;
  link.ReadSummary(&summary);
  if (link.GetUserResult() != 0) return false;
  PauseMs(kBetweenReadsMs);
  link.ReadIdentification(&identity);
  return link.GetUserResult() == 0;
}

}  // namespace

int RunUpdateCommand(const CliOptions& options, SerialBackend& backend, TerminalUi::Terminal terminal) {
  WatchingBackend watching(backend);
  UpdateController controller(nullptr);
  theController = &controller;
  int status = cli_exit::kNotFound;
  {
    TerminalUi ui(controller, options, watching, std::move(terminal));
    ui.deniedPorts = &watching.denied;
    activeUi = &ui;
    SetIdleHook(UpdateIdle);
    controller.RunUpdate(ui);
    SetIdleHook(nullptr);
    activeUi = nullptr;
    status = ui.ExitStatus();
  }
  theController = nullptr;
  return status;
}

int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out, std::ostream& err) {
  WatchingBackend watching(backend);
  CameraLink link(watching);
  StatusSummary summary;
  char text[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = text;

  bool found = false;
  int port = 0;
  const int first = options.portIndex == 0 ? 1 : options.portIndex;
  const int last = options.portIndex == 0 ? 9 : options.portIndex;
  for (int n = first; n <= last && !found; ++n) {
    if (link.OpenPort(n) != LinkResult::Ok) continue;
    found = ReadStatus(link, summary, identity);
    link.ClosePort();
    if (found) port = n;
  }
  if (!found) {
    err << LoadString(strings::kCameraNotFound) << "\n";
    err << RefusedPortsText(watching.denied);
    return cli_exit::kNotFound;
  }

  char version[4];
  CameraVersionCharacters(summary.firmwareDigits, version);
  out << "Port: COM" << port << "\n"
      << LoadString(strings::kCameraIdLabel) << ": " << (text[0] ? text : "---") << "\n"
      << LoadString(strings::kFirmwareVersionLabel) << ": " << ShownVersion(version) << "\n"
      << "Clock: " << TimeText(summary.time) << "\n"
      << "Counts: " << CountText(summary.primaryCount) << ", " << CountText(summary.selectedCount) << "\n"
      << "Picture size: " << summary.imageWidth << " x " << summary.imageHeight << "\n";
  return 0;
}

int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err) {
  int32_t size = 0;
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(options.firmwareFile, &size);
  if (!image) {
    err << LoadString(strings::kFileReadError) << " (" << options.firmwareFile << ")\n";
    return cli_exit::kUnreadable;
  }
  UpdateController controller(nullptr);
  const auto* bytes = reinterpret_cast<const char*>(image->Bytes());
  const bool headerRight = image->Held() >= static_cast<size_t>(firmware_file::kHeaderTextLength) &&
                           controller.CompareText(bytes, firmware_file::kHeaderText,
                                                  firmware_file::kHeaderTextLength) == 0;
  if (!headerRight || size != firmware_file::kFileSize) {
    std::string why;
    if (!headerRight) {
      const size_t shown = std::min<size_t>(image->Held(), firmware_file::kHeaderTextLength);
      std::string got(bytes, shown);
      for (char& c : got) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
      }
      why = "header: expected \"" + std::string(firmware_file::kHeaderText, firmware_file::kHeaderTextLength) +
            "\", got \"" + got + "\"";
    } else {
      why = "size: expected " + std::to_string(firmware_file::kFileSize) + " bytes, got " + std::to_string(size);
    }
    std::string wrong = LoadString(strings::kFileWrong);
    while (!wrong.empty() && wrong.front() == '\n') wrong.erase(wrong.begin());
    err << wrong.substr(0, wrong.find('\n')) << " (" << why << ")\n";
    return cli_exit::kWrongFile;
  }

  char version[4];
  controller.SetFileVersion(image->Bytes() + firmware_file::kVersionOffset);
  std::memcpy(version, controller.fileVersion, sizeof version);
  version[3] = NormaliseVersionCharacter(version[3]);
  FirmwareChecksum checksum;
  for (int block = 0; block < protocol::kFirmwareBlocks; ++block) {
    checksum.Fold(image->Image() + static_cast<size_t>(block) * protocol::kFirmwareBlockSize);
  }
  out << LoadString(strings::kFirmwareVersionLabel) << ": " << ShownVersion(version) << "\n"
      << "Check value: " << Hex4(checksum.Value()) << "\n";
  return 0;
}
