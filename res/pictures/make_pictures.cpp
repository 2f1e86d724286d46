// SPDX-License-Identifier: GPL-2.0-or-later
// Paints the program's pictures and writes them as files plus a C++ source
// that builds them into the binary. Everything comes from code, so every
// build makes the same bytes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "res/pictures/artwork.h"
#include "res/pictures/image_files.h"
#include "res/pictures/pixel_fonts.h"

namespace {

void CheckGlyph(const Glyph& glyph, size_t width, size_t height, const std::string& what) {
  if (glyph.size() != height) throw std::runtime_error(what + ": wrong row count");
  for (auto row : glyph) {
    if (row.size() != width) throw std::runtime_error(what + ": expected width " +
                                                      std::to_string(width) + ", got " +
                                                      std::to_string(row.size()));
  }
}

void CheckFonts() {
  for (int d = 0; d < 10; ++d) {
    CheckGlyph(CounterDigit(d), kCounterDigitWidth, kCounterCellHeight, "digit " + std::to_string(d));
  }
  CheckGlyph(CounterPercent(), kCounterPercentWidth, kCounterCellHeight, "percent sign");
  for (char c : std::string("ACDEFIJMNOPRSTUVWZ056 ")) {
    const Glyph* g = TitleGlyph(c);
    if (!g) throw std::runtime_error(std::string("title font lacks '") + c + "'");
    CheckGlyph(*g, kTitleGlyphWidth, kTitleGlyphHeight, std::string("title glyph ") + c);
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Identifier(const std::string& name) {
  std::string id = "k";
  for (char c : name) id += (c == '.') ? '_' : c;
  return id;
}

void WriteSource(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& files) {
  std::ofstream out(path);
  out << "// Made by make_pictures; do not edit.\n"
         "#include \"res/pictures/embedded_pictures.h\"\n\nnamespace {\n";
  for (const auto& [name, bytes] : files) {
    out << "\nconst uint8_t " << Identifier(name) << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 16 == 0) out << "\n   ";
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02x,", bytes[i]);
      out << hex;
    }
    out << "\n};\n";
  }
  out << "\n}  // namespace\n\nstd::span<const uint8_t> FindEmbeddedPicture(std::string_view name) {\n";
  for (const auto& [name, bytes] : files) {
    out << "  if (name == \"" << name << "\") return " << Identifier(name) << ";\n";
  }
  out << "  return {};\n}\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_pictures OUTPUT_DIRECTORY\n";
    return 2;
  }
  try {
    CheckFonts();
    const std::string dir = argv[1];
    const Raster icon = PaintIcon();
    IndexedImage icon16 = Reduce(icon, SixteenColours(), false);
    IndexedImage icon256 = Reduce(icon, TwoFiftySixColours(), false);
    for (auto* image : {&icon16, &icon256}) {
      for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x)
          if (icon.AlphaAt(x, y) < 128) image->indices[static_cast<size_t>(y) * icon.Width() + x] = 0;
    }
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"background.bmp", BmpFile(Reduce(PaintBackground(), TwoFiftySixColours(), true), 8)},
        {"digits.bmp", BmpFile(PaintDigitStrip(), 4)},
        {"jt605fw.ico", IcoFile({icon16, icon256}, {4, 8}, icon)},
        {"jt605fw.png", PngFile(icon)},
    };
    for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
    // The desktop's icon theme: the same drawing at each size and as SVG.
    for (int size : kThemeIconSizes) {
      WriteFile(dir + "/jt605fw-" + std::to_string(size) + ".png", PngFile(PaintIcon(size)));
    }
    const std::string svg = DrawingSvg(IconDrawing(kIconSize), kIconSize);
    WriteFile(dir + "/jt605fw.svg", Bytes(svg.begin(), svg.end()));
    WriteSource(dir + "/embedded_pictures_data.cpp", files);
  } catch (const std::exception& e) {
    std::cerr << "make_pictures: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
