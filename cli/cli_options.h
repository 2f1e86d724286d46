// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asked for.
struct CliOptions {
  enum class Command { None, Update, Info, Check, Ports, History, Help, Version };
  Command command = Command::None;
  // Port choice as the update procedure numbers it: 0 AUTO, 1..9 COM1..COM9.
  int16_t portIndex = 0;
  // A device path given to --port; it stands in for COM<portIndex>.
  std::string devicePath;
  // Every --port of an update over several cameras, as given and in order
  // (the last of them is also in portIndex / devicePath); `allPorts` for
  // --port all. With one --port only, `ports` holds just that one.
  std::vector<std::string> ports;
  bool allPorts = false;
  [[nodiscard]] bool SeveralPorts() const { return allPorts || ports.size() > 1; }
  // --scan: a named port is looked at as auto looks at each port.
  bool scan = false;
  bool yes = false;
  // One JSON object a line on standard output; human messages on standard error.
  bool json = false;
  // A file; with several ports a folder, one trace file a port in it.
  std::string traceFile;
  std::string firmwareFile;
  // --sha256: the digest the file must have, lower-case; empty when not given.
  std::string sha256;
};

struct ParsedCommandLine {
  std::optional<CliOptions> options;  // none: a usage error
  std::string error;                  // why not, for standard error
  // --json was given, also on a line that is refused: the usage error is
  // then told as a JSON outcome too.
  bool json = false;
  std::string shownError;             // `error` in the user's language
};

// Parses the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text of --help.
std::string UsageText();
// Its first lines, the command forms alone: what a usage error shows, so
// that the error itself is not lost above a screenful of help.
std::string SynopsisText();

// The parts of the usage text that differ between systems (usage_posix.cpp,
// usage_win32.cpp): what `ports` shows, what --port takes, how COMn is found
// and where the history is kept, and what interrupts a run.
struct SystemUsage {
  const char* portsCommand;
  const char* portOption;
  const char* notes;
  const char* interrupts;
};
const SystemUsage& ThisSystemUsage();

// Exit statuses.
namespace cli_exit {
inline constexpr int kInstalled = 0;
inline constexpr int kNotFound = 1;
inline constexpr int kWrongFile = 2;
inline constexpr int kQuit = 3;
inline constexpr int kDownloadFailed = 4;
inline constexpr int kUnreadable = 5;
inline constexpr int kUsage = 64;
inline constexpr int kInterrupted = 130;  // 128 + SIGINT, as shells report it
}  // namespace cli_exit
