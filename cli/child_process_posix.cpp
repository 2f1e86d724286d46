// SPDX-License-Identifier: GPL-2.0-or-later
// The children on POSIX: posix_spawn, pipes, and one poll over the pipes,
// standard input and a signalfd that carries SIGINT, SIGTERM, SIGHUP and
// SIGCHLD, so no signal handler and no state outside the set is needed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/child_process.h"

// Runs child programs side by side and turns their output, their ends, incoming signals and lines
// of standard input into lists of happenings. Start gives a child two pipes and appends it to the
// table in State; its index there is the handle the other methods take, and stays valid because
// entries are never removed. Wait rebuilds its poll list from that table, drains what is ready,
// then collects exit statuses, so an end is reported by a later call than the one that collected
// it. The signals stay blocked from constructor to destructor, and read through a descriptor
// instead.
extern char** environ;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  // Set once waitpid has collected the child. From then on the system may give the pid to another
  // process, so every kill here checks this first.
  bool exited = false;
  bool reported = false;
  ChildEnd end;
};

// The -1 left behind makes a second call harmless and tells Wait that the pipe is finished.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

sigset_t Caught() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&set, signal);
  return set;
}

}  // namespace

struct ChildSet::State {
  std::vector<Child> children;
  int signals = -1;
  sigset_t previousMask{};
  // The part of a line read so far, kept between calls of Wait until its newline or the end of
  // input arrives.
  std::string input;
  bool inputEnded = false;
};

std::string ChildEnd::Text() const {
  if (exited) return "exit status " + std::to_string(status);
  // Null for a number without a known name; the text then carries the number alone.
  const char* name = sigabbrev_np(status);
  return "killed by signal " + std::to_string(status) + (name ? std::string(" (SIG") + name + ")" : "");
}

const char* StopSignalName(StopSignal stop) {
  switch (stop) {
    case StopSignal::Terminate: return "SIGTERM";
    case StopSignal::Hangup: return "SIGHUP";
    case StopSignal::None: break;
  }
  return "";
}

ChildSet::ChildSet() : state(std::make_unique<State>()) {
  const sigset_t caught = Caught();
  // Blocked before the descriptor exists: a signal arriving in between stays pending and is read
  // later, instead of taking its default action.
  sigprocmask(SIG_BLOCK, &caught, &state->previousMask);
  state->signals = signalfd(-1, &caught, SFD_CLOEXEC | SFD_NONBLOCK);
}

ChildSet::~ChildSet() {
  for (size_t i = 0; i < state->children.size(); ++i) {
    Child& child = state->children[i];
    if (!child.exited && child.pid > 0) {
      ::kill(child.pid, SIGKILL);
      int status = 0;
      // Repeated when a signal interrupts it, so that no zombie stays behind.
      while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    CloseFd(child.out);
    CloseFd(child.err);
  }
  // A signal that came after the last wait is taken here, so that letting
  // the signals through again does not end the program after its summary.
  signalfd_siginfo info{};
  while (state->signals >= 0 && ::read(state->signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  CloseFd(state->signals);
  sigprocmask(SIG_SETMASK, &state->previousMask, nullptr);
}

bool ChildSet::Start(const std::vector<std::string>& argv, size_t& index, std::string& error) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // Close-on-exec keeps a child from inheriting its siblings' pipes. A stray copy of a write end
  // would hold back the end of that pipe.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    // The text is made before the closes below, which could change errno.
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) CloseFd(*fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicate does not carry close-on-exec, so descriptors 1 and 2 survive the exec while the
  // originals go.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The child counts Ctrl+C and ends on SIGTERM by its own rules: it starts
  // with the signals as this program found them, not blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &state->previousMask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Returns the error number itself rather than setting errno, and takes args[0] as a path without
  // searching PATH.
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its write ends, or the pipes would never read as ended after the child is
  // gone.
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (spawned != 0) {
    error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    CloseFd(out[0]);
    CloseFd(err[0]);
    return false;
  }
  // Drain reads until nothing is left and would hang on a blocking pipe. Only the read ends
  // change; the child's writes still block when a pipe is full.
  for (int fd : {out[0], err[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  Child child;
  child.pid = pid;
  child.out = out[0];
  child.err = err[0];
  index = state->children.size();
  state->children.push_back(child);
  return true;
}

namespace {

// Everything the pipe holds now; false once it is closed.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // No data for now keeps the pipe open; a read of 0 bytes or any other error counts as closed.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

std::vector<ChildHappening> ChildSet::Wait(int timeoutMs, bool watchInput) {
  State& s = *state;
  std::vector<pollfd> fds;
  // What each entry stands for: a child's pipe, the signals, the input.
  struct Source {
    size_t child;
    bool isErr;
  };
  std::vector<Source> sources;
  for (size_t i = 0; i < s.children.size(); ++i) {
    const Child& child = s.children[i];
    if (child.out >= 0) {
      fds.push_back({child.out, POLLIN, 0});
      sources.push_back({i, false});
    }
    if (child.err >= 0) {
      fds.push_back({child.err, POLLIN, 0});
      sources.push_back({i, true});
    }
  }
  // Also the position of the signal entry. With two children and all pipes open, 0 to 3 are pipes,
  // 4 the signals and 5 the input.
  const size_t pipes = fds.size();
  fds.push_back({s.signals, POLLIN, 0});
  const bool input = watchInput && !s.inputEnded;
  if (input) fds.push_back({STDIN_FILENO, POLLIN, 0});

  std::vector<ChildHappening> happened;
  // A child that exited and closed its pipes before this call.
  for (size_t i = 0; i < s.children.size(); ++i) {
    Child& child = s.children[i];
    // Exit alone is not enough: the pipes may still hold output, or a process the child started
    // may keep them open.
    if (child.exited && child.out < 0 && child.err < 0 && !child.reported) {
      child.reported = true;
      ChildHappening ended;
      ended.kind = ChildHappening::Kind::Ended;
      ended.child = i;
      ended.end = child.end;
      happened.push_back(ended);
    }
  }
  if (!happened.empty()) return happened;

  int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready < 0 && errno != EINTR) return happened;
  if (ready <= 0) return happened;
  for (size_t f = 0; f < pipes; ++f) {
    // A hang-up sets revents too, so a pipe closed without new data still reaches Drain and gets
    // closed.
    if (fds[f].revents == 0) continue;
    Child& child = s.children[sources[f].child];
    // A reference, so that closing it also marks the pipe finished in the child's entry.
    int& fd = sources[f].isErr ? child.err : child.out;
    ChildHappening got;
    got.kind = sources[f].isErr ? ChildHappening::Kind::Errors : ChildHappening::Kind::Output;
    got.child = sources[f].child;
    if (!Drain(fd, got.bytes)) CloseFd(fd);
    if (!got.bytes.empty()) happened.push_back(std::move(got));
  }
  if (fds[pipes].revents != 0) {
    signalfd_siginfo info{};
    while (::read(s.signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      ChildHappening signal;
      if (info.ssi_signo == SIGCHLD) continue;  // every child is looked at below
      if (info.ssi_signo == SIGINT) {
        signal.kind = ChildHappening::Kind::Interrupt;
        // The terminal's Ctrl+C reaches every child of its process group
        // already; one sent to this program alone is passed on.
        if (info.ssi_code == SI_USER || info.ssi_code == SI_QUEUE) {
          for (Child& child : s.children) {
            if (!child.exited) ::kill(child.pid, SIGINT);
          }
        }
      } else {
        signal.kind = ChildHappening::Kind::Stop;
        // Of the four caught signals only SIGTERM and SIGHUP get this far.
        signal.stop = info.ssi_signo == SIGTERM ? StopSignal::Terminate : StopSignal::Hangup;
      }
      happened.push_back(signal);
    }
  }
  if (input && fds.back().revents != 0) {
    char c = 0;
    for (;;) {
      // One byte at a time, so that nothing past the newline is taken; the next line stays in the
      // descriptor, where the next poll sees it.
      const ssize_t got = ::read(STDIN_FILENO, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        s.inputEnded = true;
        ChildHappening line;
        line.kind = ChildHappening::Kind::Input;
        line.inputEnded = s.input.empty();
        line.bytes = s.input;
        s.input.clear();
        happened.push_back(line);
        break;
      }
      if (c == '\n') {
        ChildHappening line;
        line.kind = ChildHappening::Kind::Input;
        line.bytes = s.input;
        s.input.clear();
        happened.push_back(line);
        break;
      }
      if (c != '\r') s.input += c;
      // A terminal hands over whole lines; a pipe may hold more, read on.
      pollfd more{STDIN_FILENO, POLLIN, 0};
      // Nothing more at the moment: the partial line waits in the state rather than holding up the
      // children.
      if (::poll(&more, 1, 0) <= 0) break;
    }
  }
  for (size_t i = 0; i < s.children.size(); ++i) {
    Child& child = s.children[i];
    if (child.exited) continue;
    int status = 0;
    // Pending SIGCHLDs merge into one, so each child not yet collected is asked by pid. WNOHANG
    // gives 0 for one still running.
    const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
    if (done != child.pid) continue;
    child.exited = true;
    child.end.exited = WIFEXITED(status);
    child.end.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  return happened;
}

void ChildSet::Forward(size_t child, StopSignal stop) {
  // An index that Start did not hand out makes at() throw.
  const Child& c = state->children.at(child);
  if (c.exited || stop == StopSignal::None) return;
  ::kill(c.pid, stop == StopSignal::Terminate ? SIGTERM : SIGHUP);
}

void ChildSet::Kill(size_t child) {
  const Child& c = state->children.at(child);
  // Only sends the signal; the child counts as running until a later Wait collects it.
  if (!c.exited) ::kill(c.pid, SIGKILL);
}

bool ChildSet::Running(size_t child) const { return !state->children.at(child).exited; }

std::string OwnProgramPath(const std::string& argv0) {
  char path[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return argv0;
  return std::string(path, static_cast<size_t>(length));
}
