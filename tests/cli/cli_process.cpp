// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a program as a child process with its output going to files, so that a test can poll the
// text during the run and read all of it afterwards. Start spawns the program, AwaitOutput rereads
// a file until a condition holds, and Wait reaps the process. RunCli does the whole sequence for
// runs that need nothing in between.
extern char** environ;

// A file that cannot be opened gives an empty string, so polling may begin before there is any
// output.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CliProcess::CliProcess(const TempDir& dir, std::string program)
    : program(std::move(program)), outPath(dir.Path("stdout")), errPath(dir.Path("stderr")) {}

CliProcess::~CliProcess() {
  // The guard matters: kill() with a pid of -1 signals every process it may reach.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

bool CliProcess::Start(const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change from here until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) pid = -1;
  return rc == 0;
}

int CliProcess::Wait() {
  int status = 0;
  waitpid(pid, &status, 0);
  // A reaped pid can be reused by the system, so the destructor must not find it here.
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CliProcess::AwaitOutput(const std::string& text, int seconds, bool onError) {
  return AwaitOutput([&text](const std::string& got) { return got.find(text) != std::string::npos; }, seconds, onError);
}

bool CliProcess::AwaitOutput(const std::function<bool(const std::string&)>& holds, int seconds, bool onError) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (holds(onError ? Err() : Out())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void CliProcess::Signal(int signal) { kill(pid, signal); }

std::string CliProcess::Out() const { return ReadAll(outPath); }
std::string CliProcess::Err() const { return ReadAll(errPath); }

Result RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& program) {
  CliProcess cli(dir, program);
  // -2 keeps a failed start apart from Wait's -1.
  if (!cli.Start(args)) return Result{-2, "", "could not start"};
  const int status = cli.Wait();
  return Result{status, cli.Out(), cli.Err()};
}
