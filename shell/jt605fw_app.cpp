// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/jt605fw_app.h"

#include <sys/prctl.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <chrono>

#include "link/clock.h"
#include "res/accelerators.h"
#include "shell/about_dlg.h"
#include "shell/application_window.h"
#include "shell/jt605fw_doc.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"

namespace {

CJt605fwApp* theApp = nullptr;

// Waits of the link can come in slices of a millisecond (while a real line
// drains its output queue) and follow each other closely; a pass over the
// event queue after each would cost more than the download itself. Windows
// stay served if the queue is looked at no more often than this while the
// window system has something for us, and less often while it has not (a
// download spends most of its minutes with nothing to repaint: the progress
// window draws itself at each report).
constexpr std::chrono::milliseconds kMinEventPassGap{20};
constexpr std::chrono::milliseconds kQuietEventPassGap{50};
std::chrono::steady_clock::time_point lastEventPass{};
bool lastPassServedEvents = true;

// The link's waits keep the windows painted and the window system answered,
// but no user input is taken while the camera is being talked to.
void ProcessWindowEvents() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastEventPass < (lastPassServedEvents ? kMinEventPassGap : kQuietEventPassGap)) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  lastPassServedEvents = dispatcher != nullptr && dispatcher->processEvents(QEventLoop::ExcludeUserInputEvents);
  // From the end of the pass: a long paint must not make the next one due
  // at once.
  lastEventPass = std::chrono::steady_clock::now();
}

void InstallEventPasses() {
  // A fresh hook serves its first wait at once.
  lastEventPass = {};
  lastPassServedEvents = true;
  // A wait need not wake more often than a quiet pass may run: every wake
  // costs CPU for the whole of a download that has nothing to repaint.
  SetIdleHook(ProcessWindowEvents, kQuietEventPassGap.count());
}

}  // namespace

CJt605fwApp::CJt605fwApp() { theApp = this; }

CJt605fwApp::~CJt605fwApp() {
  ExitInstance();
  if (theApp == this) theApp = nullptr;
}

CJt605fwApp* CJt605fwApp::Instance() { return theApp; }

bool CJt605fwApp::InitInstance() {
  SetDialogBkColor(QColor(192, 192, 192), QColor(0, 0, 0));
  QApplication::setWindowIcon(QtPictureSource::LoadIcon());
  InstallEventPasses();

  document = std::make_unique<CJt605fwDoc>();
  if (!document->OnNewDocument()) {
    document.reset();
    return true;
  }
  frame = std::make_unique<CMainFrame>(&pictures);
  if (frame->Create() != 0) {
    frame.reset();
    document.reset();
    QMessageBox::warning(nullptr, QString(), QStringLiteral("Failed to create empty document."));
    return true;
  }
  SetApplicationMainWindow(frame.get());
  InitialUpdateFrame();
  return true;
}

void CJt605fwApp::InitialUpdateFrame() {
  frame->View()->OnInitialUpdate();
  frame->show();
  frame->activateWindow();
}

int CJt605fwApp::ExitInstance() {
  SetIdleHook(nullptr);
  if (frame) {
    if (ApplicationMainWindow() == frame.get()) SetApplicationMainWindow(nullptr);
    frame.reset();
  }
  document.reset();
  return 0;
}

int CJt605fwApp::Run() {
  // The link's pauses end at microsecond deadlines; the default 50 us slack
  // of the timers would be added to each of the thousands of them.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  InitInstance();
  // With no main window there is nothing to run.
  const int code = frame && !frame->IsDestroyed() ? QCoreApplication::exec() : 0;
  ExitInstance();
  return code;
}

bool CJt605fwApp::OnCommand(int id) {
  switch (id) {
    case res::kCommandAppAbout:
      OnAppAbout();
      return true;
    case res::kCommandFileNew:
      OnFileNew();
      return true;
    case res::kCommandFileOpen:
      OnFileOpen();
      return true;
    default:
      return false;
  }
}

void CJt605fwApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CJt605fwApp::OnFileNew() {
  // A single-document program reuses its one document and window: the
  // document starts afresh and the view gets its initial update again.
  if (!document || !frame || frame->IsDestroyed()) return;
  if (document->OnNewDocument()) InitialUpdateFrame();
}

void CJt605fwApp::OnFileOpen() {
  if (!document || !frame || frame->IsDestroyed()) return;
  const QString name = QFileDialog::getOpenFileName(frame.get(), QString(), QString(),
                                                    QStringLiteral("All Files (*.*)"), nullptr,
                                                    QFileDialog::DontUseNativeDialog);
  if (name.isEmpty()) return;
  // The document reads nothing from a file.
  document->Serialize();
  InitialUpdateFrame();
}
