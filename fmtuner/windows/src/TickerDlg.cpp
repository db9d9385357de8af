/*
 * Draws one program's pages as a looping strip of text that moves left in a small window of its
 * own. A timer in the dialog calls Step on the text control, which moves the offset and asks for a
 * repaint; OnPaint then drops a page that has scrolled out and rebuilds the strings. The dialog
 * takes its settings from the controller in Prepare, which has to run before Create. The font size
 * is an index into one table that sets text, window height and frame pictures together. Closing
 * hides the window and posts a message to the controller.
 */
#include "TickerDlg.h"

#include <algorithm>
#include <cstdio>

#include "RadioDeskApp.h"
#include "RadioDeskResources.h"
#include "TunerControllerDlg.h"
#include "fmtuner/RadioDeskNames.h"
#include "fmtuner/Tuner.h"
#include "platform/com/com.h"
#include "platform/controls/menu.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"

using namespace radiodesk;

namespace {

// extra_height is the height of the whole window, as FrameHeight shows; top and height place the
// text frame in it. The last three are the pictures that OnEraseBkgnd draws.
struct Measures {
  int points, extra_height, top, height;
  UINT left, middle, right;
};
constexpr Measures kMeasures[] = {{9, 33, 6, 21, 1246, 1247, 1245},
                                  {12, 36, 6, 24, 1249, 1250, 1248},
                                  {16, 42, 7, 28, 1252, 1251, 1253}};
constexpr int kFrameWidth = 35;  // the frame pieces left and right of the text

// Right-aligns the text in 31 bytes, so a 10-byte title gets 21 spaces in front. The width counts
// cp932 bytes, where a full-width character takes two. Longer text is not cut at 31, but the
// buffer ends it after 127 bytes.
std::string Padded(const std::string& sjis) {
  char text[128];
  std::snprintf(text, sizeof text, "%31s", sjis.c_str());
  return text;
}

}  // namespace

// ---- CTickerText ----

BEGIN_MESSAGE_MAP(CTickerText, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CString CTickerText::SegmentText(BOOL header, const std::string& title, const std::string& l1,
                                 const std::string& l2) {
  std::string sjis;
  if (header) sjis = platform::text::utf8_to_cp932("　▼") + Padded(title) + " ";
  sjis += Padded(l1) + Padded(l2);
  return platform::text::cp932_to_utf8(sjis);
}

void CTickerText::Step() {
  m_nOffset += m_nStep;
  Invalidate(FALSE);
}

void CTickerText::SetSource(CTickerDlg* owner, BOOL header, int program) {
  m_pOwner = owner;
  m_bHeader = header;
  m_nProgram = program;
  CTuner* tuner = owner->GetController()->GetTuner();
  m_nPageCount = tuner ? tuner->GetStation().GetPageCount(program) : 0;
  SetShowHeader(header);
}

// Starts the strip over. A live program begins at position 0, others at 1, and NextPosition wraps
// to the same start.
void CTickerText::SetShowHeader(BOOL header) {
  m_bHeader = header;
  CTuner* tuner = m_pOwner ? m_pOwner->GetController()->GetTuner() : nullptr;
  const bool live = tuner && tuner->GetStation().IsLiveProgram(m_nProgram) == 1;
  m_nPagePosition = live ? 0 : 1;
  m_nOffset = 0;
  m_bRebuild = TRUE;
}

int CTickerText::NextPosition(int position) const {
  CTuner* tuner = m_pOwner ? m_pOwner->GetController()->GetTuner() : nullptr;
  const bool live = tuner && tuner->GetStation().IsLiveProgram(m_nProgram) == 1;
  ++position;
  // With 4 pages and no live program the order is 1, 2, 3, 1.
  if (position >= m_nPageCount) position = live ? 0 : 1;
  return position;
}

void CTickerText::Rebuild(int count, int) {
  m_segments.clear();
  CTuner* tuner = m_pOwner ? m_pOwner->GetController()->GetTuner() : nullptr;
  // Leaves m_bRebuild set, so the next paint tries again.
  if (!tuner) return;
  CProgram program;
  tuner->GetStation().GetProgram(m_nProgram, program);
  m_nPageCount = program.GetPageCount();
  int position = m_nPagePosition;
  for (int k = 0; k < count && m_nPageCount > 0; ++k) {
    int page = 0;
    const std::string title = program.GetTitleAt(position, page);
    const std::string l1 = program.GetLineAt(position, 1, page);
    const std::string l2 = program.GetLineAt(position, 2, page);
    m_segments.push_back(SegmentText(m_bHeader, title, l1, l2));
    position = NextPosition(position);
  }
  m_bRebuild = FALSE;
}

void CTickerText::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(&rc);
  // Points to pixels at 96 dpi: 9 points give 12 pixels, 12 give 16. The minus sign asks for the
  // character height without internal leading.
  HFONT font = ::CreateFont(-(m_nPoints * 96 / 72), 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE,
                            SHIFTJIS_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH, "ＭＳ ゴシック");
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old_font = ::SelectObject(memory, font);
  TEXTMETRIC tm{};
  ::GetTextMetrics(memory, &tm);
  int x = tm.tmAveCharWidth;
  // A full-width character fills two columns, so a column must be at least half of the widest one.
  if (x < tm.tmMaxCharWidth / 2) x = tm.tmMaxCharWidth / 2;
  const int segment = std::max(1, x * (m_bHeader ? 98 : 62));
  // The larger of the two doubles is at least one segment plus one control width, so the copy at
  // the end stays inside the bitmap for an offset of up to one segment.
  const int width = std::max<int>(rc.right * 2, segment * 2);
  // One page has left on the left side. With 588-pixel segments an offset of 590 becomes 2 and the
  // next page moves to the front, so the picture goes on without a jump.
  if (m_nOffset > segment) {
    m_nOffset -= segment;
    if (m_nOffset > rc.right) m_nOffset -= rc.right;
    m_nPagePosition = NextPosition(m_nPagePosition);
    m_bRebuild = TRUE;
  }
  if (m_bRebuild) Rebuild(width / segment + (width % segment ? 1 : 0), width);
  HBITMAP buffer = ::CreateCompatibleBitmap(dc, width, std::max<int>(rc.bottom, 1));
  HGDIOBJ old_bitmap = ::SelectObject(memory, buffer);
  const RECT all{0, 0, width, rc.bottom};
  HBRUSH brush = ::CreateSolidBrush(m_clrBack);
  ::FillRect(memory, &all, brush);
  ::DeleteObject(brush);
  ::SetBkMode(memory, TRANSPARENT);
  ::SetTextColor(memory, RGB(0, 0, 0));
  for (size_t k = 0; k < m_segments.size(); ++k) {
    // Clipping to the cell keeps an overlong line from running into the next page.
    RECT cell{static_cast<LONG>(k) * segment, 3, static_cast<LONG>(k + 1) * segment, rc.bottom};
    ::ExtTextOut(memory, cell.left, 3, ETO_CLIPPED, &cell, m_segments[k].c_str(),
                 static_cast<UINT>(m_segments[k].size()), nullptr);
  }
  ::BitBlt(dc, 0, 0, rc.right, rc.bottom, memory, std::min(m_nOffset, width - 1), 0, SRCCOPY);
  ::SelectObject(memory, old_bitmap);
  ::SelectObject(memory, old_font);
  ::DeleteObject(buffer);
  ::DeleteObject(font);
  ::DeleteDC(memory);
  ::EndPaint(m_hWnd, &ps);
}

// ---- CTickerDlg ----

BEGIN_MESSAGE_MAP(CTickerDlg, CDialog)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_NCHITTEST()
ON_WM_ERASEBKGND()
ON_COMMAND_RANGE(3046, 3048, &CTickerDlg::OnFontSize)
ON_COMMAND(3049, &CTickerDlg::OnToggleHeader)
ON_COMMAND(3054, &CTickerDlg::OnRestore)
ON_BN_CLICKED(1130, &CTickerDlg::OnRestore)
ON_MESSAGE(WM_SIZING, &CTickerDlg::OnSizing)
ON_MESSAGE(kAlwaysOnTopMessage, &CTickerDlg::OnTopMost)
END_MESSAGE_MAP()

COLORREF CTickerDlg::BackColor(int index) {
  static constexpr COLORREF kColors[] = {RGB(192, 220, 232), RGB(210, 210, 210), RGB(192, 220, 192),
                                         RGB(228, 173, 106), RGB(253, 220, 235), RGB(214, 207, 239),
                                         RGB(255, 255, 255), RGB(241, 228, 154)};
  return index >= 0 && index < 8 ? kColors[index] : kColors[2];
}

CTickerDlg::CTickerDlg(int program, CTunerControllerDlg* controller)
    : CDialog(kModule, IDD_TICKER), m_nProgram(program), m_pController(controller) {
  // The painter is created only when the skin object could be; without it m_pPainter stays null
  // and OnEraseBkgnd draws a plain fill.
  if (m_skin.CreateDispatch(outside::uilibrary::kProgIdButtonSkin)) {
    using namespace outside::uilibrary;
    IUIBitmapPainter* painter = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_UIBitmapPainter, nullptr, CLSCTX_INPROC_SERVER,
                                   IUIBitmapPainter::kIID, reinterpret_cast<void**>(&painter))))
      m_pPainter = painter;
  }
}

CTickerDlg::~CTickerDlg() {
  if (m_pPainter) m_pPainter->Release();
}

BOOL CTickerDlg::Create(CWnd* parent) { return CDialog::Create(parent ? parent->m_hWnd : nullptr); }

// Copies the controller's settings. OnInitDialog hands the copies to the controls, which is why
// this comes before Create.
void CTickerDlg::Prepare() {
  m_bShowHeader = m_pController->GetShowHeader();
  m_clrBack = BackColor(m_pController->GetBaseColor());
  m_text.SetBackColor(m_clrBack);
  m_frame.SetColors(RGB(0, 0, 0), m_clrBack);
}

int CTickerDlg::FrameHeight() const { return kMeasures[m_nFontSize].extra_height; }

BOOL CTickerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_text.SubclassDlgItem(4139, this);
  m_frame.SubclassDlgItem(4155, this);
  m_frame.SetColors(RGB(0, 0, 0), m_clrBack);
  if (HWND close = ::GetDlgItem(m_hWnd, 1130))
    m_skin.Invoke1Five(static_cast<LONG>(HandleToDword(close)), 16909829, 1024, 128, 393220,
                       &m_nCookie);
  ::SetWindowPos(m_hWnd, radiodesk::IsAlwaysOnTop() ? HWND_TOPMOST : nullptr, 0, 0, 280,
                 FrameHeight(), radiodesk::IsAlwaysOnTop() ? 0 : SWP_NOZORDER);
  Layout();
  m_text.SetPointSize(kMeasures[m_nFontSize].points);
  m_text.SetSource(this, m_bShowHeader, m_nProgram);
  // Twenty steps of 2 pixels a second make about 40 pixels a second.
  SetTimer(kScrollTimer, 50);
  m_tips.Create(this);
  if (CWnd* close = GetDlgItem(1130)) m_tips.AddTool(close, LoadText(2193).c_str());
  m_tips.Activate(TRUE);
  return TRUE;
}

// The text sits 2 pixels inside the frame: for w = 280 the frame spans 17 to 262 and the text 19
// to 260. The frame goes to the bottom of the Z order so that it cannot cover the text.
void CTickerDlg::Layout() {
  RECT rc;
  GetClientRect(&rc);
  const int w = rc.right;
  const Measures& m = kMeasures[m_nFontSize];
  ::SetWindowPos(m_text.m_hWnd, nullptr, 19, m.top + 2, w - 39, m.height - 4, SWP_NOZORDER);
  ::SetWindowPos(m_frame.m_hWnd, nullptr, 17, m.top, w - 35, m.height, SWP_NOZORDER);
  if (HWND close = ::GetDlgItem(m_hWnd, 1130))
    ::SetWindowPos(close, HWND_TOP, w - 17, 1, 16, 16, 0);
  if (HWND frame = m_frame.m_hWnd)
    ::SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL CTickerDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_tips.GetSafeHwnd()) m_tips.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

void CTickerDlg::OnTimer(UINT_PTR id) {
  if (id == kScrollTimer) m_text.Step();
  Default();
}

void CTickerDlg::OnLButtonDown(UINT, CPoint) {
  ::ReleaseCapture();
  // 0xF010 is SC_MOVE, and the 2 in the low bits starts the move as if a caption had been pressed,
  // so the window can be dragged by its face. The capture is released first because the system's
  // move loop needs the mouse.
  SendMessage(WM_SYSCOMMAND, 0xF012, 0);
}

void CTickerDlg::OnRButtonUp(UINT, CPoint) {
  HMENU menu = ::LoadMenu(kModule, IDR_TICKER_MENU);
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  ::CheckMenuRadioItem(popup, 3046, 3048, 3048 - static_cast<UINT>(m_nFontSize), MF_BYCOMMAND);
  ::CheckMenuItem(popup, 3049, MF_BYCOMMAND | (m_bShowHeader ? MF_CHECKED : MF_UNCHECKED));
  POINT at;
  ::GetCursorPos(&at);
  ::TrackPopupMenu(popup, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void CTickerDlg::OnFontSize(UINT id) {
  // 3048 is size 0 and 3046 is size 2; the command range in the message map keeps the index inside
  // kMeasures.
  const int size = static_cast<int>(3048 - id);
  if (size == m_nFontSize) return;
  m_nFontSize = size;
  m_text.SetPointSize(kMeasures[size].points);
  RECT r;
  GetWindowRect(&r);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, FrameHeight(), SWP_NOMOVE | SWP_NOZORDER);
  Layout();
  Invalidate();
}

void CTickerDlg::OnToggleHeader() {
  m_bShowHeader = !m_bShowHeader;
  // The strip starts again from its first page. The controller's own setting is not changed.
  m_text.SetShowHeader(m_bShowHeader);
}

void CTickerDlg::OnRestore() { OnClose(); }

LRESULT CTickerDlg::OnNcHitTest(CPoint point) {
  RECT r;
  GetWindowRect(&r);
  if (point.x >= r.right - 18 && point.y >= r.bottom - 18) return HTBOTTOMRIGHT;
  return Default();
}

LRESULT CTickerDlg::OnSizing(WPARAM, LPARAM l) {
  auto* r = reinterpret_cast<RECT*>(l);
  // The system sizes the window to the rectangle as it is changed here: the height is tied to the
  // font, and the width is at least 35 + 64 = 99.
  r->bottom = r->top + FrameHeight();
  r->right = std::max<LONG>(r->right, r->left + kFrameWidth + 64);
  Layout();
  Invalidate();
  return TRUE;
}

BOOL CTickerDlg::OnEraseBkgnd(CDC* cdc) {
  HDC dc = cdc ? cdc->GetSafeHdc() : nullptr;
  RECT rc;
  GetClientRect(&rc);
  if (!dc) return TRUE;
  HBRUSH brush = ::CreateSolidBrush(RGB(64, 72, 96));
  ::FillRect(dc, &rc, brush);
  ::DeleteObject(brush);
  auto* painter = static_cast<outside::uilibrary::IUIBitmapPainter*>(m_pPainter);
  if (!painter) return TRUE;
  const Measures& m = kMeasures[m_nFontSize];
  void* module = const_cast<char*>(kModule);
  const RECT left{0, 0, 17, rc.bottom};
  painter->DrawBitmap(dc, module, m.left, &left);
  // The middle is tiled in 16-pixel pieces and the last one is cut to what remains. A client width
  // of 280 leaves 17 to 262, which is 15 full pieces and one of 5 pixels.
  for (int x = 17; x < rc.right - 18; x += 16) {
    const RECT middle{x, 0, std::min<LONG>(x + 16, rc.right - 18), rc.bottom};
    painter->DrawBitmap(dc, module, m.middle, &middle);
  }
  const RECT right{rc.right - 18, 0, rc.right, rc.bottom};
  painter->DrawBitmap(dc, module, m.right, &right);
  return TRUE;
}

LRESULT CTickerDlg::OnTopMost(WPARAM, LPARAM) {
  RECT r;
  GetWindowRect(&r);
  ::SetWindowPos(m_hWnd, radiodesk::IsAlwaysOnTop() ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top,
                 r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  return 0;
}

void CTickerDlg::OnClose() {
  KillTimer(kScrollTimer);
  if (m_pPainter) {
    m_pPainter->Release();
    m_pPainter = nullptr;
  }
  ShowWindow(SW_HIDE);
  // Posted, not sent, so this handler has returned before the controller acts on the message.
  m_pController->PostMessage(CTunerControllerDlg::kTickerClosedMessage);
}
