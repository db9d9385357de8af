// The playlist window's sizes, place and looks: the design size and its minimum, the place
// under (or above) the bar, the controls' layout, the fonts, the tooltips and skinned
// buttons, and the state of its menus and buttons.
#include <cstring>
#include <utility>

#include "ListColumns.h"
#include "MessageBoxes.h"
#include "PlayListDlg.h"
#include "ShelfViewResources.h"
#include "platform/clipboard.h"
#include "platform/ui.h"
#include "uilibrary/uilibrary.h"

namespace shelfview {

namespace {

// The controls at the design size (client pixels) and what a wider window does to them.
enum class Grow { fixed, width, right };
// Position and size in client pixels at the design width. Extra width is added to w for
// Grow::width and to x for Grow::right; y and h do not change.
struct Place {
  int id;
  int x, y, w, h;
  Grow grow;
};
// Neighbours in a row must grow to match. The name box ends at 172 + 250 = 422 and the time label
// starts at 424; one widens while the other shifts by the same amount, so the gap of 2 stays.
constexpr Place kPlaces[] = {
    {kTopLine, 1, 0, 567, 2, Grow::width},         {kMiddleLine, 1, 30, 567, 2, Grow::width},
    {kPlayButton, 4, 4, 24, 24, Grow::fixed},      {kDubButton, 28, 4, 24, 24, Grow::fixed},
    {kLabelButton, 62, 4, 24, 24, Grow::fixed},    {kCoverArt, 4, 40, 72, 51, Grow::fixed},
    {kLookupButton, 4, 96, 72, 20, Grow::fixed},   {kPackageLabel, 80, 40, 88, 20, Grow::fixed},
    {kCreatorLabel, 80, 68, 88, 20, Grow::fixed},  {kMemoLabel, 80, 96, 88, 20, Grow::fixed},
    {kUrlLabel, 79, 116, 60, 20, Grow::fixed},     {kNameEdit, 172, 40, 250, 20, Grow::width},
    {kCreatorEdit, 172, 68, 250, 20, Grow::width}, {kMemoEdit, 172, 96, 395, 20, Grow::width},
    {kTimeLabel, 424, 40, 52, 20, Grow::right},    {kTypeLabel, 424, 68, 52, 20, Grow::right},
    {kLengthEdit, 480, 40, 87, 20, Grow::right},   {kKindEdit, 480, 68, 87, 20, Grow::right},
};

// The controls that take the normal font (1138 takes the small one).
constexpr int kNormalFontControls[] = {
    kPackageLabel, kCreatorLabel, kMemoLabel, kUrlLabel,   kNameEdit, kCreatorEdit, kMemoEdit,
    kUrlCombo,     kTimeLabel,    kTypeLabel, kLengthEdit, kKindEdit, kGoButton,    kContentsList};

// The skinned buttons' looks: method 2's states.
constexpr LONG kSkinNormal = 1, kSkinDisabled = 3;

CRect ChildRect(HWND parent, int id) {
  CRect r;
  HWND child = ::GetDlgItem(parent, id);
  // A missing control gives an empty rectangle, which contains no point, so the hit tests in
  // OnMouseMove simply fail.
  if (!child) return r;
  ::GetWindowRect(child, &r);
  // GetWindowRect answers in screen coordinates, while mouse points arrive in client ones, so both
  // corners are converted.
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ::ScreenToClient(parent, &tl);
  ::ScreenToClient(parent, &br);
  return CRect(tl.x, tl.y, br.x, br.y);
}

}  // namespace

void CPlayListDlg::SizeAndPlace() {
  // The design size is that of the client area; the adjustment adds the frame, the caption and,
  // through TRUE, a menu line.
  CRect r(0, 0, m_nDesignWidth, m_nDesignHeight);
  ::AdjustWindowRectEx(&r, GetStyle(), TRUE, GetExStyle());
  MoveWindow(r);
  m_nWindowWidth = r.Width();
  m_nWindowHeight = r.Height();

  RECT work;
  RECT bar;
  if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || !m_hBarWnd ||
      !::GetWindowRect(m_hBarWnd, &bar))
    return;
  // Below the bar is preferred. With a bar from 900 to 960, a window 400 high and a work area from
  // 0 to 1040, 960 + 400 passes the bottom and 900 - 400 = 500 is free, so y becomes 500. When
  // neither side has room, the window stays below.
  int y = bar.bottom;
  if (y + m_nWindowHeight > work.bottom && bar.top - m_nWindowHeight > work.top)
    y = bar.top - m_nWindowHeight;
  MoveWindow(bar.left, y, m_nWindowWidth, m_nWindowHeight);
}

void CPlayListDlg::LayOut(int clientWidth, int clientHeight) {
  // Offsets are counted from the design width, not from the present places, so repeated sizing
  // does not add up. At 100 pixels over, the name box is 350 wide and the time label starts at
  // 524.
  const int dx = clientWidth - kDesignWidth;
  for (const Place& p : kPlaces) {
    HWND child = ::GetDlgItem(m_hWnd, p.id);
    if (!child) continue;
    int x = p.x, w = p.w;
    if (p.grow == Grow::width) w += dx;
    if (p.grow == Grow::right) x += dx;
    ::MoveWindow(child, x, p.y, w, p.h, TRUE);
  }
  // The list alone takes up changes in height. Its right edge, 4 + 563 = 567, lines up with that
  // of the memo box.
  if (m_list.m_hWnd) m_list.MoveWindow(4, kListTop, 563 + dx, clientHeight - kHeaderHeight);
}

void CPlayListDlg::OnSize(UINT nType, int cx, int cy) {
  // A size message can arrive before the list exists, and minimising reports a size of zero, which
  // would give the controls negative widths.
  if (m_list.m_hWnd && nType != SIZE_MINIMIZED) LayOut(cx, cy);
  Default();
}

void CPlayListDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  // This message also arrives while the window is being created; until a minimum has been set, the
  // system's own values stand.
  if (m_nMinHeight > 0) {
    info->ptMinTrackSize.x = m_nMinWidth;
    info->ptMinTrackSize.y = m_nMinHeight;
  }
}

void CPlayListDlg::MakeFonts() {
  auto font =
      reinterpret_cast<HFONT>(::SendDlgItemMessage(m_hWnd, kPackageLabel, WM_GETFONT, 0, 0));
  // The dialog's font is the fallback when the label reports none. If that fails too, the controls
  // keep the fonts they have.
  if (!font) font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  LOGFONT base{};
  if (!font || !::GetObject(font, sizeof base, &base)) return;
  auto make = [&](CFont& out, int height, int weight) {
    // Each font starts as a copy of the base, so face and character set stay the same. A negative
    // height asks for the character height in pixels, without internal leading.
    LOGFONT lf = base;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    return out.CreateFontIndirect(&lf) != 0;
  };
  const bool small = make(m_fontSmall, -11, base.lfWeight);
  const bool normal = make(m_fontNormal, -12, base.lfWeight);
  make(m_fontLabelNormal, -12, base.lfWeight);
  make(m_fontLabelBold, -12, 700);
  // The two label fonts are not tested here, since only OnMouseMove uses them.
  if (!small || !normal) return;
  ::SendDlgItemMessage(m_hWnd, kLookupButton, WM_SETFONT,
                       reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontSmall)), TRUE);
  // WM_SETFONT does not hand over ownership, so the font members have to outlive the controls that
  // use them.
  for (int id : kNormalFontControls)
    ::SendDlgItemMessage(m_hWnd, id, WM_SETFONT,
                         reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontNormal)), TRUE);
}

void CPlayListDlg::MakeTooltips() {
  if (m_tipButtons.Create(this)) {
    m_tipButtons.Activate(TRUE);
    const struct {
      CWnd* button;
      UINT text;
    } tips[] = {{&m_play, kStrTipPlay},
                {&m_dub, kStrTipDubbing},
                {&m_label, kStrTipLabel},
                {&m_lookup, kStrTipInternet}};
    for (const auto& t : tips) m_tipButtons.AddTool(t.button, LoadText(t.text));
  }
  if (m_tipPackage.Create(this)) {
    // One tool covers the whole client area and starts switched off; OnMouseMove picks its text
    // and turns it on over the package label or the cover.
    m_tipPackage.Activate(FALSE);
    m_tipPackage.SetDelayTime(TTDT_INITIAL, 0);
    CRect client;
    GetClientRect(&client);
    m_tipPackage.AddTool(this, LoadText(kStrTipDragPackage), &client, 1);
  }
}

void CPlayListDlg::RegisterSkins() {
  // The buttons carry their marks themselves, and hand them to the UI library's look too.
  const std::pair<int, UINT> marks[] = {
      {kPlayButton, kBitmapPlay}, {kDubButton, kBitmapDub}, {kLabelButton, kBitmapLabel}};
  for (size_t i = 0; i < 3; ++i) {
    // BM_SETIMAGE leaves the bitmap with the caller, so the handles are kept in m_hMarks.
    m_hMarks[i] = LoadBitmap(kModule, MAKEINTRESOURCE(marks[i].second));
    if (m_hMarks[i])
      ::SendDlgItemMessage(m_hWnd, marks[i].first, BM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(m_hMarks[i]));
  }
  // Without the UI library's object the buttons still have the marks set above, and SetSkinState
  // does nothing.
  if (!m_skins.CreateDispatch(outside::uilibrary::CLSID_UIBitmapButton)) return;
  const struct {
    CButton* button;
    LONG bitmap;
    LONG* cookie;
  } skinned[] = {{&m_play, kBitmapPlay, &m_cookiePlay},
                 {&m_dub, kBitmapDub, &m_cookieDub},
                 {&m_label, kBitmapLabel, &m_cookieLabel}};
  // Each call is given the address of the cookie by which SetSkinState later addresses that
  // button.
  for (const auto& s : skinned)
    m_skins.Invoke1Five(static_cast<LONG>(HandleToDword(s.button->m_hWnd)), 0, s.bitmap, 0x600, 1,
                        s.cookie);
}

void CPlayListDlg::SetSkinState(int control, LONG state) {
  if (!m_skins.m_lpDispatch) return;
  // Any id other than play or dub selects the label button's cookie, so only these three buttons
  // may be passed.
  const LONG cookie = control == kPlayButton  ? m_cookiePlay
                      : control == kDubButton ? m_cookieDub
                                              : m_cookieLabel;
  m_skins.Invoke2One(cookie, state);
}

void CPlayListDlg::EnableButton(int control, bool enable) {
  ::EnableWindow(::GetDlgItem(m_hWnd, control), enable);
}

// ---- State ---------------------------------------------------------------------------------

bool CPlayListDlg::ClipboardHoldsContentsTable() const {
  // From here the clipboard is open, and other programs cannot open it until CloseClipboard;
  // nothing in between returns early.
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr)) return false;
  bool table = false;
  if (auto bytes = GetClipboardBytes(CF_TEXT)) {
    const std::string text(bytes->begin(), bytes->end());
    const size_t end = text.find("\r\n");
    // The first line has to equal the header in full, and text without a line end is not taken for
    // a table.
    table = end != std::string::npos && text.compare(0, end, kContentsTableHeader) == 0 &&
            end == std::strlen(kContentsTableHeader);
  }
  CloseClipboard();
  return table;
}

bool CPlayListDlg::DubbingPossible() {
  if (m_list.GetItemCount() == 0) return false;
  // Optical recording lifts the changer condition. Without it, the whole package is tested when no
  // row is selected, and otherwise just the selected rows.
  if (m_bOpticalRec) return true;
  if (m_list.GetSelectedCount() == 0) return m_doc.AreAllContentsOnChanger() != 0;
  return m_doc.AreAllSelectedRowsOnChanger(&m_list) != 0;
}

void CPlayListDlg::UpdateMenuState() {
  if (!m_menu.m_hMenu) return;
  const bool selection = m_list.m_hWnd && m_list.GetSelectedCount() > 0;
  const UINT withSelection = MF_BYCOMMAND | (selection ? MF_ENABLED : MF_GRAYED);
  for (UINT id : {kCmdDetailContent, kCmdDeleteContent, kCmdCopyContent})
    m_menu.EnableMenuItem(id, withSelection);
  // Up from the first row or down from the last goes nowhere.
  const int first = m_list.m_hWnd ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
  // With several rows selected, the first of them decides both moves. Of 5 rows, row 0 allows only
  // down, row 4 only up, and row 2 both.
  m_menu.EnableMenuItem(kCmdMoveUp, MF_BYCOMMAND | (first > 0 ? MF_ENABLED : MF_GRAYED));
  m_menu.EnableMenuItem(
      kCmdMoveDown,
      MF_BYCOMMAND | (first >= 0 && first < m_list.GetItemCount() - 1 ? MF_ENABLED : MF_GRAYED));
  // The clipboard test stands last so that the clipboard is opened only when the package could
  // take an insertion.
  const bool insert = m_doc.HasPackage() && !m_doc.IsDiscPackage() && ClipboardHoldsContentsTable();
  m_menu.EnableMenuItem(kCmdInsertContent, MF_BYCOMMAND | (insert ? MF_ENABLED : MF_GRAYED));
  m_menu.EnableMenuItem(kCmdPlay,
                        MF_BYCOMMAND | (m_list.GetItemCount() > 0 ? MF_ENABLED : MF_GRAYED));
  if (m_bDubbingEnabled)
    m_menu.EnableMenuItem(kCmdDubbing, MF_BYCOMMAND | (DubbingPossible() ? MF_ENABLED : MF_GRAYED));
  // This has to follow the general rules, because it greys items they may just have enabled. The
  // content details stay available for a disc package.
  if (m_doc.IsDiscPackage())
    for (UINT id :
         {kCmdMoveUp, kCmdMoveDown, kCmdDeleteContent, kCmdCopyContent, kCmdInsertContent})
      m_menu.EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
}

void CPlayListDlg::UpdateState() {
  UpdateMenuState();
  // Dropped files are accepted under the same package conditions as an insertion from the
  // clipboard.
  if (m_list.m_hWnd) m_list.AcceptFiles(m_doc.HasPackage() && !m_doc.IsDiscPackage());
  EnableButton(kPlayButton, m_list.GetItemCount() > 0);
  const bool dub = m_bDubbingEnabled && DubbingPossible();
  EnableButton(kDubButton, dub);
  // Enabling the window does not change the skin, so both are set from the same value to keep look
  // and behaviour together.
  SetSkinState(kDubButton, dub ? kSkinNormal : kSkinDisabled);
  EnableButton(kLabelButton, m_bImageAppInstalled);
  SetSkinState(kLabelButton, m_bImageAppInstalled ? kSkinNormal : kSkinDisabled);
}

// ---- Mouse and popup -------------------------------------------------------------------------

void CPlayListDlg::OnMouseMove(UINT, CPoint point) {
  const CRect label = ChildRect(m_hWnd, kPackageLabel);
  if (label.PtInRect(point)) {
    // The flag limits the font change to the moment the pointer enters or leaves, so the label is
    // not redrawn at each mouse move.
    if (!m_bLabelHover) {
      ::SendDlgItemMessage(m_hWnd, kPackageLabel, WM_SETFONT,
                           reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontLabelBold)), TRUE);
      m_bLabelHover = true;
    }
    m_tipPackage.UpdateTipText(LoadText(kStrTipDragPackage), this, 1);
    m_tipPackage.Activate(TRUE);
  } else {
    if (m_bLabelHover) {
      ::SendDlgItemMessage(m_hWnd, kPackageLabel, WM_SETFONT,
                           reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fontLabelNormal)), TRUE);
      m_bLabelHover = false;
    }
    // Off the label, the same tip serves the cover with another text, and is switched off
    // everywhere else.
    if (ChildRect(m_hWnd, kCoverArt).PtInRect(point)) {
      m_tipPackage.UpdateTipText(LoadText(kStrTipJacket), this, 1);
      m_tipPackage.Activate(TRUE);
    } else {
      m_tipPackage.Activate(FALSE);
    }
  }
  Default();
}

void CPlayListDlg::OnContextMenu(CWnd*, CPoint point) {
  CRect client;
  GetClientRect(&client);
  POINT at = point;
  // A menu asked for from the keyboard comes with the point (-1, -1), so it opens 5 pixels inside
  // the client area instead.
  if (point.x == -1 && point.y == -1) {
    at = POINT{client.left + 5, client.top + 5};
    ::ClientToScreen(m_hWnd, &at);
  } else {
    POINT inside = point;
    ::ScreenToClient(m_hWnd, &inside);
    // A click on the caption or frame is left to the default handling, which can show the system
    // menu.
    if (!client.PtInRect(inside)) {
      Default();
      return;
    }
  }
  CMenu popup;
  if (!popup.Attach(LoadMenu(kModule, kPackagePopup))) return;
  // The submenu belongs to popup, so popup has to stay alive until TrackPopupMenu returns.
  CMenu* package = popup.GetSubMenu(0);
  if (!package) return;
  if (m_list.GetItemCount() == 0)
    package->EnableMenuItem(kCmdPackagePlay, MF_BYCOMMAND | MF_GRAYED);
  // With dubbing switched off the command is removed altogether; when it is merely impossible at
  // the moment it stays visible but grey.
  if (m_bDubbingEnabled) {
    if (!DubbingPossible()) package->EnableMenuItem(kCmdPackageDubbing, MF_BYCOMMAND | MF_GRAYED);
  } else {
    package->DeleteMenu(kCmdPackageDubbing, MF_BYCOMMAND);
  }
  if (!m_bImageAppInstalled) package->EnableMenuItem(kCmdLabelPrint, MF_BYCOMMAND | MF_GRAYED);
  // The chosen command is sent to the menu's owner, so the climb passes child windows until it
  // reaches one that is not a child.
  HWND owner = m_hWnd;
  while (::GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD) owner = ::GetParent(owner);
  package->TrackPopupMenu(TPM_RIGHTBUTTON, at.x, at.y, CWnd::FromHandle(owner));
}

}  // namespace shelfview
