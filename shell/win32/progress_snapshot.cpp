// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/progress_snapshot.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "shell/win32/progress_painter.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/win32_picture.h"
#include "workflow/ui_types.h"

namespace {

// Renders the progress window at fixed percentages into BMP files without showing a window.
// WriteProgressSnapshots takes the client size from a hidden dialog, loads the digit strip, and
// has PaintProgress draw each picture on one 32-bit memory canvas, whose pixels WriteBmp stores.
// Without a size, strip or canvas the run ends at once; a single failed picture is reported, the
// others still follow, and the result is 1.
constexpr int kPercents[] = {0, 42, 50, 100};

// The client size of template 108 as the dialog manager makes it; never
// shown (a window that was on screen can take seconds to go under Wine).
SIZE ProgressClientSize() {
  // A size of zero tells the caller that the dialog could not be made.
  SIZE size{0, 0};
  const res::DialogTemplate* shown = res::FindDialogTemplate(res::kProgressDialog);
  if (shown == nullptr) return size;
  // A copy, so that the shared template keeps its own visible flag.
  res::DialogTemplate hidden = *shown;
  hidden.visible = false;
  TemplateDialog dialog(hidden);
  if (!dialog.Create(nullptr)) return size;
  RECT r{};
  GetClientRect(dialog.Handle(), &r);
  size.cx = r.right;
  size.cy = r.bottom;
  return size;
}

bool WriteBmp(const std::wstring& path, const uint32_t* pixels, int width, int height) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = -height;  // rows from the top
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  // Four bytes a pixel make each row a multiple of four, as BMP requires, so no padding is needed:
  // 200 by 50 pixels give 40000 bytes.
  const DWORD imageBytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers directly, 14 + 40 = 54 bytes in, as 32-bit BI_RGB needs no
  // colour table.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + imageBytes;
  // The deleter closes the file on every return path once it is open.
  std::unique_ptr<FILE, int (*)(FILE*)> out(_wfopen(path.c_str(), L"wb"), fclose);
  if (!out) return false;
  return fwrite(&file, sizeof file, 1, out.get()) == 1 && fwrite(&info, sizeof info, 1, out.get()) == 1 &&
         fwrite(pixels, 1, imageBytes, out.get()) == imageBytes;
}

}  // namespace

int WriteProgressSnapshots(const std::wstring& folder) {
  const SIZE size = ProgressClientSize();
  if (size.cx <= 0 || size.cy <= 0) {
    std::fprintf(stderr, "the progress window could not be made\n");
    return 1;
  }
  Win32PictureSource pictures;
  const std::unique_ptr<Picture> strip = pictures.LoadPicture(kDigitStripId);
  if (PictureBitmap(strip.get()) == nullptr) {
    std::fprintf(stderr, "bitmap %d is missing\n", kDigitStripId);
    return 1;
  }
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  // Negative for rows from the top, the same order WriteBmp declares, so the canvas memory can be
  // written out unchanged.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixel memory behind bits belongs to the canvas and is valid only until that is deleted.
  const HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || canvas == nullptr) {
    std::fprintf(stderr, "no canvas of %ldx%ld\n", size.cx, size.cy);
    return 1;
  }
  const HGDIOBJ kept = SelectObject(dc, canvas);
  int result = 0;
  for (int percent : kPercents) {
    // The window's own background first, as the dialog manager erases it.
    const RECT all{0, 0, size.cx, size.cy};
    // The canvas is reused, so this also clears what the previous percentage left.
    FillRect(dc, &all, DialogBackgroundBrush());
    if (!PaintProgress(dc, size.cy, percent, PictureBitmap(strip.get()))) {
      std::fprintf(stderr, "drawing at %d %% failed\n", percent);
      result = 1;
      continue;
    }
    // GDI may hold drawing calls back in a batch; they must be finished before the pixels are read
    // directly from memory.
    GdiFlush();
    const std::wstring path = folder + L"\\win32-progress-" + std::to_wstring(percent) + L".bmp";
    if (!WriteBmp(path, static_cast<const uint32_t*>(bits), size.cx, size.cy)) {
      std::fprintf(stderr, "cannot write the picture at %d %%\n", percent);
      result = 1;
    }
  }
  // The canvas can be deleted only once it is no longer selected into the context.
  SelectObject(dc, kept);
  DeleteObject(canvas);
  DeleteDC(dc);
  return result;
}
