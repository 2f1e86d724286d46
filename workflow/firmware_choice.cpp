// SPDX-License-Identifier: GPL-2.0-or-later
// The controller's firmware-file operations: choosing and loading a file.
#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"

namespace {

constexpr int16_t kChosen = 0;
constexpr int16_t kChoiceCancelled = 100;
constexpr int16_t kChoiceFailed = 11;

}  // namespace

int16_t UpdateController::ChooseFirmwareFile(UpdateUi& parent, int32_t /*openFlag*/,
                                             std::string& path, const std::string& filter) {
  // Every front end offers an open dialog only; the run always asks for one.
  const std::string initialName = InitialFileName(filter);
  const FileFilter type = ParseFileFilter(filter);
  std::string chosen;
  const int result = parent.RunFileDialog(type.description, type.pattern, initialName, chosen);
  if (result == kDialogOk) {
    path = chosen;
    return kChosen;
  }
  if (result == kDialogCancel) return kChoiceCancelled;  // also when it did not open
  ShowMessage(parent, res::Tr(LoadString(strings::kFileNotFound)));
  return kChoiceFailed;
}

std::unique_ptr<FirmwareImage> UpdateController::LoadFirmwareFile(UpdateUi& parent,
                                                                  const std::string& path,
                                                                  int32_t* size) {
  parent.BeginWaitCursor();
  std::unique_ptr<FirmwareImage> image = FirmwareImage::Load(path, size);
  parent.EndWaitCursor();
  // The message comes after the cursor is back, so the box is not busy-looking.
  if (!image) ShowMessage(parent, res::Tr(LoadString(strings::kFileReadError)));
  return image;
}
