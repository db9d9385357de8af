// The graphic layer: one of four figures of the sound (level bars, spectrum caps, the two
// waveforms, single characters of a text file) drawn onto a canvas of half the frame size
// whose earlier contents turn, zoom into the middle, blur and fade every frame, so that
// each figure leaves a moving trail.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "AuralightSettings.h"
#include "VisualLayer.h"

namespace auralight {

class CAnalyzerPainter {
 public:
  explicit CAnalyzerPainter(const PainterSettings& settings);
  ~CAnalyzerPainter();
  CAnalyzerPainter(const CAnalyzerPainter&) = delete;
  CAnalyzerPainter& operator=(const CAnalyzerPainter&) = delete;

  void SetSize(int width, int height);
  void SetType(int type) { m_nType = type; }
  // Draws the figure of the current type; 0 for a type outside 0 .. 3.
  int Draw(const double* values, const double* left, const double* right, int count,
           HBITMAP bitmap);
  // The next character of the text file that is not white space: one byte, or a
  // double-byte CP932 character with its lead byte in the low 8 bits. "A" when the file
  // is missing or holds nothing but white space.
  unsigned ReadChar();

  int m_nType = 0;
  int m_nWidth = 0, m_nHeight = 0;
  RECT m_textRect{};
  PainterSettings m_settings;

  // Text state, kept for the whole run.
  int m_nBlank = 0, m_nShow = 0;
  unsigned m_nChar = 'A';
  POINT m_textPos{};
  int m_nTextHeight = 0;
  std::vector<unsigned char> m_buffer;
  size_t m_nIndex = 256;
  long m_nOffset = 0;

 private:
  void DrawLevel(HDC dc, const double* values, int count);
  void DrawSpectrum(HDC dc, const double* values);
  void DrawWave(HDC dc, const double* left, const double* right, int count);
  void DrawText(HDC dc);
  unsigned ReadAnyChar();
  bool FillBuffer();

  HPEN m_penSpectrumTop = nullptr, m_penLevel = nullptr, m_penWaveLeft = nullptr,
       m_penWaveRight = nullptr;
};

class CGraphicLayer : public CVisualLayer {
 public:
  explicit CGraphicLayer(const PainterSettings& settings) : m_painter(settings) {}
  ~CGraphicLayer() override;
  int Init(int width, int height, const char* path, int count) override;
  int Render(LayerParams* params) override;
  // Peaks rise at once and fall by the decay step per frame.
  void Decay(const double* spectrum);

  HBITMAP m_canvas = nullptr;
  int m_nHalfWidth = 0, m_nHalfHeight = 0, m_nQuarterWidth = 0, m_nQuarterHeight = 0;
  double m_dDecayStep = 3.0;
  int m_nCount = 0;
  std::vector<double> m_held;
  int m_bReady = 0;
  CAnalyzerPainter m_painter;
};

}  // namespace auralight
