// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "workflow/update_controller.h"
#include "workflow/update_ui.h"

// A front end that answers from a script and writes down what the user would
// have seen, in order. Unscripted questions are answered with Quit.
class ScriptedUi : public UpdateUi {
 public:
  // One reply of the file dialog. The path is passed on only when the result is kDialogOk.
  struct FileAnswer {
    int result;
    std::string path;
  };

  // Keeps a reference and a pointer without owning either, so the controller and the backend must
  // outlive this object. Without a backend CreateLink returns null.
  explicit ScriptedUi(UpdateController& controller, SerialBackend* backend = nullptr)
      : controller(controller), backend(backend) {}

  // Script.
  int portResult = kDialogOk;
  int16_t portIndex = 1;
  std::deque<FileAnswer> files;
  std::deque<int> cancelAnswers;
  std::deque<int> checkAnswers;
  // Answer 0 to the progress report of this kind (-1: never).
  int32_t stopOnKind = -1;
  Rect view{0, 0, 800, 600};

  // What happened.
  std::vector<std::string> shown;  // dialogs and message boxes, in order
  // Also holds the calls the user does not see, such as cursor and view changes. A test's recorder
  // may write into it as well.
  std::vector<std::string> calls;  // every call of the seam, in order
  int waitDepth = 0;
  int deepestWait = 0;
  int linksMade = 0;
  std::vector<std::pair<int32_t, int32_t>> reports;  // (kind, percent)
  std::string lastInitialName, lastDescription, lastPattern;

  Rect ViewClientRect() override {
    calls.push_back("rect");
    return view;
  }
  void UpdateView() override { calls.push_back("view"); }
  // On OK it stores the port and also sets the searching status, as the procedure expects of the
  // dialog. On any other result both stay as they were.
  int ShowPortDialog(int16_t& index) override {
    calls.push_back("port");
    shown.push_back("port");
    if (portResult == kDialogOk) {
      index = portIndex;
      controller.SetStatus(StatusSearching);
    }
    return portResult;
  }
  int ShowCancelDialog() override { return Answer("cancel", cancelAnswers); }
  int ShowFileCheckDialog(int16_t variant) override {
    return Answer(variant == 0 ? "check wrong" : "check same", checkAnswers);
  }
  void ShowNotFoundDialog() override { Show("not found"); }
  void ShowSuccessDialog() override {
    const char* v = controller.fileVersion;
    // Skips the first of the four version characters: "0102" is shown as 1.02.
    Show(std::string("success ") + v[1] + '.' + v[2] + v[3]);
  }
  void ShowUpdateFailedDialog() override { Show("update failed"); }
  int RunFileDialog(const std::string& description, const std::string& pattern,
                    const std::string& initialName, std::string& path) override {
    calls.push_back("file");
    shown.push_back("file");
    lastDescription = description;
    lastPattern = pattern;
    lastInitialName = initialName;
    // The call has been noted by now, so an unscripted dialog still appears in both lists before
    // it counts as cancelled.
    if (files.empty()) return kDialogCancel;
    FileAnswer answer = files.front();
    files.pop_front();
    // On a cancel or a failure the caller's path is left untouched.
    if (answer.result == kDialogOk) path = answer.path;
    return answer.result;
  }
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    Show("box " + text + " / " + caption);
  }
  void BeginWaitCursor() override {
    calls.push_back("wait+");
    ++waitDepth;
    if (waitDepth > deepestWait) deepestWait = waitDepth;
  }
  void EndWaitCursor() override {
    calls.push_back("wait-");
    --waitDepth;
  }
  int32_t Progress(int32_t kind, int32_t percent, int32_t) override {
    // A full download sends 2048 reports of this kind, which would bury the other calls; they are
    // kept in the reports list only.
    if (kind != ReportProgress) calls.push_back("progress " + std::to_string(kind));
    reports.emplace_back(kind, percent);
    // 0 asks the download to stop and 1 lets it go on.
    return kind == stopOnKind ? 0 : 1;
  }
  std::unique_ptr<CameraLink> CreateLink() override {
    calls.push_back("link");
    // The call is noted before this test, while linksMade counts only links that were really made.
    if (!backend) return nullptr;
    ++linksMade;
    return std::make_unique<CameraLink>(*backend);
  }

 private:
  // Writes the question down first and then takes the oldest answer. With none left it returns
  // Quit, so a run that asks too much ends instead of looping.
  int Answer(const std::string& what, std::deque<int>& answers) {
    Show(what);
    if (answers.empty()) return kDialogCancel;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Goes into both lists, which keeps a dialog at the same relative place in each.
  void Show(const std::string& what) {
    calls.push_back(what);
    shown.push_back(what);
  }

  UpdateController& controller;
  SerialBackend* backend;
};
