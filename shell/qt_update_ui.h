// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "platform/posix_serial_backend.h"
#include "workflow/update_ui.h"

class QWidget;
class CPortDlg;
class CCancelDlg;
class CFileCheckDlg;

// The update procedure's windows on the desktop, for one run: the dialogs of
// the run are made when the run starts and live until it ends.
class QtUpdateUi : public UpdateUi {
 public:
  // `view` is the main view: its size centres the dialogs and it is repainted
  // before each of them.
  // `backend` (not owned) opens the ports; null: the system's serial ports.
  explicit QtUpdateUi(QWidget* view, SerialBackend* backend = nullptr);
  ~QtUpdateUi() override;

  Rect ViewClientRect() override;
  void UpdateView() override;
  int ShowPortDialog(int16_t& portIndex) override;
  int ShowCancelDialog() override;
  int ShowFileCheckDialog(int16_t variant) override;
  void ShowNotFoundDialog() override;
  void ShowSuccessDialog() override;
  void ShowUpdateFailedDialog() override;
  int RunFileDialog(const std::string& description, const std::string& pattern, const std::string& initialName,
                    std::string& path) override;
  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  int32_t Progress(int32_t kind, int32_t percent, int32_t reserved) override;
  std::unique_ptr<CameraLink> CreateLink() override;

 private:
  QWidget* view;
  PosixSerialBackend systemBackend;
  SerialBackend& backend;
  std::unique_ptr<CPortDlg> portDialog;
  std::unique_ptr<CCancelDlg> cancelDialog;
  std::unique_ptr<CFileCheckDlg> fileCheckDialog;
  int lastPercentShown = -1;
};
