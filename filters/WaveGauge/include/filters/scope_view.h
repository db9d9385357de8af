// CScopeView: the scope's three pictures (wave, spectrum, level) drawn off
// screen and copied in one piece into a rectangle of the window the bar gives
// the filter. They are the analyzer's pictures with a mode caption in the
// corner, a spectrum scale from -70 to +20 whose low bars are capped down to
// the base line, and level segments two pixels thick; the background is always
// black and the colours are the analyzer's defaults.
#pragma once

#include <string>

#include "platform/gdi/types.h"
#include "platform/ui/types.h"
#include "visualizer/AnalyzerView.h"

class CScopeView : private CAnalyzerView {
 public:
  CScopeView();
  ~CScopeView() override;

  void SetWindow(HWND window) { m_hWnd = window; }
  // The rectangle in the window's whole-window coordinates; the back buffer is
  // remade.
  void SetTarget(int x, int y, int width, int height) {
    CAnalyzerView::SetTarget(m_hWnd, x, y, width, height);
  }
  using CAnalyzerView::SetMode;
  void SetTexts(const char *wave, int wave_length, const char *level, int level_length,
                const char *spectrum, int spectrum_length);
  void SetFont(const char *face);
  // Draws the mode's picture: peaks (128 entries, held spectrum values) for the
  // spectrum and level, left and right samples (`count`, -0.5 .. 0.5; right may
  // be null) for the wave. 0 without a window or for an unknown mode.
  using CAnalyzerView::Draw;

 private:
  void DrawCaption(HDC dc) override;

  COLORREF text_color_;
  HFONT font_ = nullptr;
  std::string wave_text_, level_text_, spectrum_text_;
};
