// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "workflow/sha256.h"

class FirmwareImage;
class UpdateController;

// A digest the file is to have, and who says so ("SHA256SUMS").
struct ExpectedDigest {
  std::string source;
  std::string sha256;  // lower-case hex
};

// The digest part of the file check, for a front end that asks for it: the
// system's SHA-256 and the digests published for the file (none: the digest
// is only shown).
struct DigestCheck {
  Sha256Function sha256 = nullptr;
  std::vector<ExpectedDigest> expected;
};

// What the file check found in a loaded firmware file: the header text and
// the size, and when both are right the file's version characters and, when
// asked for, its SHA-256 against the published digests.
struct FirmwareFileCheck {
  bool headerRight = false;
  bool sizeRight = false;
  bool digestRight = true;  // no published digest differs
  char version[4] = {};  // as the file has them, the last one normalised
  std::string sha256;    // lower-case hex; empty when not computed
  // "header: expected "...", got "..."", "size: expected N bytes, got M" or
  // "SOURCE: expected HEX, got HEX" (each source that differs, joined by
  // "; "); empty when the file is good.
  std::string problem;

  bool Good() const { return headerRight && sizeRight && digestRight; }
};

// The one check of a firmware file, for the update procedure and the
// terminal program's `check`. `size` is the file's true size (the image holds
// at most one byte more than a good file). A file shorter than the header
// text fails without reading past it. Uses the controller's text comparison.
// With `digests`, a file whose header and size are right is held whole, and
// its SHA-256 is computed and compared.
FirmwareFileCheck CheckFirmwareFile(UpdateController& controller, const FirmwareImage& image,
                                    int32_t size, const DigestCheck* digests = nullptr);

// A FirmwareFileCheck's problem (also one from a record or a JSON line,
// which keep it in English) in the language the user reads.
[[nodiscard]] std::string ShownFileProblem(const std::string& problem);
