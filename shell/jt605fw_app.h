// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "shell/qt_picture.h"
#include "shell/qt_waiter.h"

class QSocketNotifier;

class CJt605fwDoc;
class CMainFrame;

// The application object: creates the document and the main window and routes
// the commands that belong to no window.
class CJt605fwApp {
 public:
  CJt605fwApp();
  ~CJt605fwApp();
  CJt605fwApp(const CJt605fwApp&) = delete;
  CJt605fwApp& operator=(const CJt605fwApp&) = delete;

  // The one application object, null when none exists.
  static CJt605fwApp* Instance();

  // Start-up; always true, even when no main window could be made.
  bool InitInstance();
  // After the run loop: releases the window and the idle hook.
  int ExitInstance();
  // Start-up and the run loop: the program's exit code.
  int Run();

  bool OnCommand(int id);
  void OnAppAbout();
  void OnFileNew();
  void OnFileOpen();

  CMainFrame* MainFrame() const { return frame.get(); }
  // Why a stop signal ended the program ("Ended by SIGTERM."), once one has
  // come; the run's record says so.
  const std::optional<std::string>& StopReason() const { return stopWhy; }
  CJt605fwDoc* Document() const { return document.get(); }

 private:
  void InitialUpdateFrame();
  // SIGTERM, SIGHUP or SIGINT came: the run under way unwinds and the
  // program ends.
  void OnStopSignal();

  QtPictureSource pictures;
  QtWaiter waiter;
  int stopFd = -1;
  std::optional<std::string> stopWhy;
  std::unique_ptr<QSocketNotifier> stopNotifier;
  std::unique_ptr<CJt605fwDoc> document;
  std::unique_ptr<CMainFrame> frame;
};
