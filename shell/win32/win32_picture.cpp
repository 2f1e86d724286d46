// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/win32_picture.h"

// Loads the program's two bitmaps from its resources, each owned by a picture object that deletes
// it at its end.
Win32Picture::~Win32Picture() {
  if (bitmap != nullptr) DeleteObject(bitmap);
}

std::unique_ptr<Picture> Win32PictureSource::LoadPicture(int id) {
  if (id != kBackgroundPictureId && id != kDigitStripId) return nullptr;
  // Width and height 0 without LR_DEFAULTSIZE keep the resource's own size.
  const HANDLE image =
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (image == nullptr) return nullptr;
  return std::make_unique<Win32Picture>(static_cast<HBITMAP>(image));
}

HBITMAP PictureBitmap(const Picture* picture) {
  // The cast gives null for a null picture as well as for another class.
  const auto* ours = dynamic_cast<const Win32Picture*>(picture);
  return ours != nullptr ? ours->Bitmap() : nullptr;
}
