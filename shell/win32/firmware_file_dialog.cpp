// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/firmware_file_dialog.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstdlib>
#include <vector>

#include "shell/win32/win32_text.h"
#include "shell/win32/window_placement.h"
#include "workflow/update_ui.h"

namespace {

constexpr int kDialogFailed = 3;
// A first guess at the longest path; a longer choice is asked for again with
// the size the dialog reports.
constexpr size_t kFirstPathCapacity = 1024;

UINT_PTR CALLBACK CentreOnInit(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<OFNOTIFYW*>(lParam)->hdr.code == CDN_INITDONE) {
    // The hook is a child of the dialog itself.
    CenterThroughController(GetParent(hook));
  }
  return 0;
}

std::wstring StartFolder() {
  const wchar_t* demo = _wgetenv(L"JT605FW_DEMO_DIR");
  return demo != nullptr ? std::wstring(demo) : std::wstring();
}

}  // namespace

int ChooseFileToOpen(HWND owner, const std::string& description, const std::string& pattern,
                     const std::string& initialName, std::string& path) {
  // "description\0pattern\0\0": the description shown unchanged, blanks too.
  std::wstring filter = Widen(description);
  filter.push_back(L'\0');
  filter += Widen(pattern);
  filter.push_back(L'\0');
  const std::wstring folder = StartFolder();
  const std::wstring initial = Widen(initialName);

  size_t capacity = std::max(kFirstPathCapacity, initial.size() + 1);
  for (;;) {
    std::vector<wchar_t> buffer(capacity, L'\0');
    initial.copy(buffer.data(), capacity - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(capacity);
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = CentreOnInit;
    if (GetOpenFileNameW(&ofn)) {
      path = Narrow(buffer.data());
      return kDialogOk;
    }
    const DWORD error = CommDlgExtendedError();
    if (error == 0) return kDialogCancel;
    if (error == FNERR_BUFFERTOOSMALL) {
      // The first two characters hold the size the name needs.
      const size_t needed = static_cast<size_t>(*reinterpret_cast<const WORD*>(buffer.data())) + 1;
      if (needed > capacity) {
        capacity = needed;
        continue;
      }
    }
    return kDialogFailed;
  }
}
