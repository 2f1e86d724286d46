// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/dialog_font.h"

#include <string>

#include "shell/win32/win32_text.h"

// Makes a template's font and measures dialog base units with it, taking the height from the text
// metrics and the width from the extent of a sample text.
HFONT CreateTemplateFont(int points, const char* family) {
  LOGFONTW font{};
  // Negative: the character height, as a point size gives it.
  font.lfHeight = -PointsToPixels(points);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const std::wstring face = Widen(family);
  // Stops one short of the array, so the zeroed last element still ends a long name.
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

DialogBaseUnits BaseUnitsOf(HDC dc, HFONT font) {
  const HGDIOBJ kept = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE sample{};
  const std::wstring text = Widen(kBaseUnitSample);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sample);
  // The earlier font goes back because a font must not be deleted while it is selected in a device
  // context.
  SelectObject(dc, kept);
  return BaseUnitsFromMetrics(sample.cx, metrics.tmHeight);
}
