// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

#include <cctype>

#include "link/protocol.h"
#include "workflow/sha256_sums.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "auto", "COM1".."COM9" (any case) or a device path (it holds a '/').
bool ParsePort(const std::string& value, CliOptions& options, std::string& error) {
  const std::string name = Upper(value);
  if (name == "AUTO") {
    options.portIndex = 0;
    options.devicePath.clear();
    return true;
  }
  if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '0' + protocol::kFirstPort &&
      name[3] <= '0' + protocol::kLastPort) {
    options.portIndex = static_cast<int16_t>(name[3] - '0');
    options.devicePath.clear();
    return true;
  }
  if (value.find('/') != std::string::npos) {
    options.portIndex = 1;
    options.devicePath = value;
    return true;
  }
  error = "--port: expected auto, COM1..COM9 or a device path, got \"" + value + "\"";
  return false;
}

// Whether the line asks for JSON, read before (and whatever) the rest of it
// is understood: also "--json=yes", which is refused, wanted JSON.
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--json" || arg.rfind("--json=", 0) == 0) return true;
  }
  return false;
}

// Notes one more --port; why not, when it cannot stand beside the others.
std::string AddPort(CliOptions& options, const std::string& value) {
  const auto same = [&value](const std::string& other) {
    return Upper(other) == Upper(value) && (other.find('/') == std::string::npos || other == value);
  };
  for (const std::string& given : options.ports) {
    if (same(given)) return "--port " + value + " is given twice";
  }
  options.ports.push_back(value);
  if (options.ports.size() < 2) return "";
  if (options.allPorts) return "--port all stands alone: it takes every port there is";
  for (const std::string& given : options.ports) {
    if (Upper(given) == "AUTO") return "--port auto stands alone: several ports are each named";
  }
  return "";
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  const bool json = AsksForJson(args);
  const auto fail = [json](std::string error) { return ParsedCommandLine{std::nullopt, std::move(error), json}; };
  CliOptions options;
  // --help and --version answer whatever else the line holds.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      options.command = CliOptions::Command::Help;
      options.json = json;
      return ParsedCommandLine{options, "", json};
    }
    if (arg == "--version") {
      options.command = CliOptions::Command::Version;
      options.json = json;
      return ParsedCommandLine{options, "", json};
    }
  }
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t equals = arg.find('=');
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
        hasValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };

    if (arg == "--port") {
      if (!takeValue()) return fail("--port needs a value");
      std::string error;
      if (Upper(value) == "ALL") {
        options.allPorts = true;
      } else if (!ParsePort(value, options, error)) {
        return fail(error);
      }
      if (std::string twice = AddPort(options, value); !twice.empty()) return fail(twice);
    } else if (arg == "--trace") {
      if (!takeValue() || value.empty()) return fail("--trace needs a file name");
      options.traceFile = value;
    } else if (arg == "--sha256") {
      if (!takeValue()) return fail("--sha256 needs a value");
      const std::optional<std::string> sha256 = ParseSha256Text(value);
      if (!sha256) return fail("--sha256: expected 64 hexadecimal digits, got \"" + value + "\"");
      options.sha256 = *sha256;
    } else if (arg == "--json") {
      if (hasValue) return fail("--json takes no value");
      options.json = true;
    } else if (arg == "--yes" || arg == "-y") {
      if (hasValue) return fail("--yes takes no value");
      options.yes = true;
    } else if (arg == "--") {
      for (++i; i < args.size(); ++i) operands.push_back(args[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + args[i]);
    } else {
      operands.push_back(arg);
    }
  }

  if (operands.empty()) return fail("no command given");
  const std::string command = operands.front();
  operands.erase(operands.begin());
  if (command == "update") {
    options.command = CliOptions::Command::Update;
  } else if (command == "info") {
    options.command = CliOptions::Command::Info;
  } else if (command == "check") {
    options.command = CliOptions::Command::Check;
  } else if (command == "ports") {
    options.command = CliOptions::Command::Ports;
  } else if (command == "history") {
    options.command = CliOptions::Command::History;
  } else {
    return fail("unknown command \"" + command + "\"");
  }

  if (!options.sha256.empty() && options.command != CliOptions::Command::Update &&
      options.command != CliOptions::Command::Check) {
    return fail(command + ": --sha256 goes with a firmware file (check, update)");
  }
  if (options.SeveralPorts() && options.command != CliOptions::Command::Update) {
    return fail(command + ": one --port at a time (several are for update)");
  }
  if (options.command == CliOptions::Command::Ports) {
    if (!operands.empty()) return fail("ports: unexpected argument \"" + operands.front() + "\"");
    if (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())
      return fail("ports: takes no options");
    return ParsedCommandLine{options, "", json};
  }
  const bool needsFile =
      options.command != CliOptions::Command::Info && options.command != CliOptions::Command::History;
  if (needsFile && operands.empty()) return fail(command + ": no firmware file given");
  if (operands.size() > (needsFile ? 1u : 0u)) return fail(command + ": unexpected argument \"" + operands.back() + "\"");
  if (needsFile) options.firmwareFile = operands.front();
  if (options.command == CliOptions::Command::Check &&
      (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())) {
    return fail("check: takes no camera options, only FILE.fw");
  }
  if (options.command == CliOptions::Command::History &&
      (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())) {
    return fail("history: takes no camera options");
  }
  if (options.command == CliOptions::Command::Info && options.yes) return fail("info: --yes has no question to answer");
  return ParsedCommandLine{options, "", json};
}

std::string SynopsisText() {
  return "Usage:\n"
         "  jt605fw-cli update [--port auto|COM1..COM9|DEVICE] [--yes] [--trace FILE] [--json] [--sha256 HEX] FILE.fw\n"
         "  jt605fw-cli update --port all|--port P --port Q ... [--yes] [--trace DIR] [--json] [--sha256 HEX] FILE.fw\n"
         "  jt605fw-cli info [--port auto|COM1..COM9|DEVICE] [--trace FILE] [--json]\n"
         "  jt605fw-cli check [--json] [--sha256 HEX] FILE.fw\n"
         "  jt605fw-cli ports [--json]\n"
         "  jt605fw-cli history [--json]\n"
         "  jt605fw-cli --help | --version\n";
}

std::string UsageText() {
  const SystemUsage& system = ThisSystemUsage();
  return SynopsisText() +
         "\n"
         "Installs a firmware file in a Norvo JT605 Zoom camera on a serial line.\n"
             "\n"
             "Commands:\n"
             "  update   find the camera, check FILE.fw and send it to the camera\n"
             "  info     read the camera's status (it stays in its ordinary mode)\n"
             "  check    check FILE.fw without a camera: version, check value, SHA-256\n" +
         system.portsCommand +
         "  history  list the update attempts recorded on this machine, newest last\n"
         "\n"
         "Options:\n" +
         system.portOption +
         "  --yes        answer yes when the camera already has the file's version\n"
         "  --trace F    write every byte on the line, with time stamps, to F\n"
         "               (with several ports F is a folder: one file a port)\n"
         "  --json       one JSON object a line on standard output, the last one the\n"
         "               outcome (messages go to standard error, and no question is\n"
         "               asked); the exit status is the same\n"
         "  --sha256 H   refuse FILE.fw unless its SHA-256 is H (64 hex digits)\n"
         "\n"
         "A SHA256SUMS file beside FILE.fw (as sha256sum writes it) that lists it\n"
         "is checked too; a file refused by a digest is wrong (exit status 2), and\n"
         "update refuses it before opening a port.\n"
         "\n" +
         system.notes +
         "\n"
         "Exit status: 0 installed (or info/check fine), 1 camera not found,\n"
         "2 firmware file wrong, 3 quit by the user, 4 download failed,\n"
         "5 firmware file unreadable, 64 usage error, 130 interrupted (" +
         system.interrupts + "; 4 when that stopped the transfer).\n";
}
