// SPDX-License-Identifier: GPL-2.0-or-later
// The update procedure: port, camera, file, checks, download, outcome.
#include <cstdio>
#include <cstring>

#include "camera/camera_link.h"
#include "camera/firmware_checksum.h"
#include "link/clock.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/firmware_check.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_attempt.h"
#include "workflow/update_controller.h"
#include "workflow/update_recorder.h"
#include "workflow/update_ui.h"
#include "workflow/version_text.h"

namespace {

constexpr int32_t kWorkingSpeedCode = 3;  // 38400 bit/s
constexpr int16_t kChoiceCancelled = 100;
constexpr int16_t kWrongFile = 0;      // file-check dialog variants
constexpr int16_t kSameVersion = 1;
constexpr int kCameraIdLength = 32;
constexpr size_t kMessageSize = 150;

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

// The record of one run, handed to the controller's recorder as it goes on.
class AttemptLog {
 public:
  AttemptLog(UpdateRecorder* recorder, int16_t portIndex) : recorder(recorder), startMs(NowMs()) {
    attempt.started = std::chrono::system_clock::now();
    attempt.id = NewAttemptId();
    attempt.portChosen = PortName(portIndex);
    if (recorder) recorder->Started(attempt);
  }

  UpdateAttempt& Attempt() { return attempt; }
  // Each step carries the time so far: a run that ends without an outcome
  // leaves how long it had run.
  void Connected() {
    attempt.durationMs = ElapsedMs(startMs, NowMs());
    if (recorder) recorder->Connected(attempt);
  }
  void FileChecked() {
    attempt.durationMs = ElapsedMs(startMs, NowMs());
    if (recorder) recorder->FileChecked(attempt);
  }
  void Progress(int32_t kind, int32_t percent) {
    if (kind == ReportStart) attempt.downloadStarted = true;
    attempt.durationMs = ElapsedMs(startMs, NowMs());
    if (recorder) recorder->Progress(attempt, kind, percent);
  }
  // Before the message that tells the user: the record is kept first.
  void Finish(UpdateAttempt::Outcome outcome, std::string message) {
    attempt.outcome = outcome;
    while (!message.empty() && message.front() == '\n') message.erase(message.begin());
    attempt.message = std::move(message);
    attempt.durationMs = ElapsedMs(startMs, NowMs());
    if (recorder) recorder->Finished(attempt);
  }

 private:
  UpdateRecorder* recorder;
  uint32_t startMs;
  UpdateAttempt attempt;
};

uint16_t ImageCheckValue(const uint8_t* image) {
  FirmwareChecksum checksum;
  for (int block = 0; block < protocol::kFirmwareBlocks; ++block) {
    checksum.Fold(image + static_cast<size_t>(block) * protocol::kFirmwareBlockSize);
  }
  return checksum.Value();
}

}  // namespace

void UpdateController::RunUpdate(UpdateUi& ui) {
  const std::string filter = res::Tr(LoadString(strings::kFileFilter));
  viewRect = ui.ViewClientRect();

  int16_t portIndex = 0;
  if (ui.ShowPortDialog(portIndex) != kDialogOk) return;  // no link, no traffic

  ui.UpdateView();
  std::unique_ptr<CameraLink> link = ui.CreateLink();
  if (!link) return;  // nothing was opened: end as if the user had quit
  AttemptLog log(recorder, portIndex);
  UpdateAttempt& attempt = log.Attempt();

  StatusSummary summary;
  char identText[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = identText;
  int32_t answeredAtOnce = 0;
  {
    WaitCursor cursor(ui);
    // Connect publishes its outcome: it is read from GetUserResult().
    static_cast<void>(link->Connect(portIndex, kWorkingSpeedCode, &summary, &identity, &answeredAtOnce));
  }
  if (link->GetUserResult() != 0) {
    link.reset();  // Connect has closed the port
    log.Finish(UpdateAttempt::Outcome::NotFound, LoadString(strings::kCameraNotFound));
    ui.ShowNotFoundDialog();
    return;
  }
  attempt.port = PortName(link->portNumber);

  if (answeredAtOnce == 0) {
    std::memcpy(cameraId, identText, kCameraIdLength);
    CameraVersionCharacters(summary.firmwareDigits, cameraVersion);
    cameraInfoValid = true;
    attempt.cameraId.assign(cameraId, strnlen(cameraId, kCameraIdLength));
    attempt.cameraVersion = ShownVersion(cameraVersion);
    log.Connected();
    SetStatus(StatusCameraInfo);
  } else {
    attempt.cameraWaiting = true;
    log.Connected();
    SetStatus(StatusBlank);
  }

  // Ends the connection on a quit path that does not go through the download.
  // The run ends either way: what the camera answered is not examined.
  auto quit = [&link] {
    static_cast<void>(link->Disconnect());
    link.reset();
  };

  std::string path;
  for (;;) {
    path.clear();
    const int16_t choice = ChooseFirmwareFile(ui, 1, path, filter);
    if (choice == kChoiceCancelled) {
      ui.UpdateView();
      if (ui.ShowCancelDialog() == kDialogOk) continue;
      log.Finish(UpdateAttempt::Outcome::Cancelled, LoadString(strings::kSelectionCanceled));
      quit();
      return;
    }
    if (choice != 0) {
      log.Finish(UpdateAttempt::Outcome::FileNotFound, LoadString(strings::kFileNotFound));
      quit();
      return;
    }
    attempt.filePath = path;
    attempt.fileVersion.clear();
    attempt.fileChecked = false;
    attempt.checkValue = -1;
    attempt.fileSha256.clear();
    attempt.fileProblem.clear();

    int32_t size = 0;
    std::unique_ptr<FirmwareImage> image = LoadFirmwareFile(ui, path, &size);
    if (!image) {
      log.Finish(UpdateAttempt::Outcome::FileUnreadable, LoadString(strings::kFileReadError));
      quit();
      return;
    }

    const FirmwareFileCheck check = CheckFirmwareFile(*this, *image, size, digestCheck);
    attempt.fileSha256 = check.sha256;
    attempt.fileProblem = check.problem;
    if (!check.Good()) {
      image.reset();  // at most one image is held, also while the user decides
      log.FileChecked();
      ui.UpdateView();
      if (ui.ShowFileCheckDialog(kWrongFile) == kDialogOk) continue;
      log.Finish(UpdateAttempt::Outcome::WrongFile, LoadString(strings::kFileWrong));
      quit();
      return;
    }

    SetFileVersion(reinterpret_cast<const uint8_t*>(check.version));
    attempt.fileVersion = ShownVersion(fileVersion);
    attempt.fileChecked = true;
    attempt.checkValue = ImageCheckValue(image->Image());
    log.FileChecked();
    if (std::memcmp(fileVersion + 1, cameraVersion + 1, 3) == 0) {
      ui.UpdateView();
      if (ui.ShowFileCheckDialog(kSameVersion) != kDialogOk) {
        log.Finish(UpdateAttempt::Outcome::SameVersion, LoadString(strings::kFirmwareMatches));
        image.reset();
        quit();
        return;
      }
    }

    ui.UpdateView();
    int16_t result = 0;
    {
      WaitCursor cursor(ui);
      CameraLink& camera = *link;
      const ProgressCallback progress = [&](int32_t kind, int32_t percent, int32_t reserved) {
        // The block's own result, before a stop could replace it.
        if (kind == ReportProgress && camera.linkResult == LinkResult::Ok) ++attempt.blocksAcknowledged;
        log.Progress(kind, percent);
        return ui.Progress(kind, percent, reserved);
      };
      // Download publishes its outcome: it is read from GetUserResult().
      static_cast<void>(link->Download(image->Image(), progress));
      result = link->GetUserResult();
    }
    if (result == 0) {
      char text[kMessageSize] = {};
      std::snprintf(text, sizeof text, LoadString(strings::kInstalled), fileVersion[1], fileVersion[2],
                    fileVersion[3]);
      log.Finish(UpdateAttempt::Outcome::Installed, text);
      ui.ShowSuccessDialog();
      image.reset();
      link.reset();
    } else {
      image.reset();
      link.reset();  // the download has closed the port
      log.Finish(UpdateAttempt::Outcome::Failed, LoadString(strings::kUpdateFailed));
      ui.ShowUpdateFailedDialog();
    }
    return;
  }
}
