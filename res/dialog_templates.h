// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The dialog templates of the program as plain data: positions and sizes in
// dialog units, styles, texts and fonts. A front end turns them into windows.
namespace res {

// Dialog and control ids used by more than one window.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdMessage = 100;  // the static control every dialog writes its text into

inline constexpr int kAboutDialog = 100;
inline constexpr int kStatusStripDialog = 102;
inline constexpr int kFileCheckDialog = 103;
inline constexpr int kSuccessDialog = 104;
inline constexpr int kCancelDialog = 105;
inline constexpr int kPortDialog = 107;
inline constexpr int kProgressDialog = 108;
inline constexpr int kImagesDialog = 112;
inline constexpr int kUpdateFailedDialog = 1538;
inline constexpr int kNotFoundDialog = 1539;

// The radio buttons of the port dialog: AUTO, then COM1 to COM9.
inline constexpr int kIdPortAuto = 111;
inline constexpr int kIdPortCom9 = 120;

inline constexpr int kApplicationIcon = 2;

enum class ControlKind : uint8_t {
  PushButton,
  DefaultPushButton,
  GroupBox,
  AutoRadioButton,
  Text,  // a static text control
  Icon,  // a static control showing an icon resource (its number in `text` is unused: see iconId)
};

enum class TextAlign : uint8_t { Left, Center };

struct ControlTemplate {
  ControlKind kind;
  int id;
  const char* text;
  int x, y, width, height;  // dialog units
  bool tabStop;
  bool groupStart;
  TextAlign align;
  int iconId;  // Icon controls only
};

struct DialogTemplate {
  int id;
  const char* caption;
  int x, y, width, height;  // dialog units; width x height is the client area
  int pointSize;
  const char* fontFamily;
  bool visible;     // shown at creation (modeless windows)
  bool systemMenu;  // has a system menu and so a close box
  bool child;       // a child window (no caption, no frame)
  const ControlTemplate* controls;
  size_t controlCount;
};

// The template `id`, or null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace res
