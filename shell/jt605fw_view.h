#pragma once
#include <QTimer>
#include <QWidget>

class QPainter;
class CJt605fwDoc;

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
  bool IsStartTimerActive() const { return startTimer.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void OnPaint();
  void OnDraw(QPainter& painter);

 private:
  QTimer startTimer;
  bool updating = false;
};
