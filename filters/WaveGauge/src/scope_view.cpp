/*
 * Sets up the analyzer base class for this filter's pictures and adds the caption in the corner.
 * The constructor sets scale, capping and line thickness; SetTexts and SetFont supply what
 * DrawCaption paints for the current mode.
 */
#include "filters/scope_view.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/text.h"

CScopeView::CScopeView() : text_color_(RGB(255, 144, 0)) {
  m_dSpectrumFloor = -70.0;
  m_dSpectrumRange = 90.0;
  m_bCapToBase = true;
  m_nLevelThickness = 2;
  font_ = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 128, 0, 0, 0, 0, "MS Sans Serif");
}

CScopeView::~CScopeView() {
  if (font_) DeleteObject(font_);
}

void CScopeView::SetTexts(const char *wave, int wave_length, const char *level, int level_length,
                          const char *spectrum, int spectrum_length) {
  // A null text or a negative length gives an empty caption, and a length above 255 is cut to 255.
  auto take = [](const char *s, int n) {
    return s ? std::string(s, static_cast<size_t>(std::clamp(n, 0, 255))) : std::string();
  };
  wave_text_ = take(wave, wave_length);
  level_text_ = take(level, level_length);
  spectrum_text_ = take(spectrum, spectrum_length);
}

void CScopeView::SetFont(const char *face) {
  // DrawCaption selects the old font back after drawing, so font_ is in no DC when it is deleted
  // here.
  if (font_) DeleteObject(font_);
  font_ = CreateFont(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, 128, 0, 0, 0, 0, face);
}

// The caption of the mode, at (4, 4) on black.
void CScopeView::DrawCaption(HDC dc) {
  const std::string &s = m_nMode == kWave       ? wave_text_
                         : m_nMode == kSpectrum ? spectrum_text_
                                                : level_text_;
  if (s.empty()) return;
  HGDIOBJ old = SelectObject(dc, font_);
  SetTextColor(dc, text_color_);
  SetBkColor(dc, RGB(0, 0, 0));
  // OPAQUE paints the black cell behind the letters, covering the picture there.
  SetBkMode(dc, OPAQUE);
  TextOut(dc, 4, 4, s.c_str(), static_cast<int>(s.size()));
  SelectObject(dc, old);
}
