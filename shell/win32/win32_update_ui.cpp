// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/win32_update_ui.h"

#include "camera/camera_link.h"
#include "res/dialog_templates.h"
#include "shell/core/message_text.h"
#include "shell/win32/application_window.h"
#include "shell/win32/firmware_file_dialog.h"
#include "shell/win32/main_frame.h"
#include "shell/win32/message_dialog.h"
#include "shell/win32/port_dialog.h"
#include "shell/win32/progress_callback.h"
#include "shell/win32/win32_text.h"
#include "workflow/update_controller.h"

// Gives the update procedure its windows by passing each request to a dialog, the main frame or
// the progress callback. The port, cancel and file-check dialogs are made here and reused; the
// others are built for a single showing. Message texts come from callbacks, so they can depend on
// the state at the time of showing. The file-check callback captures `this`, which ties that
// dialog to this object's address.
Win32UpdateUi::Win32UpdateUi(HWND view, SerialBackend& backend, std::string (*describePort)(int comNumber))
    : view(view),
      backend(backend),
      portDialog(std::make_unique<PortDialog>(describePort)),
      cancelDialog(std::make_unique<MessageDialog>(res::kCancelDialog, [] { return CancelMessage(); })),
      fileCheckDialog(std::make_unique<MessageDialog>(res::kFileCheckDialog,
                                                      [this] { return FileCheckMessage(fileCheckVariant); })) {}

// Defined here because the unique_ptr members need the complete dialog classes, which the header
// only declares.
Win32UpdateUi::~Win32UpdateUi() = default;

Rect Win32UpdateUi::ViewClientRect() {
  RECT r{};
  // Without a view the rectangle stays 0, 0, 0, 0.
  if (view != nullptr) GetClientRect(view, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void Win32UpdateUi::UpdateView() {
  // The main window with its strip and view, so that nothing a closed dialog
  // uncovered waits for the next message loop.
  const HWND frame = ApplicationMainWindow();
  // Without RDW_INVALIDATE only areas already marked as invalid are painted, at once and in the
  // child windows too.
  if (frame != nullptr) RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int Win32UpdateUi::ShowPortDialog(int16_t& portIndex) {
  const int result = portDialog->DoModal();
  // Taken over on OK only; after Cancel or a failed dialog the caller's index is unchanged.
  if (result == kDialogOk) portIndex = portDialog->portIndex;
  return result;
}

int Win32UpdateUi::ShowCancelDialog() { return cancelDialog->DoModal(); }

int Win32UpdateUi::ShowFileCheckDialog(int16_t variant) {
  // Must be stored before DoModal, since the dialog's message callback reads it from here.
  fileCheckVariant = variant;
  return fileCheckDialog->DoModal();
}

void Win32UpdateUi::ShowNotFoundDialog() {
  MessageDialog dialog(res::kNotFoundDialog, [] { return NotFoundMessage(); });
  dialog.DoModal();
}

void Win32UpdateUi::ShowSuccessDialog() {
  MessageDialog dialog(res::kSuccessDialog, [] {
    // The version is read from the controller when the message is worded; without a controller the
    // wording gets null.
    return SuccessMessage(theController != nullptr ? theController->fileVersion : nullptr);
  });
  dialog.DoModal();
}

void Win32UpdateUi::ShowUpdateFailedDialog() {
  MessageDialog dialog(res::kUpdateFailedDialog, [] { return UpdateFailedMessage(); });
  dialog.DoModal();
}

int Win32UpdateUi::RunFileDialog(const std::string& description, const std::string& pattern,
                                 const std::string& initialName, std::string& path) {
  return ChooseFileToOpen(ApplicationMainWindow(), description, pattern, initialName, path);
}

void Win32UpdateUi::ShowMessageBox(const std::string& text, const std::string& caption) {
  MessageBeep(MB_ICONINFORMATION);
  // The widened strings are temporaries that last until the call returns, which is when the user
  // has closed the box.
  MessageBoxW(ApplicationMainWindow(), Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void Win32UpdateUi::BeginWaitCursor() { MainFrame::BeginWaitCursor(); }
void Win32UpdateUi::EndWaitCursor() { MainFrame::EndWaitCursor(); }

int32_t Win32UpdateUi::Progress(int32_t kind, int32_t percent, int32_t reserved) {
  return ProgressWindowCallback(kind, percent, reserved);
}

// The caller owns the new link; the backend stays shared and must outlive it.
std::unique_ptr<CameraLink> Win32UpdateUi::CreateLink() { return std::make_unique<CameraLink>(backend); }
