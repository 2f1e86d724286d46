// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/template_dialog.h"
#include "workflow/update_controller.h"

// One controller for a test, as the main frame would make it; the view is
// `viewWidth` x `viewHeight`.
class ControllerScope {
 public:
  explicit ControllerScope(int viewWidth = 800, int viewHeight = 600) {
    theController = new UpdateController(nullptr);
    theController->viewRect = {0, 0, viewWidth, viewHeight};
  }
  ~ControllerScope() {
    delete theController;
    theController = nullptr;
  }
};

// A status view that notes the text and whether `watched` was still on
// screen at every refresh.
class RecordingStrip : public StatusView {
 public:
  void Refresh() override {
    texts.push_back(theController->statusText);
    watchedVisible.push_back(watched != nullptr && watched->isVisible());
  }
  QWidget* watched = nullptr;
  std::vector<std::string> texts;
  std::vector<bool> watchedVisible;
};

// Shows `dialog` modally and, once its event loop runs, does `action` to it
// (which must end it); returns DoModal's result.
inline int RunModal(TemplateDialog& dialog, const std::function<void(TemplateDialog&)>& action) {
  QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
  return dialog.DoModal();
}

inline void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}
