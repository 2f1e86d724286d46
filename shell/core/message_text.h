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
