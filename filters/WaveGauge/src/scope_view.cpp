#include "scope_view.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"
#include "platform/ui/paint.h"

namespace {

// Held values reach the picture's integer geometry only within this range (silence and
// the first spectrum bin are minus infinity).
double bounded(double v) { return std::clamp(v, -1000.0, 1000.0); }

}  // namespace

CScopeView::CScopeView() : text_color_(RGB(255, 144, 0)) {
  const COLORREF colors[kPens] = {RGB(255, 144, 0), RGB(216, 216, 216), RGB(119, 119, 119),
                                  RGB(255, 144, 0), RGB(127, 90, 0),    RGB(255, 72, 0),
                                  RGB(255, 144, 0), RGB(255, 72, 0)};
  for (int i = 0; i < kPens; ++i) pens_[i] = CreatePen(PS_SOLID, 0, colors[i]);
  font_ = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 128, 0, 0, 0, 0, "MS Sans Serif");
}

CScopeView::~CScopeView() {
  if (back_) DeleteObject(back_);
  for (HPEN p : pens_) DeleteObject(p);
  if (font_) DeleteObject(font_);
}

void CScopeView::SetTarget(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  w_ = width;
  h_ = height;
  if (back_) DeleteObject(back_);
  back_ = nullptr;
  if (w_ <= 0 || h_ <= 0) return;
  HDC screen = GetDC(nullptr);
  back_ = CreateCompatibleBitmap(screen, w_, h_);
  ReleaseDC(nullptr, screen);
}

void CScopeView::SetTexts(const char* wave, int wave_length, const char* level, int level_length,
                          const char* spectrum, int spectrum_length) {
  auto take = [](const char* s, int n) {
    return s ? std::string(s, static_cast<size_t>(std::clamp(n, 0, 255))) : std::string();
  };
  wave_text_ = take(wave, wave_length);
  level_text_ = take(level, level_length);
  spectrum_text_ = take(spectrum, spectrum_length);
}

void CScopeView::SetFont(const char* face) {
  if (font_) DeleteObject(font_);
  font_ = CreateFont(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, 128, 0, 0, 0, 0, face);
}

int CScopeView::Draw(const double* peaks, const double* left, const double* right, int count) {
  if (!window_ || mode_ < 0 || mode_ > 3 || !back_) return 0;
  if ((mode_ == 1 && !left) || ((mode_ == 2 || mode_ == 3) && !peaks)) return 0;
  HDC window_dc = GetWindowDC(window_);
  if (!window_dc) return 0;
  HDC mem = CreateCompatibleDC(window_dc);
  HGDIOBJ old_bitmap = SelectObject(mem, back_);
  PatBlt(mem, 0, 0, w_, h_, BLACKNESS);
  switch (mode_) {
    case 1:
      text(mem, wave_text_);
      wave(mem, left, right, count);
      break;
    case 2:
      text(mem, spectrum_text_);
      spectrum(mem, peaks);
      break;
    case 3:
      text(mem, level_text_);
      level(mem, peaks);
      break;
    default: break;
  }
  SetMapMode(mem, MM_TEXT);
  SetWindowOrgEx(mem, 0, 0, nullptr);
  SetViewportOrgEx(mem, 0, 0, nullptr);
  BitBlt(window_dc, x_, y_, w_, h_, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old_bitmap);
  DeleteDC(mem);
  GdiFlush();
  ReleaseDC(window_, window_dc);
  return 1;
}

void CScopeView::text(HDC dc, const std::string& s) {
  if (s.empty()) return;
  HGDIOBJ old = SelectObject(dc, font_);
  SetTextColor(dc, text_color_);
  SetBkColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, OPAQUE);
  TextOut(dc, 4, 4, s.c_str(), static_cast<int>(s.size()));
  SelectObject(dc, old);
}

void CScopeView::wave(HDC dc, const double* left, const double* right, int n) {
  const int w = w_, h = h_;
  const int xm = static_cast<int>(0.045 * w), wp = w - 2 * xm, h62 = static_cast<int>(0.62 * h),
            m = static_cast<int>(0.11 * h);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, n, h, nullptr);
  SetViewportExtEx(dc, wp, -h62, nullptr);
  SetViewportOrgEx(dc, xm, h / 2 + m, nullptr);
  HGDIOBJ old = SelectObject(dc, pens_[kWaveBack]);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, n - 1, 0);
  for (int x : {n / 2, n / 4, 3 * n / 4}) {
    MoveToEx(dc, x, h / 2, nullptr);
    LineTo(dc, x, -h / 2);
  }
  std::vector<POINT> pts(static_cast<size_t>(n) + 1);
  auto trace = [&](const double* s, Pen pen) {
    SelectObject(dc, pens_[pen]);
    for (int pass = 0; pass < 2; ++pass) {
      pts[0] = POINT{0, static_cast<int>(h * s[0] - pass)};
      for (int i = 0; i < n; ++i)
        pts[static_cast<size_t>(i) + 1] = POINT{i, static_cast<int>(h * s[i]) - pass};
      Polyline(dc, pts.data(), n + 1);
    }
  };
  if (right) trace(right, kWaveRight);
  trace(left, kWaveLeft);
  SelectObject(dc, old);
}

void CScopeView::spectrum(HDC dc, const double* peaks) {
  const int w = w_, h = h_, n = 96;
  const int m = static_cast<int>(0.11 * h), h57 = static_cast<int>(0.57 * h), top = h - h57 - m;
  const int x0 = static_cast<int>(0.0375 * w), end = static_cast<int>(0.925 * w);
  HGDIOBJ old = SelectObject(dc, pens_[kSpectrum]);
  for (int off = 0; off < end; off += 3) {
    const double v = bounded(peaks[off * n / end]);
    const int y = std::max(h - static_cast<int>(h57 * (v + 70) / 90) - m, top);
    if (y > h - m) continue;
    const int x = x0 + off;
    SelectObject(dc, pens_[kSpectrum]);
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, x + k, h - m, nullptr);
      LineTo(dc, x + k, y);
    }
    const int c = std::min(y + 3, h - m);
    SelectObject(dc, pens_[kSpectrumTop]);
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, x + k, c, nullptr);
      LineTo(dc, x + k, y);
    }
  }
  SelectObject(dc, old);
}

void CScopeView::level(HDC dc, const double* peaks) {
  const int w = w_, h = h_;
  const int h53 = static_cast<int>(0.53 * h), d = static_cast<int>(0.75 * w), s = d / 5,
            top = static_cast<int>(0.38 * h), m = static_cast<int>(0.11 * h),
            r = static_cast<int>(0.14 * w);
  int x = w - s - r + 3, e = x + s - 3, n = 96;
  HGDIOBJ old = SelectObject(dc, pens_[kLevel]);
  auto segment = [&](int y) {
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, x, y - k, nullptr);
      LineTo(dc, e, y - k);
    }
  };
  while (x >= 0) {
    const int i0 = n / 2;
    double f = -1000.0;
    for (int i = i0; i < n; ++i) f = std::max(f, bounded(peaks[i]));
    const int lvl = h - static_cast<int>((f + 50) * h53 / 70) - m;
    int y = h - m - 1;
    SelectObject(dc, pens_[kLevel]);
    for (; y > lvl && y > top; y -= 3) segment(y);
    SelectObject(dc, pens_[kLevelBack]);
    for (; y > top; y -= 3) segment(y);
    n = i0;
    x -= s;
    e -= s;
  }
  SelectObject(dc, old);
}
