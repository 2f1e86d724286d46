// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>

// Small interfaces through which the update workflow reaches windows it does
// not know: the front ends (desktop, terminal, tests) implement them.

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// A window that the controller can place (dialogs, the progress window).
class PlaceableWindow {
 public:
  virtual ~PlaceableWindow() = default;
  // Outer rectangle in screen coordinates.
  virtual Rect OuterRect() const = 0;
  // Moves to (x, y) in screen coordinates, keeps the size, repaints at once.
  virtual void MoveTo(int32_t x, int32_t y) = 0;
};

// The window that shows the status text.
class StatusView {
 public:
  virtual ~StatusView() = default;
  // Repaint now from UpdateController::statusText.
  virtual void Refresh() = 0;
};

// The window that shows a running download.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // text == nullptr leaves the text line unchanged.
  virtual void ShowProgress(int32_t kind, int16_t percent, const char* text) = 0;
  virtual void CloseProgress() = 0;
};

// A picture held by the controller for the windows that draw it.
class Picture {
 public:
  virtual ~Picture() = default;
};

// Loads the pictures by resource number (109 background, 135 digit strip).
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // Null when the picture cannot be loaded.
  virtual std::unique_ptr<Picture> LoadPicture(int id) = 0;
};

inline constexpr int kBackgroundPictureId = 109;
inline constexpr int kDigitStripId = 135;
