// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/message_text.h"

#include "camera/camera_link.h"
#include <algorithm>
#include <cstring>

#include "res/catalogue.h"
#include "res/string_table.h"

namespace {
// The zeroed buffer the message dialogs format into.
constexpr size_t kMessageBufferSize = 150;

// A translation may be longer than the English the buffer was sized for:
// it grows with the text so that nothing is cut off.
size_t BufferFor(const char* format) { return std::max(kMessageBufferSize, std::strlen(format) + 1); }

// A %c turns two format characters into at most one, so a buffer of the format's length plus one
// holds the whole result.
std::string Formatted(const char* format, const char* characters, int count) {
  return FormatCharacters(format, characters, count, BufferFor(format));
}
}  // namespace

std::string FormatCharacters(const char* format, const char* characters, int count, size_t bufferSize) {
  std::string out;
  int next = 0;
  // Leaves room for the terminator; the zero case is separate because 0 - 1 would wrap to a huge
  // size_t.
  const size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  for (const char* p = format; *p != '\0' && out.size() < limit; ++p) {
    if (p[0] == '%' && p[1] == 'c') {
      // Running out of characters counts as a NUL, so a format with more %c than `count` ends at
      // the first unfilled one.
      const char c = next < count ? characters[next] : '\0';
      ++next;
      ++p;
      if (c == '\0') break;  // the buffer reads as a string: it ends here
      out.push_back(c);
    } else if (p[0] == '%' && p[1] == '%') {
      out.push_back('%');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

const char* ProgressTextLine(int32_t kind) {
  switch (kind) {
    case ReportStart:
    case ReportProgress:
      return res::Tr("Downloading firmware ...");
    case ReportDone:
      return res::Tr("Downloading firmware completed.");
    case ReportFailed:
      return res::Tr("Downloading firmware failed.");
    default:
      // Callers must test for null before making a string of the result.
      return nullptr;
  }
}

std::string FileCheckMessage(int16_t variant) {
  switch (variant) {
    case 0:
      return res::Tr(LoadString(strings::kFileWrong));
    case 1:
      return res::Tr(LoadString(strings::kFirmwareMatches));
    default:
      // Other variants give an empty message rather than an error.
      return {};
  }
}

std::string CancelMessage() { return res::Tr(LoadString(strings::kSelectionCanceled)); }

std::string SuccessMessage(const char* fileVersion) {
  // Skips the first version character: "0102" passes 1, 0 and 2, shown as 1.02. A non-null
  // fileVersion must have four readable characters. For null, the NULs end the text at its first
  // %c.
  const char* shown = fileVersion != nullptr ? fileVersion + 1 : "\0\0\0";
  return Formatted(res::Tr(LoadString(strings::kInstalled)), shown, 3);
}

std::string UpdateFailedMessage() {
  // With no characters to insert, formatting still matters: it turns %% into a single percent
  // sign.
  return Formatted(res::Tr(LoadString(strings::kUpdateFailed)), nullptr, 0);
}

std::string NotFoundMessage() {
  return Formatted(res::Tr(LoadString(strings::kCameraNotFound)), nullptr, 0);
}

// Looked up and translated on each call, with no formatting step, so a percent sign in the caption
// stays as written.
std::string ProgramCaption() { return res::Tr(LoadString(strings::kCaption)); }
