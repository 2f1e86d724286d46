#include "shell/progress_window.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "camera/camera_link.h"
#include "link/clock.h"
#include "res/dialog_templates.h"
#include "shell/application_window.h"
#include "shell/qt_picture.h"
#include "shell/widget_placement.h"
#include "workflow/update_controller.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kBlack = 0x000000;

// Geometry of the frame, bar and counter, from the client area's bottom edge.
constexpr int kFrameLeft = 9;
constexpr int kFrameRight = 311;       // exclusive
constexpr int kFrameTopUp = 31;        // frame top at bottom - 31
constexpr int kFrameBottomUp = 11;     // exclusive, at bottom - 11
constexpr int kBarLeft = 10;
constexpr int kBarTopUp = 30;
constexpr int kBarBottomUp = 12;       // exclusive
constexpr int kBarPixelsPerPercent = 3;
constexpr int kCounterLeft = 140;
constexpr int kCounterCellPitch = 8;
constexpr int kCounterTopUp = 27;
constexpr int kCounterPlaces = 4;      // "%3d:" for 0 to 999
constexpr int kDigitCellWidth = 8;
constexpr int kPercentCellWidth = 12;  // the cell that ':' selects
constexpr int kCellHeight = 10;
constexpr uint32_t kFinalReportHoldMs = 1000;

// Fills [left, right) x [top, bottom) clipped to the image; an empty or
// inverted rectangle fills nothing.
void FillClipped(QImage& image, int left, int top, int right, int bottom, QRgb colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.width());
  bottom = std::min(bottom, image.height());
  for (int y = top; y < bottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = left; x < right; ++x) line[x] = 0xFF000000u | colour;
  }
}

// dest ^= source over a cell, both clipped to their images.
void XorCell(QImage& dest, int dx, int dy, const QImage& source, int sx, int sy, int width, int height) {
  for (int row = 0; row < height; ++row) {
    const int ty = dy + row;
    const int fy = sy + row;
    if (ty < 0 || ty >= dest.height() || fy < 0 || fy >= source.height()) continue;
    auto* to = reinterpret_cast<QRgb*>(dest.scanLine(ty));
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(fy));
    for (int col = 0; col < width; ++col) {
      const int tx = dx + col;
      const int fx = sx + col;
      if (tx < 0 || tx >= dest.width() || fx < 0 || fx >= source.width()) continue;
      to[tx] ^= from[fx] & 0x00FFFFFFu;
    }
  }
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : TemplateDialog(res::kProgressDialog, parent) {
  clientImage = QImage(size(), QImage::Format_RGB32);
  if (!clientImage.isNull()) clientImage.fill(CurrentDialogColors().background);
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
  if (area.bottom() >= clientImage.height() - kFrameTopUp) {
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

void ProgressWindow::DrawFrameAndBar(int bottom, int percent) {
  // A 1-pixel black outline around a white inside.
  FillClipped(clientImage, kFrameLeft, bottom - kFrameTopUp, kFrameRight, bottom - kFrameBottomUp, kBlack);
  FillClipped(clientImage, kFrameLeft + 1, bottom - kFrameTopUp + 1, kFrameRight - 1,
              bottom - kFrameBottomUp - 1, kWhite);
  FillClipped(clientImage, kBarLeft, bottom - kBarTopUp, kBarLeft + kBarPixelsPerPercent * percent,
              bottom - kBarBottomUp, kBlue);
}

void ProgressWindow::DrawCounter(int bottom, int percent, const QImage& strip) {
  char places[16] = {};
  std::snprintf(places, sizeof places, "%3d:", percent);
  for (int i = 0; i < kCounterPlaces && places[i] != '\0'; ++i) {
    const char c = places[i];
    // Only the digits and ':' (the character after '9', the percent cell)
    // have a cell; a space, or the '-' of a negative value, draws nothing.
    if (c < '0' || c > ':') continue;
    const int width = c == ':' ? kPercentCellWidth : kDigitCellWidth;
    XorCell(clientImage, kCounterLeft + kCounterCellPitch * i, bottom - kCounterTopUp, strip,
            kDigitCellWidth * (c - '0'), 0, width, kCellHeight);
  }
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
  if (clientImage.isNull()) {
    // Nothing to draw with: only the text changed.
    if (QWidget* line = GetDlgItem(res::kIdMessage); line != nullptr && text != nullptr) line->repaint();
    return;
  }

  const int bottom = clientImage.height();
  DrawFrameAndBar(bottom, percent);
  if (theController != nullptr && theController->digitStripLoaded) {
    if (const QImage* strip = PictureImage(theController->digitStrip.get())) {
      DrawCounter(bottom, percent, StripInRgb32(*strip));
    }
  }
  PrepareLineCache();
  // The whole window with its children, text line included: one paint.
  repaint();

  if (kind == ReportDone || kind == ReportFailed) PauseMs(kFinalReportHoldMs);
}

void ProgressWindow::CloseProgress() {
  hide();
  if (theController == nullptr || !theController->progressOpen) return;
  ProgressView* open = theController->progressWindow;
  theController->progressWindow = nullptr;
  theController->progressOpen = false;
  // Normally `open` is this window: nothing of it may be touched afterwards.
  delete open;
}
