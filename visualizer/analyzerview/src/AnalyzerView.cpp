#include "visualizer/AnalyzerView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi.h"
#include "platform/ui.h"

namespace {

constexpr COLORREF kDefaultBackground = RGB(0, 0, 0);
constexpr COLORREF kDefaultPens[CAnalyzerView::kPens] = {
    RGB(255, 144, 0),    // wave left: orange
    RGB(216, 216, 216),  // wave right: light grey
    RGB(119, 119, 119),  // wave axes: grey
    RGB(255, 144, 0),    // level, lit
    RGB(127, 90, 0),     // level, unlit
    RGB(255, 72, 0),     // level top (kept; nothing draws with it)
    RGB(255, 144, 0),    // spectrum bars
    RGB(255, 72, 0),     // their caps
};

// int() of a figure computed from the sound: truncated toward zero, with what
// cannot be an int (minus infinity from a silent bin, a huge or undefined
// value) held far outside any picture first, so that it draws nothing rather
// than something undefined.
int to_int(double v) {
  constexpr double kFar = 1e6;
  if (!(v > -kFar)) return static_cast<int>(-kFar);
  if (v > kFar) return static_cast<int>(kFar);
  return static_cast<int>(v);
}

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

CAnalyzerView::CAnalyzerView() {
  SetBackgroundColor(kDefaultBackground);
  for (int p = 0; p < kPens; ++p) SetPen(static_cast<Pen>(p), kDefaultPens[p]);
}

CAnalyzerView::~CAnalyzerView() {
  if (m_hBackBuffer) DeleteObject(m_hBackBuffer);
  if (m_hBackground) DeleteObject(m_hBackground);
  for (HPEN p : m_hPens)
    if (p) DeleteObject(p);
}

void CAnalyzerView::SetTarget(HWND wnd, int x, int y, int width, int height) {
  m_hWnd = wnd;
  m_x = x;
  m_y = y;
  m_nWidth = width;
  m_nHeight = height;
  if (m_hBackBuffer) DeleteObject(m_hBackBuffer);
  m_hBackBuffer = nullptr;
  if (width > 0 && height > 0) {
    HDC screen = GetDC(nullptr);
    m_hBackBuffer = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
  }
}

void CAnalyzerView::SetBackgroundColor(COLORREF c) {
  if (m_hBackground) DeleteObject(m_hBackground);
  m_hBackground = CreateSolidBrush(c);
  m_crBackground = c;
}

void CAnalyzerView::SetPen(Pen which, COLORREF c) {
  if (m_hPens[which]) DeleteObject(m_hPens[which]);
  m_hPens[which] = CreatePen(PS_SOLID, 0, c);
  m_crPens[which] = c;
}

int CAnalyzerView::Draw(const double *peaks, const double *left, const double *right, int count) {
  if (!m_hWnd || m_nMode < kBlank || m_nMode > kLevel) return 0;
  if ((m_nMode == kWave && !left) || ((m_nMode == kSpectrum || m_nMode == kLevel) && !peaks))
    return 0;
  if (!m_hBackBuffer || count < 0) return 0;

  HDC window = GetWindowDC(m_hWnd);
  if (!window) return 0;
  HDC mem = CreateCompatibleDC(window);
  HGDIOBJ old_bitmap = SelectObject(mem, m_hBackBuffer);
  HGDIOBJ old_pen = SelectObject(mem, m_hPens[kPenWaveBack]);
  SetMapMode(mem, MM_TEXT);
  const RECT all{0, 0, m_nWidth, m_nHeight};
  FillRect(mem, &all, m_hBackground);
  if (m_nMode != kBlank) DrawCaption(mem);
  switch (m_nMode) {
    case kWave: DrawWave(mem, left, right, count); break;
    case kSpectrum: DrawSpectrum(mem, peaks, count); break;
    case kLevel: DrawLevel(mem, peaks, count); break;
    default: break;
  }
  SetMapMode(mem, MM_TEXT);
  SetWindowOrgEx(mem, 0, 0, nullptr);
  SetViewportOrgEx(mem, 0, 0, nullptr);
  BitBlt(window, m_x, m_y, m_nWidth, m_nHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old_pen);
  SelectObject(mem, old_bitmap);
  DeleteDC(mem);
  GdiFlush();
  ReleaseDC(m_hWnd, window);
  return 1;
}

void CAnalyzerView::DrawWave(HDC dc, const double *left, const double *right, int count) const {
  const int w = m_nWidth, h = m_nHeight, n = count;
  if (n < 1) return;
  const int xm = static_cast<int>(0.045 * w);
  const int inner = w - 2 * xm;
  const int h62 = static_cast<int>(0.62 * h);
  const int m = static_cast<int>(0.11 * h);
  // A logical point (i, v) lands at (xm + i*inner/n, h/2 + m - v*h62/h).
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, n, h, nullptr);
  SetViewportExtEx(dc, inner, -h62, nullptr);
  SetViewportOrgEx(dc, xm, h / 2 + m, nullptr);

  SelectObject(dc, m_hPens[kPenWaveBack]);
  line(dc, 0, 0, n - 1, 0);
  for (int x : {n / 2, n / 4, 3 * n / 4}) line(dc, x, h / 2, x, -h / 2);

  std::vector<POINT> points(static_cast<size_t>(n) + 1);
  const auto trace = [&](const double *s, Pen pen, int second_start) {
    SelectObject(dc, m_hPens[pen]);
    points[0] = {0, to_int(h * s[0])};
    for (int i = 0; i < n; ++i) points[i + 1] = {i, to_int(h * s[i])};
    Polyline(dc, points.data(), n + 1);
    // Then the same one logical unit lower, for a trace two pixels thick.
    points[0] = {0, second_start};
    for (int i = 0; i < n; ++i) points[i + 1].y -= 1;
    Polyline(dc, points.data(), n + 1);
  };
  if (right) trace(right, kPenWaveRight, to_int(h * right[0]) - 1);
  trace(left, kPenWaveLeft, to_int(h * left[0] - 1));
}

void CAnalyzerView::DrawSpectrum(HDC dc, const double *peaks, int count) const {
  const int w = m_nWidth, h = m_nHeight;
  const int n = count / 2 * 3 / 4;  // the bins shown: 96 of 256
  const int m = static_cast<int>(0.11 * h);
  const int h57 = static_cast<int>(0.57 * h);
  const int top = h - h57 - m;
  const int x0 = static_cast<int>(0.0375 * w);
  const int end = static_cast<int>(0.925 * w);
  const int base = h - m;
  // Bars two pixels wide on a three-pixel pitch: the floor (-50) stands on the
  // base line, the floor + range (+20) reaches the top line, and nothing goes
  // past it.
  for (int off = 0; off < end; off += 3) {
    const int bin = off * n / end;
    int y = h - to_int((peaks[bin] - m_dSpectrumFloor) * h57 / m_dSpectrumRange) - m;
    y = std::max(y, top);
    if (y > base) continue;
    const int x = x0 + off;
    SelectObject(dc, m_hPens[kPenSpectrum]);
    line(dc, x, base, x, y);
    line(dc, x + 1, base, x + 1, y);
    const int c = y + 3 < base ? y + 3 : (m_bCapToBase ? base : y);
    SelectObject(dc, m_hPens[kPenSpectrumTop]);
    line(dc, x, c, x, y);
    line(dc, x + 1, c, x + 1, y);
  }
}

void CAnalyzerView::DrawLevel(HDC dc, const double *peaks, int count) const {
  const int w = m_nWidth, h = m_nHeight;
  const int h53 = static_cast<int>(0.53 * h);
  const int d = static_cast<int>(0.75 * w);
  const int s = d / 5;
  const int top = static_cast<int>(0.38 * h);
  const int m = static_cast<int>(0.11 * h);
  const int r = static_cast<int>(0.14 * w);
  int x = w - s - r + 3, e = x + s - 3;
  int n = count / 2 * 3 / 4;
  // Columns from the right (the highest band) to the left, each over half the
  // bins of the one to its right; segments every third row from the bottom, lit
  // up to the band's level.
  while (x >= 0) {
    const int i0 = n / 2;
    double f = -1000.0;
    for (int i = i0; i < n; ++i) f = std::max(f, peaks[i]);
    const int level = h - to_int((f + 50) * h53 / 70) - m;
    int y = h - m - 1;
    const auto segment = [&](int row) {
      for (int k = 0; k < m_nLevelThickness; ++k) line(dc, x, row - k, e, row - k);
    };
    SelectObject(dc, m_hPens[kPenLevel]);
    for (; y > level && y > top; y -= 3) segment(y);
    SelectObject(dc, m_hPens[kPenLevelBack]);
    for (; y > top; y -= 3) segment(y);
    n = i0;
    x -= s;
    e -= s;
  }
}
