// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/sha256.h"

// A digest as people read it: 64 lower-case hexadecimal digits.
std::string Sha256Text(const Sha256Digest& digest);
// A digest as a person gives one: 64 hexadecimal digits in either case.
// Its lower-case text; none for anything else.
[[nodiscard]] std::optional<std::string> ParseSha256Text(std::string_view text);

// The list of digests a maker publishes beside the files, in the form
// `sha256sum` writes: "HEX  NAME" (text mode) or "HEX *NAME" (binary), a
// leading '\' where the name holds escaped characters, or with --tag
// "SHA256 (NAME) = HEX". Blank lines and lines starting with '#' are skipped.
inline constexpr char kSumsFileName[] = "SHA256SUMS";

// What such a list says about one file.
struct SumsListing {
  enum class State {
    Absent,      // there is no list
    Listed,      // at least one line names the file
    NotListed,   // the list can be read and names the file nowhere
    Malformed,   // no line that can be read names it, and some cannot be read
    Unreadable,  // the list is there but cannot be read
  };
  State state = State::Absent;
  std::string path;                  // of the list, as shown to the user
  std::vector<std::string> digests;  // lower-case, one for each line naming the file
  // For the user, when there is something to say: why the list could not be
  // read, which lines were damaged, that the file is not listed.
  std::string note;
};

// The list's `text` about the file called `name` (a base name; an entry
// "./NAME" names it too). `path` is only for the note.
[[nodiscard]] SumsListing ParseSums(std::string_view text, std::string_view name, const std::string& path);
// The kSumsFileName beside `firmwarePath` (UTF-8) about that file. A list
// that is not a plain file (a folder, a pipe) is unreadable and never opened.
[[nodiscard]] SumsListing ReadSumsBeside(const std::string& firmwarePath);

// "listed", "not-listed", "malformed", "unreadable"; null for Absent.
const char* SumsStateName(SumsListing::State state);

// A SumsListing's note in the language the user reads.
[[nodiscard]] std::string ShownSumsNote(const std::string& note);
