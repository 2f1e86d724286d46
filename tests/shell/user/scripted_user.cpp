// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/shell/user/scripted_user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "res/dialog_templates.h"
#include "shell/template_dialog.h"
#include "workflow/update_controller.h"

// Answers the program's windows without a person: an event filter on the application notices each
// window being shown, and a zero timer hands it to Answer once an event loop runs. Answer picks
// the reply by the window's type, and for template dialogs by the template id, noting status texts
// and log entries before it closes the window. The log belongs to the caller and must outlive this
// object, and a QApplication must exist before it is made.
ScriptedUser::ScriptedUser(std::vector<std::string>& log)
    : portAnswer([](TemplateDialog& d) { d.ClickButton(res::kIdOk); }), cancelAnswer(res::kIdCancel), log(log) {
  qApp->installEventFilter(this);
}

// Needs the application still alive, so this object has to go first.
ScriptedUser::~ScriptedUser() { qApp->removeEventFilter(this); }

// If the dialog has no such button, OK is pressed with whatever is already chosen.
void ScriptedUser::ChooseCom1(TemplateDialog& dialog) {
  if (auto* com1 = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(res::kIdPortAuto + 1))) com1->click();
  dialog.ClickButton(res::kIdOk);
}

bool ScriptedUser::eventFilter(QObject* object, QEvent* event) {
  // Show events also come for child widgets; only top-level windows get an answer.
  if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
    // Answered from the window's own event loop, as a user's click would be.
    QPointer<QWidget> window(static_cast<QWidget*>(object));
    // With the window as context, the timer lapses if the window is destroyed first; one hidden in
    // the meantime is skipped by the check inside.
    QTimer::singleShot(0, window, [this, window] {
      if (window && window->isVisible()) Answer(window.data());
    });
  }
  // The event is only watched, so the window still gets it.
  return false;
}

void ScriptedUser::Answer(QWidget* window) {
  if (auto* files = qobject_cast<QFileDialog*>(window)) {
    log.push_back("file-dialog");
    // Read before the hook and the answer, either of which may change the status.
    fileStatus = theController != nullptr ? theController->statusText : "";
    if (onFileDialog) onFileDialog();
    if (firmwarePath.empty()) {
      files->reject();
    } else {
      files->selectFile(QString::fromStdString(firmwarePath));
      // QFileDialog's accept is protected, so it is called by name as a slot.
      QMetaObject::invokeMethod(files, "accept");
    }
    return;
  }
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    log.push_back("message: " + box->text().toStdString());
    box->accept();
    return;
  }
  auto* dialog = qobject_cast<TemplateDialog*>(window);
  if (dialog == nullptr) return;
  switch (dialog->TemplateId()) {
    case res::kProgressDialog:
      return;  // nothing to answer; it closes itself
    case res::kPortDialog:
      log.push_back("port-dialog");
      portStatus = theController != nullptr ? theController->statusText : "";
      portAnswer(*dialog);
      return;
    case res::kCancelDialog:
      log.push_back("cancel-dialog");
      dialog->ClickButton(cancelAnswer);
      return;
    // Only the message and the hook are special here; the log entry and OK come from the default
    // case.
    case res::kSuccessDialog:
      successText = dialog->GetDlgItemText(res::kIdMessage).toStdString();
      if (onSuccess) onSuccess();
      [[fallthrough]];
    default:
      log.push_back("dialog-" + std::to_string(dialog->TemplateId()));
      dialog->ClickButton(res::kIdOk);
  }
}
