// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program where no display can be had: one line, status 1, no
// abort. The real binary, started with an empty environment (or one that
// names a display nobody serves).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop_options.h"
#include "shell/display_start.h"
#include "tests/workflow/temp_files.h"

namespace {

// Covers how the desktop program behaves when it can't open a window, at two levels. The helper
// functions for the environment, the command line and the usage text are called directly with
// tables of input. The built program itself is started by StartWithout, with an environment that
// holds only the given entries, and its exit and output are collected in an Outcome for
// comparison.
TEST(DisplayNamed, AnyOfTheWaysToNameAWindowSystem) {
  const struct {
    std::map<std::string, std::string> env;
    bool named;
  } cases[] = {
      {{}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
      {{{"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
  };
  for (const auto& c : cases) {
    // The lookup works like getenv: a null pointer means that the variable is not set, which
    // differs from an empty value. The returned pointer stays valid because the map outlives the
    // call.
    EXPECT_EQ(DisplayNamed([&](const char* name) -> const char* {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
              }),
              c.named)
        << c.env.size();
  }
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  bool exited;
  // The exit code if the program exited by itself, otherwise the number of the signal that ended
  // it. If it could not be started, this is -1.
  int status;
  std::string err;
  std::string out;
};

// Runs the program to its end with nothing inherited from the test's own environment. Both outputs
// go to files and not pipes, so a long text can't block the child while the parent waits for it.
Outcome StartWithout(const std::vector<std::string>& environment, std::vector<std::string> args = {}) {
  TempDir dir;
  const std::string errPath = dir.Path("stderr");
  const std::string outPath = dir.Path("stdout");
  // posix_spawn takes arrays of non-const char pointers, each closed by a null pointer. The
  // strings are copied here and must not change afterwards, since envp points into their buffers.
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = JT605FW_PATH;
  std::vector<char*> argv = {program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting errno. There is no child to wait for in
  // that case.
  if (rc != 0) return Outcome{false, -1, "could not start", ""};
  int status = 0;
  waitpid(pid, &status, 0);
  // The files are read while the return value is built, before the destructor of the temporary
  // directory runs.
  return Outcome{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status),
             ReadFileText(errPath), ReadFileText(outPath)};
}

TEST(NoDisplay, OneLineThatPointsToTheTerminalProgram) {
  const std::vector<std::vector<std::string>> environments = {
      {},                                          // nothing at all
      {"DISPLAY=:97", "HOME=/nonexistent"},        // a display nobody serves
      {"WAYLAND_DISPLAY=jt605-none", "XDG_RUNTIME_DIR=/nonexistent"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment.empty() ? "(empty)" : environment.front());
    const Outcome run = StartWithout(environment);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(run.err.rfind("jt605fw: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("jt605fw-cli"), std::string::npos) << run.err;
    // The first newline must also be the last character, which means a single line that is
    // properly ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "exactly one line: " << run.err;
  }
}

// Help and version come without a display, before the toolkit starts, so a
// manual page can be made from them on a build machine.
TEST(NoDisplay, HelpAndVersionAreAnsweredWithoutADisplay) {
  const struct {
    std::vector<std::string> args;
    std::string outStart;
  } cases[] = {
      {{"--help"}, "Usage:\n  jt605fw\n"},
      {{"-h"}, "Usage:\n  jt605fw\n"},
      {{"--version"}, "jt605fw " JT605FW_VERSION "\n"},
      {{"-platform", "xcb", "--version"}, "jt605fw " JT605FW_VERSION "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome run = StartWithout({}, c.args);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Only the beginning is compared, because the help text goes on after its first lines.
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << run.out;
  }
}

TEST(DesktopRequestOf, TheFirstOfHelpOrVersionWinsAndTheRestIsLeftToTheToolkit) {
  using R = DesktopRequest;
  const struct {
    std::vector<std::string_view> args;
    R request;
  } cases[] = {
      {{}, R::kRun},
      {{"-platform", "offscreen"}, R::kRun},
      {{"--help"}, R::kHelp},
      {{"-h", "--version"}, R::kHelp},
      {{"--version", "--help"}, R::kVersion},
      {{"--helpful"}, R::kRun},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopRequestOf(c.args), c.request) << c.args.size();
  }
}

TEST(DesktopUsage, NamesTheOptionsAndTheVariables) {
  const std::string usage = DesktopUsage();
  for (const char* part : {"--help", "--version", "JT605FW_COMn", "history.jsonl", "Exit status:"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
