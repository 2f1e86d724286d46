// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/multi_update.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <nlohmann/json.hpp>

#include "cli/child_process.h"
#include "cli/interrupt_policy.h"
#include "cli/json_events.h"
#include "cli/multi_display.h"
#include "cli/text_layout.h"
#include "platform/port_inventory.h"
#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/utf8_path.h"

namespace {

// How long a child may take over its own stop (the block under way, the end
// command, the line restored) before it is taken to have stopped answering.
constexpr uint32_t kStopGraceMs = 60000;
// How often the live lines are drawn again (the time left moves on).
constexpr int kRedrawMs = 500;
// How much of a child's standard error is kept for the summary.
constexpr size_t kErrorsKept = 2000;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string DeviceName(const PortDetails& details) {
  if (!details.byId.empty()) return details.byId.front();
  if (!details.serial.empty()) return details.serial;
  return details.device.value_or("");
}

// "COM2.trace"; a device path's separators become underscores.
std::string TraceName(const std::string& port) {
  std::string name = port;
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  name.erase(0, name.find_first_not_of('_'));
  return name + ".trace";
}

std::vector<std::string> ChildArguments(const CliOptions& options, const std::string& program,
                                        const std::string& port, bool yes) {
  std::vector<std::string> args{program, "update", "--port", port, "--json"};
  // Every port of --port all is looked at as auto looks at each: a port
  // with no camera is told quickly, without the recovery a named port gets.
  if (options.scan || options.allPorts) args.push_back("--scan");
  if (yes) args.push_back("--yes");
  if (!options.traceFile.empty()) {
    args.push_back("--trace");
    args.push_back(options.traceFile + "/" + TraceName(port));
  }
  if (!options.sha256.empty()) {
    args.push_back("--sha256");
    args.push_back(options.sha256);
  }
  args.push_back("--");
  args.push_back(options.firmwareFile);
  return args;
}

// One child's output as it comes: whole lines handed on, the rest kept.
struct LineBuffer {
  std::string pending;
  template <typename Each>
  void Feed(const std::string& bytes, Each each) {
    pending += bytes;
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      each(pending.substr(start, end - start));
    }
    pending.erase(0, start);
  }
  template <typename Each>
  void Finish(Each each) {
    if (!pending.empty()) each(pending);
    pending.clear();
  }
};

class MultiRun {
 public:
  MultiRun(const CliOptions& options, const std::string& program, std::vector<PortRun> runs,
           const MultiTerminal& terminal)
      : options(options), program(program), runs(std::move(runs)), terminal(terminal),
        began(std::chrono::steady_clock::now()) {}

  int Run();

 private:
  uint32_t Now() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
  }
  bool Live() const { return terminal.outIsTty && !options.json; }
  void Start(size_t run, bool yes);
  void Line(size_t run, const std::string& line);
  void Errors(size_t run, const std::string& bytes);
  void Ended(size_t run, const ChildEnd& end);
  void Interrupted();
  void Stop(StopSignal stop);
  void MaybeAsk();
  void Answer(const ChildHappening& input);
  void StartAgain(size_t run);
  void Say(const std::string& text);
  void Redraw();
  int Finish();

  const CliOptions& options;
  const std::string& program;
  std::vector<PortRun> runs;
  const MultiTerminal& terminal;
  std::chrono::steady_clock::time_point began;
  ChildSet children;
  std::vector<size_t> runOfChild;
  std::vector<size_t> childOfRun = std::vector<size_t>(runs.size(), SIZE_MAX);
  std::vector<LineBuffer> outLines;
  LiveLines live;
  bool dirty = true;
  uint32_t drawnAt = 0;
  // The same-version question: who has the file's version, and whether it
  // has been asked (it is asked once).
  std::vector<size_t> sameVersion;
  bool asking = false, asked = false;
  std::vector<size_t> startAgain;  // answered yes, once their child has ended
  bool stopping = false;
  uint32_t interrupts = 0, warnedAt = 0;
  std::optional<uint32_t> killAt;
};

void MultiRun::Start(size_t r, bool yes) {
  PortRun& run = runs[r];
  run.startMs = Now();
  size_t child = 0;
  std::string error;
  if (!children.Start(ChildArguments(options, program, run.port, yes), child, error)) {
    run.outcome = "not-started";
    run.message = error;
    run.exitStatus = cli_exit::kNotFound;
    run.endMs = run.startMs;
    return;
  }
  runOfChild.resize(child + 1);
  outLines.resize(child + 1);
  runOfChild[child] = r;
  childOfRun[r] = child;
}

void MultiRun::Say(const std::string& text) {
  if (Live()) *terminal.out << live.Clear();
  *terminal.err << text << std::flush;
  dirty = true;
}

void MultiRun::Line(size_t r, const std::string& line) {
  PortRun& run = runs[r];
  Json event;
  std::string why;
  if (!ParseJsonLine(line, event, why) || !run.Take(event, Now())) {
    Errors(r, line + "\n");
    return;
  }
  dirty = true;
  if (options.json) {
    // Every line names its port; a camera's outcome is one row of the run,
    // whose own outcome line comes last.
    const std::string kind = JsonTextMember(event, "event").value_or("");
    Json tagged{{"event", kind == "outcome" ? "port_outcome" : kind}, {"port", run.port}};
    for (auto& [key, value] : event.items()) {
      if (key != "event" && key != "port") tagged[key] = value;
    }
    *terminal.out << JsonLine(tagged) << std::flush;
  } else if (!Live()) {
    *terminal.out << EventLine(run.port, event) << std::flush;
  }
  // Once the question has been answered, a camera that comes to it later
  // keeps the answer no.
  if (run.outcome == "same-version" && !options.yes && !options.json && !asked) sameVersion.push_back(r);
}

void MultiRun::Errors(size_t r, const std::string& bytes) {
  std::string& tail = runs[r].errorsTail;
  tail += bytes;
  if (tail.size() > kErrorsKept) tail.erase(0, tail.size() - kErrorsKept);
}

void MultiRun::Ended(size_t r, const ChildEnd& end) {
  PortRun& run = runs[r];
  run.end = end;
  if (run.endMs == 0 || run.outcome.empty()) run.endMs = Now();
  dirty = true;
  if (run.outcome.empty() && !options.json && !Live()) {
    *terminal.out << run.port << ": " << run.OutcomeText() << "\n" << std::flush;
  }
}

void MultiRun::Interrupted() {
  ++interrupts;
  const uint32_t now = Now();
  if (asking) {
    // Ctrl+C breaks off the question: the answer is no.
    ChildHappening none;
    none.inputEnded = true;
    Answer(none);
  }
  const bool transferring = std::any_of(runs.begin(), runs.end(),
                                        [](const PortRun& run) { return run.percent >= 0 && !run.Done(); });
  if (!transferring) return;
  if (interrupts > 1 && now - warnedAt <= InterruptPolicy::kConfirmWindowMs) {
    Say(std::string(res::Tr("Stopping the downloads.")) + "\n");
    if (!killAt) killAt = now + kStopGraceMs;
    return;
  }
  warnedAt = now;
  Say(res::Tr("Stopping now may leave the cameras unusable (they would need the RETRY PROCEDURE of the ReadMe file).\n"
              "Press Ctrl+C again within 5 seconds to stop them all; the downloads go on.\n"));
}

void MultiRun::Stop(StopSignal stop) {
  if (asking) {
    ChildHappening none;
    none.inputEnded = true;
    Answer(none);
  }
  stopping = true;
  for (size_t child = 0; child < runOfChild.size(); ++child) children.Forward(child, stop);
  if (!killAt) killAt = Now() + kStopGraceMs;
}

// Asked once every camera is either done or past the point where a single
// run would ask, so that one answer covers them all.
void MultiRun::MaybeAsk() {
  if (asked || asking || stopping || sameVersion.empty()) return;
  const bool allPast = std::all_of(runs.begin(), runs.end(), [](const PortRun& run) {
    return run.Done() || run.percent >= 0;
  });
  if (!allPast) return;
  if (!terminal.inIsTty) {
    asked = true;
    Say(std::string(res::Tr("No terminal to answer on: Quit for the cameras that already have the file's version.")) +
        "\n");
    return;
  }
  // Listed in the order the ports were given, whichever camera got there first.
  std::sort(sameVersion.begin(), sameVersion.end());
  std::string text = Trimmed(res::Tr(LoadString(strings::kFirmwareMatches))) + "\n";
  for (size_t r : sameVersion) {
    text += "  " + runs[r].port + "  " + runs[r].cameraId + " " + runs[r].versionBefore + "\n";
  }
  // TRANSLATORS: keep "[y/N]": the answer is read as y or yes in every language.
  text += sameVersion.size() == 1 ? res::Tr("Continue on this camera? [y/N] ")
                                  // TRANSLATORS: keep "[y/N]": the answer is read as y or yes in every language.
                                  : res::Tr("Continue on these cameras? [y/N] ");
  Say(text);
  asking = true;
}

void MultiRun::Answer(const ChildHappening& input) {
  asking = false;
  asked = true;
  const std::string& answer = input.bytes;
  const bool yes = !input.inputEnded && (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" ||
                                         answer == "Yes");
  if (input.inputEnded) *terminal.err << "\n";
  if (!yes) return;
  // A child that declined may still be closing its port (the end command,
  // the line's settings, the lock): the camera is started again once it
  // has ended, or the new child would find the port taken.
  for (size_t r : sameVersion) {
    if (runs[r].end) StartAgain(r);
    else startAgain.push_back(r);
  }
  sameVersion.clear();
  dirty = true;
}

void MultiRun::StartAgain(size_t r) {
  PortRun again;
  again.port = runs[r].port;
  again.device = runs[r].device;
  runs[r] = again;
  Start(r, true);
}

void MultiRun::Redraw() {
  if (!Live() || asking) return;
  *terminal.out << live.Draw(runs, Now()) << std::flush;
  drawnAt = Now();
  dirty = false;
}

int MultiRun::Run() {
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].outcome.empty()) Start(r, options.yes);
  }
  std::vector<bool> ended;
  for (;;) {
    ended.resize(runOfChild.size(), false);
    if (std::all_of(ended.begin(), ended.end(), [](bool e) { return e; })) break;
    MaybeAsk();
    if (dirty && (Now() - drawnAt >= kRedrawMs || drawnAt == 0)) Redraw();
    int timeout = Live() ? kRedrawMs : -1;
    if (killAt) {
      const uint32_t now = Now();
      if (now >= *killAt) {
        for (size_t child = 0; child < runOfChild.size(); ++child) children.Kill(child);
        killAt.reset();
      } else {
        timeout = timeout < 0 ? static_cast<int>(*killAt - now) : std::min<int>(timeout, *killAt - now);
      }
    }
    for (const ChildHappening& h : children.Wait(timeout, asking)) {
      switch (h.kind) {
        case ChildHappening::Kind::Output:
          outLines[h.child].Feed(h.bytes, [&](const std::string& line) { Line(runOfChild[h.child], line); });
          break;
        case ChildHappening::Kind::Errors: Errors(runOfChild[h.child], h.bytes); break;
        case ChildHappening::Kind::Ended:
          outLines[h.child].Finish([&](const std::string& line) { Line(runOfChild[h.child], line); });
          ended[h.child] = true;
          // A camera started again (after the question) has a new child:
          // only the newest one's end is the camera's.
          if (childOfRun[runOfChild[h.child]] == h.child) {
            const size_t r = runOfChild[h.child];
            Ended(r, h.end);
            if (const auto again = std::find(startAgain.begin(), startAgain.end(), r); again != startAgain.end()) {
              startAgain.erase(again);
              if (!stopping) StartAgain(r);
            }
          }
          break;
        case ChildHappening::Kind::Interrupt: Interrupted(); break;
        case ChildHappening::Kind::Stop: Stop(h.stop); break;
        case ChildHappening::Kind::Input:
          if (asking) Answer(h);
          break;
      }
    }
  }
  return Finish();
}

int MultiRun::Finish() {
  const int status = MultiExitStatus(runs, options.allPorts);
  const PortRun* failed = FirstFailure(runs, options.allPorts);
  const bool noCamera = status == cli_exit::kNotFound && !failed;
  const std::string notFound = Trimmed(LoadString(strings::kCameraNotFound));
  if (options.json) {
    *terminal.out << JsonLine(SummaryJson(runs));
    if (failed) {
      *terminal.out << JsonOutcomeLine(failed->outcome.empty() ? "failed" : failed->outcome, failed->message, status);
    } else {
      *terminal.out << JsonOutcomeLine(noCamera ? "not-found" : "installed", noCamera ? notFound : "", status);
    }
    *terminal.out << std::flush;
    return status;
  }
  if (Live()) *terminal.out << live.Draw(runs, Now());
  *terminal.out << "\n" << SummaryTable(runs) << std::flush;
  for (const PortRun& run : runs) {
    if (!run.outcome.empty() || run.errorsTail.empty()) continue;
    *terminal.err << res::Filled(res::Tr("%s ended without an outcome; the end of what it wrote:"), {run.port}) << "\n"
                  << run.errorsTail;
    if (run.errorsTail.back() != '\n') *terminal.err << "\n";
  }
  if (noCamera) *terminal.err << Trimmed(res::Tr(LoadString(strings::kCameraNotFound))) << "\n";
  *terminal.err << std::flush;
  return status;
}

}  // namespace

std::vector<PortRun> PlanPorts(const CliOptions& options, const PortSystem& system) {
  std::vector<PortRun> runs;
  if (options.allPorts) {
    for (const PortDetails& details : InspectComPorts(system)) {
      if (details.state == PortState::NotPresent || details.state == PortState::Missing) continue;
      PortRun run;
      run.port = "COM" + std::to_string(details.number);
      run.device = DeviceName(details);
      if (details.state != PortState::Free) {
        run.outcome = "skipped";
        run.message = PortStateText(details);
        run.shownMessage = PortStateText(details, res::Tr);
        run.exitStatus = cli_exit::kNotFound;
      }
      runs.push_back(run);
    }
    return runs;
  }
  for (const std::string& port : options.ports) {
    PortRun run;
    run.port = port;
    const int number = ComPortNumber(Upper(port));
    if (number) run.port = "COM" + std::to_string(number);
    run.device = number ? DeviceName(InspectComPort(number, system)) : port;
    runs.push_back(run);
  }
  return runs;
}

int RunMultiUpdate(const CliOptions& options, const std::string& program, std::vector<PortRun> runs,
                   const MultiTerminal& terminal) {
  // The folder of the trace files is made here, once, for all the children.
  if (!options.traceFile.empty()) {
    std::error_code ignored;  // a folder that cannot be made is each child's trace-unwritable
    std::filesystem::create_directories(PathFromUtf8(options.traceFile), ignored);
  }
  MultiRun run(options, program, std::move(runs), terminal);
  return run.Run();
}
