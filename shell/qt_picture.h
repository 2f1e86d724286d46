// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QIcon>
#include <QImage>
#include <memory>

#include "workflow/ui_types.h"

// A picture of the program's resources as the desktop draws it.
class QtPicture : public Picture {
 public:
  explicit QtPicture(QImage image) : image(std::move(image)) {}
  const QImage& Image() const { return image; }

 private:
  QImage image;
};

// The pictures built into the program: 109 the background, 135 the digit
// strip. Any other id, or a picture that does not decode, gives null.
class QtPictureSource : public PictureSource {
 public:
  std::unique_ptr<Picture> LoadPicture(int id) override;

  // The program icon (32x32), empty when it is missing.
  static QIcon LoadIcon();
};

// The image of a picture the controller holds; null when `picture` is null or
// not one of ours.
const QImage* PictureImage(const Picture* picture);
