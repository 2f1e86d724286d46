// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/display_start.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes over Qt's message handler while the application object is constructed. BeginPlatformStart
// saves the old handler here, OnStartMessage holds back messages that are not fatal, and
// EndPlatformStart restores the handler and replays them in order. A fatal message ends the
// process at once, so the two calls must enclose the construction.
QtMessageHandler previousHandler = nullptr;

// A message and where it came from, kept until the start has succeeded.
struct Held {
  QtMsgType type;
  // Owned copies, because the context has only pointers that need not outlive the handler call.
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<Held>& HeldMessages() {
  static std::vector<Held> held;
  return held;
}

// A variable set to an empty string counts as unset.
bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    const std::string reason = Set(display) ? std::string("cannot open the display ") + display
                                            : std::string("the window system cannot be reached");
    std::fputs(NoDisplayLine(reason).c_str(), stderr);
    std::fflush(stderr);
    // Returning would let Qt abort. _Exit runs no destructors or exit handlers, hence the explicit
    // flush before it.
    std::_Exit(kNoDisplayStatus);
  }
  auto copy = [](const char* text) { return std::string(text ? text : ""); };
  HeldMessages().push_back(
      Held{type, copy(context.file), copy(context.function), copy(context.category), context.line, text});
}

}  // namespace

bool DisplayNamed(const std::function<const char*(const char*)>& getEnv) {
  return Set(getEnv("QT_QPA_PLATFORM")) || Set(getEnv("DISPLAY")) || Set(getEnv("WAYLAND_DISPLAY"));
}

std::string NoDisplayLine(const std::string& reason) {
  return "jt605fw: " + reason +
         "; without a desktop, update with the terminal program instead: jt605fw-cli update FILE.fw "
         "(jt605fw-cli --help lists its commands)\n";
}

void BeginPlatformStart() { previousHandler = qInstallMessageHandler(OnStartMessage); }

void EndPlatformStart() {
  // Restored before the replay; otherwise each message would come back to OnStartMessage and grow
  // the list being walked.
  qInstallMessageHandler(previousHandler);
  for (const Held& message : HeldMessages()) {
    const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                     message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  HeldMessages().clear();
}
