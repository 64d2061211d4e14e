#pragma once
// The pixels of a rectangle of a device context (a window's, the screen's),
// as encodePng takes them.
#include <windows.h>

#include <vector>

namespace kwtest {

// Rows top to bottom, red first; empty when the rectangle is empty or
// cannot be copied.
inline std::vector<unsigned char> capturePixels(HDC source, int x, int y, int w, int h) {
  std::vector<unsigned char> rgb;
  if (w <= 0 || h <= 0) return rgb;
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
    GdiFlush();
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    auto* p = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < w * h; ++i) {
      rgb[i * 3 + 0] = p[i * 4 + 2];
      rgb[i * 3 + 1] = p[i * 4 + 1];
      rgb[i * 3 + 2] = p[i * 4 + 0];
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  return rgb;
}

}  // namespace kwtest
