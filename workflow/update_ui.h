// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "workflow/ui_types.h"

class CameraLink;

// Dialog results: 1 is Continue / OK, everything else is Quit.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

// What the update procedure needs of a front end. Every call is modal and
// returns when the user has answered.
class UpdateUi {
 public:
  virtual ~UpdateUi() = default;

  // The main view's client rectangle.
  virtual Rect ViewClientRect() = 0;
  // Repaint whatever needs it, now (before the next dialog or long call).
  virtual void UpdateView() = 0;

  // The port dialog: AUTO preselected; OK sets the searching status before it
  // closes and writes portIndex (0 = AUTO, 1..9 = COM1..COM9).
  [[nodiscard]] virtual int ShowPortDialog(int16_t& portIndex) = 0;
  // Continue/Quit after a cancelled file choice (string 15).
  [[nodiscard]] virtual int ShowCancelDialog() = 0;
  // Continue/Quit about the chosen file: variant 0 string 20, 1 string 4.
  [[nodiscard]] virtual int ShowFileCheckDialog(int16_t variant) = 0;
  // Message dialogs; their results are not examined.
  virtual void ShowNotFoundDialog() = 0;
  virtual void ShowSuccessDialog() = 0;  // reads the controller's fileVersion
  virtual void ShowUpdateFailedDialog() = 0;

  // The file-open dialog: only existing files, one file type. Returns 1 with
  // the full path in `path`, 2 when cancelled (or the dialog failed to open),
  // any other value when it failed otherwise.
  [[nodiscard]] virtual int RunFileDialog(const std::string& description, const std::string& pattern,
                            const std::string& initialName, std::string& path) = 0;
  // A beep and an information box with one OK button.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;

  // Nested: each Begin is matched by one End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // The download's progress callback; returns not 0 to go on.
  [[nodiscard]] virtual int32_t Progress(int32_t kind, int32_t percent, int32_t reserved) = 0;

  // The camera link of one run, on the front end's serial backend; null when
  // it cannot be made (the run then ends without touching the port).
  [[nodiscard]] virtual std::unique_ptr<CameraLink> CreateLink() = 0;
};
