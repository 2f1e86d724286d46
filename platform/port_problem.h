// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "link/system_error.h"
#include "platform/shown_text.h"

// Why a serial port could not be used, in the terms a user can act on.
enum class PortProblem { None, NoDevice, InUse, NoPermission, Vanished, Other };

// `error` is what SerialBackend::Open reported. A device's LastError() after
// a failed call in the middle of a run classifies the same way (a device
// that stopped answering is Vanished). Each code is read in its own space:
// an errno value the same on every system, a Windows code as Windows means it.
[[nodiscard]] PortProblem ClassifyOpenError(SystemError error);

// The system's own words for `error` (strerror for an errno value,
// FormatMessage for a Windows code), for a cause that has no PortProblem of
// its own. The system's words stay as they are; `tr` is for the few this
// program gives in their place.
[[nodiscard]] std::string PortErrorText(SystemError error, TextTranslation tr = KeptEnglish);

// What a user of this system can do about `problem`, in lines that end in a
// line break; empty where there is nothing to add to the cause itself.
[[nodiscard]] std::string PortProblemAdvice(PortProblem problem, TextTranslation tr = KeptEnglish);

// Each system's side of the above, in its own file: what a Windows code
// means (outside Windows no call gives one: Other, named by its number).
[[nodiscard]] PortProblem ClassifyWindowsCode(uint32_t code);
[[nodiscard]] std::string WindowsCodeText(uint32_t code);
