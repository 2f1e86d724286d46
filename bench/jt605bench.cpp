// SPDX-License-Identifier: GPL-2.0-or-later
// Measures what an update costs against the simulated camera on a pty:
//
//   jt605bench download PROGRAM [--realtime] [--trace]
//                                              whole update by jt605fw-cli
//   jt605bench download-wine EXE SLOT [--realtime]
//                                              whole update by jt605fw-cli.exe
//                                              under Wine, on COM<SLOT>
//   jt605bench connect [--auto]                Connect alone, in this process
//   jt605bench desktop DRIVER                  whole update by the desktop program
//   jt605bench desktop-start JT605FW           jt605fw start-up memory
//   jt605bench table FILE                      the JSON lines as a table
//
// Each prints one JSON line: the wall time, the protocol floor of the run
// (the pauses and time-outs the protocol makes the host wait, plus the line
// time of every byte from the simulator's record, plus the camera's own
// answer delays), their ratio, CPU seconds and peak memory. The simulator is
// found beside this program's build tree unless JT605SIM is set.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "camera/camera_link.h"
#include "link/duration.h"
#include "link/protocol.h"
#include "platform/posix_serial_backend.h"
#include "workflow/json_line.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using protocol::kCommandGap;

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// ---- The simulator ---------------------------------------------------------

class Sim {
 public:
  ~Sim() { Stop(); }

  bool Start(const std::vector<std::string>& args) {
    summary = "/tmp/jt605bench-" + std::to_string(getpid()) + ".json";
    std::remove(summary.c_str());
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> all = {SimPath(), "--summary", summary};
    all.insert(all.end(), args.begin(), args.end());
    pid = Spawn(all, -1, fds[1], -1);
    close(fds[1]);
    out = fds[0];
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p{out, POLLIN, 0};
      char buffer[256];
      if (poll(&p, 1, 10000) <= 0) return false;
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) return false;
      line.append(buffer, static_cast<size_t>(n));
    }
    device = line.substr(0, line.find('\n'));
    return true;
  }

  // SIGTERM, wait, and the JSON summary.
  std::string Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (out >= 0) close(out);
    out = -1;
    std::ifstream in(summary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string SimPath() {
    if (const char* path = std::getenv("JT605SIM")) return path;
    return JT605SIM_PATH;
  }

  // Starts `argv` with the given descriptors (-1: /dev/null).
  static pid_t Spawn(const std::vector<std::string>& argv, int in, int outFd, int errFd) {
    std::vector<std::string> copy = argv;
    std::vector<char*> raw;
    for (auto& a : copy) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(in >= 0 ? in : devnull, STDIN_FILENO);
      dup2(outFd >= 0 ? outFd : devnull, STDOUT_FILENO);
      dup2(errFd >= 0 ? errFd : devnull, STDERR_FILENO);
      execv(raw[0], raw.data());
      _exit(127);
    }
    return child;
  }

  std::string device;

 private:
  pid_t pid = -1;
  int out = -1;
  std::string summary;
};

// The simulator's summary, or a line of results; an empty object when the
// text is none.
Json Parsed(const std::string& text) {
  Json object;
  std::string why;
  if (!ParseJsonLine(text, object, why)) return Json::object();
  return object;
}
int64_t JsonNumber(const Json& json, const char* key) { return JsonNumberMember(json, key).value_or(-1); }
// `totalKey` / `countKey` of a simulator record; 0 when nothing was counted.
double MeanOf(const Json& json, const char* totalKey, const char* countKey) {
  const int64_t count = JsonNumber(json, countKey);
  return count > 0 ? double(JsonNumber(json, totalKey)) / double(count) : 0.0;
}
bool JsonTrue(const Json& json, const char* key) { return JsonFlagMember(json, key).value_or(false); }
// A figure as the results show it: `digits` after the point.
double Rounded(double value, int digits) {
  const double scale = std::pow(10.0, digits);
  return std::round(value * scale) / scale;
}

// ---- Protocol floors -------------------------------------------------------

// Fixed pauses of Connect with a camera in its ordinary mode on a named
// port: the open's settling, the handshake that waits its whole time-out,
// the pauses between the status reads, 0x8D and the second handshake.
double ConnectPausesMs(bool scan) {
  using namespace protocol;
  double ms = ToMs(kOpenSettle) + ToMs(kHandshakeReadTimeout) + 100 /* before the reads */ + 10 /* after the
      summary */ + 100 + 10 /* after the identification */ + 100 + 500 /* after 0x8D */ +
              ToMs(kHandshakeSettle) + 100 /* before the speed change */;
  // AUTO: the first handshake of the scan also runs out, then a second of
  // pause before the speed command that finds the camera.
  if (scan) ms += ToMs(kHandshakeReadTimeout) + 1000;
  return ms;
}

// Commands that Connect sends an ordinary camera: two status queries, 0x8D
// and the speed change (AUTO: one more speed command).
int ConnectCommands(bool scan) { return scan ? 5 : 4; }

struct Floor {
  double pausesMs = 0;
  double lineMs = 0;
  double cameraMs = 0;
  double Total() const { return pausesMs + lineMs + cameraMs; }
};

// Host bytes whose line time overlaps a wait of the host: a pty takes a write
// at once, so the request of a handshake that runs into its time-out, and the
// acknowledgement before the pause after a good one, pass while the host is
// already waiting (a real UART's write waits for them to leave instead).
double OverlappedLineMs(bool scan) {
  const double byteMs = 10.0 * 1000.0 / protocol::kHostBaud[1];
  const int timedOut = scan ? 2 : 1;
  return (timedOut * static_cast<double>(protocol::kHandshakeSize) + 1) * byteMs;
}

Floor FloorOf(const Json& record, bool scan, bool paced) {
  Floor f;
  const int64_t commands = JsonNumber(record, "commands_total");
  // Every command after Connect's leaves no earlier than 100 ms after the
  // exchange before it; Connect's own gaps lie inside its longer pauses.
  f.pausesMs = ConnectPausesMs(scan) + static_cast<double>(commands - ConnectCommands(scan)) * ToMs(kCommandGap);
  if (paced) {
    f.lineMs = static_cast<double>(JsonNumber(record, "host_line_us") + JsonNumber(record, "camera_line_us")) / 1000.0 -
               OverlappedLineMs(scan);
  }
  f.cameraMs = static_cast<double>(JsonNumber(record, "camera_delay_us")) / 1000.0;
  return f;
}

// One line of results: the common figures, then the run's own (`extra`).
void PrintResult(const char* what, double wallS, const Floor& floor, double cpuS, long maxRssKb,
                 const Json& extra = Json::object()) {
  Json line{{"bench", what},
            {"wall_s", Rounded(wallS, 3)},
            {"floor_s", Rounded(floor.Total() / 1000, 3)},
            {"floor_pauses_s", Rounded(floor.pausesMs / 1000, 3)},
            {"floor_line_s", Rounded(floor.lineMs / 1000, 3)},
            {"floor_camera_s", Rounded(floor.cameraMs / 1000, 3)},
            {"ratio", Rounded(floor.Total() > 0 ? wallS * 1000 / floor.Total() : 0.0, 4)},
            {"cpu_s", Rounded(cpuS, 3)},
            {"cpu_share", Rounded(wallS > 0 ? cpuS / wallS : 0.0, 5)},
            {"max_rss_mb", Rounded(maxRssKb / 1024.0, 1)}};
  line.update(extra);
  std::fputs(JsonLine(line).c_str(), stdout);
  std::fflush(stdout);
}

// ---- Benchmarks -------------------------------------------------------------

// Where the time between the line's events went, from jt605fw-cli's trace
// ("<ms> TX|RX <bytes>"): spans that end with a host write are the host's
// (its mandated pauses and time-outs, plus its own overhead); spans that end
// with a camera byte read are the camera's side (line time both ways, the
// camera's answer delays, and the simulator's own reaction on the pty).
struct TraceSplit {
  double hostMs = 0;
  double cameraMs = 0;
  bool valid = false;
};

TraceSplit SplitTrace(const std::string& path) {
  TraceSplit split;
  std::ifstream in(path);
  std::string line;
  long long previous = -1;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    long long ms = 0;
    std::string kind;
    if (!(words >> ms >> kind)) continue;
    if (kind == "OPEN") previous = ms;  // the open's settling is the host's
    if (kind != "TX" && kind != "RX") continue;
    if (previous >= 0) (kind == "TX" ? split.hostMs : split.cameraMs) += static_cast<double>(ms - previous);
    previous = ms;
    split.valid = true;
  }
  return split;
}

// A whole update by `program`: jt605fw-cli, or the desktop program's driver
// (bench/desktop_run.cpp), which picks COM1 and the file by itself.
int BenchDownload(const std::string& program, bool realtime, bool desktop, bool traced) {
  Sim sim;
  std::vector<std::string> args;
  if (realtime) args.push_back("--realtime");
  if (!sim.Start(args)) {
    std::fprintf(stderr, "jt605sim did not start\n");
    return 1;
  }
  const std::string firmware = "/tmp/jt605bench-" + std::to_string(getpid()) + ".fw";
  const pid_t writer = Sim::Spawn({Sim::SimPath(), "--write-demo-firmware", firmware, "--version", "1.07"}, -1, -1, -1);
  int status = 0;
  waitpid(writer, &status, 0);

  const auto start = SteadyClock::now();
  const std::string trace = firmware + ".trace";
  // The trace costs CPU of its own: only the run that splits the time has one.
  std::vector<std::string> argv = {program, "update", "--port", sim.device, "--yes", firmware};
  if (traced) argv = {program, "update", "--port", sim.device, "--yes", "--trace", trace, firmware};
  if (desktop) {
    setenv("JT605FW_COM1", sim.device.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    argv = {program, firmware};
  }
  const pid_t child = Sim::Spawn(argv, -1, -1, -1);
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = Seconds(SteadyClock::now() - start);
  const Json record = Parsed(sim.Stop());
  std::remove(firmware.c_str());
  const TraceSplit split = traced ? SplitTrace(trace) : TraceSplit{};
  std::remove(trace.c_str());

  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const Floor floor = FloorOf(record, false, realtime);
  Json extra{{"exit", exitStatus},
             {"installed", JsonTrue(record, "check_matched") && JsonTrue(record, "end_completed")},
             {"blocks", JsonNumber(record, "blocks_stored")},
             {"commands", JsonNumber(record, "commands_total")},
             {"gap_violations", JsonNumber(record, "gap_violations")},
             {"min_gap_us", JsonNumber(record, "min_gap_us")},
             // The mean of the gaps the protocol requires at their minimum:
             // the transfer's. The connection's lie inside its longer
             // pauses and would raise the mean by what the protocol asks
             // there, not by what the host adds.
             {"mean_gap_us", Rounded(MeanOf(record, "transfer_gap_total_us", "transfer_gaps_checked"), 1)},
             {"mean_gap_all_us", Rounded(MeanOf(record, "gap_total_us", "gaps_checked"), 1)}};
  // The host's own overhead: its spans less the pauses it must make.
  if (split.valid) {
    extra["host_spans_s"] = Rounded(split.hostMs / 1000, 3);
    extra["host_overhead_s"] = Rounded((split.hostMs - floor.pausesMs) / 1000, 3);
    extra["camera_spans_s"] = Rounded(split.cameraMs / 1000, 3);
  }
  std::string name = desktop ? (realtime ? "desktop-realtime" : "desktop-unpaced")
                             : (realtime ? "download-realtime" : "download-unpaced");
  if (traced) name += "-traced";
  PrintResult(name.c_str(), wall, floor,
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss, extra);
  return exitStatus == 0 ? 0 : 1;
}

// CPU seconds so far of every process of one Wine prefix (its server and
// services): the Windows program's cost includes what Wine spends for it.
double PrefixCpuSeconds(const std::string& prefix) {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double total = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return 0;
  const std::string wanted = "WINEPREFIX=" + prefix;
  while (const dirent* entry = readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
    std::string variable;
    bool ours = false;
    while (!ours && std::getline(environ, variable, '\0')) ours = variable == wanted;
    if (!ours) continue;
    std::ifstream statFile("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
      if (n == 14) user = std::atof(field.c_str());
      if (n == 15) system = std::atof(field.c_str());
    }
    total += (user + system) / tick;
  }
  return total;
}

// A whole update by jt605fw-cli.exe under Wine: COM<slot> of the prefix in
// WINEPREFIX leads (through JT605FW_WINE_PORTS/com<slot>) to the simulator.
int BenchWineDownload(const std::string& exe, const std::string& slot, bool realtime) {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* ports = std::getenv("JT605FW_WINE_PORTS");
  const char* wine = std::getenv("JT605FW_WINE");
  if (!prefix || !ports || !wine) {
    std::fprintf(stderr, "download-wine needs WINEPREFIX, JT605FW_WINE_PORTS and JT605FW_WINE\n");
    return 64;
  }
  Sim sim;
  if (!sim.Start(realtime ? std::vector<std::string>{"--realtime"} : std::vector<std::string>{})) {
    std::fprintf(stderr, "jt605sim did not start\n");
    return 1;
  }
  const std::string link = std::string(ports) + "/com" + slot;
  std::remove(link.c_str());
  if (symlink(sim.device.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "cannot link %s\n", link.c_str());
    return 1;
  }
  const std::string firmware = "/tmp/jt605bench-" + std::to_string(getpid()) + ".fw";
  const pid_t writer = Sim::Spawn({Sim::SimPath(), "--write-demo-firmware", firmware, "--version", "1.07"}, -1, -1, -1);
  int status = 0;
  waitpid(writer, &status, 0);

  const double wineBefore = PrefixCpuSeconds(prefix);
  const auto start = SteadyClock::now();
  const pid_t child = Sim::Spawn({wine, exe, "update", "--port", "COM" + slot, "--yes", firmware}, -1, -1, -1);
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = Seconds(SteadyClock::now() - start);
  const double wineCpu = PrefixCpuSeconds(prefix) - wineBefore;
  const Json record = Parsed(sim.Stop());
  std::remove(firmware.c_str());
  std::remove(link.c_str());

  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const Floor floor = FloorOf(record, false, realtime);
  const double programCpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  const Json extra{{"exit", exitStatus},
                   {"installed", JsonTrue(record, "check_matched") && JsonTrue(record, "end_completed")},
                   {"blocks", JsonNumber(record, "blocks_stored")},
                   {"gap_violations", JsonNumber(record, "gap_violations")},
                   {"min_gap_us", JsonNumber(record, "min_gap_us")},
                   {"program_cpu_s", Rounded(programCpu, 3)},
                   {"wine_cpu_s", Rounded(wineCpu, 3)}};
  PrintResult(realtime ? "wine-download-realtime" : "wine-download-unpaced", wall, floor, programCpu + wineCpu,
              usage.ru_maxrss, extra);
  return exitStatus == 0 ? 0 : 1;
}

int BenchConnect(bool scan) {
  Sim sim;
  if (!sim.Start({"--realtime"})) {
    std::fprintf(stderr, "jt605sim did not start\n");
    return 1;
  }
  setenv("JT605FW_COM1", sim.device.c_str(), 1);
  PosixSerialBackend backend;
  CameraLink link(backend);
  StatusSummary summary;
  char text[kIdentTextSize] = {};
  CameraIdentity identity;
  identity.text = text;
  int32_t answeredAtOnce = -1;

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = SteadyClock::now();
  // Connect publishes its outcome: it is read from GetUserResult().
  static_cast<void>(link.Connect(scan ? 0 : 1, 3, &summary, &identity, &answeredAtOnce));
  const double wall = Seconds(SteadyClock::now() - start);
  getrusage(RUSAGE_SELF, &after);
  const int16_t result = link.GetUserResult();
  static_cast<void>(link.ClosePort());  // always Ok
  const Json record = Parsed(sim.Stop());

  const double cpu = Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
                     Seconds(before.ru_stime);
  PrintResult(scan ? "connect-auto" : "connect-named", wall, FloorOf(record, scan, true), cpu, after.ru_maxrss,
              Json{{"result", result}, {"answered_at_once", answeredAtOnce},
                   {"commands", JsonNumber(record, "commands_total")}});
  return result == 0 ? 0 : 1;
}

// The desktop program until its port dialog is up: the peak memory of its
// start-up (a whole run needs someone to answer the dialogs).
int BenchDesktop(const std::string& program) {
  Sim sim;
  if (!sim.Start({})) return 1;
  setenv("JT605FW_COM1", sim.device.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const auto start = SteadyClock::now();
  const pid_t child = Sim::Spawn({program}, -1, -1, -1);
  long peakKb = 0;
  // Memory settles once the window and the dialog are painted.
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        status >> peakKb;
        break;
      }
    }
  }
  const double wall = Seconds(SteadyClock::now() - start);
  kill(child, SIGTERM);
  rusage usage{};
  int status = 0;
  wait4(child, &status, 0, &usage);
  sim.Stop();
  PrintResult("desktop-startup", wall, Floor{}, Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
              usage.ru_maxrss > peakKb ? usage.ru_maxrss : peakKb);
  return 0;
}

double JsonReal(const Json& json, const char* key) {
  const auto member = json.find(key);
  return member != json.end() && member->is_number() ? member->get<double>() : -1;
}

// The results of `file` (one JSON line per run) as a Markdown table, each
// figure beside its target.
int PrintTable(const std::string& file) {
  // The terminal program is held to the protocol's floor; the desktop
  // program also paints, so it keeps the looser targets.
  constexpr double kCliPacedRatio = 1.004, kCliUnpacedRatio = 1.006, kDesktopRatio = 1.02;
  constexpr double kCliCpuShare = 0.005, kDesktopCpuShare = 0.005, kCliMemoryMb = 20, kDesktopMemoryMb = 120;
  // jt605fw-cli.exe under Wine, Wine's own cost included.
  constexpr double kWineRatio = 1.02, kWineCpuShare = 0.01;
  // Every gap at least the protocol's 100 ms, the transfer's on average at
  // most 0.2 ms more.
  constexpr double kGapMinMs = 100.0, kGapMeanMs = 100.3;
  std::ifstream in(file);
  std::printf("| run | wall s | floor s | wall/floor | host overhead s | CPU s | CPU/wall | peak MB | gap min / mean ms | outcome |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  bool allMet = true;
  for (std::string text; std::getline(in, text);) {
    Json line;
    std::string why;
    if (!ParseJsonLine(text, line, why)) continue;  // what else the file holds
    const std::string bench = JsonTextMember(line, "bench").value_or("");
    const bool desktop = bench == "desktop-startup";
    const bool desktopRun = bench.rfind("desktop-", 0) == 0 && !desktop;
    const bool traced = bench.find("-traced") != std::string::npos;
    const bool download = ((bench.rfind("download", 0) == 0 || bench.rfind("wine-download", 0) == 0) && !traced) ||
                          desktopRun;
    const double ratio = JsonReal(line, "ratio"), share = JsonReal(line, "cpu_share"), mb = JsonReal(line, "max_rss_mb");
    auto mark = [&](bool met) {
      if (!met) allMet = false;
      return met ? "" : " (over target)";
    };
    char ratioText[64] = "-", shareText[64] = "-", mbText[64];
    if (!desktop) {
      const bool wine = bench.rfind("wine-", 0) == 0;
      const bool gated = bench == "download-realtime" || bench == "download-unpaced" || bench == "desktop-realtime" ||
                         bench == "wine-download-realtime";
      const double ratioTarget = bench == "download-realtime" ? kCliPacedRatio
                                 : bench == "download-unpaced" ? kCliUnpacedRatio
                                 : wine                        ? kWineRatio
                                                               : kDesktopRatio;
      const double shareTarget = desktopRun ? kDesktopCpuShare : wine ? kWineCpuShare : kCliCpuShare;
      std::snprintf(ratioText, sizeof ratioText, "%.4f%s", ratio, gated ? mark(ratio <= ratioTarget) : "");
      std::snprintf(shareText, sizeof shareText, "%.3f%%%s", share * 100, download ? mark(share <= shareTarget) : "");
    }
    const double memoryTarget = desktop || desktopRun ? kDesktopMemoryMb : kCliMemoryMb;
    std::snprintf(mbText, sizeof mbText, "%.1f%s", mb, desktop || download ? mark(mb <= memoryTarget) : "");
    std::string outcome;
    if (download || traced) outcome = JsonTrue(line, "installed") ? "installed" : "NOT installed";
    else if (desktop) outcome = "port dialog up";
    else outcome = JsonNumber(line, "result") == 0 ? "connected" : "NOT connected";
    char floorText[32] = "-";
    if (!desktop) std::snprintf(floorText, sizeof floorText, "%.2f", JsonReal(line, "floor_s"));
    char overheadText[32] = "-";
    if (line.contains("host_overhead_s"))
      std::snprintf(overheadText, sizeof overheadText, "%.2f", JsonReal(line, "host_overhead_s"));
    char gapText[64] = "-";
    if (line.contains("mean_gap_us")) {
      const double minMs = JsonReal(line, "min_gap_us") / 1000, meanMs = JsonReal(line, "mean_gap_us") / 1000;
      std::snprintf(gapText, sizeof gapText, "%.3f / %.3f%s", minMs, meanMs,
                    download ? mark(minMs >= kGapMinMs && meanMs <= kGapMeanMs) : "");
    }
    std::printf("| %s | %.2f | %s | %s | %s | %.3f | %s | %s | %s | %s |\n", bench.c_str(), JsonReal(line, "wall_s"),
                floorText, ratioText, overheadText, JsonReal(line, "cpu_s"), shareText, mbText, gapText,
                outcome.c_str());
  }
  return allMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto has = [&](const char* flag) {
    for (const auto& a : args)
      if (a == flag) return true;
    return false;
  };
  if (args.size() >= 2 && args[0] == "download")
    return BenchDownload(args[1], has("--realtime"), false, has("--trace"));
  if (args.size() >= 3 && args[0] == "download-wine") return BenchWineDownload(args[1], args[2], has("--realtime"));
  if (args.size() >= 2 && args[0] == "desktop") return BenchDownload(args[1], has("--realtime"), true, false);
  if (!args.empty() && args[0] == "connect") return BenchConnect(has("--auto"));
  if (args.size() >= 2 && args[0] == "desktop-start") return BenchDesktop(args[1]);
  if (args.size() >= 2 && args[0] == "table") return PrintTable(args[1]);
  std::fprintf(stderr,
               "usage: jt605bench download JT605FW-CLI [--realtime] [--trace]\n"
               "       jt605bench download-wine JT605FW-CLI.EXE SLOT [--realtime]\n"
               "       jt605bench connect [--auto]\n"
               "       jt605bench desktop JT605BENCH-DESKTOP [--realtime]\n"
               "       jt605bench desktop-start JT605FW\n"
               "       jt605bench table RESULTS.jsonl\n");
  return 64;
}
