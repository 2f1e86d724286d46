// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <ostream>

#include "workflow/firmware_check.h"
#include "workflow/update_attempt.h"
#include "workflow/update_recorder.h"

// `update` without --json: the checked file on the terminal, its version,
// check value and SHA-256 on `out`, or why it was refused on `err`. Every
// call is passed on to `next` first (the history).
class TextUpdateEvents final : public UpdateRecorder {
 public:
  // `digests` (may be null): what the SHA-256 line says it matched.
  TextUpdateEvents(std::ostream& out, std::ostream& err, UpdateRecorder* next, const DigestCheck* digests)
      : out(out), err(err), next(next), digests(digests) {}
  void Started(const UpdateAttempt& a) override {
    if (next) next->Started(a);
  }
  void Connected(const UpdateAttempt& a) override {
    if (next) next->Connected(a);
  }
  void FileChecked(const UpdateAttempt& a) override;
  void Progress(const UpdateAttempt& a, int kind, int percent) override {
    if (next) next->Progress(a, kind, percent);
  }
  void Finished(const UpdateAttempt& a) override {
    if (next) next->Finished(a);
  }

 private:
  std::ostream& out;
  std::ostream& err;
  UpdateRecorder* next;
  const DigestCheck* digests;
};
