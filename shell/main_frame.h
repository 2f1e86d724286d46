// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QWidget>
#include <memory>
#include <string>

class CJt605fwView;
class CStatusStrip;
class PictureSource;

// The main window: covers the desktop, the status strip along its top and the
// view below it; no menu bar and no system menu, minimise, maximise or close
// box. It owns the one UpdateController while its window exists.
class CMainFrame : public QWidget {
  Q_OBJECT

 public:
  // `pictures` (not owned) gives the controller its pictures; may be null.
  explicit CMainFrame(PictureSource* pictures);
  ~CMainFrame() override;

  // Window creation in the original order: 0 on success, -1 on failure.
  int Create();
  // Routes a command of the accelerators or the view; false when no one
  // handles it here.
  bool OnCommand(int id);
  int CoverDesktop();
  void OnQuit();
  // Ends the window: destroy handler, then the program's quit.
  void DestroyWindow();
  bool IsDestroyed() const { return destroyed; }

  CJt605fwView* View() const { return view; }
  CStatusStrip* Strip() const { return stripWindow; }

 protected:
  bool PreCreateWindow();
  int OnCreate();
  void OnDestroy();
  // A close request from the window system: refused while the update runs.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void InstallAccelerators();

  std::string titleText;
  PictureSource* pictures;
  CStatusStrip* stripWindow = nullptr;
  CJt605fwView* view = nullptr;
  bool destroyed = false;
};
