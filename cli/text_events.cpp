// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/text_events.h"

#include "cli/file_digests.h"
#include "res/catalogue.h"

// Turns the outcome of a file check into terminal text: a checked file is described on `out`, a
// refused one on `err`, and an attempt with neither outcome prints nothing.
void TextUpdateEvents::FileChecked(const UpdateAttempt& a) {
  if (next) next->FileChecked(a);
  if (a.fileChecked) {
    // `digests` may be null; a default DigestCheck then takes its place, so Sha256Line is still
    // called.
    out << res::Filled(res::Tr("File: %s, version %s, check value %s"),
                       {a.filePath, a.fileVersion, CheckValueText(static_cast<uint16_t>(a.checkValue))})
        << "\n"
        << Sha256Line(a.fileSha256, digests ? *digests : DigestCheck{}) << std::flush;
  } else if (!a.fileProblem.empty()) {
    err << a.filePath << ": " << ShownFileProblem(a.fileProblem) << "\n" << std::flush;
  }
}
