// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

#include <cctype>

#include "link/protocol.h"
#include "res/catalogue.h"
#include "workflow/sha256_sums.h"

namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes of
  // non-ASCII text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "auto", "COM1".."COM9" (any case) or a device path (it holds a '/').
bool ParsePort(const std::string& value, CliOptions& options, std::string& error, std::string& shownError) {
  // The upper-case copy serves only the comparisons; a device path and the error message use the
  // value as typed.
  const std::string name = Upper(value);
  if (name == "AUTO") {
    options.portIndex = 0;
    // Cleared so that a later --port fully replaces what an earlier one stored.
    options.devicePath.clear();
    return true;
  }
  // The length test comes first, so name[3] exists and COM10 is refused rather than read as COM1.
  // For com3 the index becomes 3.
  if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '0' + protocol::kFirstPort &&
      name[3] <= '0' + protocol::kLastPort) {
    options.portIndex = static_cast<int16_t>(name[3] - '0');
    options.devicePath.clear();
    return true;
  }
  if (value.find('/') != std::string::npos) {
    // Any index but 0 would do to say this is not AUTO; the path then stands in for that port.
    options.portIndex = 1;
    options.devicePath = value;
    return true;
  }
  const char* format = N_("--port: expected auto, COM1..COM9 or a device path, got \"%s\"");
  // The same format is filled twice, once as written and once through the translation, so both
  // messages carry the same value.
  error = res::Filled(format, {value});
  shownError = res::Filled(res::Tr(format), {value});
  return false;
}

// Whether the line asks for JSON, read before (and whatever) the rest of it
// is understood: also "--json=yes", which is refused, wanted JSON.
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // What follows a bare -- is an operand, even if it looks like an option.
    if (arg == "--") break;
    if (arg == "--json" || arg.rfind("--json=", 0) == 0) return true;
  }
  return false;
}

// Notes one more --port; why not, when it cannot stand beside the others:
// the error's format (its %s the value), or null.
const char* AddPort(CliOptions& options, const std::string& value) {
  // Port names match in any case, so com1 repeats COM1. Values with a slash must match exactly,
  // because /dev/ttyS0 and /dev/ttys0 can be different devices.
  const auto same = [&value](const std::string& other) {
    return Upper(other) == Upper(value) && (other.find('/') == std::string::npos || other == value);
  };
  for (const std::string& given : options.ports) {
    if (same(given)) return N_("--port %s is given twice");
  }
  // Added before the remaining checks, so that they see the new value too. On an error the caller
  // gives up the whole options object.
  options.ports.push_back(value);
  if (options.ports.size() < 2) return nullptr;
  // The caller sets allPorts before calling, so this catches all with another port in either
  // order. A second all was already refused above as given twice.
  if (options.allPorts) return N_("--port all stands alone: it takes every port there is");
  for (const std::string& given : options.ports) {
    // Looks at the whole list, since auto may have come first or last.
    if (Upper(given) == "AUTO") return N_("--port auto stands alone: several ports are each named");
  }
  return nullptr;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  const bool json = AsksForJson(args);
  // The error in English (for the JSON outcome) and as the user reads it.
  const auto fail = [json](const char* format, std::initializer_list<std::string> values = {}) {
    return ParsedCommandLine{std::nullopt, res::Filled(format, values), json, res::Filled(res::Tr(format), values)};
  };
  CliOptions options;
  // --help and --version answer whatever else the line holds.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      options.command = CliOptions::Command::Help;
      options.json = json;
      return ParsedCommandLine{options, "", json, ""};
    }
    if (arg == "--version") {
      options.command = CliOptions::Command::Version;
      options.json = json;
      return ParsedCommandLine{options, "", json, ""};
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
      if (!takeValue()) return fail(N_("--port needs a value"));
      std::string error;
      std::string shownError;
      if (Upper(value) == "ALL") {
        options.allPorts = true;
      } else if (!ParsePort(value, options, error, shownError)) {
        return ParsedCommandLine{std::nullopt, error, json, shownError};
      }
      if (const char* twice = AddPort(options, value)) return fail(twice, {value});
    } else if (arg == "--trace") {
      if (!takeValue() || value.empty()) return fail(N_("--trace needs a file name"));
      options.traceFile = value;
    } else if (arg == "--sha256") {
      if (!takeValue()) return fail(N_("--sha256 needs a value"));
      const std::optional<std::string> sha256 = ParseSha256Text(value);
      if (!sha256) return fail(N_("--sha256: expected 64 hexadecimal digits, got \"%s\""), {value});
      options.sha256 = *sha256;
    } else if (arg == "--json") {
      if (hasValue) return fail(N_("--json takes no value"));
      options.json = true;
    } else if (arg == "--scan") {
      if (hasValue) return fail(N_("--scan takes no value"));
      options.scan = true;
    } else if (arg == "--yes" || arg == "-y") {
      if (hasValue) return fail(N_("--yes takes no value"));
      options.yes = true;
    } else if (arg == "--") {
      for (++i; i < args.size(); ++i) operands.push_back(args[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail(N_("unknown option %s"), {args[i]});
    } else {
      operands.push_back(arg);
    }
  }

  if (operands.empty()) return fail(N_("no command given"));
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
    return fail(N_("unknown command \"%s\""), {command});
  }

  if (!options.sha256.empty() && options.command != CliOptions::Command::Update &&
      options.command != CliOptions::Command::Check) {
    return fail(N_("%s: --sha256 goes with a firmware file (check, update)"), {command});
  }
  if (options.scan && options.command != CliOptions::Command::Update) {
    return fail(N_("%s: --scan goes with update"), {command});
  }
  if (options.SeveralPorts() && options.command != CliOptions::Command::Update) {
    return fail(N_("%s: one --port at a time (several are for update)"), {command});
  }
  if (options.command == CliOptions::Command::Ports) {
    if (!operands.empty()) return fail(N_("ports: unexpected argument \"%s\""), {operands.front()});
    if (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())
      return fail(N_("ports: takes no options"));
    return ParsedCommandLine{options, "", json, ""};
  }
  const bool needsFile =
      options.command != CliOptions::Command::Info && options.command != CliOptions::Command::History;
  if (needsFile && operands.empty()) return fail(N_("%s: no firmware file given"), {command});
  if (operands.size() > (needsFile ? 1u : 0u)) return fail(N_("%s: unexpected argument \"%s\""), {command, operands.back()});
  if (needsFile) options.firmwareFile = operands.front();
  if (options.command == CliOptions::Command::Check &&
      (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())) {
    return fail(N_("check: takes no camera options, only FILE.fw"));
  }
  if (options.command == CliOptions::Command::History &&
      (options.yes || !options.traceFile.empty() || options.portIndex != 0 || !options.devicePath.empty())) {
    return fail(N_("history: takes no camera options"));
  }
  if (options.command == CliOptions::Command::Info && options.yes) return fail(N_("info: --yes has no question to answer"));
  return ParsedCommandLine{options, "", json, ""};
}

std::string SynopsisText() {
  return "Usage:\n"
         "  jt605fw-cli update [--port auto|COM1..COM9|DEVICE] [--scan] [--yes] [--trace FILE] [--json] [--sha256 HEX] FILE.fw\n"
         "  jt605fw-cli update --port all|--port P --port Q ... [--scan] [--yes] [--trace DIR] [--json] [--sha256 HEX] FILE.fw\n"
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
         "  --scan       look for the camera on a named port as auto looks on each\n"
         "               port: two quick tries, no recovery of a camera left at\n"
         "               another speed (--port all looks so on every port)\n"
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
