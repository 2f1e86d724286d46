// SPDX-License-Identifier: GPL-2.0-or-later
#include "res/pictures/drawing.h"

#include <cmath>
#include <cstdio>

// Builds the parts of a drawing and turns them into pixels or into SVG text. Box and Oval set the
// geometry, one of the fill functions then sets the paint, and the finished list goes to
// PaintDrawing or DrawingSvg. Both outputs read the same fields, so a new shape or fill has to be
// handled in ShapeOf or PaintOf and in DrawingSvg alike, or the two pictures drift apart.
DrawingPart Box(double left, double top, double right, double bottom, double radius) {
  DrawingPart p;
  p.shape = DrawingPart::Shape::kBox;
  p.a = left, p.b = top, p.c = right, p.d = bottom, p.radius = radius;
  return p;
}

DrawingPart Oval(double cx, double cy, double rx, double ry) {
  DrawingPart p;
  p.shape = DrawingPart::Shape::kEllipse;
  p.a = cx, p.b = cy, p.c = rx, p.d = ry;
  return p;
}

DrawingPart& SolidFill(DrawingPart& part, Rgb c) {
  part.fill = DrawingPart::Fill::kSolid;
  part.from = c;
  return part;
}

// The gradient's ends are canvas positions, independent of the shape's own top and bottom, so
// several shapes can share one run of colour. They must differ, since PaintOf divides by their
// distance.
DrawingPart& VerticalFill(DrawingPart& part, Rgb top, Rgb bottom, double y0, double y1) {
  part.fill = DrawingPart::Fill::kVertical;
  part.from = top, part.to = bottom, part.g0 = y0, part.g1 = y1;
  return part;
}

DrawingPart& RadialFill(DrawingPart& part, Rgb centre, Rgb edge, double cx, double cy, double r) {
  part.fill = DrawingPart::Fill::kRadial;
  part.from = centre, part.to = edge, part.g0 = cx, part.g1 = cy, part.g2 = r;
  return part;
}

namespace {

Raster::Shape ShapeOf(const DrawingPart& p) {
  return p.shape == DrawingPart::Shape::kBox ? RoundedBox(p.a, p.b, p.c, p.d, p.radius)
                                             : Ellipse(p.a, p.b, p.c, p.d);
}

Raster::Paint PaintOf(const DrawingPart& p) {
  switch (p.fill) {
    case DrawingPart::Fill::kVertical:
      // The lambda captures the whole part by value, so the paint stays usable after the part it
      // was made from is gone.
      return [=](double, double y) { return Mix(p.from, p.to, (y - p.g0) / (p.g1 - p.g0)); };
    case DrawingPart::Fill::kRadial:
      return [=](double x, double y) { return Mix(p.from, p.to, std::hypot(x - p.g0, y - p.g1) / p.g2); };
    case DrawingPart::Fill::kSolid:
      break;
  }
  return Solid(p.from);
}

std::string Number(double v) {
  char text[32];
  // Four significant digits keep the file short: 8.5 stays 8.5 and 123.456 becomes 123.5.
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string Colour(Rgb c) {
  // Room for the #, six hex digits and the NUL: {8, 12, 40} gives #080c28.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

void PaintDrawing(Raster& canvas, const Drawing& drawing, int left, int top, int right, int bottom) {
  for (const DrawingPart& part : drawing) canvas.Fill(left, top, right, bottom, ShapeOf(part), PaintOf(part));
}

std::string DrawingSvg(const Drawing& drawing, int size) {
  std::string defs;
  std::string body;
  int gradients = 0;
  for (const DrawingPart& p : drawing) {
    std::string fill = Colour(p.from);
    if (p.fill != DrawingPart::Fill::kSolid) {
      // The counter makes each gradient's id unique within the document, since the shape refers to
      // its gradient by that id.
      const std::string id = "g" + std::to_string(++gradients);
      const std::string stops = "<stop offset=\"0\" stop-color=\"" + Colour(p.from) +
                                "\"/><stop offset=\"1\" stop-color=\"" + Colour(p.to) + "\"/>";
      if (p.fill == DrawingPart::Fill::kVertical) {
        // With userSpaceOnUse the gradient's numbers are canvas coordinates, as they are in
        // PaintOf. The default would measure them relative to the shape's bounding box.
        defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
                Number(p.g0) + "\" x2=\"0\" y2=\"" + Number(p.g1) + "\">" + stops + "</linearGradient>\n";
      } else {
        defs += "    <radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Number(p.g0) +
                "\" cy=\"" + Number(p.g1) + "\" r=\"" + Number(p.g2) + "\">" + stops + "</radialGradient>\n";
      }
      fill = "url(#" + id + ")";
    }
    if (p.shape == DrawingPart::Shape::kBox) {
      // SVG wants a width and height where the part holds right and bottom: a box from (6, 5) to
      // (14, 10) becomes x 6, y 5, width 8, height 5.
      body += "  <rect x=\"" + Number(p.a) + "\" y=\"" + Number(p.b) + "\" width=\"" + Number(p.c - p.a) +
              "\" height=\"" + Number(p.d - p.b) + "\" rx=\"" + Number(p.radius) + "\" fill=\"" + fill + "\"/>\n";
    } else {
      body += "  <ellipse cx=\"" + Number(p.a) + "\" cy=\"" + Number(p.b) + "\" rx=\"" + Number(p.c) + "\" ry=\"" +
              Number(p.d) + "\" fill=\"" + fill + "\"/>\n";
    }
  }
  const std::string s = std::to_string(size);
  // The viewBox equals the canvas, so one unit is one pixel and nothing is rescaled: the drawing
  // must have been made for this same size.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\" viewBox=\"0 0 " + s +
         " " + s + "\">\n  <defs>\n" + defs + "  </defs>\n" + body + "</svg>\n";
}
