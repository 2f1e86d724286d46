// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/message_text.h"

#include "camera/camera_link.h"
#include "res/string_table.h"

namespace {
// The zeroed buffer the message dialogs format into.
constexpr size_t kMessageBufferSize = 150;
}  // namespace

std::string FormatCharacters(const char* format, const char* characters, int count, size_t bufferSize) {
  std::string out;
  int next = 0;
  const size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  for (const char* p = format; *p != '\0' && out.size() < limit; ++p) {
    if (p[0] == '%' && p[1] == 'c') {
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
      return "Downloading firmware ...";
    case ReportDone:
      return "Downloading firmware completed.";
    case ReportFailed:
      return "Downloading firmware failed.";
    default:
      return nullptr;
  }
}

std::string FileCheckMessage(int16_t variant) {
  switch (variant) {
    case 0:
      return LoadString(strings::kFileWrong);
    case 1:
      return LoadString(strings::kFirmwareMatches);
    default:
      return {};
  }
}

std::string CancelMessage() { return LoadString(strings::kSelectionCanceled); }

std::string SuccessMessage(const char* fileVersion) {
  const char* shown = fileVersion != nullptr ? fileVersion + 1 : "\0\0\0";
  return FormatCharacters(LoadString(strings::kInstalled), shown, 3, kMessageBufferSize);
}

std::string UpdateFailedMessage() {
  return FormatCharacters(LoadString(strings::kUpdateFailed), nullptr, 0, kMessageBufferSize);
}

std::string NotFoundMessage() {
  return FormatCharacters(LoadString(strings::kCameraNotFound), nullptr, 0, kMessageBufferSize);
}

std::string ProgramCaption() { return LoadString(strings::kCaption); }
