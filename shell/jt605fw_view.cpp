// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/jt605fw_view.h"

#include <QPainter>

#include "platform/com_port_names.h"
#include "platform/port_inventory.h"
#include "platform/system_history_store.h"
#include "res/accelerators.h"
#include "shell/accessibility.h"
#include "shell/application_window.h"
#include "shell/core/background_nest.h"
#include "shell/jt605fw_app.h"
#include "shell/main_frame.h"
#include "shell/qt_picture.h"
#include "shell/qt_update_ui.h"
#include "shell/shell_events.h"
#include "workflow/run_watcher.h"
#include "workflow/update_controller.h"
#include "workflow/update_history.h"

namespace {

// The device behind "COM3", for the history.
std::string DeviceOf(const std::string& port) {
  const int number = ComPortNumber(port);
  return number ? ResolveComPort(number).value_or("") : "";
}

// The USB serial number of the adapter behind it, for the history.
std::string SerialOf(const std::string& port) { return AdapterSerialOf(port, SystemPorts()); }

}  // namespace

CJt605fwView::CJt605fwView(QWidget* parent) : QWidget(parent) {
  InstallAccessibility();
  setAutoFillBackground(true);  // the erased background where no picture lies
  startTimer.setSingleShot(false);
  connect(&startTimer, &QTimer::timeout, this, [this] { OnTimer(kStartTimerId); });
}

void CJt605fwView::OnInitialUpdate() {
  firstDraw = true;
  update();
}

void CJt605fwView::SetTimer(int id, int intervalMs) {
  if (id == kStartTimerId) startTimer.start(intervalMs);
}

void CJt605fwView::KillTimer(int id) {
  if (id == kStartTimerId) startTimer.stop();
}

void CJt605fwView::paintEvent(QPaintEvent*) { OnPaint(); }

void CJt605fwView::OnPaint() {
  ++paintDepth;
  {
    QPainter painter(this);
    OnDraw(painter);
  }
  --paintDepth;
}

void CJt605fwView::OnDraw(QPainter& painter) {
  if (firstDraw) {
    NoteShellEvent(ShellEvent::FirstDraw);
    if (theController != nullptr) theController->SetStatus(StatusSelectPort);
  }
  const QImage* picture = theController != nullptr ? PictureImage(theController->backgroundPicture.get()) : nullptr;
  if (picture != nullptr && !picture->isNull()) {
    const QRect source(0, 0, kBackgroundPictureWidth, kBackgroundPictureHeight);
    // Each copy is stretched on its own, without smoothing and without
    // keeping the aspect ratio, as a stretching blit does.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Rect& r : BackgroundNest({0, 0, width(), height()})) {
      painter.drawImage(QRect(r.left, r.top, r.Width(), r.Height()), *picture, source);
    }
  }
  if (firstDraw) {
    SetTimer(kStartTimerId, kStartDelayMs);
    firstDraw = false;
  }
}

void CJt605fwView::OnTimer(int id) {
  if (id != kStartTimerId) return;
  KillTimer(kStartTimerId);
  NoteShellEvent(ShellEvent::StartTimer);
  if (theController != nullptr) {
    updating = true;
    NoteShellEvent(ShellEvent::RunUpdateBegin);
    {
      // Every attempt is kept in the history before its outcome is shown; a
      // history that cannot be written is only a warning on the terminal,
      // so the run's dialogs stay as they are.
      const std::unique_ptr<HistoryStore> store = MakeSystemHistoryStore();
      UpdateHistory history(*store, ProgramIdentity{"jt605fw", JT605FW_VERSION, DeviceOf, SerialOf},
                            [](const std::string& warning) { qWarning("jt605fw: %s", warning.c_str()); });
      // A run a stop signal ends is recorded as interrupted, whichever way
      // the procedure went out.
      RunWatcher watcher(history, []() -> std::optional<std::string> {
        const CJt605fwApp* app = CJt605fwApp::Instance();
        return app ? app->StopReason() : std::nullopt;
      });
      QtUpdateUi ui(this, serialBackend);
      theController->recorder = &watcher;
      theController->RunUpdate(ui);
      theController->recorder = nullptr;
    }
    NoteShellEvent(ShellEvent::RunUpdateEnd);
    updating = false;
  }
  if (auto* frame = qobject_cast<CMainFrame*>(ApplicationMainWindow())) frame->OnCommand(res::kCommandQuit);
}
