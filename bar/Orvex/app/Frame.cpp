// The bar's frame: the system menu (restore switches between the full and the simple bar,
// closing is refused while recording), the context menu and its rules, Shift+F10, the
// keys, the About box, the exit commands, and dragging the bar by any free spot.
#include "BarLayout.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "StartLocks.h"
#include "common/RegistryKey.h"
#include "options/PrefsSheet.h"
#include "orvex/OrvexNames.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr UINT kStringNoCloseWhileRecording = 405;

void Grey(HMENU menu, std::initializer_list<UINT> ids) {
  for (UINT id : ids) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}

void Remove(HMENU menu, std::initializer_list<UINT> ids) {
  for (UINT id : ids) DeleteMenu(menu, id, MF_BYCOMMAND);
}

void SeparatorBefore(HMENU menu, UINT id) {
  InsertMenu(menu, id, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
}

// The About box: the program's name, its icon and its version.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(HWND parent) : CDialog(kModule, kAboutTemplate, parent) {}
};

}  // namespace

// ---- System menu and exit ----------------------------------------------------------------------

void COrvexDlg::OnSysCommand(UINT id, LPARAM l) {
  if (id == SC_CLOSE && IsRecording()) {
    ::MessageBox(m_hWnd, LoadText(kStringNoCloseWhileRecording).c_str(), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  switch (id & 0xFFF0) {
    case SC_MINIMIZE:
      m_engine.SetShowMovie(0);
      m_rcBar = r;
      break;
    case SC_MAXIMIZE:
      if (!::IsIconic(m_hWnd)) m_rcBar = r;
      break;
    case SC_RESTORE: {
      const bool iconic = ::IsIconic(m_hWnd) != 0;
      if (m_nBarMode == 1 && (!iconic || (r.right == r.left && r.bottom == r.top))) {
        SetBarMode(0);
        return;
      }
      if (m_nBarMode == 0 && !iconic) {
        SetBarMode(1);
        return;
      }
      m_engine.SetShowMovie(1);
      break;
    }
    default: break;
  }
  Default();
}

void COrvexDlg::OnExitCommand() {
  if (IsRecording()) {
    ::MessageBox(m_hWnd, LoadText(kStringNoCloseWhileRecording).c_str(), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CloseBar();
}

void COrvexDlg::OnAbout() {
  CAboutDlg about(m_hWnd);
  about.DoModal();
}

void COrvexDlg::OnFullMode() { SetBarMode(1); }
void COrvexDlg::OnSimpleMode() { SetBarMode(0); }

// ---- Context menu ---------------------------------------------------------------------------

HMENU COrvexDlg::LoadContextMenu(HMENU* popupOut) {
  *popupOut = nullptr;
  HMENU menu = LoadMenu(kModule, kContextMenu);
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // 1. A recording or the DVD player holds the devices.
  const int dvd = m_pNotifier->m_nDvd;
  if (IsRecording() || dvd == 1 || dvd == 2)
    Grey(popup,
         {kCmdOpenFile, kCmdCdromSettings, kCmdExternalDevice, kCmdComPortSettings, kCmdExit,
          kCmdAddPackageToDubbing, kCmdAddContentToDubbing, kCmdOpenPlaylist, kCmdOpenPackageSearch,
          kCmdPlay, kCmdStopMenu, kCmdPause, kCmdNext, kCmdPrevious, kCmdAnalyzerSwitch});
  // 2. What is loaded.
  if (m_queue.HasPackage()) {
    Grey(popup, {kCmdRegister});
  } else {
    Grey(popup, {kCmdAddPackageToDubbing, kCmdAddContentToDubbing, kCmdOpenPlaylist});
    if (m_queue.GetCount() == 0) Grey(popup, {kCmdRegister});
  }
  // 3, 4. The changers and the optical recording.
  if (!m_bEnableControlTesslink)
    Remove(popup, {kCmdExternalDevice, kCmdAddPackageToDubbing, kCmdAddContentToDubbing});
  if (!m_bEnableOpticalRec) {
    bool allChanger = m_queue.GetCount() > 0;
    for (int i = 0; i < m_queue.GetCount(); ++i)
      if (CPlayItem* item = m_queue.GetItem(i); !item || item->m_nChanger < 1) allChanger = false;
    if (!allChanger) Grey(popup, {kCmdAddPackageToDubbing});
    CPlayItem* current = m_queue.GetCurrentItem();
    if (!current || current->m_nChanger < 1) Grey(popup, {kCmdAddContentToDubbing});
  }
  // 5. The full bar has buttons of its own for some entries.
  if (m_nBarMode == 1) {
    Remove(popup, {kCmdOpenPlaylist, kCmdOpenPackageSearch, kCmdFullMode, kCmdRegister,
                   kCmdSettings, kCmdAuralight});
  } else {
    Remove(popup, {kCmdSimpleMode});
    SeparatorBefore(popup, kCmdHelp);
  }
  // 6, 7.
  if (!m_bPackageResume) Remove(popup, {kCmdResumeLastPackage});
  SeparatorBefore(popup, m_nBarMode == 1 ? kCmdHelp : kCmdOpenPackageSearch);
  *popupOut = popup;
  return menu;
}

void COrvexDlg::OnContextMenu(CWnd*, CPoint point) {
  if (!m_bControlsEnabled) return;
  POINT client = point;
  ::ScreenToClient(m_hWnd, &client);
  if (client.x < 0 || client.y < 0) {
    Default();
    return;
  }
  HMENU popup = nullptr;
  HMENU menu = LoadContextMenu(&popup);
  if (!menu) return;
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

// Shift+F10 (or a context-menu key) opens the menu at the client area's corner + (5, 5).
bool COrvexDlg::ContextMenuKey(const MSG* msg) {
  const bool shiftF10 = (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
                        msg->wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000);
  if (!shiftF10 && msg->message != WM_CONTEXTMENU) return false;
  POINT corner{5, 5};
  ::ClientToScreen(m_hWnd, &corner);
  OnContextMenu(this, CPoint(corner.x, corner.y));
  return true;
}

// ---- Dragging the bar ---------------------------------------------------------------------------

// A press on a free spot of the bar drags it; the jacket picture has its own click (it
// shows or hides the jacket window).
void COrvexDlg::OnLButtonDown(UINT flags, CPoint point) {
  Default();
  for (const LayoutPlace& p : kLayoutPlaces) {
    if (p.id != kJacket) continue;
    const int* v = m_nBarMode ? p.full : p.simple;
    if (point.x >= v[0] && point.x < v[0] + v[2] && point.y >= v[1] && point.y < v[1] + v[3])
      return;
  }
  // The caption's press carries the point on the screen.
  POINT at = point;
  ::ClientToScreen(m_hWnd, &at);
  ::PostMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION,
                MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

// ---- Options and help
// -----------------------------------------------------------------------------

void COrvexDlg::OpenOptions(int page) {
  CRegistryKey(kZentaroMaker, kZentaroFamily, "CD Changer").ReadString("com port", m_strComPort);
  m_optionDlg->Create(this, page);
}

// The bar's own button asks as the other windows do, with the bar's page set.
void COrvexDlg::OnOptionButton() {
  ::PostMessage(m_hWnd, RegisterWindowMessageA(kWmPrefsSheetRequested), 2, 0);
}

void COrvexDlg::OnOptionsCommand() { OpenOptions(0); }

LRESULT COrvexDlg::OnPrefsSheetRequested(WPARAM w, LPARAM) {
  DebugBox("OnPrefsSheetRequested");
  OpenOptions(static_cast<int>(w));
  return 0;
}

void COrvexDlg::OnHelp() {
  if (!m_strHelpPath.empty()) CallHtmlHelp(m_hWnd, m_strHelpPath.c_str(), 15, m_nHelpTopic);
}
