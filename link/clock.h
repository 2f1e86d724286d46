// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The one point through which the camera link reads the time and waits.
// Production uses a monotonic clock that sleeps; tests install a virtual
// clock that only moves when something waits, so no test really waits.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic microseconds. The camera's gaps are counted on this reading:
  // a millisecond reading truncates and lets a gap come out short.
  virtual uint64_t NowUs() const = 0;
  // Milliseconds, 32 bits, wrapping: NowUs() / 1000, truncated to 32 bits.
  virtual uint32_t NowMs() = 0;
  // Blocks for at least `ms` milliseconds (at most a few more). A real clock
  // sleeps in short slices and runs the idle hook between them.
  virtual void WaitMs(uint32_t ms) = 0;
  // Blocks until NowUs() reaches `deadlineUs` and returns as soon after it
  // as the system allows: the slices are cut so that the last one ends at
  // the deadline, and the idle hook runs only between slices.
  virtual void WaitUntilUs(uint64_t deadlineUs) = 0;
};

// The clock in force; the monotonic system clock unless a test set another.
Clock& CurrentClock();

// How the system clock sleeps: at least `us` microseconds, as little more as
// the system allows. The standard library's sleep unless a program installs
// its system's own (nullptr restores it): the one of MinGW's runtime counts
// whole milliseconds, and under Wine every one is a trip to its server.
using SystemSleep = void (*)(uint64_t us);
void SetSystemSleep(SystemSleep sleep);
// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

// Longest slice that a wait may block before it runs the idle hook again.
inline constexpr uint32_t kIdleSliceMs = 25;
// The slice while no hook is installed: a wait then blocks in one piece.
inline constexpr uint32_t kNoIdleSliceMs = UINT32_MAX;

// The idle hook lets a front end keep its windows painted while the link
// waits; it must not process user input. Called about every `sliceMs` during
// long waits: a window needs kIdleSliceMs, a terminal that only looks for
// Ctrl+C needs it far less often (and every wake-up costs CPU). nullptr
// removes it.
using IdleHook = void (*)();
void SetIdleHook(IdleHook hook, uint32_t sliceMs = kIdleSliceMs);
void RunIdleHook();
// How long a wait may block before the installed hook wants to run:
// kNoIdleSliceMs while there is none.
uint32_t IdleSliceMs();
inline constexpr uint64_t kClockUsPerMs = 1000;
// The last stretch of a wait, slept on its own: a processor that has been
// idle for tens of milliseconds takes about 80 us to wake (a virtual one
// more), one that slept a millisecond about 30 us. That last sleep aims
// early by the lateness the system usually shows (link/wake_lead.h) and the
// clock is watched for what is left, at most kMaxWakeLeadUs.
inline constexpr uint64_t kFinalSliceUs = 1000;

// How long to ask the system to sleep from `nowUs` to reach `untilUs`. Some
// systems count sleeps in whole milliseconds and cut what is asked down to
// them (MinGW's: anything under 1 ms returns at once); there
// (`wholeMilliseconds`) the rest is rounded up to whole milliseconds, so a
// short rest is one short sleep rather than a spin of sleeps that return at
// once.
uint64_t SleepAskUs(uint64_t nowUs, uint64_t untilUs, bool wholeMilliseconds);

// Where the next slice of a wait from `nowUs` to `deadlineUs` ends: at most
// `sliceMs` away (kNoIdleSliceMs: no limit), and never inside the final
// slice except at the deadline itself. Returns `deadlineUs` when that is the
// next stop. Where sleeps come in whole milliseconds (`wholeMilliseconds`)
// a final slice of its own would be asked as a whole millisecond and end
// up to a millisecond past the deadline: there a rest of one slice or less
// is slept in one piece.
uint64_t NextSliceEndUs(uint64_t nowUs, uint64_t deadlineUs, uint32_t sliceMs = kIdleSliceMs,
                        bool wholeMilliseconds = false);

// The millisecond clock of the camera link.
uint32_t NowMs();
// The microsecond reading of the same clock.
uint64_t NowUs();
// Waits until at least `ms` milliseconds have passed (across the wrap of the
// clock too) and returns the clock read after that. PauseMs(0) == NowMs().
// Counted in microseconds from the call, so it never ends early.
uint32_t PauseMs(uint32_t ms);
// Waits until NowUs() reaches `deadlineUs` (at once when it has).
void PauseUntilUs(uint64_t deadlineUs);

// Milliseconds from `since` to `now`, correct across the wrap.
inline uint32_t ElapsedMs(uint32_t since, uint32_t now) { return now - since; }
