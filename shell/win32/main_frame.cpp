// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/main_frame.h"

#include "res/accelerators.h"
#include "shell/core/message_text.h"
#include "shell/win32/application_window.h"
#include "shell/win32/firmware_file_dialog.h"
#include "shell/win32/win32_text.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"

namespace {

constexpr wchar_t kClassName[] = L"Jt605fwFrame";
constexpr int kIconId = 2;
// The size the frame is made at; CoverDesktop replaces it before it is shown.
constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 400;
// A caption and a sizing border; no system menu (so no close box), no
// minimise or maximise box.
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;

int waitDepth = 0;

}  // namespace

MainFrame::MainFrame(PictureSource& pictures, SerialBackend& backend, MainView::PortDescriber describePort,
                     UpdateRecorder* recorder)
    : pictures(pictures), view(backend, describePort, recorder) {}

MainFrame::~MainFrame() {
  if (window != nullptr) DestroyWindow(window);
  // A frame that never got its destroy message still must not leave the
  // controller behind.
  OnDestroy();
}

bool MainFrame::Create() {
  WNDCLASSW c{};
  c.lpfnWndProc = Procedure;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(kIconId));
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kClassName;
  if (RegisterClassW(&c) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  const std::wstring title = Widen(ProgramCaption());
  CreateWindowExW(0, kClassName, title.c_str(), kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT, kInitialWidth,
                  kInitialHeight, nullptr, nullptr, c.hInstance, this);
  return window != nullptr;
}

void MainFrame::BeginWaitCursor() {
  ++waitDepth;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void MainFrame::EndWaitCursor() {
  if (waitDepth > 0) --waitDepth;
  if (waitDepth == 0) {
    // Let the window under the mouse choose its cursor again.
    POINT at{};
    GetCursorPos(&at);
    SetCursorPos(at.x, at.y);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
}

LRESULT CALLBACK MainFrame::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self != nullptr ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case res::kCommandQuit:
          OnQuit();
          return 0;
        case res::kCommandFileNew:
          OnFileNew();
          return 0;
        case res::kCommandFileOpen:
          OnFileOpen();
          return 0;
        default:
          break;
      }
      break;
    case WM_CLOSE:
      // Closing in the middle of a download would ruin the camera.
      OnQuit();
      return 0;
    case WM_SETCURSOR:
      if (waitDepth > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      OnDestroy();
      if (ApplicationMainWindow() == window) SetApplicationMainWindow(nullptr);
      window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool MainFrame::OnCreate() {
  if (!strip.Create(window, kStripId) || !view.Create(window, kViewId)) return false;
  if (const HDC dc = GetDC(window)) {
    stripHeight = StatusStrip::StripHeight(dc);
    ReleaseDC(window, dc);
  }
  theController = nullptr;
  theController = new UpdateController(&pictures);
  theController->statusStrip = &strip;
  theController->SetStatus(StatusSelectPort);
  CoverDesktop();
  return true;
}

void MainFrame::CoverDesktop() {
  const HWND desktop = GetDesktopWindow();
  if (desktop == nullptr) return;
  RECT r{};
  GetClientRect(desktop, &r);
  // Caption and borders included, the window covers the whole screen.
  MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void MainFrame::OnSize() {
  RECT client{};
  GetClientRect(window, &client);
  MoveWindow(strip.Handle(), 0, 0, client.right, stripHeight, TRUE);
  MoveWindow(view.Handle(), 0, stripHeight, client.right, client.bottom - stripHeight, TRUE);
}

void MainFrame::OnQuit() {
  // The update runs inside the view; the frame goes when it returns (the
  // view then sends the quit command itself).
  if (view.IsUpdating()) return;
  DestroyWindow(window);
}

void MainFrame::OnFileNew() {
  // A single-document program reuses its one document and window: the view
  // gets its initial update again.
  if (!view.IsUpdating()) view.OnInitialUpdate();
}

void MainFrame::OnFileOpen() {
  if (view.IsUpdating()) return;
  std::string chosen;
  // The document reads nothing from a file; the view starts afresh.
  if (ChooseFileToOpen(window, "All Files (*.*)", "*.*", "", chosen) == kDialogOk) view.OnInitialUpdate();
}

void MainFrame::OnDestroy() {
  delete theController;
  theController = nullptr;
}
