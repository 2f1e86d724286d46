// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Formats `format` as the platform's wsprintf does into a zeroed buffer of
// `bufferSize` bytes, for the directives %c and %%: a NUL character ends the
// text, and it never exceeds bufferSize - 1 characters.
std::string FormatCharacters(const char* format, const char* characters, int count, size_t bufferSize);

// The progress window's text line for report kinds 0 to 3, null for any
// other kind.
const char* ProgressTextLine(int32_t kind);

// The message of each dialog of the run, as its static control 100 shows it.
// `variant` 0: the file is wrong, 1: it holds the camera's version.
std::string FileCheckMessage(int16_t variant);
std::string CancelMessage();
// `fileVersion`: the four version characters of the chosen file, or null;
// the second to fourth are shown, as in 1.02.
std::string SuccessMessage(const char* fileVersion);
std::string UpdateFailedMessage();
std::string NotFoundMessage();

// The caption of the program's windows (string 3).
std::string ProgramCaption();
