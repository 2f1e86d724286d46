// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/pty_camera.h"

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

#include "sim/camera_model.h"
#include "sim/pty_open.h"
#include "sim/pty_speed.h"

namespace {

// How long before the host's earliest next block the simulator wakes: a
// processor woken this recently answers its next wake-up quickly (measured
// here: 98 us from the host's write to the simulator's read at 300 us,
// 108 us at 1 ms, 240 us without the early wake).
constexpr uint64_t kWakeLeadUs = 300;

uint64_t LineTimeUs(uint32_t baud, size_t count) { return baud ? count * 10'000'000ull / baud : 0; }

struct Scheduled {
  uint64_t dueUs;
  std::vector<uint8_t> bytes;
  bool started = false;
};

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

}  // namespace

int RunPtyCamera(const SimArgs& args) {
  const int master = AnnounceCameraPty(args.linkPath);
  if (master < 0) return 1;

  // Answers are timed to the microsecond, paced or not; the default 50 us
  // slack of the timer would make each one late and add up over thousands of
  // exchanges.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  CameraOptions options = args.camera;
  options.lineTimed = args.realtime;
  CameraModel model(options);
  std::deque<Scheduled> outgoing;
  uint64_t lastActivityUs = MonotonicUs();
  uint64_t lastArrivalUs = 0;
  bool hostWasPresent = false;
  uint8_t buffer[4096];

  while (!StopRequested()) {
    uint64_t now = MonotonicUs();
    // To the microsecond: with --realtime every answer leaves on time.
    uint64_t waitUs = kIdlePollUs;
    if (!outgoing.empty()) waitUs = outgoing.front().dueUs > now ? outgoing.front().dueUs - now : 0;
    // Awake shortly before the host may send its next block: a processor
    // idle for the whole gap is slow to wake, and that delay would be added
    // to every gap measured. One more wake-up per gap, not a spin.
    uint64_t nextCommandUs = 0;
    if (outgoing.empty() && model.EarliestNextCommandUs(nextCommandUs) && nextCommandUs > now + kWakeLeadUs)
      waitUs = std::min(waitUs, nextCommandUs - kWakeLeadUs - now);
    timespec wait{static_cast<time_t>(waitUs / 1'000'000u), static_cast<long>(waitUs % 1'000'000u) * 1000};
    pollfd p{master, POLLIN, 0};
    int ready = ppoll(&p, 1, &wait, nullptr);
    if (StopRequested()) break;
    now = MonotonicUs();
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "jt605sim: poll failed: %s\n", std::strerror(errno));
      break;
    }
    bool hungUp = ready > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN);
    if (ready > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        hostWasPresent = true;
        lastActivityUs = now;
        uint32_t baud = ReadLineBaud(master);
        for (ssize_t i = 0; i < n; ++i) {
          uint64_t at = now;
          if (args.realtime) {
            // The pty delivers at once; a real line would take this long.
            at = std::max(now, lastArrivalUs) + LineTimeUs(baud, 1);
            lastArrivalUs = at;
          }
          for (auto& tx : model.OnHostByte(buffer[i], at, baud)) {
            uint64_t due = tx.atUs + (args.realtime ? LineTimeUs(tx.baud, tx.bytes.size()) : 0);
            outgoing.push_back({due, std::move(tx.bytes), false});
          }
        }
      } else if (n < 0 && errno == EIO) {
        hungUp = true;
      }
    } else if (ready == 0) {
      hostWasPresent = true;
    }
    if (hungUp) {
      // Nothing can reach a host that has gone; what was queued is lost on
      // a real line too.
      outgoing.clear();
      if (hostWasPresent && args.exitAfterEnd && model.Record().endCompleted) break;
      SleepUs(kNoHostBackoffUs);
    }

    now = MonotonicUs();
    while (!outgoing.empty() && outgoing.front().dueUs <= now) {
      auto& next = outgoing.front();
      if (!next.started) {
        next.started = true;
        model.NoteLateWrite(now - next.dueUs);
      }
      ssize_t w = write(master, next.bytes.data(), next.bytes.size());
      if (w < 0 && errno == EAGAIN) break;
      if (w < 0) {
        outgoing.clear();
        break;
      }
      next.bytes.erase(next.bytes.begin(), next.bytes.begin() + w);
      if (next.bytes.empty()) outgoing.pop_front();
    }
    if (args.idleExitSeconds > 0 && now - lastActivityUs > static_cast<uint64_t>(args.idleExitSeconds * 1e6))
      break;
  }
  close(master);
  if (!args.linkPath.empty()) unlink(args.linkPath.c_str());

  int rc = 0;
  if (!args.imageOut.empty() && !WriteFile(args.imageOut, model.Image().data(), model.Image().size())) {
    std::fprintf(stderr, "jt605sim: cannot write %s\n", args.imageOut.c_str());
    rc = 1;
  }
  std::string summary = model.Summary() + "\n";
  if (args.summaryFile.empty()) {
    std::fputs(summary.c_str(), stdout);
    std::fflush(stdout);
  } else if (!WriteFile(args.summaryFile, summary.data(), summary.size())) {
    std::fprintf(stderr, "jt605sim: cannot write %s\n", args.summaryFile.c_str());
    rc = 1;
  }
  return rc;
}
