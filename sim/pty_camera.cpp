#include "sim/pty_camera.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

#include "sim/camera_model.h"
#include "sim/pty_speed.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

uint64_t MonotonicUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SleepUs(uint64_t us) {
  timespec ts{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !stopRequested) {
  }
}

uint64_t LineTimeUs(uint32_t baud, size_t count) { return baud ? count * 10'000'000ull / baud : 0; }

// While no one holds the slave open the master polls as hung up at once;
// this much rest keeps the wait from spinning.
constexpr uint64_t kNoHostBackoffUs = 10'000;
constexpr uint64_t kIdlePollUs = 100'000;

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

void InstallSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: poll returns at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int RunPtyCamera(const SimArgs& args) {
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "jt605sim: openpty failed: %s\n", std::strerror(errno));
    return 1;
  }
  // Raw 8N1 at 9600 from the start, so nothing is echoed or translated
  // before the host applies its own settings.
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(slave, TCSANOW, &t);
  // Not kept open: the master's hang-up then tells when the host has gone.
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  if (!args.linkPath.empty()) {
    // An old link (from a run that was killed) is replaced; anything else
    // at that path is left alone.
    struct stat st {};
    if (lstat(args.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(args.linkPath.c_str());
    if (symlink(name, args.linkPath.c_str()) != 0) {
      std::fprintf(stderr, "jt605sim: cannot link %s: %s\n", args.linkPath.c_str(), std::strerror(errno));
      close(master);
      return 1;
    }
  }
  InstallSignals();
  std::printf("%s\n", name);
  std::fflush(stdout);

  // Answers are timed to the microsecond; the default 50 us slack of the
  // timer would add up over thousands of exchanges.
  if (args.realtime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  CameraOptions options = args.camera;
  options.lineTimed = args.realtime;
  CameraModel model(options);
  std::deque<Scheduled> outgoing;
  uint64_t lastActivityUs = MonotonicUs();
  uint64_t lastArrivalUs = 0;
  bool hostWasPresent = false;
  uint8_t buffer[4096];

  while (!stopRequested) {
    uint64_t now = MonotonicUs();
    // To the microsecond: with --realtime every answer leaves on time.
    uint64_t waitUs = kIdlePollUs;
    if (!outgoing.empty()) waitUs = outgoing.front().dueUs > now ? outgoing.front().dueUs - now : 0;
    timespec wait{static_cast<time_t>(waitUs / 1'000'000u), static_cast<long>(waitUs % 1'000'000u) * 1000};
    pollfd p{master, POLLIN, 0};
    int ready = ppoll(&p, 1, &wait, nullptr);
    if (stopRequested) break;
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
