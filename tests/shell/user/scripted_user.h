// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TemplateDialog;

// Plays the user of the desktop program: answers every window of a run as
// soon as its event loop runs, and notes what it saw in `log`
// ("port-dialog", "file-dialog", "cancel-dialog", "dialog-<template>",
// "message: <text>"). The desktop tests and the desktop benchmark both drive
// the program with it.
class ScriptedUser : public QObject {
 public:
  explicit ScriptedUser(std::vector<std::string>& log);
  ~ScriptedUser() override;

  // The port dialog's answer; OK with whatever is chosen unless set.
  std::function<void(TemplateDialog&)> portAnswer;
  std::string firmwarePath;  // empty: cancel the file dialog
  int cancelAnswer;          // the button pressed in the cancel dialog
  std::string portStatus;    // the status text while the port dialog was open
  std::string fileStatus;    // ... while the file dialog was open
  std::string successText;   // the success dialog's message, empty if none came
  // Called when the success dialog shows, before it is answered.
  std::function<void()> onSuccess;
  // Called when the file dialog shows, before it is answered.
  std::function<void()> onFileDialog;

  // Chooses COM1 in the port dialog and presses OK.
  static void ChooseCom1(TemplateDialog& dialog);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void Answer(QWidget* window);

  std::vector<std::string>& log;
};
