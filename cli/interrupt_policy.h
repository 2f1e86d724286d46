// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// What Ctrl+C means at each stage of a run. Fed the running count of SIGINTs
// at safe points (never from the signal handler), it says what to do now.
// During the image transfer a stop can leave the camera without firmware, so
// it takes a second Ctrl+C within kConfirmWindowMs of the first.
class InterruptPolicy {
 public:
  enum class Stage { BeforeDownload, Downloading, AfterDownload };
  enum class Action { None, Warn, StopDownload, QuitNow };

  static constexpr uint32_t kConfirmWindowMs = 5000;

  void SetStage(Stage next) { stage = next; }

  // `signalCount` is the total seen so far; `nowMs` the link clock.
  Action Check(uint32_t signalCount, uint32_t nowMs);
  // The program was told to end (SIGTERM, SIGHUP): what a confirmed Ctrl+C
  // does, without asking. Acts once; later calls say None.
  Action Terminate();
  // A stop once decided holds until the download is over.
  bool StopRequested() const { return stopRequested; }
  bool Interrupted() const { return handled > 0; }

 private:
  Stage stage = Stage::BeforeDownload;
  uint32_t handled = 0;
  bool warned = false;
  uint32_t warnedAtMs = 0;
  bool stopRequested = false;
  bool terminated = false;
};
