// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/string_table.h"

#include "res/catalogue.h"

namespace {

// Maps text numbers to English strings through a linear search over a constant table. Callers pass
// the result of LoadString to res::Tr for translation, and some then fill in the %c directives.
struct Entry {
  int id;
  const char* text;
};

// SuccessMessage supplies three characters for the %c directives of 21, so text and count must
// change together. Texts 6 and 10 are formatted with no characters: a %c added there would end the
// message at that point.
constexpr Entry kTable[] = {
    {2, "Norvo JT605 Zoom Camera Update Software\nJt605fw\nJt605fw Document\n\n\nJt605fw.Document\nJt605fw Document"},
    {3, N_("Norvo JT605 Zoom Camera Update Software")},
    {4, N_("\nSelected firmware matches camera version.")},
    {5, N_("The camera contains images,\ruse the camera application to save and delete the images before downloading firmware.   ")},
    {6, N_("Camera can not be found. Please exit and verify that\nthe camera is on and has been properly connected.")},
    {10, N_("Camera update failed. Quit and follow the\nRETRY PROCEDURE in the ReadMe file. ")},
    {11, N_("Firmware Files (*.fw )   |*.fw||  ")},
    {12, N_("File open or read error!")},
    {13, N_("File not found error!")},
    {15, N_("File selection was canceled !")},
    {16, N_("Select the communication port. ")},
    {17, N_("Camera ID")},
    {19, N_("Firmware Version")},
    {20, N_("\nSelected file is wrong.\nTo select correct file, click Continue button.")},
    {21, N_("Firmware %c.%c%c was successfully installed in your Norvo Lumiscape Prism JT605 Zoom Camera!")},
    {22, N_("Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...")},
    {57344, N_("Norvo JT605 Zoom Camera Update Software")},
};

}  // namespace

const char* LoadString(int id) {
  for (const Entry& entry : kTable) {
    if (entry.id == id) return entry.text;
  }
  // An unlisted number such as 7 still yields a valid pointer, so callers need no null test.
  return "";
}
