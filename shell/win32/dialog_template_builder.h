// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "res/dialog_templates.h"

// The in-memory DLGTEMPLATEEX of one of the program's templates, for
// DialogBoxIndirectParamW and CreateDialogIndirectParamW: the same table the
// Qt program builds its dialogs from, in the same dialog units.
// The vector's storage is DWORD-aligned as the system needs.
std::vector<uint32_t> BuildDialogTemplate(const res::DialogTemplate& t);

// The window styles of a template and of one of its controls.
uint32_t DialogStyle(const res::DialogTemplate& t);
uint32_t ControlStyle(const res::ControlTemplate& c);
