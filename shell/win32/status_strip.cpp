// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/status_strip.h"

#include "res/dialog_templates.h"
#include "shell/win32/child_window.h"
#include "shell/win32/dialog_font.h"
#include "shell/win32/win32_text.h"
#include "workflow/update_controller.h"

namespace {

// Paints the controller's status text in a child window and tells screen readers when it changes.
// Refresh forces the repaint, which reaches OnPaint through Procedure, and then brings the window
// text up to date. Both take the text from the controller at that moment, so the controller must
// hold the new status before Refresh is called.
constexpr wchar_t kClassName[] = L"Jt605fwStatusStrip";
constexpr int kTextX = 2;
constexpr int kTextY = 5;
constexpr COLORREF kFaceColour = RGB(192, 192, 192);
constexpr COLORREF kShadowColour = RGB(128, 128, 128);

}  // namespace

bool StatusStrip::Create(HWND parent, int id) {
  // Procedure gets `this` back from the window, so the object must stay at its address while the
  // window lives.
  window = CreateChildWindow(kClassName, nullptr, parent, id, Procedure, this);
  return window != nullptr;
}

int StatusStrip::StripHeight(HDC dc) {
  const res::DialogTemplate* t = res::FindDialogTemplate(res::kStatusStripDialog);
  const HFONT font = CreateTemplateFont(t->pointSize, t->fontFamily);
  // Without the font there are no units to measure, so 2 pixels per dialog unit are taken: 14
  // units give 28 pixels.
  if (font == nullptr) return t->height * 2;
  const DialogBaseUnits units = BaseUnitsOf(dc, font);
  DeleteObject(font);
  return DialogUnitsToPixelsY(units, t->height);
}

void StatusStrip::Refresh() {
  // The new text must be on screen before SetStatus returns.
  if (window == nullptr) return;
  InvalidateRect(window, nullptr, TRUE);
  // Sends WM_PAINT directly instead of leaving it for the message loop.
  UpdateWindow(window);
  const std::wstring text = theController != nullptr ? Widen(theController->statusText) : std::wstring();
  if (text != announcedText) {
    announcedText = text;
    // A window without a caption shows nothing of its text.
    SetWindowTextW(window, text.c_str());
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
  }
}

LRESULT CALLBACK StatusStrip::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until an owner is attached to the window; such messages take the default handling below.
  auto* self = ChildWindowOwner<StatusStrip>(window);
  if (self != nullptr && message == WM_PAINT) {
    self->OnPaint();
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;  // the paint covers the whole strip
  return DefWindowProcW(window, message, wParam, lParam);
}

void StatusStrip::OnPaint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  RECT r{};
  GetClientRect(window, &r);
  const HBRUSH face = CreateSolidBrush(kFaceColour);
  FillRect(dc, &r, face);
  DeleteObject(face);
  // The bar's bottom border.
  const HPEN shadow = CreatePen(PS_SOLID, 1, kShadowColour);
  // The old pen goes back before DeleteObject, because GDI does not delete a pen that is still
  // selected.
  const HGDIOBJ keptPen = SelectObject(dc, shadow);
  MoveToEx(dc, 0, r.bottom - 1, nullptr);
  // LineTo leaves out its end point, so r.right still fills the last column, r.right - 1.
  LineTo(dc, r.right, r.bottom - 1);
  SelectObject(dc, keptPen);
  DeleteObject(shadow);
  // The device context's default font and colours, as the strip always drew.
  if (theController != nullptr && !theController->statusText.empty()) {
    const std::wstring text = Widen(theController->statusText);
    TextOutW(dc, kTextX, kTextY, text.c_str(), static_cast<int>(text.size()));
  }
  EndPaint(window, &paint);
}
