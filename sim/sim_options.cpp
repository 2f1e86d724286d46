// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

#include "sim/demo_firmware.h"
#include "sim/status_block.h"

namespace {

// Holds the usage text and turns the command line into a SimArgs. ParseSimArgs looks arguments up
// in a table of handlers, which write straight into the options, camera status and faults they
// refer to; the small helpers check and convert numbers and cut lists apart. A handler that
// returns false ends the parse with a message. What depends on more than one option is settled
// after the loop, so the order of the arguments does not matter there.
bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& value) {
  // strtoull would take a minus sign and wrap the value, so a leading sign is refused here. An
  // empty text must go too, since it would leave nothing unread and pass as 0.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // strtoull reports overflow through errno but does not reset it, so an old error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the base from the prefix: 0x1E and 30 give the same value.
  value = std::strtoull(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value <= max;
}

// `max` must fit T, as the cast would otherwise cut the value down. `out` keeps its old value on
// failure.
template <typename T>
bool ParseNumber(const std::string& text, T& out, unsigned long long max) {
  unsigned long long v;
  if (!ParseUnsigned(text, max, v)) return false;
  out = static_cast<T>(v);
  return true;
}

bool ParseByte(const std::string& text, uint8_t& out) { return ParseNumber(text, out, 0xFF); }
bool ParseCount(const std::string& text, int& out) { return ParseNumber(text, out, 1u << 30); }

// Gives at least one part, even for an empty text, so parts[0] can be read without a check. Empty
// parts are kept: "1,,2" gives "1", "" and "2", and the number helpers then refuse the empty one.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

// The options and defaults are typed out here, apart from the handler table in ParseSimArgs, so a
// change to one needs the same change in the other.
std::string SimUsage() {
  return R"(usage: jt605sim [options]
Plays a Norvo JT605 Zoom camera on a pseudo-terminal. The first line on
stdout is the device path to open (as JT605FW_COMn or by path). At exit
(SIGTERM, SIGINT, --idle-exit, --exit-after-end) a JSON summary of the
session goes to the --summary file, or else to stdout as its last line.

Line and program:
  --link PATH              also make PATH a symlink to the device (an old
                           symlink there is replaced, nothing else is)
  --realtime               bytes take their time on the line at its speed
  --summary FILE           write the JSON summary there
  --image-out FILE         write the received 524288-byte image there
  --exit-after-end         exit once command 0xAE completed and the host closed the line
  --idle-exit SECONDS      exit when the host has sent nothing for that long
  --write-demo-firmware FILE [--version X.YY]
                           write a valid firmware file and exit
  --replay TRACE           play the camera of a jt605fw-cli --trace file: each
                           host command is answered with the recorded bytes
                           at the recorded delays; where the host's bytes
                           differ, that is reported (stderr, exit status 3)
                           and nothing more is answered. Exit 0 when the host
                           did what the recording shows; 65 for a trace that
                           cannot be read (its line is named). The summary
                           says where the replay got to.
  --replay-port COMn       the camera's port in the trace (default: the first
                           port that answered)
  --help                   this text
Status block:
  --ident TEXT             identification text (up to 32 characters)
  --version X.YY           firmware version shown by the host (default 1.05)
  --version-bytes HH:LL    the two version bytes as they are
  --state N                state code (default 3)
  --link-flag N            link flag byte (default 0)
  --clock N                camera clock, half-seconds since 1997-01-01
  --counts P,C1,C2,C3      primary count and the three counts
  --count-selector N       which count is selected (1..3)
  --no-counts              mark the counts as not valid
  --size-flag N            picture size flag (default 1)
Modes and faults (counts K are "the first K times"):
  --start-update-mode      start in update mode
  --silent                 answer nothing
  --refuse OP              answer 0xE1 to opcode OP (repeatable)
  --not-ready K            answer 0x10 to the first K command blocks
  --busy K                 send K busy bytes 0xF0 before every single-byte answer
  --resend K               ask for the first K host packets again (0xE3)
  --bad-status-checksum K  a wrong checksum in the first K status packets
  --abandon-status[=K]     0xE2 instead of the status packet (always, or K times)
  --stop-at-block K        fall silent at command 0x1D for block K
  --fail-completion OP[:BYTE]  completion byte BYTE (default 0x01) for opcode OP
  --bad-handshake          a handshake reply that differs in its last byte
Camera timings (microseconds):
  --answer-delay-us N      before every answer (default 200-300)
  --erase-delay-us N       before the completion of 0x1E (default 2000)
Numbers may be decimal or 0x-prefixed hex; --opt=value works for every option.
Exit codes: 0 done, 1 run-time failure, 64 bad command line.
)";
}

// Stops at the first error; `out` may by then hold values from earlier options, so it is not to be
// used after false. --help does not end the parse, so a bad option after it still fails. A
// repeated option takes the later value, while --refuse and --fail-completion collect opcodes.
bool ParseSimArgs(const std::vector<std::string>& args, SimArgs& out, std::string& error) {
  CameraOptions& cam = out.camera;
  StatusFields& st = cam.status;
  CameraFaults& fl = cam.faults;
  // Kept as text until the loop ends, because a --write-demo-firmware that comes later decides how
  // it is read.
  std::string versionText;

  using Handler = std::function<bool(const std::string&)>;
  struct Option {
    bool takesValue;
    Handler handle;
  };
  auto flag = [](std::function<void()> f) { return Option{false, [f](const std::string&) { f(); return true; }}; };
  auto value = [](Handler h) { return Option{true, std::move(h)}; };

  // The handlers hold references to `out` and to locals of this call, so the table must not
  // outlive it.
  std::map<std::string, Option> table = {
      {"--help", flag([&] { out.help = true; })},
      {"--link", value([&](const std::string& v) { out.linkPath = v; return !v.empty(); })},
      {"--realtime", flag([&] { out.realtime = true; })},
      {"--summary", value([&](const std::string& v) { out.summaryFile = v; return !v.empty(); })},
      {"--image-out", value([&](const std::string& v) { out.imageOut = v; return !v.empty(); })},
      {"--exit-after-end", flag([&] { out.exitAfterEnd = true; })},
      {"--idle-exit", value([&](const std::string& v) {
         char* end = nullptr;
         out.idleExitSeconds = std::strtod(v.c_str(), &end);
         // An empty text also stops at the terminating zero, so it is tested apart. Zero seconds
         // are refused because the replay loop takes 0 as no limit.
         return !v.empty() && *end == '\0' && out.idleExitSeconds > 0;
       })},
      {"--write-demo-firmware", value([&](const std::string& v) { out.demoFile = v; return !v.empty(); })},
      {"--replay", value([&](const std::string& v) { out.replayFile = v; return !v.empty(); })},
      {"--replay-port", value([&](const std::string& v) {
         out.replayPort = v;
         // One digit from 1 to 9: COM9 passes, COM10 fails on its length. The length test goes
         // first, so v[3] exists.
         return v.size() == 4 && v.compare(0, 3, "COM") == 0 && v[3] >= '1' && v[3] <= '9';
       })},
      {"--ident", value([&](const std::string& v) { st.ident = v; return v.size() <= 32; })},
      {"--version", value([&](const std::string& v) { versionText = v; return true; })},
      {"--version-bytes", value([&](const std::string& v) {
         auto parts = Split(v, ':');
         return parts.size() == 2 && ParseByte(parts[0], st.versionHigh) && ParseByte(parts[1], st.versionLow);
       })},
      {"--state", value([&](const std::string& v) { return ParseByte(v, st.stateCode); })},
      {"--link-flag", value([&](const std::string& v) { return ParseByte(v, st.linkFlag); })},
      {"--clock", value([&](const std::string& v) { return ParseNumber(v, st.clock, 0xFFFFFFFFull); })},
      {"--counts", value([&](const std::string& v) {
         auto parts = Split(v, ',');
         return parts.size() == 4 && ParseNumber(parts[0], st.primaryCount, 0xFFFF) &&
                ParseNumber(parts[1], st.counts[0], 0xFFFF) && ParseNumber(parts[2], st.counts[1], 0xFFFF) &&
                ParseNumber(parts[3], st.counts[2], 0xFFFF);
       })},
      {"--count-selector", value([&](const std::string& v) { return ParseByte(v, st.countSelector); })},
      {"--no-counts", flag([&] { st.countsValid = false; })},
      {"--size-flag", value([&](const std::string& v) { return ParseByte(v, st.sizeFlag); })},
      {"--start-update-mode", flag([&] { cam.startInUpdateMode = true; })},
      {"--silent", flag([&] { fl.silent = true; })},
      {"--refuse", value([&](const std::string& v) {
         uint8_t op;
         if (!ParseByte(v, op)) return false;
         fl.refuse.insert(op);
         return true;
       })},
      {"--not-ready", value([&](const std::string& v) { return ParseCount(v, fl.notReady); })},
      {"--busy", value([&](const std::string& v) { return ParseCount(v, fl.busy); })},
      {"--resend", value([&](const std::string& v) { return ParseCount(v, fl.resend); })},
      {"--bad-status-checksum", value([&](const std::string& v) { return ParseCount(v, fl.badStatusChecksum); })},
      {"--stop-at-block", value([&](const std::string& v) { return ParseCount(v, fl.stopAtBlock); })},
      {"--fail-completion", value([&](const std::string& v) {
         auto parts = Split(v, ':');
         // `byte` keeps the default when no second part is given: "0x1E" stores the default for
         // 0x1E, "0x1E:2" stores 2.
         uint8_t op, byte = kDefaultFailedCompletion;
         if (parts.size() > 2 || !ParseByte(parts[0], op)) return false;
         if (parts.size() == 2 && !ParseByte(parts[1], byte)) return false;
         fl.failCompletion[op] = byte;
         return true;
       })},
      {"--bad-handshake", flag([&] { fl.badHandshake = true; })},
      {"--answer-delay-us", value([&](const std::string& v) {
         // Parsed into a local first, so a bad value leaves all three delays as they were. The
         // limit is 60,000,000 us, one minute.
         uint64_t us;
         if (!ParseNumber(v, us, 60'000'000)) return false;
         cam.timings.acceptDelayUs = cam.timings.completionDelayUs = cam.timings.handshakeDelayUs = us;
         return true;
       })},
      {"--erase-delay-us", value([&](const std::string& v) {
         return ParseNumber(v, cam.timings.beginDelayUs, 60'000'000);
       })},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string val;
    bool inlineValue = false;
    // Split at the first '=', so a value may hold more of them: --link=/tmp/a=b gives /tmp/a=b. An
    // argument without the leading dashes is left whole for the lookup.
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      val = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    // Kept out of the table because its value is optional and only the '=' form can give it. In
    // "--abandon-status 3" the 3 is read as the next argument and fails as an unknown option.
    if (name == "--abandon-status") {
      if (!inlineValue) {
        fl.abandonStatus = kAlways;
        continue;
      }
      if (!ParseCount(val, fl.abandonStatus)) {
        error = "bad value for --abandon-status: '" + val + "'";
        return false;
      }
      continue;
    }
    auto it = table.find(name);
    if (it == table.end()) {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (!it->second.takesValue) {
      if (inlineValue) {
        error = name + " takes no value";
        return false;
      }
      it->second.handle("");
      continue;
    }
    // The next argument is taken whatever it looks like, so "--summary --silent" names a file
    // "--silent". Moving `i` on keeps it from being read as an option as well.
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      val = args[++i];
    }
    if (!it->second.handle(val)) {
      error = "bad value for " + name + ": '" + val + "'";
      return false;
    }
  }

  if (!out.replayPort.empty() && out.replayFile.empty()) {
    error = "--replay-port needs --replay";
    return false;
  }
  if (!versionText.empty()) {
    // Without a demo file the text goes to the camera's status bytes, after any --version-bytes
    // has been handled; with one it goes to the version of the file to write.
    bool ok = out.demoFile.empty() ? ParseCameraVersion(versionText, st.versionHigh, st.versionLow)
                                   : ParseFileVersion(versionText, out.fileVersion);
    if (!ok) {
      error = "bad value for --version: '" + versionText + "' (expected X.YY)";
      return false;
    }
  }
  return true;
}
