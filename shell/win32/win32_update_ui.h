// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "workflow/update_ui.h"

class SerialBackend;
class PortDialog;
class MessageDialog;

// The update procedure's windows on the Windows desktop, for one run: the
// port, file-check and cancel dialogs are made when the run starts and live
// until it ends; the message dialogs just before they are shown.
class Win32UpdateUi : public UpdateUi {
 public:
  // `view` is the main view; `backend` (not owned) opens the ports;
  // `describePort` (may be null) words the port dialog's tooltips.
  Win32UpdateUi(HWND view, SerialBackend& backend, std::string (*describePort)(int comNumber) = nullptr);
  ~Win32UpdateUi() override;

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
  HWND view;
  SerialBackend& backend;
  std::unique_ptr<PortDialog> portDialog;
  std::unique_ptr<MessageDialog> cancelDialog;
  std::unique_ptr<MessageDialog> fileCheckDialog;
  int16_t fileCheckVariant = 0;
};
