// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/update_controller.h"

#include <cstdio>
#include <cstring>

#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/firmware_image.h"

UpdateController* theController = nullptr;

namespace {

constexpr size_t kStatusPieceSize = 100;

}  // namespace

UpdateController::UpdateController(PictureSource* pictures) {
  statusText.clear();
  progressOpen = false;
  progressWindow = nullptr;

  // The digit strip object exists for the controller's whole life; whether it
  // holds the picture is recorded separately.
  if (pictures) digitStrip = pictures->LoadPicture(kDigitStripId);
  digitStripLoaded = digitStrip != nullptr;
  if (!digitStrip) digitStrip = std::make_unique<Picture>();

  std::memset(fileVersion, 0, sizeof fileVersion);
  statusStrip = nullptr;
  viewRect = Rect{};
  cameraInfoValid = false;
  std::memset(cameraVersion, 0, sizeof cameraVersion);
  std::memset(cameraId, 0, sizeof cameraId);

  // Without the background the view simply paints none.
  if (pictures) backgroundPicture = pictures->LoadPicture(kBackgroundPictureId);
}

UpdateController::~UpdateController() {
  // Pictures first, digit strip before background; the progress window and
  // the status strip belong to others and are left alone.
  digitStrip.reset();
  digitStripLoaded = false;
  backgroundPicture.reset();
  statusText.clear();
}

void UpdateController::CenterDialog(PlaceableWindow* window) {
  if (!window) return;
  const Rect outer = window->OuterRect();
  // Counted from the screen's corner, not the view's: the main window covers
  // the desktop, so this is the middle of the view.
  int32_t x = viewRect.Width() / 2 - outer.Width() / 2;
  int32_t y = viewRect.Height() / 2 - outer.Height() / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  window->MoveTo(x, y);
}

void UpdateController::SetStatus(int16_t state) {
  const std::string idLabel = res::Tr(LoadString(strings::kCameraIdLabel));
  const std::string versionLabel = res::Tr(LoadString(strings::kFirmwareVersionLabel));
  statusText.clear();
  switch (state) {
    case StatusSelectPort:
      statusText = res::Tr(LoadString(strings::kSelectPort));
      break;
    case StatusSearching:
      statusText = res::Tr(LoadString(strings::kSearching));
      break;
    case StatusCameraInfo:
      if (cameraInfoValid) {
        char piece[kStatusPieceSize] = {};
        statusText += idLabel;
        if (cameraId[0] == '\0') {
          std::snprintf(piece, sizeof piece, ": ---    ");
        } else {
          std::snprintf(piece, sizeof piece, ": %s     ", cameraId);
        }
        statusText += piece;
        std::memset(piece, 0, sizeof piece);
        statusText += versionLabel;
        std::snprintf(piece, sizeof piece, ": %c.%c%c", cameraVersion[1], cameraVersion[2],
                      cameraVersion[3]);
        statusText += piece;  // as a C string: a NUL version character ends it
      }
      break;
    default:
      break;
  }
  if (statusStrip) statusStrip->Refresh();
}

uint16_t UpdateController::ReadWord(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void UpdateController::SetFileVersion(const uint8_t* characters) {
  for (int i = 0; i < 4; ++i) fileVersion[i] = static_cast<char>(characters[i]);
}

int16_t UpdateController::CompareText(const char* text, const char* expected, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    if (text[i] != expected[i] || text[i] == '\0' || expected[i] == '\0') return 1;
  }
  return 0;
}
