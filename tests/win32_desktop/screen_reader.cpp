// SPDX-License-Identifier: GPL-2.0-or-later
// Reads jt605fw.exe as a screen reader does while a whole update runs: the
// name-change and value-change events the system passes on, and the names
// and values of the system's standard accessible objects (oleacc) for the
// status strip, the progress indicator and the outcome dialog. Where the
// system's object has no value for a progress control (Wine's has none), the
// position the program handed the control is read instead: that is what
// the object on Windows reports. Runs until the program's main window has
// come and gone; exits 0 when the camera's text, the progress to 100 and the
// outcome were all there, 1 with the reasons otherwise.
//   screen_reader.exe [SECONDS]   (default 600)
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::wstring kCameraText = L"Camera ID: NORVO JT605 ZOOM DEMO CAMERA     Firmware Version: 1.05";
const std::wstring kSuccessText =
    L"Firmware 1.06 was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!";
const std::wstring kDownloading = L"Downloading firmware ...";
const std::wstring kCompleted = L"Downloading firmware completed.";
constexpr DWORD kLookEveryMs = 100;
constexpr UINT kAnswerWithinMs = 5000;

IAccessible* ObjectOf(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

VARIANT Self() {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

std::wstring TakeString(HRESULT got, BSTR text) {
  std::wstring out = got == S_OK && text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  return out;
}

std::wstring AccessibleName(HWND window) {
  IAccessible* object = ObjectOf(window);
  if (object == nullptr) return L"";
  BSTR name = nullptr;
  const HRESULT got = object->get_accName(Self(), &name);
  object->Release();
  return TakeString(got, name);
}

struct Heard {
  HWND strip = nullptr;
  HWND indicator = nullptr;
  std::vector<std::wstring> stripAnnounced;  // read at each name-change event
  std::vector<std::wstring> stripRead;       // read between events, each change once
  std::vector<std::wstring> indicatorNames;  // each change once
  std::vector<int> positions;                // each change once
  int valueEvents = 0;
  HRESULT valueResult = E_PENDING;  // what the system's object said of the last value
  std::wstring valueText;
  int positionAtValue = -1;
  std::wstring outcome;
};
Heard heard;

void NoteOnce(std::vector<std::wstring>& list, const std::wstring& text) {
  if (list.empty() || list.back() != text) list.push_back(text);
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_CLIENT || window == nullptr) return;
  if (event == EVENT_OBJECT_NAMECHANGE && window == heard.strip) heard.stripAnnounced.push_back(AccessibleName(window));
  if (event == EVENT_OBJECT_VALUECHANGE && window == heard.indicator) ++heard.valueEvents;
}

int PositionOf(HWND indicator) {
  DWORD_PTR position = 0;
  if (!SendMessageTimeoutW(indicator, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs, &position)) return -1;
  return static_cast<int>(position);
}

void ReadIndicator(HWND indicator) {
  heard.indicator = indicator;
  NoteOnce(heard.indicatorNames, AccessibleName(indicator));
  const int position = PositionOf(indicator);
  if (position < 0 || (!heard.positions.empty() && heard.positions.back() == position)) return;
  heard.positions.push_back(position);
  if (IAccessible* object = ObjectOf(indicator)) {
    BSTR value = nullptr;
    heard.valueResult = object->get_accValue(Self(), &value);
    heard.valueText = TakeString(heard.valueResult, value);
    heard.positionAtValue = position;
    object->Release();
  }
}

// The program's dialogs: the progress window holds a progress control, the
// outcome dialog a message in control 100.
BOOL CALLBACK LookAtWindow(HWND window, LPARAM) {
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (std::wstring(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
  if (const HWND indicator = FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr)) {
    ReadIndicator(indicator);
  } else if (const HWND message = GetDlgItem(window, 100)) {
    const std::wstring text = AccessibleName(message);
    if (text == kSuccessText) heard.outcome = text;
  }
  return TRUE;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string Joined(const std::vector<std::wstring>& texts) {
  std::string out;
  for (const std::wstring& t : texts) out += (out.empty() ? "\"" : ", \"") + Utf8(t) + "\"";
  return "[" + out + "]";
}

bool Holds(const std::vector<std::wstring>& texts, const std::wstring& wanted) {
  for (const std::wstring& t : texts) {
    if (t == wanted) return true;
  }
  return false;
}

std::vector<std::string> Verdict() {
  std::vector<std::string> why;
  if (!Holds(heard.stripAnnounced, kCameraText)) {
    why.push_back("no name-change event of the status strip read the camera: " + Joined(heard.stripAnnounced));
  }
  if (!Holds(heard.stripRead, kCameraText)) {
    why.push_back("the status strip's name never read the camera: " + Joined(heard.stripRead));
  }
  if (heard.positions.empty() || heard.positions.back() != 100) {
    why.push_back("the progress position did not reach 100 (last " +
                  (heard.positions.empty() ? std::string("none") : std::to_string(heard.positions.back())) + ")");
  }
  for (size_t i = 1; i < heard.positions.size(); ++i) {
    if (heard.positions[i] < heard.positions[i - 1]) why.push_back("the progress position went back");
  }
  if (heard.positions.size() < 20) {
    why.push_back("only " + std::to_string(heard.positions.size()) + " progress positions seen");
  }
  if (!Holds(heard.indicatorNames, kDownloading) || !Holds(heard.indicatorNames, kCompleted)) {
    why.push_back("the progress indicator's names were " + Joined(heard.indicatorNames));
  }
  // Where the system's object gives a value, it is the position in percent.
  if (heard.valueResult == S_OK && heard.valueText != std::to_wstring(heard.positionAtValue) + L"%") {
    why.push_back("the indicator's value read \"" + Utf8(heard.valueText) + "\" at position " +
                  std::to_string(heard.positionAtValue));
  }
  if (heard.outcome != kSuccessText) why.push_back("the outcome dialog's text was never read");
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 600;
  CoInitialize(nullptr);
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnEvent,
                                             0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
  bool frameSeen = false;
  bool ended = false;
  while (GetTickCount64() < deadline) {
    // The events come through this thread's queue.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kLookEveryMs, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const HWND frame = FindWindowW(L"Jt605fwFrame", nullptr);
    if (frame == nullptr) {
      if (frameSeen) {
        ended = true;
        break;
      }
      continue;
    }
    frameSeen = true;
    heard.strip = FindWindowExW(frame, nullptr, L"Jt605fwStatusStrip", nullptr);
    if (heard.strip != nullptr) NoteOnce(heard.stripRead, AccessibleName(heard.strip));
    EnumWindows(LookAtWindow, 0);
  }
  if (hook != nullptr) UnhookWinEvent(hook);

  std::printf("status strip announced: %s\n", Joined(heard.stripAnnounced).c_str());
  std::printf("status strip read: %s\n", Joined(heard.stripRead).c_str());
  std::printf("progress positions seen: %zu, last %d\n", heard.positions.size(),
              heard.positions.empty() ? -1 : heard.positions.back());
  std::printf("progress indicator named: %s\n", Joined(heard.indicatorNames).c_str());
  std::printf("value from the system's object: %s (HRESULT 0x%08lx)\n",
              heard.valueResult == S_OK ? Utf8(heard.valueText).c_str() : "none",
              static_cast<unsigned long>(heard.valueResult));
  std::printf("value-change events: %d\n", heard.valueEvents);
  std::printf("outcome dialog read: \"%s\"\n", Utf8(heard.outcome).c_str());
  std::vector<std::string> why = Verdict();
  if (!ended) why.push_back(frameSeen ? "the program's window did not go" : "the program's window never came");
  for (const std::string& line : why) std::printf("FAIL: %s\n", line.c_str());
  CoUninitialize();
  return why.empty() ? 0 : 1;
}
