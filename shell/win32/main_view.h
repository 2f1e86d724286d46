// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <string>

class SerialBackend;
class UpdateRecorder;

// The main view: paints the nest of background pictures and, 200 ms after its
// first paint, runs the update (timer 99); when the update returns it sends
// command 32771 to the main window.
class MainView {
 public:
  static constexpr UINT_PTR kStartTimerId = 99;
  static constexpr UINT kStartDelayMs = 200;

  // `backend` (not owned) opens the ports of the run; `describePort` (may be
  // null) words the port dialog's tooltips; `recorder` (not owned, may be
  // null) keeps each attempt in the update history.
  using PortDescriber = std::string (*)(int comNumber);
  MainView(SerialBackend& backend, PortDescriber describePort, UpdateRecorder* recorder = nullptr)
      : backend(backend), describePort(describePort), recorder(recorder) {}
  bool Create(HWND parent, int id);
  HWND Handle() const { return window; }

  void OnInitialUpdate();
  bool IsUpdating() const { return updating; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnDraw(HDC dc);
  void OnTimer(UINT_PTR id);

  SerialBackend& backend;
  PortDescriber describePort;
  UpdateRecorder* recorder;
  HWND window = nullptr;
  bool firstDraw = false;
  bool updating = false;
};
