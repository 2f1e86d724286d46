// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QDialog>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "res/dialog_templates.h"
#include "shell/dialog_units.h"

class QAbstractButton;
class QButtonGroup;

// A dialog built from one of the program's templates, in the manner of the
// original platform's dialog class: its controls by id, OnInitDialog before
// each showing, OnOK and OnCancel for buttons 1 and 2, and a modal run that
// returns the button's command.
class TemplateDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kResultFailed = -1;

  // `parent` null: the application's main window owns the dialog.
  explicit TemplateDialog(int templateId, QWidget* parent = nullptr);
  ~TemplateDialog() override;

  // Shows the dialog modally: 1 (OK), 2 (Cancel), -1 when there is no template.
  int DoModal();
  // Makes the dialog modeless (shown when its template says so), running
  // OnInitDialog first. False when there is no template.
  bool Create();

  int TemplateId() const { return templateId_; }
  const DialogBaseUnits& BaseUnits() const { return units_; }

  QWidget* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const std::string& text);
  QString GetDlgItemText(int id) const;
  // Checks `check` and clears the other buttons from `first` to `last`.
  void CheckRadioButton(int first, int last, int check);
  // The checked button from `first` to `last`, 0 when none is.
  int GetCheckedRadioButton(int first, int last) const;
  // The push button that Enter presses, or null.
  QAbstractButton* DefaultButton() const;
  // Presses button `id` as a click would.
  void ClickButton(int id);
  // Ends a modal run with `result`.
  void EndDialog(int result);

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Commands of buttons other than 1 and 2.
  virtual void OnCommand(int id);

  void accept() override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Build();

  int templateId_;
  const res::DialogTemplate* template_;
  DialogBaseUnits units_;
  std::map<int, QWidget*> items_;
  std::vector<QButtonGroup*> radioGroups_;
};
