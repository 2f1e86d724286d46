// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/qt_update_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "camera/camera_link.h"
#include "shell/application_window.h"
#include "shell/cancel_dlg.h"
#include "shell/file_check_dlg.h"
#include "shell/firmware_file_dialog.h"
#include "shell/not_found_dlg.h"
#include "shell/port_dlg.h"
#include "shell/progress_callback.h"
#include "shell/screenshot_recorder.h"
#include "shell/success_dlg.h"
#include "shell/update_failed_dlg.h"

namespace {
// Progress grabs its screenshot when the reports cross this percent.
constexpr int kScreenshotPercent = 50;
}  // namespace

// The reference `backend` binds to the caller's object or to systemBackend, which is declared
// before it and so already constructed.
QtUpdateUi::QtUpdateUi(QWidget* view, SerialBackend* backend)
    : view(view),
      backend(backend != nullptr ? *backend : systemBackend),
      portDialog(std::make_unique<CPortDlg>()),
      cancelDialog(std::make_unique<CCancelDlg>()),
      fileCheckDialog(std::make_unique<CFileCheckDlg>()) {}

// Defined here because unique_ptr needs the complete dialog classes to delete them, and the header
// only declares them forward.
QtUpdateUi::~QtUpdateUi() = default;

// The origin is the view's own corner, not its place on the screen.
Rect QtUpdateUi::ViewClientRect() {
  if (view == nullptr) return {};
  return {0, 0, view->width(), view->height()};
}

void QtUpdateUi::UpdateView() {
  // The main window with its strip and view, so that nothing a closed dialog
  // uncovered waits for the next event loop.
  QWidget* window = ApplicationMainWindow();
  // With no main window registered, the top-level window around the view is repainted instead.
  if (window == nullptr && view != nullptr) window = view->window();
  // repaint() paints at once, where update() would wait for the event loop.
  if (window != nullptr && window->isVisible()) window->repaint();
}

int QtUpdateUi::ShowPortDialog(int16_t& portIndex) {
  const int result = portDialog->DoModal();
  // Written only on OK, so a cancelled dialog leaves the caller's choice unchanged.
  if (result == kDialogOk) portIndex = portDialog->portIndex;
  return result;
}

int QtUpdateUi::ShowCancelDialog() { return cancelDialog->DoModal(); }

int QtUpdateUi::ShowFileCheckDialog(int16_t variant) {
  // Set before DoModal: the dialog object is reused within the run and would otherwise keep the
  // variant of the last check.
  fileCheckDialog->variant = variant;
  return fileCheckDialog->DoModal();
}

void QtUpdateUi::ShowNotFoundDialog() {
  CNotFoundDlg dialog;
  dialog.DoModal();
}

void QtUpdateUi::ShowSuccessDialog() {
  CSuccessDlg dialog;
  dialog.DoModal();
}

void QtUpdateUi::ShowUpdateFailedDialog() {
  CUpdateFailedDlg dialog;
  dialog.DoModal();
}

int QtUpdateUi::RunFileDialog(const std::string& description, const std::string& pattern,
                              const std::string& initialName, std::string& path) {
  FirmwareFileDialog dialog(view, QString::fromUtf8(description.c_str()), QString::fromUtf8(pattern.c_str()),
                            QString::fromUtf8(initialName.c_str()), FirmwareFileDialog::StartDirectory());
  if (dialog.exec() != QDialog::Accepted) return kDialogCancel;
  // An accepted dialog with an empty path counts as cancelled; `path` is written only when there
  // is a choice.
  const QString chosen = dialog.ChosenPath();
  if (chosen.isEmpty()) return kDialogCancel;
  path = chosen.toStdString();
  return kDialogOk;
}

void QtUpdateUi::ShowMessageBox(const std::string& text, const std::string& caption) {
  QApplication::beep();
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()),
                  QMessageBox::Ok, ApplicationMainWindow());
  // exec() blocks until the box closes, so the recorder has to be told of the box beforehand.
  ScreenshotRecorder::WindowShown(&box, QStringLiteral("message"), [&box] { box.accept(); });
  box.exec();
}

// Qt stacks override cursors, so each call needs a matching EndWaitCursor.
void QtUpdateUi::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUpdateUi::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

int32_t QtUpdateUi::Progress(int32_t kind, int32_t percent, int32_t reserved) {
  const int32_t result = ProgressWindowCallback(kind, percent, reserved);
  // True only on the crossing: for reports 49, 50, 51 it holds at 50, when lastPercentShown is
  // still 49. A later report below 50 arms it again, so a second download is grabbed too.
  if (ScreenshotRecorder::Active() && percent >= kScreenshotPercent && lastPercentShown < kScreenshotPercent) {
    // Lets pending window events run before the grab, while mouse and keyboard input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ScreenshotRecorder::Grab(QStringLiteral("progress"));
  }
  // Stored after the test above, which needs the previous report's percent.
  lastPercentShown = percent;
  return result;
}

// Each call makes a new link, on the backend chosen at construction.
std::unique_ptr<CameraLink> QtUpdateUi::CreateLink() { return std::make_unique<CameraLink>(backend); }
