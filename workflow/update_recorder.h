// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

struct UpdateAttempt;

// Told by the update procedure what the run has reached: the history file and
// the terminal program's --json output listen. Every call is made before the
// user is shown what it stands for.
class UpdateRecorder {
 public:
  virtual ~UpdateRecorder() = default;
  // The port was chosen and the search begins.
  virtual void Started(const UpdateAttempt&) {}
  // The camera answered; port, identification and version are known.
  virtual void Connected(const UpdateAttempt&) {}
  // A chosen file was read and checked (passed or not).
  virtual void FileChecked(const UpdateAttempt&) {}
  // Every report of the download (kind as the progress callback's), with
  // the blocks acknowledged so far in the attempt.
  virtual void Progress(const UpdateAttempt&, int /*kind*/, int /*percent*/) {}
  // The run has its outcome; the message follows when this returns.
  virtual void Finished(const UpdateAttempt&) {}
};
