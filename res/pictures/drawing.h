// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <vector>

#include "res/pictures/raster.h"

// A picture as a list of filled shapes, painted in order. The same list is
// painted on a Raster at any size and written as an SVG, so the scalable
// icon and the pixel icons are one drawing.
struct DrawingPart {
  enum class Shape { kBox, kEllipse };
  enum class Fill { kSolid, kVertical, kRadial };
  Shape shape = Shape::kBox;
  // Box: left, top, right, bottom and corner radius. Ellipse: centre x, y
  // and radii x, y (`radius` unused).
  double a = 0, b = 0, c = 0, d = 0, radius = 0;
  Fill fill = Fill::kSolid;
  // Solid: `from`. Vertical: `from` at y = g0 to `to` at y = g1. Radial:
  // `from` at the centre (g0, g1) to `to` at distance g2.
  Rgb from, to;
  double g0 = 0, g1 = 0, g2 = 0;
};
using Drawing = std::vector<DrawingPart>;

DrawingPart Box(double left, double top, double right, double bottom, double radius);
DrawingPart Oval(double cx, double cy, double rx, double ry);
DrawingPart& SolidFill(DrawingPart& part, Rgb c);
DrawingPart& VerticalFill(DrawingPart& part, Rgb top, Rgb bottom, double y0, double y1);
DrawingPart& RadialFill(DrawingPart& part, Rgb centre, Rgb edge, double cx, double cy, double r);

// Paints every part within the box (left, top)-(right, bottom).
void PaintDrawing(Raster& canvas, const Drawing& drawing, int left, int top, int right, int bottom);
// A standalone SVG document of the drawing on a `size` x `size` canvas.
std::string DrawingSvg(const Drawing& drawing, int size);
