// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "workflow/ui_types.h"

struct DigestCheck;
class FirmwareImage;
class UpdateRecorder;
class UpdateUi;

// Status states for SetStatus.
enum StatusState : int16_t {
  StatusSelectPort = 0,
  StatusSearching = 1,
  StatusCameraInfo = 2,
  StatusBlank = 3,
};

// The one long-lived object of the update workflow: what the status strip and
// the dialogs show, the two pictures, the progress window while a download
// runs, dialog placement, and the update procedure itself.
class UpdateController {
 public:
  // `pictures` may be null (no pictures: a terminal front end).
  explicit UpdateController(PictureSource* pictures);
  virtual ~UpdateController();
  UpdateController(const UpdateController&) = delete;
  UpdateController& operator=(const UpdateController&) = delete;

  // Places `window` (may be null) in the middle of viewRect's size.
  virtual void CenterDialog(PlaceableWindow* window);
  virtual void SetStatus(int16_t state);
  // The whole update run; returns when it is over, whatever the outcome.
  virtual void RunUpdate(UpdateUi& ui);
  virtual uint16_t ReadWord(const uint8_t* bytes);
  virtual void SetFileVersion(const uint8_t* characters);
  // 0 when the first `count` characters agree (a NUL never agrees), else 1.
  [[nodiscard]] virtual int16_t CompareText(const char* text, const char* expected, int16_t count);
  // 0 a file was chosen (path written), 100 cancelled, 11 the dialog failed.
  [[nodiscard]] virtual int16_t ChooseFirmwareFile(UpdateUi& parent, int32_t openFlag, std::string& path,
                                     const std::string& filter);
  // The loaded file, or null after the user was told. `size` receives the
  // file's true size once it is open.
  [[nodiscard]] virtual std::unique_ptr<FirmwareImage> LoadFirmwareFile(UpdateUi& parent, const std::string& path,
                                                          int32_t* size);

  // Fields, in order.
  std::unique_ptr<Picture> backgroundPicture;
  bool progressOpen = false;
  ProgressView* progressWindow = nullptr;  // owned by the front end's progress callback
  bool digitStripLoaded = false;
  std::unique_ptr<Picture> digitStrip;
  Rect viewRect;
  bool cameraInfoValid = false;
  char cameraVersion[4] = {};
  char cameraId[33] = {};
  char fileVersion[4] = {};
  StatusView* statusStrip = nullptr;
  std::string statusText;
  // Told what each run reaches (the history, --json output); not owned, may
  // be null. The front end sets it before RunUpdate.
  UpdateRecorder* recorder = nullptr;
  // The file's digest against those published for it; not owned, may be
  // null (no digest is computed). The front end sets it before RunUpdate.
  const DigestCheck* digestCheck = nullptr;
};

// The one controller; null before the main window made it and after it is gone.
extern UpdateController* theController;
