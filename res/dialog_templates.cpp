// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/dialog_templates.h"

#include <iterator>

#include "res/catalogue.h"

namespace res {
namespace {

// Describes the dialogs as constant tables and finds one by its id. Small constexpr helpers fill
// in the fields that controls of one kind share, an array per dialog lists its controls, and
// Dialog ties that array to the frame data in kTemplates. The texts stay in English here because
// N_ expands to the text itself, so whoever shows one has to pass it through Tr to get a
// translation. Nothing is built at run time: FindDialogTemplate returns a pointer into the table,
// which lives as long as the program.
constexpr const char* kCaption = N_("Norvo JT605 Zoom Camera Update Software");
constexpr int kNoId = -1;

using K = ControlKind;
using A = TextAlign;

// Push buttons are tab stops; static texts and the message control are not.
constexpr ControlTemplate Button(int id, const char* text, int x, int y, int w, int h) {
  return {K::PushButton, id, text, x, y, w, h, true, false, A::Center, 0};
}
constexpr ControlTemplate DefaultButton(int id, const char* text, int x, int y, int w, int h) {
  return {K::DefaultPushButton, id, text, x, y, w, h, true, false, A::Center, 0};
}
constexpr ControlTemplate Message(int x, int y, int w, int h) {
  return {K::Text, kIdMessage, "", x, y, w, h, false, false, A::Center, 0};
}
// Radio buttons share one size, 35 by 10 units. The ids passed in run from 112 for COM1 to 120 for
// COM9, with 111 for AUTO, so id - 111 is the COM number and 0 means AUTO.
constexpr ControlTemplate Radio(int id, const char* text, int x, int y) {
  return {K::AutoRadioButton, id, text, x, y, 35, 10, false, false, A::Left, 0};
}

constexpr ControlTemplate kAbout[] = {
    {K::Icon, kNoId, "", 7, 19, 20, 20, false, false, A::Left, kApplicationIcon},
    {K::Text, kNoId, kCaption, 32, 7, 156, 8, false, false, A::Center, 0},
    {K::Text, kNoId, N_("Version 1.0"), 40, 21, 127, 8, false, false, A::Center, 0},
    {K::Text, kNoId, N_("Firmware update over a serial line"), 32, 36, 155, 8, false, false, A::Left, 0},
    DefaultButton(kIdOk, N_("OK"), 179, 18, 32, 14),
};

// The buttons are centred as a pair in the dialog's 159 units: 35 are free on the left, and 159 -
// (84 + 40) = 35 on the right.
constexpr ControlTemplate kFileCheck[] = {
    DefaultButton(kIdOk, N_("Continue"), 35, 43, 40, 14),
    Button(kIdCancel, N_("Quit"), 84, 43, 40, 14),
    Message(7, 7, 145, 30),
};

constexpr ControlTemplate kSuccess[] = {
    DefaultButton(kIdOk, N_("OK"), 73, 48, 40, 14),
    Message(7, 8, 170, 33),
};

constexpr ControlTemplate kCancel[] = {
    DefaultButton(kIdOk, N_("Continue"), 47, 35, 40, 14),
    Button(kIdCancel, N_("Quit"), 99, 35, 40, 14),
    Message(8, 7, 169, 20),
};

// The group that the group box starts runs to the end of the template, so the
// ten radio buttons are one group.
constexpr ControlTemplate kPort[] = {
    DefaultButton(kIdOk, N_("&OK"), 103, 70, 45, 14),
    {K::GroupBox, kIdMessage, N_("Connect Port"), 3, 4, 92, 98, false, true, A::Left, 0},
    Radio(112, "COM1", 10, 30),
    Radio(113, "COM2", 10, 44),
    Radio(114, "COM3", 10, 58),
    Radio(115, "COM4", 10, 72),
    Radio(111, "AUTO", 10, 16),
    Button(kIdCancel, N_("&Quit"), 103, 87, 45, 14),
    Radio(116, "COM5", 10, 86),
    Radio(117, "COM6", 50, 30),
    Radio(118, "COM7", 50, 44),
    Radio(119, "COM8", 50, 58),
    Radio(120, "COM9", 50, 72),
};

// There is no button here and kTemplates gives this dialog no system menu, so the template itself
// offers nothing to dismiss it with.
constexpr ControlTemplate kProgress[] = {
    Message(18, 6, 178, 10),
};

// The only button is the default one but carries kIdCancel, so choosing it reports a cancel and
// not an OK.
constexpr ControlTemplate kImages[] = {
    Message(7, 8, 145, 34),
    DefaultButton(kIdCancel, N_("Quit"), 60, 50, 40, 16),
};

// Here Quit carries kIdOk, while in kFileCheck and kCancel it carries kIdCancel. Code that handles
// a button must go by the dialog and the id, not by the label.
constexpr ControlTemplate kUpdateFailed[] = {
    DefaultButton(kIdOk, N_("Quit"), 73, 48, 40, 14),
    Message(7, 8, 170, 33),
};

constexpr ControlTemplate kNotFound[] = {
    DefaultButton(kIdOk, N_("Exit"), 82, 48, 40, 14),
    Message(7, 8, 193, 33),
};

// N is deduced from the array, so the stored count follows when a control is added or removed.
template <size_t N>
constexpr DialogTemplate Dialog(int id, const char* caption, int x, int y, int w, int h, int points,
                                const char* font, bool visible, bool systemMenu,
                                const ControlTemplate (&controls)[N]) {
  return {id, caption, x, y, w, h, points, font, visible, systemMenu, false, controls, N};
}

// The status strip is written out in full because it is the one child window and has no control
// array from which Dialog could deduce N.
constexpr DialogTemplate kTemplates[] = {
    Dialog(kAboutDialog, N_("About Norvo JT605 Zoom Camera Update Software"), 34, 22, 217, 47, 9, "Arial",
           false, true, kAbout),
    {kStatusStripDialog, "", 0, 0, 300, 14, 8, "MS Sans Serif", false, false, true, nullptr, 0},
    Dialog(kFileCheckDialog, kCaption, 80, 70, 159, 61, 9, "Arial", true, false, kFileCheck),
    Dialog(kSuccessDialog, kCaption, 70, 70, 185, 67, 9, "Arial", true, false, kSuccess),
    Dialog(kCancelDialog, kCaption, 80, 70, 185, 53, 9, "Arial", true, false, kCancel),
    Dialog(kPortDialog, kCaption, 0, 0, 154, 111, 9, "Arial", true, false, kPort),
    Dialog(kProgressDialog, kCaption, 80, 70, 213, 42, 8, "Arial", true, false, kProgress),
    Dialog(kImagesDialog, kCaption, 80, 70, 159, 70, 9, "Arial", true, true, kImages),
    Dialog(kUpdateFailedDialog, kCaption, 70, 70, 185, 67, 9, "Arial", true, false, kUpdateFailed),
    Dialog(kNotFoundDialog, kCaption, 70, 70, 206, 68, 9, "Arial", true, false, kNotFound),
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : kTemplates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace res
