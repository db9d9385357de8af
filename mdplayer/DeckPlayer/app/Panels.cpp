/*
 * Paints the front display, with values fetched from the source at each paint and not cached here.
 * CDisplayPanel::OnPaint does the common work (background, font, text colour) and leaves the
 * lettering to each panel's Draw; the lines, the bar and the frame paint themselves. Background
 * erasing is suppressed to avoid flicker, so pixels that a paint routine leaves out keep their old
 * content. Changing a colour or the active state repaints nothing by itself; the window has to be
 * invalidated.
 */
#include "Panels.h"

#include "DeckPlayerResources.h"
#include "PanelValues.h"
#include "platform/gdi.h"
#include "platform/resources.h"

namespace deckplayer {

namespace {

void Fill(HDC dc, int l, int t, int r, int b, COLORREF colour) {
  if (r <= l || b <= t) return;
  const RECT rect{l, t, r, b};
  // The mask keeps the red, green and blue bytes and drops the top byte, which GDI would read as a
  // palette flag.
  HBRUSH brush = CreateSolidBrush(colour & 0xFFFFFF);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Centred(HDC dc, const std::string& text, const RECT& client, UINT align = DT_CENTER) {
  // DrawText takes a rectangle it may change, hence the copy. DT_VCENTER works only together with
  // DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand as a character.
  RECT r = client;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayPanel, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSeparatorLine, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDiscUsageBar, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBevelFrame, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CDisplayPanel::~CDisplayPanel() {
  if (m_font) DeleteObject(m_font);
}

void CDisplayPanel::SetColours(COLORREF active, COLORREF inactive, COLORREF background) {
  m_activeText = active;
  m_inactiveText = inactive;
  m_background = background;
}

std::string CDisplayPanel::String(unsigned id) {
  // A missing string gives empty text, so the panel stays blank.
  return platform::res::find_string(platform::res::current_module(), id).value_or("");
}

void CDisplayPanel::MakeFont(unsigned faceString, int height, int width, int weight, int charset) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = 4;
  const std::string face = String(faceString);
  // At most 31 of the 32 bytes are copied, and the structure was zeroed, so a face name that is
  // cut short still ends in a null.
  face.copy(lf.lfFaceName, sizeof lf.lfFaceName - 1);
  if (m_font) DeleteObject(m_font);
  m_font = CreateFontIndirect(&lf);
}

void CDisplayPanel::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  Fill(dc, c.left, c.top, c.right, c.bottom, m_background);
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_active ? m_activeText : m_inactiveText);
  if (m_font) SelectObject(dc, m_font);
  Draw(dc, c);
  // Takes m_font out of the DC again; a font still selected could not be deleted properly by
  // MakeFont or the destructor.
  RestoreDC(dc, saved);
  ::EndPaint(m_hWnd, &ps);
}

void CLabelPanel::Draw(HDC dc, const RECT& client) { Centred(dc, String(m_text), client, m_align); }

void CTimePanel::Draw(HDC dc, const RECT& client) {
  int minutes = 0, seconds = 0;
  bool remaining = false;
  const bool known = m_source && m_source->GetDisplayTime(&minutes, &seconds, &remaining);
  Centred(dc, TimeText(known, minutes, seconds, remaining), client);
}

void CInputModePanel::Draw(HDC dc, const RECT& client) {
  int mode = -1;
  if (!m_source || !m_source->GetInputMode(&mode)) return;
  // The source names, else the deck's inputs.
  static const unsigned kSource[] = {0, 187, 188, 189, 190, 191};
  // Both tables are indexed by mode, and 0 means no text. Mode 2 gives string 188 in source mode
  // but nothing otherwise; mode 3 gives 189 or kStrOpt1.
  static const unsigned kInput[] = {0, kStrAnalog, 0, kStrOpt1, kStrOpt2, kStrCoaxial};
  if (mode < -1 || mode > 5) return;
  const unsigned id = mode <= 0 ? 0 : (m_sourceMode ? kSource[mode] : kInput[mode]);
  if (id) Centred(dc, String(id), client);
}

void CChannelPanel::Draw(HDC dc, const RECT& client) {
  int mode = -1;
  if (!m_source || !m_source->GetChannelMode(&mode)) return;
  // A mode other than 0 or 1 leaves the panel empty.
  if (mode == 0) Centred(dc, String(kStrStereo), client);
  if (mode == 1) Centred(dc, String(kStrMono), client);
}

void CSeparatorLine::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  Fill(dc, c.left, c.top, c.right, c.top + 1, m_dark);
  Fill(dc, c.left, c.bottom - 1, c.right, c.bottom, m_light);
  ::EndPaint(m_hWnd, &ps);
}

void CDiscUsageBar::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  Fill(dc, c.left, c.top, c.right, c.bottom, m_background);
  int tm = 0, ts = 0, um = 0, us = 0, queued = -1;
  const bool total = m_source && m_source->GetDiscTotalTime(&tm, &ts);
  const bool used = m_source && m_source->GetDiscUsedTime(&um, &us);
  // Reset on failure, so that a value the source may have written anyway is not used.
  if (!m_source || !m_source->GetQueuedDubbingSeconds(&queued)) queued = -1;
  // Times go in as seconds, with -1 for unknown: a total of 74 minutes 30 seconds becomes 4470.
  const UsageBarParts parts =
      UsageBar(c.right - c.left, total ? tm * 60 + ts : -1, used ? um * 60 + us : -1, queued);
  Fill(dc, c.left, c.top, c.left + parts.usedRight, c.bottom, m_used);
  if (parts.queuedRight > parts.usedRight)
    Fill(dc, c.left + parts.usedRight, c.top, c.left + parts.queuedRight, c.bottom, m_queued);
  ::EndPaint(m_hWnd, &ps);
}

void CBevelFrame::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  Fill(dc, c.left + 1, c.top + 1, c.right - 1, c.bottom - 1, m_face);
  Fill(dc, c.left, c.top, c.right, c.top + 1, m_outer);
  Fill(dc, c.left, c.top, c.left + 1, c.bottom, m_outer);
  // Has to follow the face, whose top row it covers. The light edges below start one pixel in,
  // which leaves the top right and bottom left corners in the outer colour.
  Fill(dc, c.left + 1, c.top + 1, c.right - 1, c.top + 2, m_inner);
  Fill(dc, c.left + 1, c.bottom - 1, c.right, c.bottom, m_light);
  Fill(dc, c.right - 1, c.top + 1, c.right, c.bottom, m_light);
  ::EndPaint(m_hWnd, &ps);
}

}  // namespace deckplayer
