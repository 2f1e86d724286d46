// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWindow>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "shell/dialog_units.h"
#include "shell/progress_callback.h"
#include "shell/progress_window.h"
#include "shell/qt_picture.h"
#include "tests/support/virtual_clock.h"
#include "workflow/update_controller.h"

namespace {

// Sends start, progress and final reports to ProgressWindowCallback and checks the window it
// opens: pixels, text line, paints, place and lifetime. The callback is reached through the global
// theController, so the fixture sets that before the first report and clears it after the test.
// Expected colours come from BarColour, which ExpectFrameAndBar and ExpectCounter compare with the
// window's client image. Rows count from the bottom edge, because the client height follows the
// dialog font. A final report closes its window before it returns, so HoldingClock copies what was
// on screen during the wait inside that report.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kGrey = 0xC0C0C0;
constexpr QRgb kYellow = 0xFFFF00;

// QImage::pixel returns 0xAARRGGBB. The mask drops the alpha byte, so opaque blue, 0xFF0000FF,
// equals kBlue.
QRgb ColourAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// Looks the window up afresh at each call, because a start report can replace it and a final
// report closes it. Gives null without a controller, without a window, or for a window of another
// type.
ProgressWindow* OpenWindow() {
  return theController ? dynamic_cast<ProgressWindow*>(theController->progressWindow) : nullptr;
}

// Records what the window shows while a final report holds it on screen.
class HoldingClock : public VirtualClock {
 public:
  // Runs inside the final report, the last moment at which the window can still be read. With no
  // window open just the wait is noted, and the held values stay as they were.
  void WaitMs(uint32_t ms) override {
    waits.push_back(ms);
    if (ProgressWindow* window = OpenWindow()) {
      // A deep copy, since the test looks at it after the window has closed.
      heldImage = window->ClientImage().copy();
      heldText = window->TextLine().toStdString();
      heldVisible = window->isVisible();
    }
    VirtualClock::WaitMs(ms);
  }
  std::vector<uint32_t> waits;
  QImage heldImage;
  std::string heldText;
  bool heldVisible = false;
};

// The program's pictures, optionally without the digit strip.
class Pictures : public PictureSource {
 public:
  explicit Pictures(bool withDigits) : withDigits(withDigits) {}
  // Refuses the strip's id alone and passes other ids on, so a test sees the effect of a missing
  // strip and of nothing else.
  std::unique_ptr<Picture> LoadPicture(int id) override {
    if (id == kDigitStripId && !withDigits) return nullptr;
    return real.LoadPicture(id);
  }

 private:
  QtPictureSource real;
  bool withDigits;
};

class ProgressWindowTest : public ::testing::Test {
 protected:
  void Start(bool withDigits = true) {
    pictures = std::make_unique<Pictures>(withDigits);
    controller = std::make_unique<UpdateController>(pictures.get());
    // The callback and OpenWindow both find the controller through this global, so no report may
    // be sent before it is set.
    theController = controller.get();
  }
  void SetUp() override { Start(); }
  // Deletes a window that a test left open; after a final report the pointer is null and the
  // delete does nothing. It reads theController, so a test that calls this itself must call Start
  // again before it ends.
  void TearDown() override {
    delete theController->progressWindow;
    theController = nullptr;
  }

  // The strip as the counter reads it.
  QImage Strip() const { return PictureImage(controller->digitStrip.get())->convertToFormat(QImage::Format_RGB32); }

  HoldingClock clock;
  // Declared before the controller, which takes a plain pointer to it: members are destroyed in
  // reverse order, so the controller goes first at the end of a test.
  std::unique_ptr<Pictures> pictures;
  std::unique_ptr<UpdateController> controller;
};

// The colour that frame and bar alone give a pixel of the frame's box.
QRgb BarColour(int x, int y, int bottom, int percent) {
  // The frame is the one-pixel edge of the box. Inside it, columns 10 to 309 are 300 pixels, three
  // for each percent: at 42 percent x 10 to 135 are blue and 136 is the first white one. Points
  // outside the box are not told apart, so callers must stay within it.
  if (x == 9 || x == 310 || y == bottom - 31 || y == bottom - 12) return kBlack;
  return x < 10 + 3 * percent ? kBlue : kWhite;
}

// Checks frame and bar everywhere in the box except the counter's cells,
// and the grey around the box.
void ExpectFrameAndBar(const QImage& image, int percent) {
  const int b = image.height();
  for (int y = b - 31; y <= b - 12; ++y) {
    for (int x = 9; x <= 310; ++x) {
      // Three cells of 8 pixels and a last one of 12 make x 140 to 175; the glyphs are 10 rows
      // high. Ink changes the colours here, so ExpectCounter checks this part.
      const bool inCounter = x >= 140 && x < 176 && y >= b - 27 && y < b - 17;
      if (inCounter) continue;
      // A failed ASSERT leaves this helper alone, not the calling test. It stops at the first
      // wrong pixel, so a shifted box does not report thousands of them.
      ASSERT_EQ(ColourAt(image, x, y), BarColour(x, y, b, percent)) << "at " << x << "," << y;
    }
  }
  // This loop and the next walk the ring one pixel outside the frame, corners included, so a frame
  // drawn one pixel too large is caught.
  for (int y = b - 32; y <= b - 11; ++y) {
    EXPECT_EQ(ColourAt(image, 8, y), kGrey) << "left of the frame, y " << y;
    EXPECT_EQ(ColourAt(image, 311, y), kGrey) << "right of the frame, y " << y;
  }
  for (int x = 8; x <= 311; ++x) {
    EXPECT_EQ(ColourAt(image, x, b - 32), kGrey) << "above the frame, x " << x;
    EXPECT_EQ(ColourAt(image, x, b - 11), kGrey) << "below the frame, x " << x;
  }
}

// `places` is what the four cells at x 140, 148, 156, 164 show: a digit, '%'
// or ' ' for a blank cell. Yellow ink shows blue on white, white on blue.
void ExpectCounter(const QImage& image, const QImage& strip, int percent, const std::string& places) {
  const int b = image.height();
  for (int i = 0; i < 4; ++i) {
    const int left = 140 + 8 * i;
    const char c = places[i];
    const int width = c == '%' ? 12 : 8;
    // The strip holds the ten digits side by side, 8 pixels each, and then the percent sign: '4'
    // starts at 32 and '%' at 80. For a blank the sum gives 8 * (32 - 48) = -128, which is never
    // read because `inked` tests for the blank first.
    const int source = c == '%' ? 80 : 8 * (c - '0');
    int ink = 0;
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < width; ++col) {
        const int x = left + col;
        const int y = b - 27 + row;
        const QRgb base = BarColour(x, y, b, percent);
        const bool inked = c != ' ' && ColourAt(strip, source + col, row) == kYellow;
        ink += inked;
        // The counter lies inside the frame, so the base is white or blue here. The result equals
        // yellow XOR base: FFFF00 with FFFFFF gives 0000FF, and with 0000FF gives FFFFFF. Strip
        // pixels of another colour leave the bar as it is.
        const QRgb expected = inked ? (base == kWhite ? kBlue : kWhite) : base;
        ASSERT_EQ(ColourAt(image, x, y), expected)
            << "cell " << i << " ('" << c << "') at " << x << "," << y;
      }
    }
    // Without this count a strip with no yellow in the cell would pass, as every pixel would then
    // be expected to show the bare bar.
    if (c != ' ') {
      EXPECT_GT(ink, 0) << "cell " << i << " shows no glyph";
    }
  }
}

// One percent and what it must show. The bar's end is written out by hand, so the test can hold it
// against the formula 10 + 3 * percent that BarColour uses.
struct ProgressCase {
  int percent;
  const char* places;
  int barEnd;  // first x the bar does not reach
};

// GoogleTest finds this by argument-dependent lookup and uses it in messages; without it a case
// prints as raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.percent << " percent"; }

class ProgressPixels : public ProgressWindowTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressPixels, FrameBarAndCounter) {
  const ProgressCase& c = GetParam();
  ASSERT_EQ(ProgressWindowCallback(ReportStart, 0, 0), 1);
  // At 0 percent no progress report is sent: the start report alone must have drawn the empty bar
  // and "  0%".
  if (c.percent != 0) {
    ASSERT_EQ(ProgressWindowCallback(ReportProgress, c.percent, 0), 1);
  }
  ProgressWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(controller->progressOpen);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->TextLine().toStdString(), "Downloading firmware ...");

  const QImage& image = window->ClientImage();
  ASSERT_EQ(image.size(), window->size());
  EXPECT_EQ(10 + 3 * c.percent, c.barEnd);
  ExpectFrameAndBar(image, c.percent);
  ExpectCounter(image, Strip(), c.percent, c.places);
  EXPECT_TRUE(clock.waits.empty()) << "only the final report holds the window";
}

// The cases place the bar's end differently against the counter at x 140 to 175: at 10 and 136 it
// stops short of it, at 160 it cuts through it, and at 310 it has passed it and touches the
// frame's right edge. 100 is also the one case that fills the first cell.
INSTANTIATE_TEST_SUITE_P(Percents, ProgressPixels,
                         ::testing::Values(ProgressCase{0, "  0%", 10}, ProgressCase{42, " 42%", 136},
                                           ProgressCase{50, " 50%", 160},
                                           ProgressCase{100, "100%", 310}),
                         [](const auto& info) { return "Percent" + std::to_string(info.param.percent); });

// The bar ends at 10 + 150 = 160, in the middle of the cell at 156 to 163 that shows the '0', so
// one glyph has to change colour halfway.
TEST_F(ProgressWindowTest, CounterAtFiftyIsWhiteOnTheBarAndBlueBeyondIt) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportProgress, 50, 0);
  const QImage& image = OpenWindow()->ClientImage();
  const int b = image.height();
  int whiteInk = 0;
  int blueInk = 0;
  for (int y = b - 27; y < b - 17; ++y) {
    for (int x = 140; x < 176; ++x) {
      const QRgb colour = ColourAt(image, x, y);
      // Left of 160 the bar is blue, so white there can only be ink; from 160 on the same holds
      // for blue on the white ground.
      if (x < 160 && colour == kWhite) ++whiteInk;
      if (x >= 160 && colour == kBlue) ++blueInk;
      EXPECT_NE(colour, kYellow) << "yellow never shows at " << x << "," << y;
    }
  }
  EXPECT_GT(whiteInk, 0);
  EXPECT_GT(blueInk, 0);
}

struct FinalCase {
  int32_t kind;
  int percent;
  const char* text;
  const char* places;
};

void PrintTo(const FinalCase& c, std::ostream* out) { *out << "kind " << c.kind << " at " << c.percent << " percent"; }

class FinalReport : public ProgressWindowTest, public ::testing::WithParamInterface<FinalCase> {};

// The final report draws, waits and closes within one call. What it showed is therefore read from
// the clock's copies, and the controller is looked at for the closed state.
TEST_P(FinalReport, HoldsTheOutcomeForOneSecondThenCloses) {
  const FinalCase& c = GetParam();
  ASSERT_EQ(ProgressWindowCallback(ReportStart, 0, 0), 1);
  ASSERT_EQ(ProgressWindowCallback(ReportProgress, c.percent, 0), 1);
  ASSERT_EQ(ProgressWindowCallback(c.kind, c.percent, 0), 1);

  // Comparing the whole list also shows that the earlier start and progress reports did not wait.
  EXPECT_EQ(clock.waits, std::vector<uint32_t>{1000});
  EXPECT_TRUE(clock.heldVisible);
  EXPECT_EQ(clock.heldText, c.text);
  ExpectFrameAndBar(clock.heldImage, c.percent);
  ExpectCounter(clock.heldImage, Strip(), c.percent, c.places);

  EXPECT_EQ(controller->progressWindow, nullptr);
  EXPECT_FALSE(controller->progressOpen);
  // Later reports find no window and draw nothing.
  EXPECT_EQ(ProgressWindowCallback(ReportProgress, 10, 0), 1);
  EXPECT_EQ(controller->progressWindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FinalReport,
                         ::testing::Values(FinalCase{ReportFailed, 48, "Downloading firmware failed.", " 48%"},
                                           FinalCase{ReportDone, 100, "Downloading firmware completed.", "100%"}),
                         [](const auto& info) {
                           return std::string(info.param.kind == ReportDone ? "Done" : "Failed") +
                                  std::to_string(info.param.percent);
                         });

// No progress report comes first, so the final report itself must take the bar from 0 to 48
// percent. 10 + 3 * 48 = 154 is the first white column. Row b - 29 lies inside the frame and above
// the counter, whose ink starts at b - 27.
TEST_F(ProgressWindowTest, FailedAtFortyEightHasABarOf144Pixels) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportFailed, 48, 0);
  const int b = clock.heldImage.height();
  EXPECT_EQ(ColourAt(clock.heldImage, 153, b - 29), kBlue);
  EXPECT_EQ(ColourAt(clock.heldImage, 154, b - 29), kWhite);
  EXPECT_EQ(clock.heldText, "Downloading firmware failed.");
}

TEST_F(ProgressWindowTest, WithoutTheDigitStripThereIsNoCounter) {
  // SetUp has already built a controller with the strip, so it is taken down and built again
  // without it.
  TearDown();
  Start(false);
  ASSERT_FALSE(controller->digitStripLoaded);
  ProgressWindowCallback(ReportStart, 0, 0);
  ASSERT_EQ(ProgressWindowCallback(ReportProgress, 50, 0), 1);
  const QImage& image = OpenWindow()->ClientImage();
  const int b = image.height();
  ExpectFrameAndBar(image, 50);
  for (int y = b - 27; y < b - 17; ++y) {
    // These are the cells ExpectFrameAndBar skips; with no strip they must show the bare bar.
    for (int x = 140; x < 176; ++x) ASSERT_EQ(ColourAt(image, x, y), BarColour(x, y, b, 50)) << x << "," << y;
  }
  EXPECT_EQ(OpenWindow()->TextLine().toStdString(), "Downloading firmware ...");
}

TEST_F(ProgressWindowTest, OtherKindsDrawNothingAndNeverStopTheDownload) {
  for (int32_t kind : {7, -1}) {
    EXPECT_EQ(ProgressWindowCallback(kind, 30, 0), 1) << "kind " << kind << " with no window";
    EXPECT_EQ(controller->progressWindow, nullptr);
  }
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportProgress, 20, 0);
  ProgressWindow* window = OpenWindow();
  // A deep copy, so later drawing in the window's picture cannot change what it is compared with.
  const QImage before = window->ClientImage().copy();
  for (int32_t kind : {7, -1}) {
    // 80 differs from the 20 on screen, so a report of this kind that drew anything would change
    // the picture.
    EXPECT_EQ(ProgressWindowCallback(kind, 80, 0), 1) << "kind " << kind;
    EXPECT_EQ(OpenWindow(), window) << "kind " << kind << " closed the window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ClientImage(), before) << "kind " << kind << " drew";
    EXPECT_EQ(window->TextLine().toStdString(), "Downloading firmware ...");
  }
  EXPECT_TRUE(clock.waits.empty());
}

// The percent given to the checks is that of the bar, which stays at 0. The counter still shows
// the 5, and the place of the minus sign stays blank.
TEST_F(ProgressWindowTest, NegativePercentDrawsNoBarAndNoCellForTheMinus) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportProgress, -5, 0);
  const QImage& image = OpenWindow()->ClientImage();
  ExpectFrameAndBar(image, 0);
  ExpectCounter(image, Strip(), 0, "  5%");
}

TEST_F(ProgressWindowTest, TextLineCanStayUnchanged) {
  ProgressWindowCallback(ReportStart, 0, 0);
  // A null text keeps the line as it was, while bar and counter still move to the new percent.
  OpenWindow()->ShowProgress(ReportProgress, 30, nullptr);
  EXPECT_EQ(OpenWindow()->TextLine().toStdString(), "Downloading firmware ...");
  ExpectCounter(OpenWindow()->ClientImage(), Strip(), 30, " 30%");
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  // The filter sees an event before the widget does and returns false, so the widget still paints.
  // Qt drops the link when either object goes, so the counter may outlive a window closed by a
  // final report.
  explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The window shows each percent as it is reached, before the report returns
// (no event loop runs until the link's next wait); a report that would show
// the same pixels again paints nothing.
TEST_F(ProgressWindowTest, AReportPaintsBeforeItReturnsExactlyWhenWhatItShowsChanges) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  // As the link's first wait would: the window system shows the window.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ASSERT_NE(window->windowHandle(), nullptr);
  // Qt sends paint events only to an exposed window; otherwise the steps that expect a paint would
  // fail for a reason of their own.
  ASSERT_TRUE(window->windowHandle()->isExposed());
  PaintCounter windowPaints(window);
  // The line is a child widget with paint events of its own, so it is counted apart from the
  // window.
  PaintCounter linePaints(window->GetDlgItem(res::kIdMessage));
  struct Step {
    int percent;
    bool paints;
  };
  // The start report has already shown 0, so the first step paints nothing. The last one goes back
  // from 3 to 2 and must paint: what counts is the percent shown last, not the highest reached.
  const Step steps[] = {{0, false}, {1, true}, {2, true}, {2, false}, {2, false}, {3, true}, {2, true}};
  for (const Step& step : steps) {
    const int windowBefore = windowPaints.paints;
    const int lineBefore = linePaints.paints;
    EXPECT_EQ(ProgressWindowCallback(ReportProgress, step.percent, 0), 1);
    // Asks for more paints rather than exactly one, since Qt may paint a widget more than once for
    // a report.
    EXPECT_EQ(windowPaints.paints > windowBefore, step.paints) << "at " << step.percent << " percent";
    EXPECT_EQ(linePaints.paints > lineBefore, step.paints) << "at " << step.percent << " percent";
    ExpectCounter(window->ClientImage(), Strip(), step.percent, "  " + std::to_string(step.percent) + "%");
  }
  // The final report always draws, also at a percent already shown.
  ProgressWindowCallback(ReportProgress, 100, 0);
  const int windowBefore = windowPaints.paints;
  ProgressWindowCallback(ReportDone, 100, 0);
  EXPECT_GT(windowPaints.paints, windowBefore);
  EXPECT_EQ(clock.heldText, "Downloading firmware completed.");
}

// A new window after a finished download draws its first percent even when
// the last window ended on the same one.
TEST_F(ProgressWindowTest, ANewWindowDrawsWhatTheOldOneLastShowed) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportProgress, 40, 0);
  ProgressWindowCallback(ReportFailed, 40, 0);
  // If the percent last shown outlived the first window, the next report of 40 would be taken for
  // a repeat and the new window would stay at 0.
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportProgress, 40, 0);
  ASSERT_NE(OpenWindow(), nullptr);
  ExpectFrameAndBar(OpenWindow()->ClientImage(), 40);
  ExpectCounter(OpenWindow()->ClientImage(), Strip(), 40, " 40%");
}

// The text line as a label of its own, with the same text, font and layout,
// would look over what the window draws under it.
QImage PlainLine(ProgressWindow& window, const QString& text) {
  auto* line = qobject_cast<QLabel*>(window.GetDlgItem(res::kIdMessage));
  QLabel plain(text);
  plain.setTextFormat(line->textFormat());
  plain.setWordWrap(line->wordWrap());
  plain.setAlignment(line->alignment());
  plain.setFont(line->font());
  plain.setPalette(line->palette());
  plain.resize(line->size());
  QPixmap pixmap(line->size());
  {
    // The inner block ends this painter before render() paints on the same pixmap, which can have
    // one active painter at a time. The line's geometry picks the part of the client image that
    // lies under it.
    QPainter under(&pixmap);
    under.drawImage(QPoint(0, 0), window.ClientImage(), line->geometry());
  }
  // Empty flags leave out the label's window background, which by default would cover the picture
  // drawn just before.
  plain.render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ShownLine(ProgressWindow& window) {
  const QRect area = window.GetDlgItem(res::kIdMessage)->geometry();
  // grab() paints the window and its children together, so this is the line as it appears over the
  // window's picture.
  return window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(ProgressWindowTest, TextLineLooksTheSameReportAfterReportAndFollowsANewText) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  // Taken once, before any progress, and used for each percent: bar and counter must never reach
  // into the line's area.
  const QImage expected = PlainLine(*window, QStringLiteral("Downloading firmware ..."));
  for (int percent : {1, 2, 60}) {
    ProgressWindowCallback(ReportProgress, percent, 0);
    // A line that painted over its old pixels without restoring what lies beneath would drift away
    // from this picture from report to report.
    EXPECT_EQ(ShownLine(*window), expected) << "at " << percent << " percent";
  }
  window->ShowProgress(ReportProgress, 61, "Downloading firmware failed.");
  EXPECT_EQ(ShownLine(*window), PlainLine(*window, QStringLiteral("Downloading firmware failed.")));
  // Shows that the two texts do look different, so the equal pictures above are not merely two
  // empty ones.
  EXPECT_NE(ShownLine(*window), expected);
}

TEST_F(ProgressWindowTest, WindowFollowsItsTemplateAndIsCentred) {
  // Set before the start report, which places the window as it opens. The centre is 1001 / 2 = 500
  // and 801 / 2 = 400, rounded down.
  controller->viewRect = {0, 0, 1001, 801};
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindow* window = OpenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Norvo JT605 Zoom Camera Update Software");
  EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(window->isModal());

  // The sizes are worked out from the window's own font, so the test holds whichever font the
  // machine provides.
  const DialogBaseUnits units = BaseUnitsOf(window->font());
  EXPECT_EQ(window->width(), DialogUnitsToPixelsX(units, 213));
  EXPECT_EQ(window->height(), DialogUnitsToPixelsY(units, 42));
  EXPECT_GE(window->width(), 311) << "the bar needs 311 pixels";
  EXPECT_GE(window->height(), 31);

  QWidget* line = window->GetDlgItem(100);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->geometry(), DialogRectToPixels(units, 18, 6, 178, 10));

  // The whole frame is centred, with any title bar and borders, not just the client area.
  const QRect frame = window->frameGeometry();
  EXPECT_EQ(frame.left(), 500 - frame.width() / 2);
  EXPECT_EQ(frame.top(), 400 - frame.height() / 2);
}

TEST_F(ProgressWindowTest, ASecondStartReplacesTheOpenWindow) {
  ProgressWindowCallback(ReportStart, 0, 0);
  ProgressWindowCallback(ReportStart, 0, 0);
  ASSERT_NE(OpenWindow(), nullptr);
  // A single final report must leave nothing open, although two windows were started.
  ProgressWindowCallback(ReportDone, 100, 0);
  EXPECT_EQ(controller->progressWindow, nullptr);
  EXPECT_FALSE(controller->progressOpen);
}

}  // namespace
