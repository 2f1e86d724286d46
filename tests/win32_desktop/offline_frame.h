// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "link/serial_device.h"
#include "workflow/ui_types.h"

// For a main frame that is made but never runs an update: no port ever
// opens and no picture loads.
class NoPorts : public SerialBackend {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string&, SystemError& error) override {
    error = SystemError::Windows(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
};

class NoPictures : public PictureSource {
 public:
  std::unique_ptr<Picture> LoadPicture(int) override { return nullptr; }
};
