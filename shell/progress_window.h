// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QImage>
#include <QPixmap>
#include <cstdint>

#include "shell/template_dialog.h"
#include "workflow/ui_types.h"

class ProgressIndicator;
class QPaintEvent;

// The modeless window that shows a running download: a text line, a bar of 3
// pixels per percent and a counter from the digit strip.
//
// The counter is combined with the bar by XOR, which today's window systems
// cannot do on screen, so every report draws into `clientImage` (the whole
// client area, one 32-bit pixel per pixel) and the window shows that image.
class ProgressWindow : public TemplateDialog, public ProgressView {
  Q_OBJECT

 public:
  // The window exists, shown and centred, as soon as the object does.
  explicit ProgressWindow(QWidget* parent);
  ~ProgressWindow() override;

  void ShowProgress(int32_t kind, int16_t percent, const char* text) override;
  void CloseProgress() override;

  // What the client area shows now, text line excepted (a child control).
  const QImage& ClientImage() const { return clientImage; }
  QString TextLine() const;
  // The bar and counter as a screen reader finds them.
  ProgressIndicator* Indicator() const { return indicator; }

 protected:
  bool OnInitDialog() override;
  // Nothing the user does ends a download's window; only the last report.
  void OnOK() override {}
  void OnCancel() override {}
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QImage& StripInRgb32(const QImage& strip);

  QImage clientImage;
  ProgressIndicator* indicator = nullptr;
  QImage stripRgb32;
  qint64 stripKey = 0;

  // The text line as it last looked, so that a report that leaves the text
  // as it was shows it again without laying it out and shaping it anew.
  QString LineCacheKey() const;
  // Outside any paint: a widget cannot be rendered from inside one.
  void PrepareLineCache();
  QPixmap lineCache;
  QString lineCacheKey;
  bool renderingLine = false;
};
