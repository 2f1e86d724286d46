// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/replay_camera.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "sim/pty_open.h"
#include "sim/pty_speed.h"
#include "sim/replay_player.h"

namespace {

// Replays a recorded trace as a camera on a pseudo-terminal, with the I/O and the clock on this
// side and the matching of bytes left to ReplayPlayer. The trace is loaded before the terminal is
// announced, so a bad one ends the run with no device shown. One loop then waits, hands host bytes
// and hang-ups to the player, and writes the answers it returns from a queue once they are due.
// The player's final state sets the exit code and goes into the summary.
bool ReadTrace(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

}  // namespace

int RunReplayCamera(const SimArgs& args) {
  std::string text;
  if (!ReadTrace(args.replayFile, text)) {
    std::fprintf(stderr, "jt605sim: cannot read the trace %s: %s\n", args.replayFile.c_str(), std::strerror(errno));
    return kBadTraceExitCode;
  }
  ReplayScript script;
  std::string error;
  if (!LoadReplayScript(text, args.replayPort, script, error)) {
    std::fprintf(stderr, "jt605sim: %s: %s\n", args.replayFile.c_str(), error.c_str());
    return kBadTraceExitCode;
  }

  const int master = AnnounceCameraPty(args.linkPath);
  if (master < 0) return 1;

  ReplayPlayer player(std::move(script));
  std::deque<ReplayPlayer::Answer> outgoing;
  uint64_t lastActivityUs = MonotonicUs();
  uint8_t buffer[4096];

  while (!StopRequested() && !player.Over()) {
    uint64_t now = MonotonicUs();
    uint64_t waitUs = kIdlePollUs;
    // An answer already due gives 0, so ppoll only looks at the line; otherwise the wait ends when
    // the front answer is due. With 1,500,000 us to go, the next line makes 1 s and 500,000,000
    // ns.
    if (!outgoing.empty()) waitUs = outgoing.front().dueUs > now ? outgoing.front().dueUs - now : 0;
    timespec wait{static_cast<time_t>(waitUs / 1'000'000u), static_cast<long>(waitUs % 1'000'000u) * 1000};
    pollfd p{master, POLLIN, 0};
    const int ready = ppoll(&p, 1, &wait, nullptr);
    if (StopRequested()) break;
    now = MonotonicUs();
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "jt605sim: poll failed: %s\n", std::strerror(errno));
      break;
    }
    // A hang-up counts only once no input is left, so the host's last bytes are still matched
    // before the player hears that it has gone.
    bool hungUp = ready > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN);
    if (ready > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        lastActivityUs = now;
        for (auto& answer : player.OnHostBytes({buffer, static_cast<size_t>(n)}, now, ReadLineBaud(master))) {
          outgoing.push_back(std::move(answer));
        }
      } else if (n < 0 && errno == EIO) {
        hungUp = true;
      }
    }
    if (hungUp) {
      outgoing.clear();  // nothing reaches a host that has gone
      player.OnHangUp(now);
      if (player.Over()) break;
      // Without a host the hang-up stays set and ppoll returns at once, so this pause keeps the
      // loop from spinning.
      SleepUs(kNoHostBackoffUs);
    }

    now = MonotonicUs();
    while (!outgoing.empty() && outgoing.front().dueUs <= now) {
      auto& answer = outgoing.front();
      const ssize_t w = write(master, answer.bytes.data(), answer.bytes.size());
      if (w < 0 && errno == EAGAIN) break;
      if (w < 0) {
        outgoing.clear();
        break;
      }
      // A short write leaves the unsent tail at the front, still due, so the order of the bytes
      // holds.
      answer.bytes.erase(answer.bytes.begin(), answer.bytes.begin() + w);
      if (answer.bytes.empty()) outgoing.pop_front();
    }
    // Only bytes from the host reset the idle time; 2.5 seconds compares as 2,500,000 us, and 0
    // turns the limit off.
    if (args.idleExitSeconds > 0 && now - lastActivityUs > static_cast<uint64_t>(args.idleExitSeconds * 1e6)) break;
  }
  close(master);
  if (!args.linkPath.empty()) unlink(args.linkPath.c_str());

  int rc = 0;
  switch (player.GetState()) {
    case ReplayPlayer::State::PlayedToEnd:
      std::fprintf(stderr, "jt605sim: replay of %s: the host did what the recording shows, to its end\n",
                   args.replayFile.c_str());
      break;
    case ReplayPlayer::State::Differed:
      std::fprintf(stderr, "jt605sim: replay of %s: the host differs from the recording at %s\n",
                   args.replayFile.c_str(), player.Difference().c_str());
      rc = kReplayDifferedExitCode;
      break;
    case ReplayPlayer::State::Playing:
      std::fprintf(stderr, "jt605sim: replay of %s: stopped at line %d, before the end of the recording\n",
                   args.replayFile.c_str(), player.LineReached());
      rc = kReplayDifferedExitCode;
      break;
  }
  const std::string summary = player.SummaryJson(args.replayFile) + "\n";
  if (args.summaryFile.empty()) {
    std::fputs(summary.c_str(), stdout);
    std::fflush(stdout);
  } else {
    std::ofstream out(args.summaryFile, std::ios::binary | std::ios::trunc);
    out << summary;
    if (!out) {
      std::fprintf(stderr, "jt605sim: cannot write %s\n", args.summaryFile.c_str());
      // An exit code already set by the replay outranks the failed write.
      rc = rc ? rc : 1;
    }
  }
  return rc;
}
