// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QTimer>
#include <QWidget>

class QPainter;
class SerialBackend;

// The main view: paints the nest of background pictures and, 200 ms after its
// first paint, runs the update.
class CJt605fwView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStartTimerId = 99;
  static constexpr int kStartDelayMs = 200;

  explicit CJt605fwView(QWidget* parent = nullptr);

  void OnInitialUpdate();
  void OnTimer(int id);
  void SetTimer(int id, int intervalMs);
  void KillTimer(int id);

  bool firstDraw = false;
  // Whether the update procedure is running now (inside OnTimer).
  bool IsUpdating() const { return updating; }
  // Whether some view is painting now: windows cannot be repainted at once
  // from inside a paint.
  static bool Painting() { return paintDepth > 0; }
  bool IsStartTimerActive() const { return startTimer.isActive(); }
  // The ports the update opens (not owned); null: the system's serial ports.
  void UseSerialBackend(SerialBackend* backend) { serialBackend = backend; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void OnPaint();
  void OnDraw(QPainter& painter);

 private:
  static inline int paintDepth = 0;
  QTimer startTimer;
  bool updating = false;
  SerialBackend* serialBackend = nullptr;
};
