// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/progress_window.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "camera/camera_link.h"
#include "link/clock.h"
#include "res/dialog_templates.h"
#include "shell/application_window.h"
#include "shell/core/progress_composition.h"
#include "shell/core/progress_reports.h"
#include "shell/progress_indicator.h"
#include "shell/qt_picture.h"
#include "shell/widget_placement.h"
#include "workflow/update_controller.h"

namespace {

constexpr uint32_t kFinalReportHoldMs = 1000;

PixelImage PixelsOf(QImage& image) {
  return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
          static_cast<int>(image.bytesPerLine() / 4)};
}

ConstPixelImage PixelsOf(const QImage& image) {
  return {reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height(),
          static_cast<int>(image.bytesPerLine() / 4)};
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : TemplateDialog(res::kProgressDialog, parent) {
  clientImage = QImage(size(), QImage::Format_RGB32);
  if (!clientImage.isNull()) clientImage.fill(CurrentDialogColors().background);
  // Over the frame, where the bar and the counter are drawn.
  indicator = new ProgressIndicator(this);
  const Rect frame = ComposeProgress(height(), 0).frame;
  indicator->setGeometry(frame.left, frame.top, frame.Width(), frame.Height());
  Create();
  if (QWidget* line = GetDlgItem(res::kIdMessage)) line->installEventFilter(this);
  // Before the first show the window system has not told us the frame's
  // size yet; centre again now that the outer rectangle is the real one.
  CenterThroughController(this);
}

ProgressWindow::~ProgressWindow() {
  // The main window owns us as a Qt child and may delete us first; never
  // leave the controller holding a dangling window.
  if (theController != nullptr && theController->progressWindow == this) {
    theController->progressWindow = nullptr;
    theController->progressOpen = false;
  }
}

bool ProgressWindow::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  CenterThroughController(this);
  return true;
}

QString ProgressWindow::TextLine() const { return GetDlgItemText(res::kIdMessage); }

void ProgressWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!clientImage.isNull()) painter.drawImage(0, 0, clientImage);
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && !renderingLine && !lineCache.isNull() &&
      watched == GetDlgItem(res::kIdMessage) && LineCacheKey() == lineCacheKey) {
    QPainter painter(static_cast<QWidget*>(watched));
    painter.drawPixmap(0, 0, lineCache);
    return true;
  }
  return TemplateDialog::eventFilter(watched, event);
}

QString ProgressWindow::LineCacheKey() const {
  auto* label = qobject_cast<QLabel*>(GetDlgItem(res::kIdMessage));
  if (label == nullptr) return {};
  return QStringLiteral("%1|%2x%3|%4|%5|%6|%7|%8")
      .arg(label->text())
      .arg(label->width())
      .arg(label->height())
      .arg(label->devicePixelRatioF())
      .arg(label->palette().cacheKey())
      .arg(label->font().key())
      .arg(label->isEnabled())
      .arg(static_cast<int>(label->alignment()));
}

void ProgressWindow::PrepareLineCache() {
  QWidget* line = GetDlgItem(res::kIdMessage);
  if (line == nullptr || clientImage.isNull()) return;
  const QRect area = line->geometry();
  // The line lies on plain background; were it ever over the frame, what
  // lies under it would change with every report: then it paints itself.
  if (area.bottom() >= ComposeProgress(clientImage.height(), 0).frame.top) {
    lineCache = QPixmap();
    return;
  }
  const QString key = LineCacheKey();
  if (key == lineCacheKey && !lineCache.isNull()) return;
  const qreal ratio = line->devicePixelRatioF();
  QPixmap pixmap(area.size() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  {
    // What the window paints under the line, then the line itself, as a
    // paint of the window puts them on screen.
    QPainter under(&pixmap);
    under.drawImage(QRect(QPoint(0, 0), area.size()), clientImage, area);
  }
  renderingLine = true;
  line->render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
  renderingLine = false;
  lineCache = pixmap;
  lineCacheKey = key;
}

const QImage& ProgressWindow::StripInRgb32(const QImage& strip) {
  // A download reports some two thousand times; the strip is converted once.
  if (strip.cacheKey() != stripKey || stripRgb32.isNull()) {
    stripRgb32 = strip.convertToFormat(QImage::Format_RGB32);
    stripKey = strip.cacheKey();
  }
  return stripRgb32;
}

void ProgressWindow::ShowProgress(int32_t kind, int16_t percent, const char* text) {
  if (text != nullptr) SetDlgItemText(res::kIdMessage, text);
  indicator->Show(percent, TextLine());
  if (clientImage.isNull()) {
    // Nothing to draw with: only the text changed.
    if (QWidget* line = GetDlgItem(res::kIdMessage); line != nullptr && text != nullptr) line->repaint();
    return;
  }

  PixelImage client = PixelsOf(clientImage);
  const ProgressComposition composition = ComposeProgress(clientImage.height(), percent);
  const QImage* strip = nullptr;
  if (theController != nullptr && theController->digitStripLoaded) strip = PictureImage(theController->digitStrip.get());
  if (strip != nullptr) {
    const ConstPixelImage stripPixels = PixelsOf(StripInRgb32(*strip));
    RenderProgress(client, composition, &stripPixels);
  } else {
    RenderProgress(client, composition, nullptr);
  }
  PrepareLineCache();
  // The whole window with its children, text line included: one paint.
  repaint();

  if (kind == ReportDone || kind == ReportFailed) PauseMs(kFinalReportHoldMs);
}

void ProgressWindow::CloseProgress() {
  hide();
  ReleaseProgressWindow();
}
