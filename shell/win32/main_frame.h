// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>

#include "shell/win32/main_view.h"
#include "shell/win32/status_strip.h"

class PictureSource;
class SerialBackend;

// The main window: covers the desktop, the status strip along its top and the
// view below it; no menu bar and no system menu, minimise, maximise or close
// box. It owns the one UpdateController while its window exists, and refuses
// to close while the update runs.
class MainFrame {
 public:
  static constexpr int kStripId = 102;
  static constexpr int kViewId = 0xE900;

  MainFrame(PictureSource& pictures, SerialBackend& backend, MainView::PortDescriber describePort,
            UpdateRecorder* recorder = nullptr);
  ~MainFrame();
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // Makes the window (not yet shown): false when it or a part of it fails.
  bool Create();
  HWND Handle() const { return window; }
  MainView& View() { return view; }

  // The wait cursor over every window of the program; nested.
  static void BeginWaitCursor();
  static void EndWaitCursor();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnCreate();
  void OnSize();
  void CoverDesktop();
  void OnQuit();
  // Ctrl+N and Ctrl+O of accelerator table 2, as the Qt program has them.
  void OnFileNew();
  void OnFileOpen();
  void OnDestroy();

  PictureSource& pictures;
  HWND window = nullptr;
  StatusStrip strip;
  MainView view;
  int stripHeight = 0;
};
