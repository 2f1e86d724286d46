// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/jt605fw_app.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSocketNotifier>

#include "link/clock.h"
#include "res/accelerators.h"
#include "shell/about_dlg.h"
#include "shell/application_window.h"
#include "shell/jt605fw_doc.h"
#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"

namespace {

CJt605fwApp* theApp = nullptr;

// The eventfd the stop signals write to: the one thing of the program a
// signal handler can reach.
std::atomic<int> stopSignalFd{-1};
// The first stop signal that came, for the record of the run it ended.
std::atomic<int> firstStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  int none = 0;
  firstStopSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  const int fd = stopSignalFd.load(std::memory_order_relaxed);
  const uint64_t one = 1;
  if (fd >= 0 && write(fd, &one, sizeof one) < 0) errno = saved;
  errno = saved;
}

void CatchStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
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
  // The link's waits keep the windows painted (QtWaiter) and end on a stop.
  SetSystemWaiter(&waiter);
  if (stopFd < 0) {
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd >= 0) {
      stopNotifier = std::make_unique<QSocketNotifier>(stopFd, QSocketNotifier::Read);
      QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, [this] { OnStopSignal(); });
      stopSignalFd.store(stopFd, std::memory_order_relaxed);
      CatchStopSignals(::OnStopSignal);
    }
  }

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
  if (stopFd >= 0) {
    CatchStopSignals(SIG_DFL);
    stopSignalFd.store(-1, std::memory_order_relaxed);
    stopNotifier.reset();
    close(stopFd);
    stopFd = -1;
  }
  if (&CurrentWaiter() == &waiter) SetSystemWaiter(nullptr);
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

// Runs in whatever loop is running: the main one, a dialog's or a wait's.
// Inside a wait the link is stopped and unwinds (Cancelled); ending the
// event loops makes every dialog still to come return at once, not OK, so
// the procedure goes out by its quit paths, the end command included where
// it is connected; the port closes, its settings and lock go with it.
void CJt605fwApp::OnStopSignal() {
  uint64_t count = 0;
  if (read(stopFd, &count, sizeof count) < 0) return;  // taken already
  if (!stopWhy) {
    // As the terminal program words it.
    switch (firstStopSignal.load(std::memory_order_relaxed)) {
      case SIGTERM: stopWhy = "Ended by SIGTERM."; break;
      case SIGHUP: stopWhy = "Ended by SIGHUP."; break;
      default: stopWhy = "Interrupted."; break;
    }
  }
  if (waiter.InWait()) waiter.Stop();
  QCoreApplication::quit();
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
