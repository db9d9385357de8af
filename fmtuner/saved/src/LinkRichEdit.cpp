/*
 * Shows Shift-JIS text in a rich edit control and makes the URLs and mail addresses in it
 * clickable. SetText finds the items, colours them and stores a rectangle for each; HitTest later
 * maps a mouse position back to the item's text, which a click opens in Explorer or passes to
 * MAPI. The pattern works in bytes and the control in characters, so positions go through
 * CharIndex. SetViewFont drops the rectangles, so SetText must follow it before links respond
 * again.
 */
#include "fmtuner/LinkRichEdit.h"

#include <cstring>

#include "platform/controls/menu.h"
#include "platform/kernel/library.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/shell/system.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"

BEGIN_MESSAGE_MAP(CLinkRichEdit, CRichEditCtrl)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

CHARFORMAT Format(const CString& face, int points, bool underline, COLORREF color, bool colored) {
  CHARFORMAT cf{};
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_UNDERLINE | CFM_COLOR;
  // The height is in twips, 20 to a point: 12 points give 240.
  cf.yHeight = points * 20;
  // One byte less than the buffer is copied, so the zeroed structure keeps its terminator for a
  // long face name.
  std::strncpy(cf.szFaceName, face.c_str(), sizeof cf.szFaceName - 1);
  cf.dwEffects = (underline ? CFE_UNDERLINE : 0) | (colored ? 0 : CFE_AUTOCOLOR);
  cf.crTextColor = color;
  return cf;
}

}  // namespace

CLinkRichEdit::~CLinkRichEdit() {
  if (m_hFont) ::DeleteObject(m_hFont);
}

// A double-byte character is two bytes but one index: after one such character, a URL at byte 2
// has index 1.
LONG CLinkRichEdit::CharIndex(size_t byte) const {
  LONG index = 0;
  for (size_t at = 0; at < byte && at < m_strText.size(); at += sjis::CharLength(m_strText, at))
    ++index;
  return index;
}

void CLinkRichEdit::SetViewFont(const CString& face, int points) {
  m_strFace = face;
  m_nPoints = points;
  if (m_hFont) ::DeleteObject(m_hFont);
  // A negative height asks for character height in pixels, here at 96 dpi: 12 points give -16, 10
  // points give -13 after integer division. The control does not own a font set by WM_SETFONT, so
  // the handle is kept and deleted by this class.
  m_hFont = ::CreateFont(-(points * 96 / 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH, face.c_str());
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
  m_urls.clear();
  m_mails.clear();
  SetOptions(ECOOP_OR, ECO_READONLY | ECO_AUTOWORDSELECTION);
  CHARFORMAT plain = Format(face, points, false, 0, false);
  SetDefaultCharFormat(plain);
}

RECT CLinkRichEdit::ItemRect(size_t start, size_t length) const {
  const LONG first = CharIndex(start);
  const LONG last = CharIndex(start + length) - 1;
  const CPoint a = GetCharPos(first), b = GetCharPos(std::max(last, first));
  const int first_visible = GetFirstVisibleLine();
  // Document coordinates: rectangles stay right after scrolling.
  const int top = a.y + first_visible * m_nLineHeight;
  return RECT{a.x, top, std::max(b.x, a.x), top + m_nLineHeight};
}

// The order matters: m_strText must be set before CharIndex is used, and the line height measured
// before ItemRect needs it. Formats apply to the selection, so each item is selected in turn, with
// the selection hidden. At the end the view returns to the top. Returns the number of lines as the
// control wraps them.
int CLinkRichEdit::SetText(const SjisString& text) {
  CHARFORMAT plain = Format(m_strFace, m_nPoints, false, 0, false);
  SetDefaultCharFormat(plain);
  m_strText = text;
  m_pattern.SetText(text);
  SetWindowText(platform::text::cp932_to_utf8(text).c_str());
  m_urls.clear();
  m_mails.clear();
  // The height of a line, from a character below the first line.
  for (LONG i = 0, line = 0; i < GetWindowTextLength(); ++i)
    if ((line = LineFromChar(i)) > 0) {
      m_nLineHeight = std::max(1, static_cast<int>(GetCharPos(i).y / line));
      break;
    }
  HideSelection(TRUE, FALSE);
  CHARFORMAT url = Format(m_strFace, m_nPoints, true, RGB(0, 0, 255), true);
  for (SjisString u = m_pattern.FirstUrl(); !u.empty(); u = m_pattern.NextUrl()) {
    const size_t start = static_cast<size_t>(m_pattern.GetUrlStart());
    SetSel(CharIndex(start), CharIndex(start + u.size()));
    SetSelectionCharFormat(url);
    m_urls.push_back(ItemRect(start, u.size()));
  }
  CHARFORMAT mail = Format(m_strFace, m_nPoints, true, RGB(0, 255, 0), true);
  for (SjisString m = m_pattern.FirstMail(); !m.empty(); m = m_pattern.NextMail()) {
    const size_t start = static_cast<size_t>(m_pattern.GetMailStart());
    SetSel(CharIndex(start), CharIndex(start + m.size()));
    SetSelectionCharFormat(mail);
    m_mails.push_back(ItemRect(start, m.size()));
  }
  SetSel(0, 0);
  LineScroll(-GetFirstVisibleLine());
  Invalidate();
  return GetLineCount();
}

// The rectangles were stored in the order the pattern finds the items, so rectangle i belongs to
// item i: for i = 2, FirstUrl and two NextUrl calls. A local pattern leaves m_pattern's position
// alone. `mail` is written only on a hit.
SjisString CLinkRichEdit::HitTest(POINT client, bool* mail) const {
  const int y = client.y + GetFirstVisibleLine() * m_nLineHeight;
  CTextPattern pattern;
  pattern.SetText(m_strText);
  auto inside = [&](const RECT& r) {
    return r.left <= client.x && client.x <= r.right && r.top <= y && y <= r.bottom;
  };
  for (size_t i = 0; i < m_urls.size(); ++i)
    if (inside(m_urls[i])) {
      SjisString u = pattern.FirstUrl();
      for (size_t k = 0; k < i; ++k) u = pattern.NextUrl();
      if (mail) *mail = false;
      return u;
    }
  for (size_t i = 0; i < m_mails.size(); ++i)
    if (inside(m_mails[i])) {
      SjisString m = pattern.FirstMail();
      for (size_t k = 0; k < i; ++k) m = pattern.NextMail();
      if (mail) *mail = true;
      return m;
    }
  return {};
}

void CLinkRichEdit::OnMouseMove(UINT, CPoint point) {
  if (!HitTest(point, nullptr).empty()) ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  Default();
}

bool CLinkRichEdit::OpenUrl(const SjisString& url) {
  // This check must come before the command line is built: a quote inside the URL would end the
  // quoted argument. WinExec reports success with a value above 31.
  if (!CTextPattern::IsOpenableUrl(url)) return false;
  const std::string line = "Explorer \"" + url + "\"";
  return ::WinExec(line.c_str(), SW_SHOWNORMAL) > 31;
}

bool CLinkRichEdit::SendMail(HWND owner, const SjisString& address) {
  HMODULE mapi = ::LoadLibraryA("MAPI32.DLL");
  auto send =
      mapi ? reinterpret_cast<MAPISendMailFn>(::GetProcAddress(mapi, "MAPISendMail")) : nullptr;
  if (!send) return false;
  std::string to = platform::text::cp932_to_utf8(address);
  char empty[1] = "";
  MapiRecipDesc originator{0, MAPI_ORIG, empty, empty, 0, nullptr};
  MapiRecipDesc recipient{0, MAPI_TO, empty, to.data(), 0, nullptr};
  MapiMessage message{};
  message.lpOriginator = &originator;
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
  // The top-level window is disabled while the mail dialog is open, and enabled again before it is
  // activated.
  if (top) ::EnableWindow(top, FALSE);
  const ULONG result =
      send(0, static_cast<uint64_t>(HandleToDword(top)), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
  if (top) {
    ::EnableWindow(top, TRUE);
    ::SetActiveWindow(top);
  }
  // A cancelled dialog or failed login shows no box, but still returns false.
  if (result != SUCCESS_SUCCESS && result != MAPI_USER_ABORT && result != MAPI_E_LOGIN_FAILURE)
    ::MessageBox(owner, "Send Mail failed to send message.", "", MB_OK | MB_ICONEXCLAMATION);
  return result == SUCCESS_SUCCESS;
}

void CLinkRichEdit::OnLButtonDown(UINT, CPoint point) {
  bool mail = false;
  const SjisString item = HitTest(point, &mail);
  if (!item.empty()) {
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    if (mail) {
      SendMail(m_hWnd, item);
      ::Sleep(1000);
    } else {
      OpenUrl(item);
      ::Sleep(2000);
    }
    ::SetCursor(old);
  }
  Default();
}
