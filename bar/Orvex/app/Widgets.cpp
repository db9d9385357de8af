/*
 * Draws and runs the small controls of a player panel: a mode icon, a scrolling title with track
 * marks, a time readout, volume bars, buttons that tell their parent of press and release, and a
 * picture. Setters store state in the control, and painting works from that state alone. The icon,
 * title and picture repaint through invalidation, while the time readout and the volume bars also
 * draw straight to the window when a value changes. The volume control reaches the system mixer
 * object through numbered automation calls, so its Init has to succeed before volume or mute can
 * be used.
 */
#include "Widgets.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "OrvexText.h"
#include "PackedTime.h"
#include "platform/classlib/msgmap.h"
#include "platform/com/bstr.h"
#include "platform/com/com.h"
#include "platform/com/variant.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"
#include "platform/ui.h"

namespace {

constexpr UINT kStringFace1 = 101, kStringFace2 = 102, kStringCharset1 = 111, kStringCharset2 = 112;
constexpr UINT_PTR kScrollTimer = 4;
constexpr UINT_PTR kLevelTimer = 1000;
// Posted to the owner window once the volume bars have been hidden again.
constexpr UINT kMsgLevelCleared = WM_USER + 117;

// A font of the display panel: height, the character set and face of the string table.
HFONT PanelFont(int height, UINT charsetId, UINT faceId, BYTE pitchAndFamily) {
  CString face = orvex::LoadText(faceId);
  if (face.empty()) face = "MS Sans Serif";
  // The character set is stored as decimal text; text that is no number gives 0, the ANSI set.
  const int charset = std::atoi(orvex::LoadText(charsetId).c_str());
  return CreateFont(height, 0, 0, 0, 0, 0, 0, 0, static_cast<DWORD>(charset), 4, 0x30, 0,
                    pitchAndFamily, face.c_str());
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The play-mode icon's glyphs, one string a row ('#' set).
struct Glyph {
  // Offset of the top left cell inside the control. The row list does not own its strings, which
  // suits the constants below, as they live as long as the program.
  int x, y;
  std::initializer_list<const char*> rows;
};
const Glyph kRepeatArrow{
    1,
    2,
    {"...#.....", "..#######", ".#.#....#", "#.......#", "#....#.#.", "#######..", ".....#..."}};
const Glyph kDigitOne{13, 2, {".#.", "##.", ".#.", ".#.", "###"}};
const Glyph kShuffle{
    2,
    10,
    {".####.#...#.#...#.#####", "#.....#...#.#...#.#....", ".###..#####.#...#.####.",
     "....#.#...#.#...#.#....", "....#.#...#.#...#.#....", "####..#...#..###..#...."}};
const Glyph kRec{
    1,
    4,
    {"####...#####...####.", "#...#..#......#....#", "#...#..#......#.....", "####...####...#.....",
     "#.#....#......#.....", "#..#...#......#....#", "#...#..#####...####."}};
constexpr COLORREF kRecColour = PALETTERGB(255, 48, 48);
constexpr UINT_PTR kRecordTimer = 5;

// Cells without '#' are left alone, so the background has to be filled first. The top row ".#." of
// kDigitOne, placed at 13,2, sets just the pixel 14,2.
void DrawGlyph(HDC dc, const Glyph& g, COLORREF colour) {
  int y = g.y;
  for (const char* row : g.rows) {
    for (int x = 0; row[x]; ++x)
      if (row[x] == '#') SetPixel(dc, g.x + x, y, colour);
    ++y;
  }
}
}  // namespace

// ---- Play-mode icon ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPlayModeIcon, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CPlayModeIcon::LoadGlyphs() {
  // OnPaint draws with these copies and not with m_crLit and m_crUnlit, so this has to run after
  // those two are set.
  m_crGlyphLit = m_crLit;
  m_crGlyphUnlit = m_crUnlit;
}

void CPlayModeIcon::SetMode(int mode) {
  m_nMode = mode;
  Render();
}

void CPlayModeIcon::SetRecordDisplay(int flag) {
  m_bRecord = flag;
  if (m_hWnd) SetTimer(kRecordTimer, 1000);
  Render();
}

// Without a window only the stored state changes, and the first paint picks it up. No erase is
// requested because OnPaint fills the whole client area.
void CPlayModeIcon::Render() {
  if (m_hWnd) Invalidate(FALSE);
}

void CPlayModeIcon::OnTimer(UINT_PTR) {
  Render();
  Default();
}

// Reports the background as erased, which avoids a flash between erasing and the fill in OnPaint.
BOOL CPlayModeIcon::OnEraseBkgnd(CDC*) { return TRUE; }

void CPlayModeIcon::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT r;
  GetClientRect(&r);
  Fill(dc, r, m_crBack);
  // The record sign takes the place of the mode glyphs. Otherwise mode 1 lights the arrow, 2 the
  // arrow and the digit, 3 the shuffle sign, and other values leave all three unlit.
  if (m_bRecord) {
    DrawGlyph(dc, kRec, kRecColour);
  } else {
    DrawGlyph(dc, kRepeatArrow, m_nMode == 1 || m_nMode == 2 ? m_crGlyphLit : m_crGlyphUnlit);
    DrawGlyph(dc, kDigitOne, m_nMode == 2 ? m_crGlyphLit : m_crGlyphUnlit);
    DrawGlyph(dc, kShuffle, m_nMode == 3 ? m_crGlyphLit : m_crGlyphUnlit);
  }
  EndPaint(m_hWnd, &ps);
}

// ---- Title display ----------------------------------------------------------------------

void CTitleDisplay::SetTitle(const CString& title) {
  m_strTitle = title;
  StopScrolling();
  // A new title also flips the blink phase, as Redraw does; with blinking off the phase is held at
  // 0.
  m_bBlinkPhase = m_bBlink == 1 ? !m_bBlinkPhase : 0;
  if (m_hWnd) {
    SetWindowText(title);
    Invalidate(FALSE);
  }
}

// Each call is one half of a blink, so the caller's rhythm sets the blink rate.
void CTitleDisplay::Redraw() {
  if (m_bBlink == 1)
    m_bBlinkPhase = !m_bBlinkPhase;
  else
    m_bBlinkPhase = 0;
  if (m_hWnd) Invalidate(FALSE);
}

void CTitleDisplay::ClearTracks() {
  m_adwLength.clear();
  m_adwPlayed.clear();
  m_nCurrent = 0;
  m_nPlayedSeconds = 0;
}

// The two lists run in parallel and must grow and shrink together, since GetPlayedSeconds uses one
// index for both.
void CTitleDisplay::AddTrack(int seconds) {
  m_adwLength.push_back(seconds);
  m_adwPlayed.push_back(0);
}

void CTitleDisplay::ClearPlayed() {
  for (int& played : m_adwPlayed) played = 0;
}

void CTitleDisplay::SetPlayed(int index, int flag) {
  if (index >= 0 && index < TrackCount()) m_adwPlayed[static_cast<size_t>(index)] = flag;
}

// Sums afresh on each call and keeps the result in m_nPlayedSeconds. Lengths 200, 180 and 240 with
// the first and third marked played give 440.
int CTitleDisplay::GetPlayedSeconds() {
  int sum = 0;
  for (size_t i = 0; i < m_adwLength.size(); ++i)
    if (m_adwPlayed[i]) sum += m_adwLength[i];
  return m_nPlayedSeconds = sum;
}

void CTitleDisplay::StopScrolling() {
  if (m_hWnd) KillTimer(kScrollTimer);
  m_nOffset = 0;
}

BEGIN_MESSAGE_MAP(CTitleDisplay, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
END_MESSAGE_MAP()

CTitleDisplay::CTitleDisplay() { m_font = PanelFont(12, kStringCharset1, kStringFace1, 6); }

CTitleDisplay::~CTitleDisplay() {
  if (m_font) DeleteObject(m_font);
}

BOOL CTitleDisplay::OnEraseBkgnd(CDC*) { return TRUE; }

void CTitleDisplay::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT r;
  GetClientRect(&r);
  Fill(dc, r, m_crBack);
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, m_crBack);
  ::SetTextColor(dc, m_crLit);
  TextOut(dc, m_nOffset + 2, 0, m_strTitle.c_str(), m_strTitle.GetLength());
  SIZE extent{};
  GetTextExtentPoint32(dc, m_strTitle.c_str(), m_strTitle.GetLength(), &extent);
  // Measured while the panel font is still selected; OnTimer needs this width to know when the
  // text has left on the left side.
  m_nTextWidth = extent.cx;
  SelectObject(dc, oldFont);
  // One mark per track along the bottom, a pixel apart.
  const int n = TrackCount();
  // Up to 11 tracks get marks 10 pixels wide, which also keeps a count of 0 out of the division.
  // Beyond that they share 140 pixels: 20 tracks give 140 / 20 - 1 = 6. At 100 tracks the result
  // would be 0, so the floor of 1 applies.
  const int width = n <= 11 ? 10 : std::max(1, 140 / n - 1);
  int left = 2;
  for (int i = 0; i < n; ++i) {
    // The current track blinks, or stays dim with blinking off; the others are lit until they have
    // been played.
    const bool lit = i == m_nCurrent ? (m_bBlink == 1 && m_bBlinkPhase) : !IsPlayed(i);
    HPEN pen = CreatePen(PS_SOLID, 1, lit ? m_crLit : m_crDim);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, 14, left + width, 16);
    // The old brush and pen go back first, because a pen must not be deleted while it is selected
    // in a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    left += width + 1;
  }
  EndPaint(m_hWnd, &ps);
}

void CTitleDisplay::OnLButtonDown(UINT flags, CPoint point) {
  // A click starts one pass at 2 pixels per 100 ms. Another click during the pass restarts the
  // same timer but keeps the offset.
  SetTimer(kScrollTimer, 100);
  Default();
}

void CTitleDisplay::OnTimer(UINT_PTR id) {
  if (id != kScrollTimer) {
    Default();
    return;
  }
  m_nOffset -= 2;
  // With a text width of 50 the offset runs down to -50, and the next tick, at -52, sets it back
  // to 0.
  if (m_nOffset < -m_nTextWidth) m_nOffset = 0;
  Invalidate(FALSE);
  Default();
  // The offset has just been lowered, so 0 here means that the text has wrapped and the pass is
  // over.
  if (m_nOffset == 0) KillTimer(kScrollTimer);
}

// An index outside the list counts as not played.
BOOL CTitleDisplay::IsPlayed(int index) const {
  return index >= 0 && index < TrackCount() && m_adwPlayed[static_cast<size_t>(index)] != 0;
}

// ---- Time display -----------------------------------------------------------------------

CTimeButton::CTimeButton() {
  m_fontSmall = PanelFont(12, kStringCharset2, kStringFace2, 0x16);
  m_fontLarge = PanelFont(24, kStringCharset2, kStringFace2, 0x16);
}

CTimeButton::~CTimeButton() {
  if (m_fontSmall) DeleteObject(m_fontSmall);
  if (m_fontLarge) DeleteObject(m_fontLarge);
}

// A new length or position is drawn at once, whereas SetMode and SetLargeFont only take effect at
// the next drawing.
void CTimeButton::SetLength(DWORD packed) {
  m_dwLength = packed;
  DrawNow();
}

void CTimeButton::SetPosition(DWORD packed) {
  m_dwPosition = packed;
  DrawNow();
}

void CTimeButton::SetMode(int mode) {
  // A value outside 0 to 3 leaves the former mode in place, so the default case in Text stands for
  // mode 3.
  if (mode >= 0 && mode <= 3) m_nMode = mode;
}

int CTimeButton::SetLargeFont(int flag) {
  m_bLargeFont = flag;
  return 1;
}

// Mode 0 shows the position, 1 the time left in the track, 2 the time played in the package and 3
// the time left in it. In mode 1, length 200 and position 75 leave 125 seconds, shown as
// "-0:02:05".
CString CTimeButton::Text() const {
  const int length = orvex::WholeSeconds(m_dwLength);
  const int position = orvex::WholeSeconds(m_dwPosition);
  CString text;
  switch (m_nMode) {
    case 0: {
      const int minutes = orvex::PackedMinutes(m_dwPosition);
      text.Format("%02d:%02d:%02d", minutes / 60, minutes % 60, orvex::PackedSeconds(m_dwPosition));
      break;
    }
    case 1: {
      const int d = length - position;
      text.Format("-%1d:%02d:%02d", d / 3600, (d / 60) % 60, d % 60);
      break;
    }
    case 2: {
      const int d = position + m_nPackagePlayed;
      text.Format("%02d:%02d:%02d", d / 3600, (d / 60) % 60, d % 60);
      break;
    }
    default: {
      const int d = m_nPackageTotal - (position + m_nPackagePlayed);
      text.Format("-%01d:%02d:%02d", d / 3600, (d / 60) % 60, d % 60);
    }
  }
  return text;
}

void CTimeButton::DrawNow() {
  if (!m_hWnd) return;
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  // Only these three fields are filled in. DrawItem reads just hDC, and if it comes to use another
  // field, such as the item state, that has to be set here too.
  DRAWITEMSTRUCT item;
  item.hwndItem = m_hWnd;
  item.hDC = dc;
  GetClientRect(&item.rcItem);
  DrawItem(&item);
  ReleaseDC(m_hWnd, dc);
}

void CTimeButton::DrawItem(DRAWITEMSTRUCT* item) {
  RECT w;
  GetWindowRect(&w);
  const int width = w.right - w.left, height = w.bottom - w.top;
  HDC dc = item->hDC;
  HPEN pen = CreatePen(PS_SOLID, 1, m_crBack);
  HBRUSH brush = CreateSolidBrush(m_crBack);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, 0, 0, width + 1, height + 1);
  HGDIOBJ oldFont = SelectObject(dc, m_bLargeFont == 1 ? m_fontLarge : m_fontSmall);
  ::SetBkColor(dc, m_crBack);
  ::SetTextColor(dc, m_crText);
  const CString text = Text();
  SIZE extent{};
  GetTextExtentPoint32(dc, text.c_str(), text.GetLength(), &extent);
  // Centred: a text 60 wide in a control 100 wide starts at 20. A text wider than the control
  // starts at a negative x and is cut on both sides.
  TextOut(dc, (width - extent.cx) / 2, 0, text.c_str(), text.GetLength());
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// ---- Level display ----------------------------------------------------------------------

CLevelDisplay::~CLevelDisplay() {
  if (m_pMixer) m_pMixer->ReleaseDispatch();
  delete m_pMixer;
}

// The sizes are stored before anything can fail, so the control can still paint when this returns
// false. True means that the mixer object exists and its range is usable.
bool CLevelDisplay::Init(HWND owner, int width, int height, int steps, int penWidth) {
  m_hOwner = owner;
  m_nWidth = width;
  m_nHeight = height;
  m_nPenWidth = penWidth;
  // No volume steps without a step count: the step would divide by it.
  if (steps < 1) return false;
  if (!m_pMixer) m_pMixer = new COleDispatchDriver;
  if (!m_pMixer->CreateDispatch(platform::com::guid("{A936938D-0400-11D2-9F63-08002BE739EB}")))
    return false;
  LONG low = 0, high = 0;
  BOOL ok = FALSE;
  try {
    m_pMixer->InvokeHelper(18, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PI4 VTS_PI4, &low, &high);
  } catch (const COleException&) {
    ok = FALSE;
  }
  // A range whose top is not above its bottom gives no level to draw: the bar goes on
  // without the object, as when it cannot be made.
  if (!ok || high <= low) {
    // This clears the interface pointer, which Step and the mute methods test before they call the
    // object.
    m_pMixer->ReleaseDispatch();
    return false;
  }
  m_nMin = low;
  m_nMax = high;
  m_nSteps = steps;
  // Whole division: a range of 0 to 65535 in 20 steps gives 3276. A range smaller than the step
  // count gives 0, and Step then refuses to work.
  m_nStep = (m_nMax - m_nMin) / steps;
  // Without a window of its own yet, the control hands over a null parent. A failure of this call
  // does not change the result of Init.
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  try {
    m_pMixer->InvokeHelper(2, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_I4, 0L,
                           static_cast<LONG>(HandleToDword(parent)));
  } catch (const COleException&) {
  }
  return true;
}

// Reads the present level from the object, moves it one step and holds it within the range: 64000
// plus a step of 3276 stops at a top of 65535. m_nLevel changes only after the object has accepted
// the new level.
bool CLevelDisplay::Step(int direction) {
  if (!m_pMixer || !m_pMixer->m_lpDispatch || m_nStep <= 0) return false;
  LONG a = 0, b = 0, c = 0, current = 0;
  BOOL ok = FALSE;
  try {
    m_pMixer->InvokeHelper(24, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PI4 VTS_PI4 VTS_PI4 VTS_PI4, &a,
                           &b, &c, &current);
    if (!ok) return false;
    const LONG level = direction > 0 ? std::min<LONG>(m_nMax, current + m_nStep)
                                     : std::max<LONG>(m_nMin, current - m_nStep);
    m_pMixer->InvokeHelper(15, DISPATCH_METHOD, VT_BOOL, &ok, VTS_I4 VTS_I4, level, level);
    if (!ok) return false;
    m_nLevel = level;
  } catch (const COleException&) {
    return false;
  }
  if (m_hWnd) {
    m_bShowing = true;
    Draw();
    // Setting the same timer again restarts it, so the bars stay for three seconds after the last
    // step.
    SetTimer(kLevelTimer, 3000);
  }
  return true;
}

int CLevelDisplay::LitBars() const {
  // Before a range is known the top may be 0, which would be divided by below.
  if (m_nMax <= 0) return 0;
  // Rounded down: level 32767 of 65535 with 10 bars comes to 4.99 and lights 4.
  const double lit = static_cast<double>(m_nLevel) / m_nMax * m_nBars;
  return std::clamp(static_cast<int>(lit), 0, m_nBars);
}

// The bars form a staircase. For a width of 100, a height of 50 and 10 bars, bar 3 stands at x 31
// and its top at y 34. m_nBars must not be 0.
POINT CLevelDisplay::BarTop(int i) const {
  const int xStep = m_nWidth / m_nBars, yStep = m_nHeight / m_nBars;
  return {1 + i * xStep, m_nHeight - 1 - i * yStep};
}

void CLevelDisplay::Paint(HDC dc) {
  const RECT area{0, 0, m_nWidth + 1, m_nHeight + 1};
  Fill(dc, area, m_crBack);
  // While hidden, the filled background is the whole picture; this is also how Draw wipes the
  // bars.
  if (!m_bShowing) return;
  const int lit = LitBars();
  for (int i = 0; i < m_nBars; ++i) {
    HPEN pen = CreatePen(PS_SOLID, m_nPenWidth, i < lit ? m_crLit : m_crDim);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT top = BarTop(i);
    MoveToEx(dc, top.x, m_nHeight - 1, nullptr);
    LineTo(dc, top.x, top.y);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Draws outside a paint message and needs a window: GetDC on a null handle would return the
// screen. The clip keeps thick pens inside the control's area.
void CLevelDisplay::Draw() {
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  SetMapMode(dc, MM_TEXT);
  IntersectClipRect(dc, 0, 0, m_nWidth + 1, m_nHeight + 1);
  Paint(dc);
  ::ReleaseDC(m_hWnd, dc);
}

BEGIN_MESSAGE_MAP(CLevelDisplay, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CLevelDisplay::OnEraseBkgnd(CDC*) { return TRUE; }

// A repaint (the display shown again, another window gone from over it) draws what the
// display shows at that moment.
void CLevelDisplay::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  Paint(dc);
  EndPaint(m_hWnd, &ps);
}

void CLevelDisplay::OnTimer(UINT_PTR id) {
  if (id != kLevelTimer) {
    Default();
    return;
  }
  // The flag has to fall before Draw, which then clears the bars. Stopping the timer makes this
  // happen once per showing, and the owner hears of it through a posted message after this handler
  // is done.
  m_bShowing = false;
  Draw();
  KillTimer(kLevelTimer);
  if (m_hOwner) ::PostMessage(m_hOwner, kMsgLevelCleared, 0, 0);
}

// True means that the object took the level, even if it was already at the top or bottom and did
// not move.
bool CLevelDisplay::VolumeUp() { return Step(1); }
bool CLevelDisplay::VolumeDown() { return Step(-1); }

// The caller's variable is left untouched when there is no object or the call throws, so look at
// the result first.
bool CLevelDisplay::GetMute(BOOL* muted) {
  if (!m_pMixer || !m_pMixer->m_lpDispatch) return false;
  BOOL ok = FALSE;
  BOOL value = FALSE;  // a by-reference boolean is handed over as a BOOL variable
  try {
    m_pMixer->InvokeHelper(3, DISPATCH_METHOD, VT_BOOL, &ok, VTS_PBOOL, &value);
  } catch (const COleException&) {
    return false;
  }
  *muted = value != FALSE;
  return ok != FALSE;
}

bool CLevelDisplay::SetMute(BOOL mute) {
  if (!m_pMixer || !m_pMixer->m_lpDispatch) return false;
  BOOL ok = FALSE;
  try {
    // Only the value 1 selects member 7; all others select member 6, so pass TRUE and not just
    // some nonzero value.
    m_pMixer->InvokeHelper(mute == 1 ? 7 : 6, DISPATCH_METHOD, VT_BOOL, &ok, VTS_NONE);
  } catch (const COleException&) {
    return false;
  }
  return ok != FALSE;
}

// ---- Buttons that report press and release ---------------------------------------------------

BEGIN_MESSAGE_MAP(CPressNotifyButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CPressNotifyButton::OnLButtonDown(UINT flags, CPoint point) {
  ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x10),
                reinterpret_cast<LPARAM>(m_hWnd));
  // SendMessage waits, so the parent has dealt with the press before the button shows itself
  // pressed.
  Default();
}

void CPressNotifyButton::OnLButtonUp(UINT flags, CPoint point) {
  ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x11),
                reinterpret_cast<LPARAM>(m_hWnd));
  // The button's own click notice comes out of this call, so the parent receives the release code
  // 0x11 before the click.
  Default();
}

BEGIN_MESSAGE_MAP(CPressPostButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CPressPostButton::OnLButtonDown(UINT flags, CPoint point) {
  HWND parent = ::GetParent(m_hWnd);
  // Posted, so the parent acts later and the button does not wait for it. A message number of 0
  // turns the notice off.
  if (parent && m_uDownMessage) ::PostMessage(parent, m_uDownMessage, 0, 0);
  Default();
}

void CPressPostButton::OnLButtonUp(UINT flags, CPoint point) {
  HWND parent = ::GetParent(m_hWnd);
  if (parent && m_uUpMessage) ::PostMessage(parent, m_uUpMessage, 0, 0);
  Default();
}

// ---- Jacket picture ---------------------------------------------------------------------

CPicture::~CPicture() {
  if (m_pPicture) m_pPicture->Release();
}

BOOL CPicture::LoadFromFile(const CString& path) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = platform::com::bstr_from_utf8(path);
  IDispatch* dispatch = nullptr;
  const HRESULT hr = OleLoadPictureFile(name, &dispatch);
  // Frees the path string held by the variant; it stands before the check so that a failed load
  // frees it too.
  VariantClear(&name);
  if (FAILED(hr) || !dispatch) return 0;
  IPicture* picture = nullptr;
  dispatch->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
  // The query took its own reference, so this one is dropped whether or not it succeeded.
  dispatch->Release();
  if (!picture) return 0;
  // The old picture is given up only once the new one is in hand; a failed load leaves it on
  // display.
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = picture;
  return 1;
}

BOOL CPicture::GetSize(SIZE* size) const {
  if (!m_pPicture) return 0;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  m_pPicture->get_Width(&w);
  m_pPicture->get_Height(&h);
  // Pictures report their size in hundredths of a millimetre.
  size->cx = platform::gdi::pixels_from_himetric(w);
  size->cy = platform::gdi::pixels_from_himetric(h);
  return 1;
}

BOOL CPicture::Render(HDC dc, const RECT& r) const {
  if (!m_pPicture) return 0;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  m_pPicture->get_Width(&w);
  m_pPicture->get_Height(&h);
  // The source starts at its full height and runs by -h, because picture coordinates count upwards
  // from the bottom; otherwise the image would stand on its head.
  return SUCCEEDED(m_pPicture->Render(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, h,
                                      w, -h, nullptr));
}

CJacketStatic::~CJacketStatic() { delete m_pPicture; }

BOOL CJacketStatic::LoadJacket(const CString& path) {
  if (!m_pPicture) m_pPicture = new (std::nothrow) CPicture;
  if (!m_pPicture) return 0;
  const BOOL loaded = m_pPicture->LoadFromFile(path);
  // Erases as well, since the new picture may cover less of the control than the last one.
  if (loaded && m_hWnd) Invalidate(TRUE);
  return loaded;
}

// Keeps the proportions only in a square control; otherwise, or with an empty picture size, the
// whole area is used. In a 100 by 100 control a 200 by 100 picture has ratio 2 and takes rows 25
// to 75, while a 100 by 200 one takes columns 25 to 75.
RECT CJacketStatic::FitRect(SIZE picture, SIZE client) {
  RECT r{0, 0, client.cx, client.cy};
  if (client.cx != client.cy || picture.cx <= 0 || picture.cy <= 0) return r;
  const double side = client.cx;
  const double a = static_cast<double>(picture.cx) / picture.cy;
  if (a > 1) {
    r.top = static_cast<LONG>((side - side / a) * 0.5);
    r.bottom = static_cast<LONG>(side) - r.top;
  } else {
    r.left = static_cast<LONG>((side - side * a) * 0.5);
    r.right = static_cast<LONG>(side) - r.left;
  }
  return r;
}

BEGIN_MESSAGE_MAP(CJacketStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CJacketStatic::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  SIZE size{};
  // With no picture loaded nothing is drawn, and the erased background stays visible.
  if (m_pPicture && m_pPicture->GetSize(&size))
    m_pPicture->Render(dc, FitRect(size, {client.right, client.bottom}));
  EndPaint(m_hWnd, &ps);
}
