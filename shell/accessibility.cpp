// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/accessibility.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "shell/jt605fw_view.h"
#include "shell/main_frame.h"
#include "shell/progress_indicator.h"
#include "shell/status_strip.h"

namespace {

class StatusStripAccessible : public QAccessibleWidget {
 public:
  explicit StatusStripAccessible(QWidget* strip) : QAccessibleWidget(strip, QAccessible::StatusBar) {}

  QString text(QAccessible::Text t) const override {
    // What the strip paints, word for word.
    if (t == QAccessible::Name) return QString::fromUtf8(CStatusStrip::DisplayedText().c_str());
    return QAccessibleWidget::text(t);
  }
};

class ProgressIndicatorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressIndicatorAccessible(ProgressIndicator* indicator)
      : QAccessibleWidget(indicator, QAccessible::ProgressBar), indicator(indicator) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return indicator->Text();
      case QAccessible::Value:
        return QStringLiteral("%1%").arg(indicator->Percent());
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QVariant currentValue() const override { return indicator->Percent(); }
  // The download sets it, no one else.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  ProgressIndicator* indicator;
};

QAccessibleInterface* InterfaceFor(const QString&, QObject* object) {
  if (auto* strip = qobject_cast<CStatusStrip*>(object)) return new StatusStripAccessible(strip);
  if (auto* indicator = qobject_cast<ProgressIndicator*>(object)) return new ProgressIndicatorAccessible(indicator);
  // The nest of pictures says nothing: an image without a name is what
  // screen readers pass over.
  if (auto* view = qobject_cast<CJt605fwView*>(object)) return new QAccessibleWidget(view, QAccessible::Graphic);
  // A window, so that readers are told when it becomes the active one.
  if (auto* frame = qobject_cast<CMainFrame*>(object)) return new QAccessibleWidget(frame, QAccessible::Window);
  return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(InterfaceFor); }
