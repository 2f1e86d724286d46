// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// How the link waits. Every wait of a run (a pause of the clock, a read or a
// write of the serial device, the drain of its output queue) is one sleep of
// the system to an absolute deadline on the monotonic clock, in a set that
// also holds one wake-up. Nothing runs while nothing happens: no slices, no
// polling. A wait ends
//   Ready     the line has bytes or has taken the written ones (device waits),
//   Deadline  the clock reached the deadline (never before it),
//   Stop      a stop holds: the run is to end, and the link unwinds.
enum class WaitEnd : uint8_t { Ready, Deadline, Stop };

// The front end's side of a wake-up: a signal handler, a console control
// handler or the window system fires the wake-up, and the wait then calls
// Woken() on the waiting thread, where the front end may do anything but
// take user input (repaint, print the first-press warning, decide a stop).
class WaitHost {
 public:
  virtual ~WaitHost() = default;
  // True when the run is to stop: the stop then holds (Waiter::Stopping).
  [[nodiscard]] virtual bool Woken() = 0;
};

// The waits of one program, one kind per system (an eventfd and ppoll() on
// Linux, an event and WaitForMultipleObjects on Windows, a virtual clock in
// tests). The front end owns it for the run, gives it to its system's
// serial backend (whose devices wait on the line together with the same
// wake-up) and installs it on the clock (SetSystemWaiter), so that the
// link's pauses go through it too.
//
// A stop holds from Stop() (or a host's true) until Resume(). While it
// holds every wait returns Stop at once, without sleeping, and the link
// answers LinkResult::Cancelled before it touches the line; the procedure
// then goes out by its ordinary failure paths. On the way out the front end
// calls Resume() when something is still due on the line (the end command
// once connected) and the line's restore, the lock file and the history
// record follow as the objects that own them go.
//
// Single-threaded except Wake(), which may be called from a signal handler
// (it must be async-signal-safe), a console control handler or another
// thread at any time, also while no wait runs: the next wait then ends its
// sleep at once and asks the host.
class Waiter {
 public:
  virtual ~Waiter() = default;
  // Sleeps until NowUs() of the clock reaches `deadlineUs` (Deadline; at
  // once when it has) or a wake-up that the host turns into a stop (Stop).
  // A wake-up the host does not turn into a stop resumes the same sleep to
  // the same deadline. Never returns Ready.
  [[nodiscard]] virtual WaitEnd SleepUntil(uint64_t deadlineUs) = 0;
  // Makes the current or next wait wake up and ask the host.
  virtual void Wake() = 0;

  // `host` (not owned) is asked at each wake-up; nullptr: a wake-up only
  // resumes the sleep (and a stop can still be set with Stop()).
  void SetHost(WaitHost* waitHost) { host = waitHost; }
  [[nodiscard]] bool Stopping() const { return stopping; }
  void Stop() { stopping = true; }
  void Resume() { stopping = false; }

 protected:
  // Each system's wait calls this, on the waiting thread, once its wake-up
  // fired and it has taken the wake-up back (drained the descriptor, reset
  // the event): true when the wait is to end with Stop.
  [[nodiscard]] bool HandleWake() {
    if (!stopping && host != nullptr && host->Woken()) stopping = true;
    return stopping;
  }

 private:
  WaitHost* host = nullptr;
  bool stopping = false;
};

// The waiter of the clock in force: the installed system waiter, the
// standard one (plain sleeps, never woken) while none is, or the test's
// virtual clock.
Waiter& CurrentWaiter();
// Installs `waiter` (not owned) for the system clock; nullptr restores the
// standard one. The one process-wide reference to it besides the wake-up
// that a signal handler reaches.
void SetSystemWaiter(Waiter* waiter);

// Whether the waits are to stop (CurrentWaiter().Stopping()): the link's
// check before it touches the line.
[[nodiscard]] inline bool StopHolds() { return CurrentWaiter().Stopping(); }
