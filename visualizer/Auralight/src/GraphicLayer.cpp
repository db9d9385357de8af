/*
 * Renders the graphic layer: a figure drawn from the sound over a fading trail of its own earlier
 * frames. The layer keeps a half-size canvas between frames; Render shrinks it, passes it through
 * Trail, enlarges it back, lets the painter draw the new figure on top and then scales the result
 * to the target. The painter offers level bars, a spectrum, waves or single characters read from a
 * text file, and keeps its place in that file and its show and blank counters from call to call.
 * Init must come before Render, since it creates the canvas and sizes the painter to it.
 */
#include "GraphicLayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "ImageOps.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/text.h"

namespace auralight {

namespace {

constexpr int kFigureBins = 96;  // the figures read bins below 96 only
// Caps how many characters ReadChar examines in one call.
constexpr int kTextSearchLimit = 4096;

// int() of a value from the sound: held within ±1e6 first, so that an infinite or
// undefined value draws nothing (or reaches the top), never something undefined.
int Trunc(double v) {
  // std::clamp would pass a NaN through, and converting that to int is undefined.
  if (std::isnan(v)) return -1000000;
  return int(std::clamp(v, -1e6, 1e6));
}

// First byte of a two-byte Shift-JIS character; the gap 0xA0 .. 0xDF holds single-byte codes such
// as half-width katakana.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Owns a scratch bitmap for one scope, so Render can create several per frame without leaking
// handles. Copying is disabled because two owners would delete the same handle.
struct TempDib {
  HBITMAP h;
  TempDib(int w, int hgt) : h(CreateDib32(w, hgt)) {}
  ~TempDib() {
    if (h) DeleteObject(h);
  }
  TempDib(const TempDib&) = delete;
  TempDib& operator=(const TempDib&) = delete;
};

}  // namespace

// ---- Painter ----------------------------------------------------------------------------

CAnalyzerPainter::CAnalyzerPainter(const PainterSettings& settings) : m_settings(settings) {
  m_penSpectrumTop = CreatePen(PS_SOLID, 0, settings.DrawSpectrumTopColor);
  m_penLevel = CreatePen(PS_SOLID, 0, settings.DrawLevelColor);
  m_penWaveLeft = CreatePen(PS_SOLID, 0, settings.DrawWaveLeftColor);
  m_penWaveRight = CreatePen(PS_SOLID, 0, settings.DrawWaveRightColor);
  // Both counters start as already run out, so the first text frame falls through to reading a
  // character.
  m_nBlank = settings.DrawTextBlankCycle;
  m_nShow = settings.DrawTextCycle;  // the first showing frame reads a character
}

CAnalyzerPainter::~CAnalyzerPainter() {
  for (HPEN pen : {m_penSpectrumTop, m_penLevel, m_penWaveLeft, m_penWaveRight})
    if (pen) DeleteObject(pen);
}

void CAnalyzerPainter::SetSize(int width, int height) {
  m_nWidth = width;
  m_nHeight = height;
  // Holds the character's starting corner, not its whole extent. At 160 x 120 it is 57, 30, 80,
  // 60.
  m_textRect = {width / 9 + width / 4, height / 4, width / 2, height / 2};
}

int CAnalyzerPainter::Draw(const double* values, const double* left, const double* right, int count,
                           HBITMAP bitmap) {
  // The result tells only whether type and bitmap were usable; missing sound data draws nothing
  // and still returns 1.
  if (m_nType < 0 || m_nType > 3 || !bitmap) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  switch (m_nType) {
    case 0:
      if (values) DrawLevel(dc, values, count);
      break;
    case 1:
      // DrawSpectrum gets no count and reads bins up to 95, so shorter data must be turned away
      // here.
      if (values && count >= kFigureBins) DrawSpectrum(dc, values);
      break;
    case 2: DrawWave(dc, left, right, count); break;
    case 3: DrawText(dc); break;
  }
  // The bitmap has to leave the context before the context goes, so that the caller can use it
  // elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return 1;
}

void CAnalyzerPainter::DrawLevel(HDC dc, const double* values, int count) {
  const int W = m_nWidth, H = m_nHeight;
  const int p = int(0.66 * W) / 5, m = int(0.17 * H);
  int x = W - p - int(0.17 * W) + 3;
  HGDIOBJ old = SelectObject(dc, m_penLevel);
  // Five bars run from right to left, each taking the upper half of the remaining bins. With count
  // 256, hi starts at 96 and the bars cover 48 .. 95, 24 .. 47, 12 .. 23, 6 .. 11 and 3 .. 5.
  int hi = (count / 2) * 3 / 4;
  for (int bar = 0; bar < 5 && x >= 0; ++bar, x -= p) {
    const int lo = hi / 2;
    // An empty band, or one holding only NaN, keeps -1000 and draws nothing.
    double level = -1000.0;
    for (int bin = lo; bin < hi; ++bin) level = std::max(level, values[bin]);
    hi = lo;
    // Maps -50 .. 20 onto 66 percent of the height: with H = 120, a level of 0 gives 50 * 79 / 70,
    // about 56 rows. The loop below fills them in steps of two lines and a gap.
    const double height = (std::clamp(level, -1e6, 1e6) + 50) * int(0.66 * H) / 70;
    for (int y = H - m - 1; y > H - Trunc(height) - m && y > m; y -= 3) {
      MoveToEx(dc, x, y, nullptr);
      LineTo(dc, x + p - 3, y);
      MoveToEx(dc, x, y - 1, nullptr);
      LineTo(dc, x + p - 3, y - 1);
    }
  }
  SelectObject(dc, old);
}

void CAnalyzerPainter::DrawSpectrum(HDC dc, const double* values) {
  const int W = m_nWidth, H = m_nHeight;
  const int b = int(0.25 * H), r = int(0.66 * H), top = H - r - b;
  HGDIOBJ old = SelectObject(dc, m_penSpectrumTop);
  for (int x = 0; x < W; x += 3) {
    const int bin = x * kFigureBins / W;
    int y = H - Trunc((std::clamp(values[bin], -1e6, 1e6) + 50) * r / 70) - b;
    if (y < top) y = top;
    if (y > H - b) continue;
    // Draws a short cap, not a filled column. With H = 120 a value of 0 gives y = 34, and the line
    // from 37 to 34 covers rows 37 to 35, as LineTo leaves out its end point.
    const int from = y + 3 >= H - b ? y : y + 3;
    for (int column : {x, x + 1}) {
      MoveToEx(dc, column, from, nullptr);
      LineTo(dc, column, y);
    }
  }
  SelectObject(dc, old);
}

void CAnalyzerPainter::DrawWave(HDC dc, const double* left, const double* right, int count) {
  const int H = m_nHeight;
  // The extents below take effect only in this mapping mode, so it is set first. The negative
  // vertical extent makes positive samples go up from the middle; with H = 120 a sample of 0.5 is
  // 60 units, about 39 pixels.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, count, H, nullptr);
  SetViewportExtEx(dc, m_nWidth, -int(0.66 * H), nullptr);
  SetViewportOrgEx(dc, 0, H / 2, nullptr);
  std::vector<POINT> points(size_t(std::max(count, 0)));
  auto trace = [&](const double* samples, HPEN pen) {
    if (!samples || points.empty()) return;
    HGDIOBJ old = SelectObject(dc, pen);
    // The second pass, one logical unit lower, thickens the trace.
    for (int shift = 0; shift < 2; ++shift) {
      for (int i = 0; i < count; ++i) points[size_t(i)] = {i, Trunc(H * samples[i]) - shift};
      Polyline(dc, points.data(), count);
    }
    SelectObject(dc, old);
  };
  // The left channel is drawn last and covers the right one where they cross.
  trace(right, m_penWaveRight);
  trace(left, m_penWaveLeft);
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
}

void CAnalyzerPainter::DrawText(HDC dc) {
  platform::Random& random = platform::random();
  // Drawn on every call, even when unused, so moving it changes the sequence the other users of
  // the shared generator see. At a width of 160 the height is 4 .. 44.
  const int height = (int(random.below(90)) + 10) * m_nWidth / 360;
  // With the default cycles of 8 and 3, one frame reads a character, eight stay blank and three
  // show it, a round of 12 frames.
  if (m_nBlank < m_settings.DrawTextBlankCycle) {
    ++m_nBlank;
    return;
  }
  if (m_nShow >= m_settings.DrawTextCycle) {
    m_nChar = ReadChar();
    m_nShow = 0;
    m_nBlank = 0;
    return;
  }
  // Size and place are fixed on the first showing frame and held for the rest, so the character
  // does not jump.
  if (++m_nShow == 1) {
    m_nTextHeight = height;
    const RECT& r = m_textRect;
    m_textPos.x = r.left + LONG(random.below(uint32_t(std::max<LONG>(r.right - r.left, 0))));
    m_textPos.y = r.top + LONG(random.below(uint32_t(std::max<LONG>(r.bottom - r.top, 0))));
  }
  std::string bytes(1, char(m_nChar & 0xFF));
  // ReadAnyChar packs the lead byte low and the trail byte high: 0xA082 becomes the bytes 82 A0
  // again.
  if (m_nChar > 0xFF) bytes += char(m_nChar >> 8);
  const std::string text = platform::text::cp932_to_utf8(bytes);
  HFONT font = CreateFont(m_nTextHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                          "ＭＳ Ｐゴシック");
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, m_settings.DrawTextColor);
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, m_textPos.x, m_textPos.y, text.c_str(), int(text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
}

// Refills from m_nOffset, the file position of the next unread character, and leaves buffer and
// index untouched on failure.
bool CAnalyzerPainter::FillBuffer() {
  const auto native = platform::path::to_native(std::string(m_settings.DrawTextFilePath));
  std::error_code ec;
  if (!native || !std::filesystem::is_regular_file(*native, ec)) return false;
  std::ifstream file(*native, std::ios::binary);
  const auto length = long(std::filesystem::file_size(*native, ec));
  // An empty file would never fill the buffer: shown as a missing one.
  if (!file || ec || length <= 0) return false;
  // Goes back to the start at the end of the file, or when the file has become shorter than the
  // offset.
  if (length <= m_nOffset) m_nOffset = 0;
  // 256 bytes from the offset, going on from the start of the file as often as needed,
  // and one more when the last one opens a double-byte character
  m_buffer.clear();
  long at = m_nOffset;
  auto take = [&] {
    file.seekg(at);
    char c = 0;
    file.get(c);
    m_buffer.push_back(static_cast<unsigned char>(c));
    // A 300-byte file read from offset 200 gives bytes 200 .. 299, then 0 .. 155.
    at = (at + 1) % length;
  };
  while (m_buffer.size() < 256) take();
  if (IsLeadByte(m_buffer.back())) take();
  m_nIndex = 0;
  return true;
}

unsigned CAnalyzerPainter::ReadAnyChar() {
  // On failure neither index nor offset moves, so the next call tries the file again.
  if (m_nIndex >= 256 || m_nOffset == 0 || m_nIndex >= m_buffer.size())
    if (!FillBuffer()) return 'A';
  const unsigned char b = m_buffer[m_nIndex];
  if (IsLeadByte(b) && m_nIndex + 1 < m_buffer.size()) {
    const unsigned ch = b | unsigned(m_buffer[m_nIndex + 1]) << 8;
    // May step to 257 when a pair straddles the buffer's end; the offset moves equally, so the
    // refill starts after the whole pair.
    m_nIndex += 2;
    m_nOffset += 2;
    return ch;
  }
  m_nIndex += 1;
  m_nOffset += 1;
  return b;
}

unsigned CAnalyzerPainter::ReadChar() {
  // a file of white space alone would be searched for ever
  for (int tries = 0; tries < kTextSearchLimit; ++tries) {
    // The 'A' of an unreadable file is not white space, so it ends the search at once.
    const unsigned ch = ReadAnyChar();
    if (ch > 0xFF ||
        !(ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'))
      return ch;
  }
  return 'A';
}

// ---- Layer ------------------------------------------------------------------------------

CGraphicLayer::~CGraphicLayer() {
  if (m_canvas) DeleteObject(m_canvas);
}

// A 320 x 240 frame gives a 160 x 120 canvas and 80 x 60 trail bitmaps. Calling it again replaces
// the canvas and resets the held levels; -1000 lets the first ordinary spectrum through at once.
// `count` must not exceed the length of the arrays given to Render.
int CGraphicLayer::Init(int width, int height, const char*, int count) {
  m_nHalfWidth = width / 2;
  m_nHalfHeight = height / 2;
  m_nQuarterWidth = width / 4;
  m_nQuarterHeight = height / 4;
  m_painter.SetSize(m_nHalfWidth, m_nHalfHeight);
  m_dDecayStep = 3.0;
  m_nCount = count;
  m_held.assign(size_t(std::max(count, 0)), -1000.0);
  if (m_canvas) DeleteObject(m_canvas);
  m_canvas = CreateDib32(m_nHalfWidth, m_nHalfHeight);
  m_bReady = 1;
  return 1;
}

// Rises are taken at once, falls are limited to the step: from 20 to a silent 0 the held value
// goes 17, 14, 11, 8, 5, 2, 0.
void CGraphicLayer::Decay(const double* spectrum) {
  for (int i = 0; i < m_nCount; ++i) {
    double& held = m_held[size_t(i)];
    if (held - spectrum[i] <= m_dDecayStep)
      held = spectrum[i];
    else
      held -= m_dDecayStep;
  }
}

int CGraphicLayer::Render(LayerParams* p) {
  if (!m_bReady || !p) return 0;
  TempDib q1(m_nQuarterWidth, m_nQuarterHeight), q2(m_nQuarterWidth, m_nQuarterHeight),
      half(m_nHalfWidth, m_nHalfHeight);
  ResizeImage(q1.h, m_canvas, kNearest);
  Trail(q2.h, q1.h, double(p->nGraphicRotateAnglePerFrame), p->nZoomIndex, p->nAveragePixel,
        p->fadeFactor);
  // The trail goes back before the figure is drawn, so the new figure is at full strength and
  // enters the trail only on the next frame.
  ResizeImage(m_canvas, q2.h, kNearest);
  m_painter.SetType(p->nAnalyzerType);
  // Without a spectrum the held levels stay and are drawn again.
  if (p->spectrum) Decay(p->spectrum);
  m_painter.Draw(m_held.data(), p->left, p->right, m_nCount, m_canvas);
  if (p->graphicHalve) {
    // The shifted copy goes to a scratch bitmap; shifting the canvas itself would feed the change
    // into later trails.
    ShiftRight(half.h, m_canvas, 1);
    ResizeImage(p->target, half.h, kNearest);
  } else {
    ResizeImage(p->target, m_canvas, kNearest);
  }
  return 1;
}

}  // namespace auralight
