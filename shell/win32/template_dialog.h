// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "res/dialog_templates.h"

// A dialog built from one of the program's templates, in the manner of the
// original platform's dialog class: controls by id, OnInitDialog before each
// showing, OnOK and OnCancel for buttons 1 and 2 (Enter and Esc as the
// system's dialog manager gives them), a modal run that returns the button's
// command, and the program's grey background with black text.
class TemplateDialog {
 public:
  static constexpr int kResultFailed = -1;

  explicit TemplateDialog(int templateId);
  // From a template of the caller's (`t` must outlive the dialog).
  explicit TemplateDialog(const res::DialogTemplate& t);
  virtual ~TemplateDialog();
  TemplateDialog(const TemplateDialog&) = delete;
  TemplateDialog& operator=(const TemplateDialog&) = delete;

  // Modal over `owner` (null: the application's main window): 1 (OK),
  // 2 (Cancel), -1 when there is no template or the system refused.
  int DoModal(HWND owner = nullptr);
  // Modeless, shown when the template says so. False when it cannot be made.
  bool Create(HWND owner = nullptr);
  void DestroyWindow();

  HWND Handle() const { return window; }
  int TemplateId() const { return templateId; }

  HWND GetDlgItem(int id) const;
  void SetItemText(int id, const std::string& utf8);
  std::string ItemText(int id) const;
  void CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  void EndDialog(int result);
  // The tooltip of control `id` while the dialog is shown.
  void SetItemTooltip(int id, const std::string& utf8);

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

 private:
  // The system makes a checked automatic radio button a tab stop; the
  // template's tab stops are put back, so Tab keeps the template's order.
  void RestoreTabStops();

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

  int templateId;
  const res::DialogTemplate* dialogTemplate;
  std::vector<uint32_t> memoryTemplate;
  HWND window = nullptr;
  HWND tooltips = nullptr;  // made with the first tooltip, ends with the dialog
  bool modal = false;
};

// The grey of every dialog and the brush that paints it (made once).
inline constexpr COLORREF kDialogBackground = RGB(192, 192, 192);
inline constexpr COLORREF kDialogText = RGB(0, 0, 0);
HBRUSH DialogBackgroundBrush();
