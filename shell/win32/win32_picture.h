// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include <memory>

#include "workflow/ui_types.h"

// A bitmap resource of the program, owned.
class Win32Picture : public Picture {
 public:
  explicit Win32Picture(HBITMAP bitmap) : bitmap(bitmap) {}
  ~Win32Picture() override;
  Win32Picture(const Win32Picture&) = delete;
  Win32Picture& operator=(const Win32Picture&) = delete;
  HBITMAP Bitmap() const { return bitmap; }

 private:
  HBITMAP bitmap;
};

// The bitmaps built into the .exe: 109 the background, 135 the digit strip,
// as device-independent bitmaps so their pixels stay the generator's.
class Win32PictureSource : public PictureSource {
 public:
  std::unique_ptr<Picture> LoadPicture(int id) override;
};

// The bitmap of a picture the controller holds; null when `picture` is null
// or not one of ours.
HBITMAP PictureBitmap(const Picture* picture);
