// CAnalyzerView: the analyzer's small picture of the sound (blank, a
// two-channel wave trace, a bar spectrum or a five-band level meter), composed
// off screen and copied in one blit into a rectangle of a window that may
// belong to another program.
#pragma once

#include "platform/gdi/types.h"
#include "platform/ui/types.h"

class CAnalyzerView {
 public:
  enum Mode { kBlank = 0, kWave = 1, kSpectrum = 2, kLevel = 3 };

  CAnalyzerView();
  virtual ~CAnalyzerView();
  CAnalyzerView(const CAnalyzerView &) = delete;
  CAnalyzerView &operator=(const CAnalyzerView &) = delete;

  // The window drawn into and the rectangle in its whole-window coordinates;
  // remakes the off-screen picture at width x height. No window (or an empty
  // rectangle) draws nothing.
  void SetTarget(HWND wnd, int x, int y, int width, int height);
  void SetMode(int mode) { m_nMode = mode; }

  // Each colour (0x00BBGGRR) replaces its pen or brush.
  void SetBackgroundColor(COLORREF c);
  void SetWaveLeftColor(COLORREF c) { SetPen(kPenWaveLeft, c); }
  void SetWaveRightColor(COLORREF c) { SetPen(kPenWaveRight, c); }
  void SetWaveBackColor(COLORREF c) { SetPen(kPenWaveBack, c); }
  void SetLevelColor(COLORREF c) { SetPen(kPenLevel, c); }
  void SetLevelBackColor(COLORREF c) { SetPen(kPenLevelBack, c); }
  void SetLevelTopColor(COLORREF c) { SetPen(kPenLevelTop, c); }
  void SetSpectrumColor(COLORREF c) { SetPen(kPenSpectrum, c); }
  void SetSpectrumTopColor(COLORREF c) { SetPen(kPenSpectrumTop, c); }

  // Draws the current mode's picture from the held spectrum values (`peaks`,
  // entries 0 to count/2 - 1 in the power spectrum's units) or the two
  // channels' samples (-0.5 .. 0.5, `count` of each; the right one may be
  // missing). 0 without drawing when there is no target, the mode is not 0 to 3
  // or the view's input is missing; else 1.
  int Draw(const double *peaks, const double *left, const double *right, int count);

  // The pens, in the order of their colours.
  enum Pen {
    kPenWaveLeft,
    kPenWaveRight,
    kPenWaveBack,
    kPenLevel,
    kPenLevelBack,
    kPenLevelTop,
    kPenSpectrum,
    kPenSpectrumTop,
    kPens
  };

  HWND m_hWnd = nullptr;
  int m_x = 0, m_y = 0, m_nWidth = 0, m_nHeight = 0;
  int m_nMode = kLevel;
  HBITMAP m_hBackBuffer = nullptr;
  HBRUSH m_hBackground = nullptr;
  COLORREF m_crBackground = 0;
  HPEN m_hPens[kPens] = {};
  COLORREF m_crPens[kPens] = {};

 protected:
  // What a view drawn after this one's pattern changes (the audio scope's): the
  // spectrum's scale (the value on the base line, and the range from there to
  // the top line), whether a bar within three pixels of the base line is capped
  // down to it, how many rows each level segment covers, and a caption drawn
  // over the background before the wave, spectrum and level views.
  double m_dSpectrumFloor = -50.0;
  double m_dSpectrumRange = 70.0;
  bool m_bCapToBase = false;
  int m_nLevelThickness = 1;
  virtual void DrawCaption(HDC dc) {}

 private:
  void SetPen(Pen which, COLORREF c);
  void DrawWave(HDC dc, const double *left, const double *right, int count) const;
  void DrawSpectrum(HDC dc, const double *peaks, int count) const;
  void DrawLevel(HDC dc, const double *peaks, int count) const;
};
