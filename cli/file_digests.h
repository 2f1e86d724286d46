// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "workflow/firmware_check.h"
#include "workflow/json_line.h"
#include "workflow/sha256_sums.h"

// The digests published for the file of `check` and `update`: the one given
// with --sha256 and those of the SHA256SUMS beside the file.
struct FileDigests {
  SumsListing sums;
  DigestCheck check;  // the system's SHA-256 and every digest expected
};

// Reads the SHA256SUMS beside options.firmwareFile; what there is to say
// about it (not listed, unreadable, damaged lines) goes to `err` in one line.
[[nodiscard]] FileDigests PublishedDigests(const CliOptions& options, std::ostream& err);

// "SHA-256: HEX" with "(matches --sha256 and SHA256SUMS)" as far as digests
// were expected, and a line end; empty when no digest was computed.
std::string Sha256Line(const std::string& sha256, const DigestCheck& check);

// The file line's members: `sha256` (null when not computed) and
// `sha256sums` (what the list says of the file; null without a list).
void AddDigestMembers(Json& line, const std::string& sha256, const SumsListing& sums);
