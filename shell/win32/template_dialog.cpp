// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/template_dialog.h"

#include <commctrl.h>

#include "shell/win32/application_window.h"
#include "shell/win32/dialog_template_builder.h"
#include "shell/win32/win32_text.h"

// Runs dialogs built in memory from the program's templates, either modal or modeless. The
// constructors build the template; DoModal or Create hands it to the system together with `this`,
// which Procedure stores in the window so that later messages reach Handle and from there the
// virtual OnInitDialog, OnOK and OnCancel. The `modal` flag decides who ends the window: EndDialog
// acts on modal dialogs only, DestroyWindow on modeless ones only. Item access goes through
// `window` and does nothing, or returns an empty value, while that is null.
HBRUSH DialogBackgroundBrush() {
  // Lives as long as the program: every dialog paints with it.
  static const HBRUSH brush = CreateSolidBrush(kDialogBackground);
  return brush;
}

TemplateDialog::TemplateDialog(int templateId)
    : templateId(templateId), dialogTemplate(res::FindDialogTemplate(templateId)) {
  // An unknown id leaves the memory template empty, which DoModal and Create report as failure.
  if (dialogTemplate != nullptr) memoryTemplate = BuildDialogTemplate(*dialogTemplate);
}

TemplateDialog::TemplateDialog(const res::DialogTemplate& t)
    : templateId(t.id), dialogTemplate(&t), memoryTemplate(BuildDialogTemplate(t)) {}

// The derived parts are already gone here, so messages sent during the destruction can reach only
// this class's virtual methods.
TemplateDialog::~TemplateDialog() { DestroyWindow(); }

int TemplateDialog::DoModal(HWND owner) {
  if (memoryTemplate.empty()) return kResultFailed;
  // Set before the call, because messages arrive while it runs and EndDialog and WM_DESTROY depend
  // on the flag.
  modal = true;
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(memoryTemplate.data()),
      owner != nullptr ? owner : ApplicationMainWindow(), Procedure, reinterpret_cast<LPARAM>(this));
  // WM_DESTROY leaves the handle of a modal dialog alone; it is dropped here, once the run is
  // over.
  window = nullptr;
  return result == -1 ? kResultFailed : static_cast<int>(result);
}

bool TemplateDialog::Create(HWND owner) {
  if (memoryTemplate.empty()) return false;
  modal = false;
  window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(memoryTemplate.data()),
                                      owner != nullptr ? owner : ApplicationMainWindow(), Procedure,
                                      reinterpret_cast<LPARAM>(this));
  return window != nullptr;
}

void TemplateDialog::DestroyWindow() {
  if (window != nullptr && !modal) {
    const HWND gone = window;
    // Cleared before the system call, so messages sent during the destruction find no window and a
    // second call does nothing.
    window = nullptr;
    ::DestroyWindow(gone);
  }
}

HWND TemplateDialog::GetDlgItem(int id) const { return window != nullptr ? ::GetDlgItem(window, id) : nullptr; }

void TemplateDialog::SetItemText(int id, const std::string& utf8) {
  if (window != nullptr) SetDlgItemTextW(window, id, Widen(utf8).c_str());
}

std::string TemplateDialog::ItemText(int id) const {
  const HWND item = GetDlgItem(id);
  if (item == nullptr) return {};
  // One more character for the terminator, which GetWindowTextW writes but does not count: "Done"
  // needs 5 and returns 4, and the resize cuts the text to that.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void TemplateDialog::CheckRadioButton(int first, int last, int check) {
  if (window == nullptr) return;
  ::CheckRadioButton(window, first, last, check);
  // Checking a button can change the tab stops, so they are put back after it.
  RestoreTabStops();
}

void TemplateDialog::RestoreTabStops() {
  if (window == nullptr || dialogTemplate == nullptr) return;
  for (size_t i = 0; i < dialogTemplate->controlCount; ++i) {
    const res::ControlTemplate& c = dialogTemplate->controls[i];
    if (c.kind != res::ControlKind::AutoRadioButton) continue;
    const HWND item = ::GetDlgItem(window, c.id);
    if (item == nullptr) continue;
    const LONG_PTR style = GetWindowLongPtrW(item, GWL_STYLE);
    // Only the tab stop bit differs from the present style; the other bits are kept, and an
    // unchanged style is not written again.
    const LONG_PTR wanted = c.tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (wanted != style) SetWindowLongPtrW(item, GWL_STYLE, wanted);
  }
}

int TemplateDialog::GetCheckedRadioButton(int first, int last) const {
  if (window == nullptr) return 0;
  // The ids from first to last must be consecutive; 0 stands for no checked button.
  for (int id = first; id <= last; ++id) {
    if (IsDlgButtonChecked(window, id) == BST_CHECKED) return id;
  }
  return 0;
}

void TemplateDialog::SetItemTooltip(int id, const std::string& utf8) {
  const HWND item = GetDlgItem(id);
  if (item == nullptr) return;
  // One tooltips window serves all controls of the dialog and is made on first use.
  if (tooltips == nullptr) {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tooltips == nullptr) return;
  }
  std::wstring text = Widen(utf8);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tool is identified by the control's handle in uId, and the tooltips window subclasses the
  // control to see the mouse itself, so the dialog need not relay messages.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(item);
  tool.lpszText = text.data();
  // A tool of that control is replaced, not added twice.
  SendMessageW(tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TemplateDialog::EndDialog(int result) {
  if (window == nullptr) return;
  // A modeless dialog is left open, so the default OnOK and OnCancel have no effect on one.
  if (modal) ::EndDialog(window, result);
}

bool TemplateDialog::OnInitDialog() { return true; }
void TemplateDialog::OnOK() { EndDialog(res::kIdOk); }
void TemplateDialog::OnCancel() { EndDialog(res::kIdCancel); }

INT_PTR CALLBACK TemplateDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The creation parameter arrives with this message. Pointer and handle are stored before Handle
  // runs, so OnInitDialog can already use the controls. Earlier messages find no pointer and get
  // FALSE.
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<TemplateDialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window = window;
  }
  auto* self = reinterpret_cast<TemplateDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR TemplateDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE: the system gives the focus to the first control that takes it.
      return OnInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
      // Done before OnOK or OnCancel, which may end the dialog.
      if (HIWORD(wParam) == BN_CLICKED) RestoreTabStops();
      // A null lParam means that no control sent the command, as when Esc is pressed in a dialog
      // without a Cancel button.
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        if (LOWORD(wParam) == res::kIdOk) {
          OnOK();
          return TRUE;
        }
        if (LOWORD(wParam) == res::kIdCancel) {
          OnCancel();
          return TRUE;
        }
      }
      return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, kDialogBackground);
      SetTextColor(dc, kDialogText);
      // For the colour messages a dialog procedure returns the brush itself as its result, not
      // TRUE.
      return reinterpret_cast<INT_PTR>(DialogBackgroundBrush());
    }
    case WM_DESTROY:
      // Owned by the dialog, the tooltips window goes with it.
      tooltips = nullptr;
      // Covers a modeless window that is destroyed from outside, for instance with its owner, so
      // DestroyWindow never gets a stale handle.
      if (!modal) window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
