// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/qt_picture.h"

#include <QPixmap>

#include "res/pictures/embedded_pictures.h"

namespace {

// An unknown name gives a null image, just as undecodable bytes do, so callers need only test
// isNull().
QImage DecodeEmbedded(const char* name, const char* format) {
  const auto bytes = FindEmbeddedPicture(name);
  if (bytes.empty()) return {};
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), format);
}

}  // namespace

std::unique_ptr<Picture> QtPictureSource::LoadPicture(int id) {
  const char* name = nullptr;
  if (id == kBackgroundPictureId) name = "background.bmp";
  if (id == kDigitStripId) name = "digits.bmp";
  if (!name) return nullptr;
  QImage image = DecodeEmbedded(name, "BMP");
  if (image.isNull()) return nullptr;
  return std::make_unique<QtPicture>(std::move(image));
}

QIcon QtPictureSource::LoadIcon() {
  QIcon icon;
  const QImage png = DecodeEmbedded("jt605fw.png", "PNG");
  // Without this test a missing PNG would put a null pixmap into the icon.
  if (!png.isNull()) icon.addPixmap(QPixmap::fromImage(png));
  return icon;
}

// dynamic_cast gives null for a null pointer as well as for another Picture type, so one test
// covers both. The result points into the picture and must not outlive it.
const QImage* PictureImage(const Picture* picture) {
  const auto* ours = dynamic_cast<const QtPicture*>(picture);
  return ours ? &ours->Image() : nullptr;
}
