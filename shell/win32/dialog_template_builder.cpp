// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/dialog_template_builder.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "res/catalogue.h"
#include "shell/win32/win32_text.h"

namespace {

// Turns one of the program's dialog tables into the packed words of a DLGTEMPLATEEX.
// BuildDialogTemplate writes the header and then the controls through WordWriter, with styles from
// DialogStyle and ControlStyle and class ordinals from ClassOf. The order and width of the writes
// are the format itself: a field moved or left out shifts everything after it.
constexpr WORD kTemplateVersion = 1;
constexpr WORD kExtendedSignature = 0xFFFF;
constexpr WORD kOrdinalMarker = 0xFFFF;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kNormalWeight = FW_NORMAL;

// Appends 16-bit words; the template is a packed run of them with DWORD
// alignment before each control.
class WordWriter {
 public:
  void Word(WORD w) { words.push_back(w); }
  void Dword(DWORD d) {
    // Low word first, as a little-endian DWORD lies in memory: 0x00010002 is written as 0x0002,
    // 0x0001.
    Word(static_cast<WORD>(d & 0xFFFF));
    Word(static_cast<WORD>(d >> 16));
  }
  // Writes UTF-16 units and a closing zero; an empty string is just the zero word.
  void Text(const std::string& utf8) {
    for (wchar_t c : Widen(utf8)) Word(static_cast<WORD>(c));
    Word(0);
  }
  void AlignToDword() {
    // Two words make a DWORD, so an odd count is off the boundary: 33 words get one zero, 34 get
    // none.
    if (words.size() % 2 != 0) Word(0);
  }
  // Pads before halving so that no last word is lost: 5 words become 6 and then 3 DWORDs. Copying
  // into uint32_t storage gives the alignment a WORD vector does not promise.
  std::vector<uint32_t> Take() {
    AlignToDword();
    std::vector<uint32_t> out(words.size() / 2);
    std::memcpy(out.data(), words.data(), out.size() * sizeof(uint32_t));
    return out;
  }

 private:
  std::vector<WORD> words;
};

WORD ClassOf(res::ControlKind kind) {
  switch (kind) {
    case res::ControlKind::Text:
    case res::ControlKind::Icon:
      return kStaticClass;
    // Push buttons, radio buttons and group boxes share the button class and differ only in their
    // style bits.
    default:
      return kButtonClass;
  }
}

}  // namespace

uint32_t DialogStyle(const res::DialogTemplate& t) {
  // A child template ignores `visible` and `systemMenu`: without WS_VISIBLE it starts hidden.
  if (t.child) return WS_CHILD | DS_SETFONT | DS_CONTROL;
  // No system menu means no close box; the caption stays.
  uint32_t style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  if (t.visible) style |= WS_VISIBLE;
  if (t.systemMenu) style |= WS_SYSMENU;
  return style;
}

uint32_t ControlStyle(const res::ControlTemplate& c) {
  uint32_t style = WS_CHILD | WS_VISIBLE;
  if (c.tabStop) style |= WS_TABSTOP;
  if (c.groupStart) style |= WS_GROUP;
  switch (c.kind) {
    case res::ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case res::ControlKind::DefaultPushButton:
      return style | BS_DEFPUSHBUTTON;
    case res::ControlKind::GroupBox:
      return style | BS_GROUPBOX;
    case res::ControlKind::AutoRadioButton:
      return style | BS_AUTORADIOBUTTON;
    case res::ControlKind::Text:
      return style | (c.align == res::TextAlign::Center ? SS_CENTER : SS_LEFT);
    case res::ControlKind::Icon:
      return style | SS_ICON;
  }
  return style;
}

std::vector<uint32_t> BuildDialogTemplate(const res::DialogTemplate& t) {
  WordWriter w;
  // DLGTEMPLATEEX header.
  w.Word(kTemplateVersion);
  w.Word(kExtendedSignature);
  w.Dword(0);  // help id
  w.Dword(0);  // extended style
  w.Dword(DialogStyle(t));
  // The system reads as many control records as this count says, so it must match the loop below.
  w.Word(static_cast<WORD>(t.controlCount));
  w.Word(static_cast<WORD>(t.x));
  w.Word(static_cast<WORD>(t.y));
  w.Word(static_cast<WORD>(t.width));
  w.Word(static_cast<WORD>(t.height));
  w.Word(0);  // no menu
  w.Word(0);  // the system's dialog class
  w.Text(res::Tr(t.caption));
  // The font fields belong here because DialogStyle sets DS_SETFONT for child and popup templates
  // alike; without that bit the system would not expect them.
  w.Word(static_cast<WORD>(t.pointSize));
  w.Word(kNormalWeight);
  w.Word(0);  // not italic; default character set
  w.Text(t.fontFamily);

  for (size_t i = 0; i < t.controlCount; ++i) {
    const res::ControlTemplate& c = t.controls[i];
    w.AlignToDword();
    // DLGITEMTEMPLATEEX.
    w.Dword(0);  // help id
    w.Dword(0);  // extended style
    w.Dword(ControlStyle(c));
    w.Word(static_cast<WORD>(c.x));
    w.Word(static_cast<WORD>(c.y));
    w.Word(static_cast<WORD>(c.width));
    w.Word(static_cast<WORD>(c.height));
    w.Dword(static_cast<DWORD>(c.id));
    // The marker says that a number follows in place of a string: the class here, the icon's
    // resource id below.
    w.Word(kOrdinalMarker);
    w.Word(ClassOf(c.kind));
    if (c.kind == res::ControlKind::Icon) {
      w.Word(kOrdinalMarker);
      w.Word(static_cast<WORD>(c.iconId));
    } else {
      w.Text(res::Tr(c.text));
    }
    w.Word(0);  // no creation data
  }
  return w.Take();
}
