// The desktop program as main() runs it, with a user who answers every window
// at once: COM1 in the port dialog, FILE in the file dialog, OK everywhere
// else. COM1 is whatever JT605FW_COM1 names (the benchmark's simulator).
//   jt605bench-desktop FILE.fw
// Exits with the program's exit code; the benchmark measures the process.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <string>

#include "res/dialog_templates.h"
#include "shell/jt605fw_app.h"
#include "shell/template_dialog.h"

namespace {

class QuickUser : public QObject {
 public:
  explicit QuickUser(std::string firmware) : firmware(std::move(firmware)) { qApp->installEventFilter(this); }
  ~QuickUser() override { qApp->removeEventFilter(this); }

  bool sawSuccess = false;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
      QPointer<QWidget> window(static_cast<QWidget*>(object));
      QTimer::singleShot(0, window, [this, window] {
        if (window && window->isVisible()) Answer(window.data());
      });
    }
    return false;
  }

 private:
  void Answer(QWidget* window) {
    if (auto* files = qobject_cast<QFileDialog*>(window)) {
      files->selectFile(QString::fromStdString(firmware));
      QMetaObject::invokeMethod(files, "accept");
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      std::fprintf(stderr, "message: %s\n", box->text().toStdString().c_str());
      box->accept();
      return;
    }
    auto* dialog = qobject_cast<TemplateDialog*>(window);
    if (dialog == nullptr) return;
    switch (dialog->TemplateId()) {
      case res::kProgressDialog:
        return;  // closes itself
      case res::kPortDialog:
        if (auto* com1 = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(res::kIdPortAuto + 1))) com1->click();
        dialog->ClickButton(res::kIdOk);
        return;
      case res::kSuccessDialog:
        sawSuccess = true;
        [[fallthrough]];
      default:
        std::fprintf(stderr, "dialog %d: %s\n", dialog->TemplateId(),
                     dialog->GetDlgItemText(res::kIdMessage).toStdString().c_str());
        dialog->ClickButton(res::kIdOk);
    }
  }

  std::string firmware;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jt605bench-desktop FILE.fw\n");
    return 64;
  }
  QApplication application(argc, argv);
  QuickUser user(argv[1]);
  CJt605fwApp app;
  const int code = app.Run();
  // 0 only for a run that reached the success dialog.
  return code == 0 && user.sawSuccess ? 0 : (code == 0 ? 1 : code);
}
