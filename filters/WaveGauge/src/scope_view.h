// CScopeView: the scope's three pictures (wave, spectrum, level) drawn off screen and
// copied in one piece into a rectangle of the window the bar gives the filter.
#pragma once

#include <string>

#include "platform/gdi/types.h"
#include "platform/ui/types.h"

class CScopeView {
 public:
  CScopeView();
  ~CScopeView();
  CScopeView(const CScopeView&) = delete;
  CScopeView& operator=(const CScopeView&) = delete;

  void SetWindow(HWND window) { window_ = window; }
  // The rectangle in the window's whole-window coordinates; the back buffer is remade.
  void SetTarget(int x, int y, int width, int height);
  void SetMode(int mode) { mode_ = mode; }
  void SetTexts(const char* wave, int wave_length, const char* level, int level_length,
                const char* spectrum, int spectrum_length);
  void SetFont(const char* face);
  // Draws the mode's picture: peaks (128 entries, held spectrum values) for the spectrum
  // and level, left and right samples (`count`, -0.5 .. 0.5; right may be null) for the
  // wave. 0 without a window or for an unknown mode.
  int Draw(const double* peaks, const double* left, const double* right, int count);

 private:
  enum Pen {
    kWaveLeft,
    kWaveRight,
    kWaveBack,
    kLevel,
    kLevelBack,
    kLevelTop,
    kSpectrum,
    kSpectrumTop,
    kPens
  };
  void text(HDC dc, const std::string& s);
  void wave(HDC dc, const double* left, const double* right, int count);
  void spectrum(HDC dc, const double* peaks);
  void level(HDC dc, const double* peaks);

  HWND window_ = nullptr;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  int mode_ = 3;
  HBITMAP back_ = nullptr;
  HPEN pens_[kPens] = {};
  COLORREF text_color_;
  HFONT font_ = nullptr;
  std::string wave_text_, level_text_, spectrum_text_;
};
