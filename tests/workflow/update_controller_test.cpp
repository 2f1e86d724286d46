// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/update_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs UpdateController against small doubles for its status strip, dialog and picture source,
// each of which records what the controller did to it. The tests set the controller's public
// fields, make a call and compare the record, so the order of steps is checked as well as the
// result. Tests that do not look at pictures pass nullptr as the picture source.
class CountingStrip : public StatusView {
 public:
  explicit CountingStrip(const UpdateController& controller) : controller(controller) {}
  // Copies the text at the moment of the repaint: a SetStatus that refreshed before storing the
  // new text would leave "old" in the list.
  void Refresh() override { seen.push_back(controller.statusText); }
  const UpdateController& controller;
  std::vector<std::string> seen;
};

struct StatusCase {
  const char* name;
  int16_t state;
  bool infoValid;
  std::string id;
  std::string version;  // four characters
  std::string text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class SetStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SetStatusTest, BuildsTheTextAndRepaints) {
  const StatusCase& c = GetParam();
  UpdateController controller(nullptr);
  CountingStrip strip(controller);
  controller.statusStrip = &strip;
  controller.cameraInfoValid = c.infoValid;
  // At most 32 bytes of the id are copied, without a terminating zero; a shorter id is ended by
  // the zeros a new controller holds.
  std::memcpy(controller.cameraId, c.id.data(), std::min<size_t>(c.id.size(), 32));
  // Four bytes are read whatever the case holds, so a shorter version string in the table would be
  // read past its end.
  std::memcpy(controller.cameraVersion, c.version.data(), 4);
  // A text to overwrite: the cases that expect "" would otherwise pass even if SetStatus did
  // nothing.
  controller.statusText = "old";

  controller.SetStatus(c.state);
  EXPECT_EQ(controller.statusText, c.text);
  // The strip repainted once, with the new text already in place.
  EXPECT_EQ(strip.seen, std::vector<std::string>{c.text});
}

// The version loses its first character and gets a dot after the second: "0105" becomes "1.05".
// "0:00" giving ":.00" shows that the characters are passed on and not parsed as digits. An empty
// id becomes "---" with four spaces after it, where a real id has five.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetStatusTest,
    ::testing::Values(
        StatusCase{"SelectPort", 0, false, "", "0000", "Select the communication port. "},
        StatusCase{"Searching", 1, true, "", "0000",
                   "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ..."},
        StatusCase{"CameraInfo", 2, true, "JT605 ZOOM", "0105",
                   "Camera ID: JT605 ZOOM     Firmware Version: 1.05"},
        StatusCase{"CameraInfoNoId", 2, true, "", "012F", "Camera ID: ---    Firmware Version: 1.2F"},
        StatusCase{"CameraInfoFullId", 2, true, std::string(32, 'X'), "0:00",
                   "Camera ID: " + std::string(32, 'X') + "     Firmware Version: :.00"},
        StatusCase{"CameraInfoBeforeRead", 2, false, "JT605", "0105", ""},
        StatusCase{"Blank", 3, true, "JT605", "0105", ""},
        StatusCase{"Unknown", 5, true, "JT605", "0105", ""},
        StatusCase{"Negative", -1, true, "JT605", "0105", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The strip pointer is null in a new controller, so SetStatus has to store the text without
// repainting.
TEST(SetStatus, WithoutStripStillStoresTheText) {
  UpdateController controller(nullptr);
  controller.SetStatus(StatusSearching);
  EXPECT_EQ(controller.statusText, "Searching for Norvo Lumiscape Prism JT605 Zoom Camera ...");
}

class Box : public PlaceableWindow {
 public:
  // Starts away from the origin, so that a move to 0, 0 is a visible change.
  Box(int32_t w, int32_t h) : rect{500, 500, 500 + w, 500 + h} {}
  Rect OuterRect() const override { return rect; }
  void MoveTo(int32_t x, int32_t y) override {
    // The new Rect is built in full before it is assigned, so Width() and Height() still measure
    // the old one and the size is kept.
    rect = Rect{x, y, x + rect.Width(), y + rect.Height()};
    ++moves;
  }
  Rect rect;
  int moves = 0;
};

struct CenterCase {
  const char* name;
  Rect view;
  int32_t w, h;
  int32_t x, y;
};

void PrintTo(const CenterCase& c, std::ostream* os) { *os << c.name; }

class CenterDialogTest : public ::testing::TestWithParam<CenterCase> {};

TEST_P(CenterDialogTest, PlacesInTheMiddleOfTheViewSize) {
  const CenterCase& c = GetParam();
  UpdateController controller(nullptr);
  controller.viewRect = c.view;
  Box box(c.w, c.h);
  controller.CenterDialog(&box);
  EXPECT_EQ(box.moves, 1);
  EXPECT_EQ(box.rect.left, c.x);
  EXPECT_EQ(box.rect.top, c.y);
  EXPECT_EQ(box.rect.Width(), c.w);
  EXPECT_EQ(box.rect.Height(), c.h);
}

// Each coordinate is half of the view size minus the box size, and 0 when the box is larger: (801
// - 301) / 2 = 250, while 200 - 301 gives 0. The view's own offset is not added: 100 to 901 is
// also 801 wide and gives the same 250.
INSTANTIATE_TEST_SUITE_P(
    Cases, CenterDialogTest,
    ::testing::Values(CenterCase{"OddSizes", {0, 0, 801, 601}, 301, 201, 250, 200},
                      CenterCase{"ViewOffsetIgnored", {100, 50, 901, 651}, 301, 201, 250, 200},
                      CenterCase{"WiderThanView", {0, 0, 200, 600}, 301, 100, 0, 250},
                      CenterCase{"TallerThanView", {0, 0, 800, 100}, 100, 301, 350, 0},
                      CenterCase{"EmptyView", {0, 0, 0, 0}, 10, 10, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CenterDialog, NullWindowChangesNothing) {
  UpdateController controller(nullptr);
  // 800 by 600, so the 200 by 100 box below belongs at (800 - 200) / 2 = 300 and (600 - 100) / 2 =
  // 250.
  controller.viewRect = {10, 20, 810, 620};
  // A window that has not been made yet is not placed; the next real one is.
  controller.CenterDialog(nullptr);
  Box box(200, 100);
  controller.CenterDialog(&box);
  EXPECT_EQ(box.moves, 1);
  EXPECT_EQ(box.rect.left, 300);
  EXPECT_EQ(box.rect.top, 250);
}

// Records the order in which pictures come and go.
class Log {
 public:
  std::vector<std::string> events;
};

class TracedPicture : public Picture {
 public:
  // Keeps a reference to the log and writes to it again when destroyed, so the log must outlive
  // the picture.
  TracedPicture(Log& log, int id) : log(log), id(id) { log.events.push_back("load " + std::to_string(id)); }
  ~TracedPicture() override { log.events.push_back("free " + std::to_string(id)); }
  Log& log;
  int id;
};

class Pictures : public PictureSource {
 public:
  Pictures(Log& log, bool digits, bool background) : log(log), digits(digits), background(background) {}
  std::unique_ptr<Picture> LoadPicture(int id) override {
    // Any id other than the digit strip's is answered by the background flag.
    const bool have = id == kDigitStripId ? digits : background;
    if (!have) {
      log.events.push_back("missing " + std::to_string(id));
      return nullptr;
    }
    return std::make_unique<TracedPicture>(log, id);
  }
  Log& log;
  bool digits, background;
};

struct PictureCase {
  const char* name;
  bool digits, background;
  std::vector<std::string> events;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PicturesTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PicturesTest, LoadsDigitsFirstAndFreesThemFirst) {
  const PictureCase& c = GetParam();
  Log log;
  Pictures source(log, c.digits, c.background);
  {
    // The inner block destroys the controller before the events are compared, so the "free"
    // entries are in the log by then.
    UpdateController controller(&source);
    EXPECT_EQ(controller.digitStripLoaded, c.digits);
    EXPECT_NE(controller.digitStrip, nullptr);  // present either way
    EXPECT_EQ(controller.backgroundPicture != nullptr, c.background);
    EXPECT_FALSE(controller.progressOpen);
    EXPECT_EQ(controller.progressWindow, nullptr);
    EXPECT_EQ(controller.statusStrip, nullptr);
    EXPECT_FALSE(controller.cameraInfoValid);
    EXPECT_TRUE(controller.statusText.empty());
    EXPECT_EQ(controller.viewRect.Width(), 0);
    for (char byte : controller.cameraId) EXPECT_EQ(byte, 0);
    // Parts the events of construction from those of destruction.
    log.events.push_back("--");
  }
  EXPECT_EQ(log.events, c.events);
}

// One missing picture does not stop the other from being asked for, and a picture that was not
// loaded leaves no "free" entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicturesTest,
    ::testing::Values(
        PictureCase{"Both", true, true, {"load 135", "load 109", "--", "free 135", "free 109"}},
        PictureCase{"NoDigits", false, true, {"missing 135", "load 109", "--", "free 109"}},
        PictureCase{"NoBackground", true, false, {"load 135", "missing 109", "--", "free 135"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadWord, HighByteFirst) {
  UpdateController controller(nullptr);
  // The low byte is above 0x7F, so reading it as a signed value would spoil the high byte.
  const uint8_t bytes[] = {0x12, 0xF4};
  EXPECT_EQ(controller.ReadWord(bytes), 0x12F4);
}

TEST(SetFileVersion, CopiesUnchanged) {
  UpdateController controller(nullptr);
  const uint8_t bytes[] = {'9', '1', '0', 'f'};
  controller.SetFileVersion(bytes);
  // Compared by length, since four bytes are copied and no terminating zero is promised.
  EXPECT_EQ(std::string(controller.fileVersion, 4), "910f");
}

}  // namespace
