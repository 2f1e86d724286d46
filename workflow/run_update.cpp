// The update procedure: port, camera, file, checks, download, outcome.
#include <cstring>

#include "camera/camera_link.h"
#include "res/string_table.h"
#include "workflow/firmware_check.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"
#include "workflow/version_text.h"

namespace {

constexpr int32_t kWorkingSpeedCode = 3;  // 38400 bit/s
constexpr int16_t kChoiceCancelled = 100;
constexpr int16_t kWrongFile = 0;      // file-check dialog variants
constexpr int16_t kSameVersion = 1;
constexpr int kCameraIdLength = 32;

// The wait cursor around one blocking call.
class WaitCursor {
 public:
  explicit WaitCursor(UpdateUi& ui) : ui(ui) { ui.BeginWaitCursor(); }
  ~WaitCursor() { ui.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  UpdateUi& ui;
};

}  // namespace

void UpdateController::RunUpdate(UpdateUi& ui) {
  const std::string filter = LoadString(strings::kFileFilter);
  viewRect = ui.ViewClientRect();

  int16_t portIndex = 0;
  if (ui.ShowPortDialog(portIndex) != kDialogOk) return;  // no link, no traffic

  ui.UpdateView();
  std::unique_ptr<CameraLink> link = ui.CreateLink();
  if (!link) return;  // nothing was opened: end as if the user had quit

  StatusSummary summary;
  char identText[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = identText;
  int32_t answeredAtOnce = 0;
  {
    WaitCursor cursor(ui);
    link->Connect(portIndex, kWorkingSpeedCode, &summary, &identity, &answeredAtOnce);
  }
  if (link->GetUserResult() != 0) {
    link.reset();  // Connect has closed the port
    ui.ShowNotFoundDialog();
    return;
  }

  if (answeredAtOnce == 0) {
    std::memcpy(cameraId, identText, kCameraIdLength);
    CameraVersionCharacters(summary.firmwareDigits, cameraVersion);
    cameraInfoValid = true;
    SetStatus(StatusCameraInfo);
  } else {
    SetStatus(StatusBlank);
  }

  // Ends the connection on a quit path that does not go through the download.
  auto quit = [&link] {
    link->Disconnect();
    link.reset();
  };

  std::string path;
  for (;;) {
    path.clear();
    const int16_t choice = ChooseFirmwareFile(ui, 1, path, filter);
    if (choice == kChoiceCancelled) {
      ui.UpdateView();
      if (ui.ShowCancelDialog() == kDialogOk) continue;
      quit();
      return;
    }
    if (choice != 0) {
      quit();
      return;
    }

    int32_t size = 0;
    std::unique_ptr<FirmwareImage> image = LoadFirmwareFile(ui, path, &size);
    if (!image) {
      quit();
      return;
    }

    const FirmwareFileCheck check = CheckFirmwareFile(*this, *image, size);
    if (!check.Good()) {
      image.reset();  // at most one image is held, also while the user decides
      ui.UpdateView();
      if (ui.ShowFileCheckDialog(kWrongFile) == kDialogOk) continue;
      quit();
      return;
    }

    SetFileVersion(reinterpret_cast<const uint8_t*>(check.version));
    if (std::memcmp(fileVersion + 1, cameraVersion + 1, 3) == 0) {
      ui.UpdateView();
      if (ui.ShowFileCheckDialog(kSameVersion) != kDialogOk) {
        image.reset();
        quit();
        return;
      }
    }

    ui.UpdateView();
    int16_t result = 0;
    {
      WaitCursor cursor(ui);
      link->Download(image->Image(), [&ui](int32_t kind, int32_t percent, int32_t reserved) {
        return ui.Progress(kind, percent, reserved);
      });
      result = link->GetUserResult();
    }
    if (result == 0) {
      ui.ShowSuccessDialog();
      image.reset();
      link.reset();
    } else {
      image.reset();
      link.reset();  // the download has closed the port
      ui.ShowUpdateFailedDialog();
    }
    return;
  }
}
