// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "res/accelerators.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "shell/accessibility.h"
#include "shell/application_window.h"
#include "shell/jt605fw_app.h"
#include "shell/jt605fw_view.h"
#include "shell/screenshot_recorder.h"
#include "shell/shell_events.h"
#include "shell/status_strip.h"
#include "workflow/update_controller.h"

namespace {

// The size the frame is made at; CoverDesktop replaces it before it is shown.
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 400;

QKeySequence SequenceOf(const res::Accelerator& a) {
  int key = a.key >= 'A' && a.key <= 'Z' ? Qt::Key_A + (a.key - 'A') : Qt::Key_F1 + (a.key - 0x70);
  if (a.control) key |= Qt::CTRL;
  if (a.shift) key |= Qt::SHIFT;
  return QKeySequence(key);
}

}  // namespace

CMainFrame::CMainFrame(PictureSource* pictures)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), pictures(pictures) {
  InstallAccessibility();
}

CMainFrame::~CMainFrame() {
  // A frame that never ran its destroy handler still must not leave the
  // controller behind.
  if (!destroyed) OnDestroy();
}

int CMainFrame::Create() {
  if (!PreCreateWindow()) return -1;
  return OnCreate();
}

bool CMainFrame::PreCreateWindow() {
  titleText = res::Tr(LoadString(strings::kCaption));
  // No menu bar, no system menu, no minimise or maximise box, and a title
  // that never names a document: the window flags say all of it.
  resize(kInitialWidth, kInitialHeight);
  setWindowTitle(QString::fromUtf8(titleText.c_str()));
  return true;
}

int CMainFrame::OnCreate() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  stripWindow = new CStatusStrip(this);
  view = new CJt605fwView(this);
  layout->addWidget(stripWindow);
  layout->addWidget(view, 1);

  theController = nullptr;
  theController = new UpdateController(pictures);
  theController->statusStrip = stripWindow;
  theController->SetStatus(StatusSelectPort);
  InstallAccelerators();
  return CoverDesktop();
}

void CMainFrame::InstallAccelerators() {
  size_t count = 0;
  const res::Accelerator* table = res::FindAccelerators(res::kMainAccelerators, count);
  for (size_t i = 0; i < count; ++i) {
    // Active while the main window has the keyboard.
    auto* shortcut = new QShortcut(SequenceOf(table[i]), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int command = table[i].command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
  }
}

int CMainFrame::CoverDesktop() {
  QScreen* desktop = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (desktop == nullptr) return 0;
  const QRect r = desktop->geometry();
  // move() places the outer frame; the caption and borders are taken off the
  // size once the window system has told their extent (showEvent).
  move(r.left(), r.top());
  resize(r.width(), r.height());
  return 0;
}

void CMainFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const int extraW = outer.width() - inner.width();
  const int extraH = outer.height() - inner.height();
  if (extraW > 0 || extraH > 0) resize(inner.width() - extraW, inner.height() - extraH);
}

bool CMainFrame::OnCommand(int id) {
  if (id == res::kCommandQuit) {
    NoteShellEvent(ShellEvent::QuitCommand);
    OnQuit();
    return true;
  }
  return CJt605fwApp::Instance() != nullptr && CJt605fwApp::Instance()->OnCommand(id);
}

void CMainFrame::OnQuit() { DestroyWindow(); }

void CMainFrame::DestroyWindow() {
  if (destroyed) return;
  // The update runs inside the view; the frame goes when it returns (the
  // view then sends the quit command itself).
  if (view != nullptr && view->IsUpdating()) return;
  hide();
  OnDestroy();
  if (ApplicationMainWindow() == this) {
    SetApplicationMainWindow(nullptr);
    QCoreApplication::exit(0);
  }
}

void CMainFrame::OnDestroy() {
  destroyed = true;
  if (view != nullptr) view->KillTimer(CJt605fwView::kStartTimerId);
  NoteShellEvent(ShellEvent::FrameDestroyed);
  delete theController;
  theController = nullptr;
  NoteShellEvent(ShellEvent::ControllerDestroyed);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  // Closing in the middle of a download would ruin the camera.
  if (view != nullptr && view->IsUpdating()) return;
  DestroyWindow();
}
