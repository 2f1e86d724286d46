// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/template_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "res/catalogue.h"
#include "shell/application_window.h"
#include "shell/screenshot_recorder.h"

namespace {

// Builds a Qt dialog from a template table and runs it modally or modeless. The constructor looks
// the template up and Build creates its controls, filing them by id in items_ and the radio groups
// in radioGroups_, which the accessors search. DoModal and Create both make the native window and
// call OnInitDialog before anything is shown. Button clicks, Enter and Esc meet in OnOK, OnCancel
// or OnCommand; by default the first two end the run through EndDialog, whose result DoModal
// returns.
Qt::WindowFlags FlagsFor(const res::DialogTemplate* t) {
  // No system menu means no close box; the caption stays.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // The base class is constructed before template_ can be tested, so a failed lookup arrives here
  // as null.
  if (t != nullptr && t->systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

QWidget* OwnerOr(QWidget* parent) { return parent != nullptr ? parent : ApplicationMainWindow(); }

}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent)
    : QDialog(OwnerOr(parent), FlagsFor(res::FindDialogTemplate(templateId))),
      templateId_(templateId),
      template_(res::FindDialogTemplate(templateId)) {
  // Without a template the dialog stays empty, and DoModal and Create report the failure.
  if (template_ != nullptr) Build();
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::Build() {
  const DialogColors& colors = CurrentDialogColors();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colors.background);
  palette.setColor(QPalette::WindowText, colors.text);
  setPalette(palette);
  setAutoFillBackground(true);

  const QFont font = TemplateFont(template_->pointSize, template_->fontFamily);
  setFont(font);
  // The units come from the template's font and must be set before the dialog size and the control
  // rectangles below are converted with them.
  units_ = BaseUnitsOf(font);
  setWindowTitle(QString::fromUtf8(res::Tr(template_->caption)));
  setFixedSize(DialogUnitsToPixelsX(units_, template_->width), DialogUnitsToPixelsY(units_, template_->height));

  QButtonGroup* group = nullptr;
  for (size_t i = 0; i < template_->controlCount; ++i) {
    const res::ControlTemplate& c = template_->controls[i];
    // A groupStart on any kind of control closes the current radio group, and the next radio
    // button opens a new one. Radio buttons A (start), B and C (start) give the groups {A, B} and
    // {C}.
    if (c.groupStart) group = nullptr;
    const QString text = QString::fromUtf8(res::Tr(c.text));
    QWidget* widget = nullptr;
    switch (c.kind) {
      case res::ControlKind::PushButton:
      case res::ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, this);
        button->setDefault(c.kind == res::ControlKind::DefaultPushButton);
        // The lambda keeps its own copy of the id, since it runs after this loop has ended.
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
          if (id == res::kIdOk) {
            OnOK();
          } else if (id == res::kIdCancel) {
            OnCancel();
          } else {
            OnCommand(id);
          }
        });
        widget = button;
        break;
      }
      case res::ControlKind::GroupBox:
        widget = new QGroupBox(text, this);
        break;
      case res::ControlKind::AutoRadioButton: {
        auto* radio = new QRadioButton(text, this);
        if (group == nullptr) {
          group = new QButtonGroup(this);
          radioGroups_.push_back(group);
        }
        // The template id doubles as the group id, which CheckRadioButton and
        // GetCheckedRadioButton compare with their range.
        group->addButton(radio, c.id);
        widget = radio;
        break;
      }
      case res::ControlKind::Text: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment((c.align == res::TextAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        widget = label;
        break;
      }
      case res::ControlKind::Icon: {
        auto* label = new QLabel(this);
        label->setPixmap(QApplication::windowIcon().pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
    }
    widget->setGeometry(DialogRectToPixels(units_, c.x, c.y, c.width, c.height));
    // Controls that are not tab stops take the focus only when clicked.
    if (widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    widget->setProperty("controlId", c.id);
    // Negative ids are not filed, and the first control with an id keeps it: a later duplicate is
    // on screen but out of GetDlgItem's reach.
    if (c.id >= 0 && items_.find(c.id) == items_.end()) items_[c.id] = widget;
  }
  // Static controls are drawn after the group box so the box never hides them.
  for (auto& [id, widget] : items_) {
    if (qobject_cast<QGroupBox*>(widget) != nullptr) widget->lower();
  }
}

int TemplateDialog::DoModal() {
  if (template_ == nullptr) return kResultFailed;
  setModal(true);
  // The platform window first, so that the outer size measured for the
  // placement includes the frame.
  create();
  OnInitDialog();
  const int result = exec();
  // Rejected is 0, the result left when the dialog is hidden without EndDialog, and it is reported
  // as Cancel. Other results pass unchanged, so EndDialog(7) makes DoModal return 7.
  return result == QDialog::Rejected ? res::kIdCancel : result;
}

bool TemplateDialog::Create() {
  if (template_ == nullptr) return false;
  setModal(false);
  create();
  OnInitDialog();
  // A template not marked visible leaves the window created but hidden, for the caller to show.
  if (template_->visible) show();
  return true;
}

QWidget* TemplateDialog::GetDlgItem(int id) const {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second;
}

// Works on labels, buttons and group boxes. An unknown id gives a null item, which fails all three
// casts, so the call does nothing.
void TemplateDialog::SetDlgItemText(int id, const std::string& text) {
  QWidget* item = GetDlgItem(id);
  const QString value = QString::fromUtf8(text.c_str());
  if (auto* label = qobject_cast<QLabel*>(item)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
    button->setText(value);
  } else if (auto* box = qobject_cast<QGroupBox*>(item)) {
    box->setTitle(value);
  }
}

QString TemplateDialog::GetDlgItemText(int id) const {
  QWidget* item = GetDlgItem(id);
  if (auto* label = qobject_cast<QLabel*>(item)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(item)) return box->title();
  return {};
}

// Changes only buttons whose id lies in the range. With 10, 12 and 11, button 11 is checked and 10
// and 12 are cleared; a `check` outside the range clears the whole range.
void TemplateDialog::CheckRadioButton(int first, int last, int check) {
  for (QButtonGroup* group : radioGroups_) {
    // An exclusive group refuses to clear its checked button.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) {
      const int id = group->id(button);
      if (id >= first && id <= last) button->setChecked(id == check);
    }
    group->setExclusive(true);
  }
}

int TemplateDialog::GetCheckedRadioButton(int first, int last) const {
  for (QButtonGroup* group : radioGroups_) {
    for (QAbstractButton* button : group->buttons()) {
      const int id = group->id(button);
      if (id >= first && id <= last && button->isChecked()) return id;
    }
  }
  return 0;
}

QAbstractButton* TemplateDialog::DefaultButton() const {
  // The map is ordered by id, so if several buttons were marked default the lowest id would be
  // returned.
  for (const auto& [id, widget] : items_) {
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button != nullptr && button->isDefault()) return button;
  }
  return nullptr;
}

void TemplateDialog::ClickButton(int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) button->click();
}

// Uses done() because accept() and reject() are overridden to call OnOK and OnCancel, which come
// back here and would recurse.
void TemplateDialog::EndDialog(int result) { done(result); }

bool TemplateDialog::OnInitDialog() { return true; }
void TemplateDialog::OnOK() { EndDialog(res::kIdOk); }
void TemplateDialog::OnCancel() { EndDialog(res::kIdCancel); }
void TemplateDialog::OnCommand(int) {}

// Enter with no default button, and Esc or a close request, arrive here.
void TemplateDialog::accept() { OnOK(); }
void TemplateDialog::reject() { OnCancel(); }

void TemplateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Does nothing unless recording is active. The default button is looked up when the answer runs;
  // a dialog without one is pictured and stays open.
  ScreenshotRecorder::WindowShown(this, QStringLiteral("dialog-%1").arg(templateId_), [this] {
    if (QAbstractButton* button = DefaultButton()) button->click();
  });
}
