// SPDX-License-Identifier: GPL-2.0-or-later
// The children on Windows: CreateProcessW with its standard output and error
// on overlapped named pipes, and one WaitForMultipleObjects over the pipes'
// read events, the processes, the console's events and (while a question
// waits) the reader of standard input. The console's Ctrl+C reaches every
// child on it, which applies its own rules; the parent counts it to warn,
// and takes a closing console for a stop.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/child_process.h"

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call has no output buffer and only returns the length in UTF-16 units. Because the
  // byte count is passed explicitly, no terminating null is counted or written.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  // An empty input must leave here, because both conversion calls refuse a length of zero.
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& arg) {
  // Backslashes alone need no quoting, since they are literal unless a quote follows them. An
  // empty argument does need the quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote itself: one backslash
    // and a quote become three backslashes and a quote. Before any other character the run is
    // written as it was.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The read end of one pipe, always with a read under way while it is open.
struct PipeReader {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  // The system writes here while a read is pending, so the contents count only once that read has
  // completed.
  char buffer[4096];
  bool open = false;

  // Starts reads until one is pending, taking what completes at once;
  // false when the pipe is closed.
  bool Read(std::string& into) {
    for (;;) {
      // Each read starts from a cleared structure with only the event set; ReadFile itself puts
      // the event back to unsignalled when it starts.
      overlapped = OVERLAPPED{};
      overlapped.hEvent = event;
      DWORD got = 0;
      // A read that completes at once is taken here and another begun, so on a pending return the
      // event stands for bytes not yet taken.
      if (ReadFile(pipe, buffer, sizeof buffer, &got, &overlapped)) {
        into.append(buffer, got);
        continue;
      }
      const DWORD error = GetLastError();
      if (error == ERROR_IO_PENDING) return true;
      return error == ERROR_MORE_DATA;
    }
  }
  // The pending read has completed.
  bool Completed(std::string& into) {
    DWORD got = 0;
    // FALSE means do not wait: the caller has already seen the event signalled. A failure here is
    // how the end of the pipe shows once the child's write end is gone.
    if (!GetOverlappedResult(pipe, &overlapped, &got, FALSE)) {
      if (GetLastError() != ERROR_MORE_DATA) return false;
    }
    // The bytes are kept before the next read reuses the buffer. They stay in the caller's string
    // even when that next read finds the pipe closed.
    into.append(buffer, got);
    return Read(into);
  }
  // Resets both handles, so a second call does nothing, and copes with a reader whose event was
  // never made, as MakePipe needs when opening the write end fails.
  void Close() {
    if (pipe != INVALID_HANDLE_VALUE) {
      CancelIo(pipe);
      CloseHandle(pipe);
    }
    if (event) CloseHandle(event);
    pipe = INVALID_HANDLE_VALUE;
    event = nullptr;
    open = false;
  }
};

struct Child {
  HANDLE process = nullptr;
  PipeReader out, err;
  // Bytes a read returned at once, before the first wait.
  std::string outEarly, errEarly;
  // Set by Wait when the process handle is signalled. The pipes may still hold output then, so
  // this alone does not end the child for the caller.
  bool exited = false;
  // Keeps the Ended happening to one for each child, since the entry stays in the list afterwards.
  bool reported = false;
  ChildEnd end;
};

// Standard input read a line at a time on a thread of its own: a console
// cannot be waited on for whole lines.
struct InputReader {
  // Manual reset: it stays signalled while lines are queued, until Wait has emptied the queue and
  // resets it under the mutex.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::mutex mutex;
  std::deque<std::string> lines;
  bool ended = false;
  bool started = false;

  void Start() {
    if (started) return;
    started = true;
    // The thread is detached because it can sit in ReadFile for as long as nobody types, so
    // nothing could join it.
    std::thread([this] {
      HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
      std::string line;
      for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
          std::lock_guard<std::mutex> lock(mutex);
          // A last line without a newline is still delivered before the end is announced.
          if (!line.empty()) lines.push_back(line);
          ended = true;
          SetEvent(ready);
          return;
        }
        // Carriage returns are dropped, so a line ended by CR LF reads the same as one ended by
        // LF.
        if (c == '\r') continue;
        if (c != '\n') {
          line += c;
          continue;
        }
        // Locked only for the hand-over, never during the blocking read. Setting the event under
        // the lock keeps Wait from resetting it between the push and the signal.
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        line.clear();
        SetEvent(ready);
      }
    }).detach();
  }
};

// The console's events reach the set through one semaphore, waited on
// beside the pipes and processes: the handler runs on a thread of its own
// that the system starts and can reach nothing else of the set. Each Ctrl+C
// releases it once, a closing console kClosingReleases times at once, so the
// count tells the wait which it was.
std::atomic<HANDLE> consoleEvents{nullptr};
constexpr LONG kClosingReleases = 256;
// Windows ends the program soon after the close handler returns (about 5 s
// after the window closed); until then the children unwind by their own
// rules and the summary is written. A run that ends sooner ends the
// program, this wait with it.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  const HANDLE events = consoleEvents.load(std::memory_order_relaxed);
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // A refused release (the set is going away) leaves nothing to tell.
      if (events) static_cast<void>(ReleaseSemaphore(events, 1, nullptr));
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (events) static_cast<void>(ReleaseSemaphore(events, kClosingReleases, nullptr));
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

struct ChildSet::State {
  // Each child in a place of its own: a read under way holds the address of
  // its OVERLAPPED and buffer until it completes.
  std::vector<std::unique_ptr<Child>> children;
  // Lives as long as the program: its thread may still be reading.
  InputReader* input = new InputReader;
  // Released by the console's handler (consoleEvents).
  HANDLE console = CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
  unsigned serial = 0;
};

std::string ChildEnd::Text() const {
  char hex[16];
  // Status values from 0xC0000000 up are Windows error codes and are known by their hexadecimal
  // form: an access violation reads 0xC0000005, while an ordinary 1 stays 1.
  wsprintfA(hex, "0x%08lX", static_cast<unsigned long>(status));
  return "exit status " + (static_cast<unsigned>(status) >= 0xC0000000u ? std::string(hex) : std::to_string(status));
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
  consoleEvents.store(state->console, std::memory_order_relaxed);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

ChildSet::~ChildSet() {
  for (const std::unique_ptr<Child>& owned : state->children) {
    Child& child = *owned;
    if (!child.exited && child.process) {
      TerminateProcess(child.process, 1);
      WaitForSingleObject(child.process, INFINITE);
    }
    child.out.Close();
    child.err.Close();
    if (child.process) CloseHandle(child.process);
  }
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  consoleEvents.store(nullptr, std::memory_order_relaxed);
  if (state->console) CloseHandle(state->console);
}

namespace {

// A named pipe this process reads, overlapped, and its write end for a child.
bool MakePipe(unsigned serial, PipeReader& reader, HANDLE& writeEnd, std::string& error) {
  const std::wstring name = L"\\\\.\\pipe\\jt605fw-cli-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial);
  // A named pipe is used because the anonymous ones do not support overlapped reads. The
  // first-instance flag makes the call fail if the name already exists, rather than join someone
  // else's pipe.
  reader.pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
  if (reader.pipe == INVALID_HANDLE_VALUE) {
    error = "cannot make a pipe: error " + std::to_string(GetLastError());
    return false;
  }
  // Only the write end is inheritable; the read end was made without such attributes and stays in
  // this process.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Opened without the overlapped flag, so the child gets an ordinary synchronous handle. Opening
  // it also connects the pipe.
  writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) {
    error = "cannot open a pipe: error " + std::to_string(GetLastError());
    reader.Close();
    return false;
  }
  reader.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  reader.open = true;
  return true;
}

}  // namespace

// Makes both pipes, starts the child on their write ends, and begins reading. On failure it sets
// the error, adds no child and leaves index alone. The argument list must hold at least the
// program.
bool ChildSet::Start(const std::vector<std::string>& argv, size_t& index, std::string& error) {
  auto owned = std::make_unique<Child>();
  Child& child = *owned;
  HANDLE outWrite = INVALID_HANDLE_VALUE, errWrite = INVALID_HANDLE_VALUE;
  if (!MakePipe(++state->serial, child.out, outWrite, error)) return false;
  if (!MakePipe(++state->serial, child.err, errWrite, error)) {
    child.out.Close();
    CloseHandle(outWrite);
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The child's standard input is the null device, so it reads end of file at once and does not
  // compete with InputReader for the console.
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                           nullptr);
  std::wstring commandLine;
  for (const std::string& arg : argv) commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring program = Wide(argv.at(0));
  // The command line is passed as a writable buffer because CreateProcessW may change it.
  // Inheritance must be on for the three standard handles to reach the child.
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Taken before the CloseHandle calls, which could overwrite it.
  const DWORD why = GetLastError();
  // The parent must drop its copies of the write ends. While one stays open the pipe does not
  // break when the child exits, and Wait would not report the child as ended.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    error = "cannot start " + argv[0] + ": error " + std::to_string(why);
    child.out.Close();
    child.err.Close();
    return false;
  }
  CloseHandle(process.hThread);
  child.process = process.hProcess;
  // The index is the child's position, which stays valid because children are never removed.
  index = state->children.size();
  state->children.push_back(std::move(owned));
  // Even if the pipe is already finished, the bytes taken stay in outEarly for the next Wait to
  // hand over.
  if (!child.out.Read(child.outEarly)) child.out.Close();
  if (!child.err.Read(child.errEarly)) child.err.Close();
  return true;
}

namespace {

// Every release of the console's semaphore since the last wait: a press of
// Ctrl+C each, or a closing console, which stops the run as SIGHUP does on
// POSIX. `released` counts the one the wait took when it ended on it.
void TakeConsoleEvents(HANDLE console, LONG released, std::vector<ChildHappening>& happened) {
  while (console && WaitForSingleObject(console, 0) == WAIT_OBJECT_0) ++released;
  for (LONG press = 0; press < released % kClosingReleases; ++press) {
    ChildHappening interrupt;
    interrupt.kind = ChildHappening::Kind::Interrupt;
    happened.push_back(interrupt);
  }
  if (released >= kClosingReleases) {
    ChildHappening stop;
    stop.kind = ChildHappening::Kind::Stop;
    stop.stop = StopSignal::Hangup;
    happened.push_back(stop);
  }
}

}  // namespace

std::vector<ChildHappening> ChildSet::Wait(int timeoutMs, bool watchInput) {
  State& s = *state;
  std::vector<ChildHappening> happened;
  auto take = [&happened](size_t child, bool isErr, std::string& bytes) {
    if (bytes.empty()) return;
    ChildHappening got;
    got.kind = isErr ? ChildHappening::Kind::Errors : ChildHappening::Kind::Output;
    got.child = child;
    got.bytes = std::move(bytes);
    bytes.clear();
    happened.push_back(std::move(got));
  };
  for (size_t i = 0; i < s.children.size(); ++i) {
    Child& child = *s.children[i];
    take(i, false, child.outEarly);
    take(i, true, child.errEarly);
    if (child.exited && !child.out.open && !child.err.open && !child.reported) {
      child.reported = true;
      ChildHappening ended;
      ended.kind = ChildHappening::Kind::Ended;
      ended.child = i;
      ended.end = child.end;
      happened.push_back(ended);
    }
  }
  if (!happened.empty()) return happened;

  std::vector<HANDLE> handles;
  for (const std::unique_ptr<Child>& child : s.children) {
    if (child->out.open) handles.push_back(child->out.event);
    if (child->err.open) handles.push_back(child->err.event);
    if (!child->exited) handles.push_back(child->process);
  }
  if (watchInput) {
    s.input->Start();
    handles.push_back(s.input->ready);
  }
  if (handles.empty()) return happened;
  const DWORD consoleAt = static_cast<DWORD>(handles.size());
  if (s.console) handles.push_back(s.console);
  const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                              timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED) return happened;
  TakeConsoleEvents(s.console, waited == WAIT_OBJECT_0 + consoleAt ? 1 : 0, happened);
  // Everything that is ready now, not only the first.
  for (size_t i = 0; i < s.children.size(); ++i) {
    Child& child = *s.children[i];
    for (PipeReader* pipe : {&child.out, &child.err}) {
      if (!pipe->open || WaitForSingleObject(pipe->event, 0) != WAIT_OBJECT_0) continue;
      std::string bytes;
      if (!pipe->Completed(bytes)) pipe->Close();
      take(i, pipe == &child.err, bytes);
    }
    if (!child.exited && WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(child.process, &code);
      child.exited = true;
      child.end.exited = true;
      child.end.status = static_cast<int>(code);
    }
  }
  if (watchInput && WaitForSingleObject(s.input->ready, 0) == WAIT_OBJECT_0) {
    std::lock_guard<std::mutex> lock(s.input->mutex);
    while (!s.input->lines.empty()) {
      ChildHappening line;
      line.kind = ChildHappening::Kind::Input;
      line.bytes = s.input->lines.front();
      s.input->lines.pop_front();
      happened.push_back(line);
    }
    if (s.input->ended) {
      ChildHappening end;
      end.kind = ChildHappening::Kind::Input;
      end.inputEnded = true;
      happened.push_back(end);
    } else {
      ResetEvent(s.input->ready);
    }
  }
  return happened;
}

// Windows has no SIGTERM to pass on: a closing console reaches every child
// on it itself.
void ChildSet::Forward(size_t, StopSignal) {}

void ChildSet::Kill(size_t child) {
  const Child& c = *state->children.at(child);
  // Only asks for the end, with exit status 1; Wait still has to notice it and report it.
  if (!c.exited) TerminateProcess(c.process, 1);
}

// Answers from what Wait last saw, not from the process itself. It can be false before the Ended
// happening has been handed out.
bool ChildSet::Running(size_t child) const { return !state->children.at(child)->exited; }

std::string OwnProgramPath(const std::string& argv0) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A length equal to the buffer size means the path was cut short, so that case falls back to
  // argv0 just as a failure does.
  if (length == 0 || length >= path.size()) return argv0;
  path.resize(length);
  return Narrow(path);
}
