// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The program's texts by number, shared by every front end.
namespace strings {
inline constexpr int kDocumentTemplate = 2;
inline constexpr int kCaption = 3;
inline constexpr int kFirmwareMatches = 4;
inline constexpr int kCameraHoldsImages = 5;
inline constexpr int kCameraNotFound = 6;
inline constexpr int kUpdateFailed = 10;
inline constexpr int kFileFilter = 11;
inline constexpr int kFileReadError = 12;
inline constexpr int kFileNotFound = 13;
inline constexpr int kSelectionCanceled = 15;
inline constexpr int kSelectPort = 16;
inline constexpr int kCameraIdLabel = 17;
inline constexpr int kFirmwareVersionLabel = 19;
inline constexpr int kFileWrong = 20;
inline constexpr int kInstalled = 21;
inline constexpr int kSearching = 22;
inline constexpr int kApplicationTitle = 57344;
}  // namespace strings

// The text of string `id`; an empty string for a number the table lacks.
const char* LoadString(int id);
