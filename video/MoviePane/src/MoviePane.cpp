/*
 * Shows a movie in a dialog window, played either by QuickTime or by a filter graph; m_bQuickTime
 * decides which one the transport calls reach. Open picks the player, RedrawDialog sizes the
 * window to the picture, and ResizeAM places the picture again after each change of size.
 * m_rcFrame, m_rcNormal and m_rcNatural carry the window's geometry between these steps, and
 * m_bFullScreen changes how it is used. A separate effect pane supplies picture settings to the
 * graph. The marker lines are painted only while the marker's mutex is held.
 */
#include "video/MoviePane.h"

#include <cctype>

#include "MoviePaneResources.h"
#include "common/SkinDispatch.h"
#include "outside/FxPane.h"
#include "outside/MarkerGate.h"
#include "platform/classlib/app.h"
#include "platform/com/com.h"
#include "platform/controls/menu.h"
#include "platform/gdi.h"
#include "platform/kernel/power.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell/system.h"
#include "platform/ui.h"
#include "platform/ui/pictures.h"
#include "uilibrary/painters.h"
#include "uilibrary/uilibrary.h"
#include "video/MovieLayout.h"
#include "video/names.h"

using namespace moviepane;

namespace {

// The positions are provisional: OnInitDialog moves the window to m_rcFrame, and ResizeDialog
// places the button and the label.
DialogTemplate MovieTemplate() {
  DialogTemplate t;
  t.caption = "Orvex [Video Window]";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
            WS_CLIPCHILDREN;
  t.cx = 200;
  t.cy = 234;
  t.items.push_back({kCfgButton, "Button", "CFG", BS_PUSHBUTTON, 0, 43, 218, 18, 14});
  t.items.push_back({kLabel, "Static", "", 0, 0, 86, 215, 36, 10});
  return t;
}

// Only `s` is folded to lower case, so `tail` must be given in lower case. No dot is asked for
// before it.
bool EndsWithNoCase(const CString& s, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// Text beyond 255 characters is cut, and a missing string comes back empty.
CString LoadText(UINT id) {
  char buffer[256] = {};
  LoadString(kModule, id, buffer, sizeof buffer);
  return buffer;
}

DWORD EffectWindowSetting() {
  auto key = platform::registry::Key::open(HKEY_CURRENT_USER, kVideoWindowKey);
  if (!key) return 0;
  return key.get_dword("effect_window").value_or(0);
}

}  // namespace

// Windows gives the same number to everyone registering this name, but the number is known only at
// run time, so a receiver has to register the name too.
UINT CMoviePane::PrefsSheetRequestedMessage() {
  return RegisterWindowMessage(video::kPrefsSheetRequestedMessage);
}

// Announces the module once: a filled `startup` marks it as done. A failed creation empties it
// again, so a later call makes a new attempt.
void moviepane::AnnounceModule(std::unique_ptr<CSkinDispatch>& startup, const void* in_module) {
  if (startup) return;
  startup = std::make_unique<CSkinDispatch>();
  if (!startup->CreateDispatch(outside::uilibrary::CLSID_UIStartup)) {
    startup.reset();
    return;
  }
  HMODULE module = nullptr;
  // Finds the module from an address inside it. The reference count is left unchanged, so no
  // FreeLibrary is owed.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(in_module), &module);
  const CWinApp* app = AfxGetApp();
  startup->Invoke1Two(static_cast<LONG>(reinterpret_cast<uintptr_t>(module)),
                      static_cast<LONG>(app ? app->GetThreadId() : 0));
}

void moviepane::SkinButton(std::unique_ptr<CSkinDispatch>& skin, HWND button, LONG look, LONG kind,
                           LONG picture, LONG alpha, LONG* cookie) {
  // One skin object serves every call made with the same pointer. If it cannot be created the
  // button keeps its plain look, and the next call tries again.
  if (!skin) {
    skin = std::make_unique<CSkinDispatch>();
    if (!skin->CreateDispatch(outside::uilibrary::CLSID_UIButtonSkin)) {
      skin.reset();
      return;
    }
  }
  skin->Invoke1Five(static_cast<LONG>(HandleToDword(button)), look, kind, picture, alpha, cookie);
}

void moviepane::BringToFront(HWND window) {
  // A small window of this program made the foreground one for a moment brings the
  // program to the front.
  if (HWND lift =
          ::CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, window, nullptr, nullptr)) {
    ::SetForegroundWindow(lift);
    ::DestroyWindow(lift);
  }
  // The window layer activates no other window when the foreground one goes: the window
  // takes the foreground itself.
  if (::GetForegroundWindow() != window) ::SetForegroundWindow(window);
}

// Entries present in both menus have two ids leading to one handler, so a new shared entry needs a
// line for each id.
BEGIN_MESSAGE_MAP(CMoviePane, CDialog)
ON_COMMAND(kCfgButton, &CMoviePane::OnCfgButton)
ON_COMMAND(kOriginalSize, &CMoviePane::OnDefSize)
ON_COMMAND(kNormalSize, &CMoviePane::OnNormalSize)
ON_COMMAND(kWideSize, &CMoviePane::OnWideSize)
ON_COMMAND(kRestore, &CMoviePane::LeaveFullScreen)
ON_COMMAND(kEffects, &CMoviePane::OnEffect)
ON_COMMAND(kEffects2, &CMoviePane::OnEffect)
ON_COMMAND(kConfig, &CMoviePane::OnConfig)
ON_COMMAND(kConfig2, &CMoviePane::OnConfig)
ON_COMMAND(kQuorvel, &CMoviePane::OnQuorvel)
ON_COMMAND(kQuorvel2, &CMoviePane::OnQuorvel)
ON_COMMAND(kTop, &CMoviePane::OnTop)
ON_COMMAND(kTop2, &CMoviePane::OnTop)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SIZING()
ON_WM_GETMINMAXINFO()
ON_WM_NCHITTEST()
ON_MESSAGE(WM_DISPLAYCHANGE, &CMoviePane::OnDisplayChange)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDBLCLK()
ON_WM_CONTEXTMENU()
ON_WM_ACTIVATE()
ON_WM_SYSCOMMAND()
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kMarkerReleaseRequestMessage),
                      &CMoviePane::OnMarkerReleaseRequest)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOperationMessage),
                      &CMoviePane::OnEffectOperationMessage)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kEffectOffMessage), &CMoviePane::OnEffectOffMessage)
END_MESSAGE_MAP()

CMoviePane::CMoviePane(CWnd* parent)
    : CDialog(MovieTemplate(), parent ? parent->m_hWnd : nullptr),
      m_pParent(parent),
      m_pFxPane(std::make_unique<CFxPane>(nullptr)),
      m_pQuickTime(std::make_unique<CQuickTimeMovie>()) {
  AnnounceModule(m_pStartup, reinterpret_cast<const void*>(&moviepane::AnnounceModule));
  // Read once for the life of the pane; a later change of the setting shows only in a new one.
  m_bLetterBox = LetterBoxOn();
}

CMoviePane::~CMoviePane() {
  // Order matters: the graph's video window is detached before the graph closes and before its
  // owner is destroyed. DestroyWindow still uses the effect pane, and painting uses QuickTime, so
  // both are released after it.
  RemoveAMFromDialog();
  Close();
  DestroyWindow();
  m_pFxPane.reset();
  m_pQuickTime.reset();
  for (HICON icon : {m_hIcon, m_hSmallIcon})
    if (icon) DestroyIcon(icon);
  // The VideoWindow settings stay: "effect_window" is read again by the next window, and
  // the Video CD player keeps its own values under the same key.
}

// The first call makes the window and the effect pane but does not show the window itself. Later
// calls show it, so callers can use this both to create and to bring back.
BOOL CMoviePane::Create() {
  if (!m_hWnd) {
    platform::res::ModuleScope scope(kModule);
    CDialog::Create(m_pParent ? m_pParent->m_hWnd : nullptr);
    if (m_graph.m_pGraph) m_graph.Close();
    if (m_pFxPane && !m_pFxPane->m_hWnd) {
      m_pFxPane->Create(m_hWnd);
      m_pFxPane->SetNotifyHwnd(m_hWnd);
    }
    m_bEffectWindow = EffectWindowSetting() != 0;
    // Needs the marker made in OnInitDialog. Passing 0 makes it read the stored settings.
    UpdateVideoWindow(0);
    return m_bShown;
  }
  QtRect box;
  m_pQuickTime->GetMovieBox(&box);
  // A QuickTime movie with an empty box has no picture, so its window is not shown.
  if (!(m_bQuickTime && box.right - box.left == 0 && box.bottom - box.top == 0)) {
    ShowWindow(SW_SHOW);
    m_bShown = TRUE;
  }
  // The effects act on the graph only, so the pane stays away for QuickTime.
  if (m_bEffectWindow && !m_bQuickTime && m_pFxPane) m_pFxPane->Show(TRUE);
  return m_bShown;
}

BOOL CMoviePane::DestroyWindow() {
  BOOL result = FALSE;
  if (m_hWnd) {
    // The marker was made with this window's handle, so it goes first.
    m_pMarker.reset();
    if (m_pFxPane && m_pFxPane->m_hWnd) m_pFxPane->DestroyWindow();
    // Stops OnSize from laying out the dialog while full screen is undone and the window goes
    // away.
    m_bLayoutReady = false;
    LeaveFullScreen();
    // Keeps the last position in m_rcFrame, where OnInitDialog puts the next window.
    GetClientRectWithPos();
    RemoveAMFromDialog();
    result = CDialog::DestroyWindow();
    if (result) m_bShown = FALSE;
  }
  // Written even when there was no window to destroy.
  if (auto key = platform::registry::Key::create(HKEY_CURRENT_USER, kVideoWindowKey))
    key.set_dword("effect_window", m_bEffectWindow ? 1 : 0);
  return result;
}

BOOL CMoviePane::OnInitDialog() {
  ::SetWindowText(m_hWnd, LoadText(kMonitorString).c_str());
  ::SetDlgItemText(m_hWnd, kLabel, LoadText(kConfigLabelString).c_str());
  if (!m_hIcon) m_hIcon = LoadIcon(kModule, MAKEINTRESOURCE(kIconId));
  if (!m_hSmallIcon)
    m_hSmallIcon =
        static_cast<HICON>(LoadImage(kModule, MAKEINTRESOURCE(kIconId), IMAGE_ICON, 16, 16, 0));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  SkinButton(m_pCfgSkin, ::GetDlgItem(m_hWnd, kCfgButton), 1539, 1, 65537, 255, &m_nCfgCookie);
  if (!m_pMarker) m_pMarker = std::make_unique<CiWLXMarker>(m_hWnd);
  MoveWindow(m_rcFrame);
  if (m_graph.m_pGraph) PutAMToDialog();
  ResizeDialog();
  // Sizes and moves count only from here on. Taken earlier, those sent during creation would
  // replace m_rcFrame before MoveWindow had used it.
  m_bLayoutReady = true;
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE))
    EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  return TRUE;
}

// ---- Opening and closing --------------------------------------------------------------------

BOOL CMoviePane::Open(CString path, int show) {
  // GetAMRect reads the aspect code from this path and RedrawDialog shows it in its message, so it
  // is set before either runs.
  m_strPath = path;
  if (m_bMovieOpen) return FALSE;
  // A file that QuickTime fails to open leaves both flags false and falls through to the graph
  // below.
  if (EndsWithNoCase(path, "mov") || EndsWithNoCase(path, "qt")) {
    m_bMovieOpen = m_bQuickTime = m_pQuickTime->Open(path.c_str()) != 0;
    if (m_bMovieOpen && m_hWnd) {
      // A movie without a picture plays with its window hidden, and Open still returns TRUE.
      if (!RedrawDialog()) {
        m_bShown = FALSE;
      } else if (show) {
        ShowWindow(SW_SHOW);
        m_bShown = TRUE;
      } else {
        m_bShown = FALSE;
      }
    }
  }
  BOOL result = m_bMovieOpen;
  if (!m_bMovieOpen) {
    m_graph.SetDeviceType("movie");
    if (m_graph.Open(path.c_str())) {
      // Newly inserted filters get the pane's current mode and value at once.
      if (m_graph.InsertPictureFilters()) OnEffectOperation();
      if (show && m_pFxPane && m_pFxPane->m_hWnd) {
        m_pFxPane->Show(m_bEffectWindow);
        ::RedrawWindow(m_pFxPane->m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      }
      m_bMovieOpen = true;
      result = TRUE;
      if (m_hWnd) {
        // The natural size is measured before PutAMToDialog makes the video a child of this
        // window. ResizeAM then runs again because positions now count from the client area. The
        // result is RedrawDialog's, so a graph without a usable picture returns FALSE though it
        // stays open until Close.
        result = RedrawDialog();
        PutAMToDialog();
        ResizeAM();
        if (show) ShowWindow(SW_SHOW);
        m_bShown = show;
      }
    } else {
      ::MessageBox(m_hWnd, LoadText(kCannotOpenString).c_str(), nullptr, MB_ICONEXCLAMATION);
      return FALSE;
    }
  }
  // Keeps the display on until Close passes ES_CONTINUOUS alone. The state belongs to the calling
  // thread, so both calls must come from the same one.
  if (m_bMovieOpen) SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  return result;
}

// Can be called with nothing open and returns TRUE regardless. The window is only hidden, ready
// for the next Open.
BOOL CMoviePane::Close() {
  if (m_hWnd) {
    LeaveFullScreen();
    if (m_pFxPane) m_pFxPane->Show(FALSE);
    m_bMovieOpen = false;
  }
  // The video window is hidden and loses its owner while the graph still exists; after
  // m_graph.Close it could no longer be reached.
  RemoveAMFromDialog();
  if (m_hWnd) ShowWindow(SW_HIDE);
  m_bShown = FALSE;
  m_graph.Close();
  if (m_bQuickTime) {
    m_pQuickTime->Close();
    m_bQuickTime = false;
  }
  m_bMovieOpen = false;
  SetThreadExecutionState(ES_CONTINUOUS);
  return TRUE;
}

// Hides the windows without closing the movie or stopping the player. Create shows the movie
// window again.
void CMoviePane::OnClose() {
  if (m_hWnd) ShowWindow(SW_HIDE);
  if (m_pFxPane) m_pFxPane->Show(FALSE);
  m_bShown = FALSE;
}

// ---- Transport -------------------------------------------------------------------------------

BOOL CMoviePane::Play() {
  if (m_bQuickTime) {
    m_pQuickTime->Play();
    return TRUE;
  }
  return m_graph.m_pGraph ? m_graph.Play() : FALSE;
}

BOOL CMoviePane::Stop() {
  if (m_bQuickTime) {
    m_pQuickTime->Stop();
    return TRUE;
  }
  DWORD status = 0;
  if (!m_graph.m_pGraph || !m_graph.GetStatus(&status)) return FALSE;
  LONG state = 0;
  // Status 4 alone is not enough, so the graph is also asked whether it is really running. Any
  // other status returns TRUE without a stop.
  if (status == 1 ||
      (status == 4 && m_graph.GetGraphState(50, &state) >= 0 && state == State_Running))
    return m_graph.Stop();
  return TRUE;
}

BOOL CMoviePane::Pause() {
  if (m_bQuickTime) {
    m_pQuickTime->Pause();
    return TRUE;
  }
  DWORD status = 0;
  if (!m_graph.m_pGraph || !m_graph.GetStatus(&status)) return FALSE;
  if (status == 4) return TRUE;
  // Shows an existing window, so pausing also brings back one that OnClose hid.
  Create();
  return m_graph.Pause();
}

BOOL CMoviePane::Seek(DWORD packed) {
  if (m_bQuickTime) {
    m_pQuickTime->GoToTime(UnpackSeconds(packed));
    return TRUE;
  }
  const BOOL result = m_graph.Seek(packed);
  // The graph is left paused even when the seek failed, so playback needs a Play afterwards. The
  // QuickTime branch above does not pause.
  m_graph.Pause();
  return result;
}

// QuickTime reports seconds, which are packed here into the form that Seek takes apart again.
BOOL CMoviePane::Position(DWORD* packed) {
  if (m_bQuickTime) {
    *packed = PackSeconds(m_pQuickTime->GetCurrentTime());
    return TRUE;
  }
  return m_graph.GetPosition(packed);
}

BOOL CMoviePane::Length(DWORD* packed) {
  if (m_bQuickTime) {
    *packed = PackSeconds(m_pQuickTime->GetDuration());
    return TRUE;
  }
  return m_graph.GetLength(packed);
}

BOOL CMoviePane::Status(DWORD* code) {
  if (m_bQuickTime) {
    *code = m_pQuickTime->GetStatus();
    return TRUE;
  }
  return m_graph.GetStatus(code);
}

// ---- Settings ---------------------------------------------------------------------------------

void CMoviePane::SetWindowPosFlag(int topmost) {
  // Kept because OnMaximize applies it again after each switch. HWND_TOP only raises the window;
  // it does not end a topmost state, which UpdateVideoWindow does with HWND_NOTOPMOST.
  m_nTopmost = topmost;
  if (!m_hWnd) return;
  ::SetWindowPos(m_hWnd, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A nonzero keepSettings skips the stored settings and works with the marker flag already held.
void CMoviePane::UpdateVideoWindow(int keepSettings) {
  if (keepSettings == 0) {
    m_graph.ApplyPictureSettings();
    m_bMarkerEnabled = MarkerEnabled();
    if (m_hWnd)
      ::SetWindowPos(m_hWnd, GeometryTopmost() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE);
  }
  if (m_hWnd && m_pMarker) {
    if (m_bMarkerEnabled) {
      m_pMarker->GetMarkerMutex();
      // Without the mutex no lines would be drawn, so there is nothing to repaint. After a release
      // the repaint removes the old lines.
      if (m_pMarker->IsHoldMutex()) InvalidateRect(m_hWnd, nullptr, TRUE);
    } else {
      m_pMarker->ReleaseMarkerMutex();
      InvalidateRect(m_hWnd, nullptr, TRUE);
    }
  }
  RepaintPausedFrame();
}

// A paused graph delivers no new frame by itself. Stopping and pausing it again makes it render
// the frame with the current picture settings.
void CMoviePane::RepaintPausedFrame() {
  DWORD status = 0;
  if (m_graph.m_pGraph && m_graph.GetStatus(&status) && status == 3) {
    m_graph.Stop();
    m_graph.Pause();
  }
}

void CMoviePane::SetFrameSize(CSize size) {
  // Comes first because restoring the window sends a size message, and ResizeDialog would then
  // overwrite the new m_rcFrame. The window itself is not resized here.
  LeaveFullScreen();
  m_rcFrame.right = m_rcFrame.left + size.cx;
  m_rcFrame.bottom = m_rcFrame.top + size.cy;
}

void CMoviePane::SetFramePosition(CPoint point) {
  // A position set during full screen is dropped; otherwise the stored rectangle moves and keeps
  // its size.
  if (m_bFullScreen) return;
  m_rcFrame.OffsetRect(point.x - m_rcFrame.left, point.y - m_rcFrame.top);
}

// ---- Layout -----------------------------------------------------------------------------------

int CMoviePane::NonClientHeight() const {
  // Caption and borders together, or 0 before the window exists.
  if (!m_hWnd) return 0;
  RECT w, c;
  ::GetWindowRect(m_hWnd, &w);
  ::GetClientRect(m_hWnd, &c);
  return (w.bottom - w.top) - (c.bottom - c.top);
}

// The picture's own size placed at (0, 0). An empty rectangle means there is no usable picture,
// and RedrawDialog takes it as failure.
CRect CMoviePane::GetAMRect() {
  if (m_bQuickTime) {
    QtRect box;
    m_pQuickTime->GetMovieBox(&box);
    return {0, 0, box.right - box.left, box.bottom - box.top};
  }
  LONG left = 0, top = 0, width = 0, height = 0;
  if (!m_graph.m_pGraph || m_graph.GetVideoPosition(&left, &top, &width, &height) < 0) return {};
  const CSize size = NaturalPictureSize(width, height, ReadMpegAspectCode(m_strPath.c_str()));
  if (size.cx <= 0 || size.cy <= 0) return {};
  return {0, 0, size.cx, size.cy};
}

BOOL CMoviePane::RedrawDialog() {
  const CRect natural = GetAMRect();
  if (natural.IsRectEmpty()) {
    if (!m_bQuickTime) {
      const CString text = m_strPath + LoadText(kUnsupportedString);
      ::MessageBox(m_hWnd, text.c_str(), nullptr, MB_ICONEXCLAMATION);
    }
    return FALSE;
  }
  // Fetches the current position; the lines below replace only the size.
  GetClientRectWithPos();
  m_rcFrame.right = m_rcFrame.left + natural.Width() + kExtraWidth;
  m_rcFrame.bottom = m_rcFrame.top + natural.Height() + kExtraHeight + NonClientHeight();
  // Copied before MoveWindow, whose size message makes ResizeDialog rewrite m_rcFrame. OnDefSize
  // goes back to this size.
  m_rcNatural = m_rcFrame;
  m_dAspect = static_cast<double>(natural.Width()) / natural.Height();
  MoveWindow(m_rcFrame);
  ResizeAM();
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

void CMoviePane::ResizeAM() {
  // A minimised window has no client area to place a picture in.
  if (!m_hWnd || (!m_bFullScreen && ::IsIconic(m_hWnd))) return;
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  m_rcPicture = PicturePlacement(c.right, c.bottom, m_bFullScreen, m_bLetterBox, m_dAspect);
  if (m_bQuickTime) {
    // QtRect lists top before left and holds 16-bit values.
    m_pQuickTime->SetMovieBox(
        {static_cast<int16_t>(m_rcPicture.top), static_cast<int16_t>(m_rcPicture.left),
         static_cast<int16_t>(m_rcPicture.bottom), static_cast<int16_t>(m_rcPicture.right)});
  } else if (m_graph.m_pGraph) {
    m_graph.SetVideoPosition(m_rcPicture.left, m_rcPicture.top, m_rcPicture.Width(),
                             m_rcPicture.Height());
  }
}

void CMoviePane::ResizeDialog() {
  GetClientRectWithPos();
  // While Shift is held, OnSizing keeps the proportions of m_rcNormal. Updating it during such a
  // drag would let rounding shift the ratio step by step.
  if (!(GetKeyState(VK_SHIFT) & 0x8000)) m_rcNormal = m_rcFrame;
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  if (HWND button = ::GetDlgItem(m_hWnd, kCfgButton))
    ::MoveWindow(button, 5, c.bottom - 25, 20, 20, TRUE);
  if (HWND label = ::GetDlgItem(m_hWnd, kLabel))
    ::MoveWindow(label, 27, c.bottom - 20, 70, 15, TRUE);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  ResizeAM();
}

// Mixes two measures: the corner is the window's, raised to 0 when negative, but the width and
// height are the client's. A window at (-8, 40) with a 400x300 client gives (0, 40, 400, 340).
// Callers needing the outer height add NonClientHeight.
void CMoviePane::GetClientRectWithPos() {
  if (!m_hWnd) return;
  RECT w, c;
  ::GetWindowRect(m_hWnd, &w);
  ::GetClientRect(m_hWnd, &c);
  m_rcFrame = CRect(w.left < 0 ? 0 : w.left, w.top < 0 ? 0 : w.top, 0, 0);
  m_rcFrame.right = m_rcFrame.left + c.right;
  m_rcFrame.bottom = m_rcFrame.top + c.bottom;
}

// Makes the graph's video a child of this window, so that it moves and hides with it. Visible is
// an automation boolean, where true is -1.
void CMoviePane::PutAMToDialog() {
  if (!m_graph.m_pGraph || !m_hWnd) return;
  m_graph.SetVideoOwner(reinterpret_cast<OAHWND>(m_hWnd));
  m_graph.SetVideoStyle(WS_CHILD);
  m_graph.SetVideoVisible(-1);
}

void CMoviePane::RemoveAMFromDialog() {
  if (!m_graph.m_pGraph) return;
  // Hidden first, so that it does not appear as a loose window once it has no owner.
  m_graph.SetVideoVisible(0);
  m_graph.SetVideoOwner(0);
}

// Switches both ways: it enters full screen from a normal window and leaves it otherwise.
// LeaveFullScreen relies on that.
void CMoviePane::OnMaximize() {
  if (!m_hWnd) return;
  const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
  if (!m_bFullScreen) {
    // Set before the style and size change, because the messages these send lead to ResizeAM,
    // which places the picture by this flag.
    m_bFullScreen = true;
    for (int id : {kCfgButton, kLabel}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    // Without its caption the maximised window gives its whole height to the picture. The new
    // style takes effect only with the SWP_FRAMECHANGED call that follows.
    SetWindowLong(m_hWnd, GWL_STYLE, style & ~(WS_CAPTION | WS_MAXIMIZEBOX));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(SW_MAXIMIZE);
    SetWindowPosFlag(m_nTopmost);
    BringToFront(m_hWnd);
  } else {
    m_bFullScreen = false;
    // The caption returns before SW_RESTORE, so the restored window is laid out with its frame.
    SetWindowLong(m_hWnd, GWL_STYLE, style | WS_CAPTION | WS_MAXIMIZEBOX);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(SW_RESTORE);
    for (int id : {kCfgButton, kLabel}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
    SetWindowPosFlag(m_nTopmost);
  }
  ResizeAM();
}

void CMoviePane::LeaveFullScreen() {
  if (m_bFullScreen) OnMaximize();
}

void CMoviePane::OnDefSize() {
  LeaveFullScreen();
  ::SetWindowPos(m_hWnd, nullptr, m_rcFrame.left, m_rcFrame.top, m_rcNatural.Width(),
                 m_rcNatural.Height(), SWP_NOZORDER);
  GetClientRectWithPos();
  // Set here as well because ResizeDialog skips it while Shift is held.
  m_rcNormal = m_rcFrame;
}

// Keeps the current client height and derives the width from it, unless a width limit forces
// another height. 125 is also the smallest width OnGetMinMaxInfo allows.
void CMoviePane::OnAspectSize(int num, int den) {
  const CSize size = AspectWindowSize(num, den, m_rcFrame.Height(), 125,
                                      GetSystemMetrics(SM_CXVIRTUALSCREEN), NonClientHeight());
  ::SetWindowPos(m_hWnd, nullptr, m_rcFrame.left, m_rcFrame.top, size.cx, size.cy, SWP_NOZORDER);
  GetClientRectWithPos();
  m_rcNormal = m_rcFrame;
}

// ---- Menus and commands --------------------------------------------------------------------

void CMoviePane::ShowMenu(int which, CPoint at) {
  HMENU menu = LoadMenu(kModule, kMenuId);
  if (!menu) return;
  // `which` is both the submenu's index and ComposeMenu's selector: 0 is the context menu and 1
  // the one under the button.
  HMENU sub = GetSubMenu(menu, which);
  MenuState state;
  state.full_screen = m_bFullScreen;
  state.at_natural_size = m_rcFrame.Size() == static_cast<const SIZE&>(m_rcNatural.Size());
  ComposeMenu(sub, which, state);
  TrackPopupMenu(sub, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
  // Takes the submenu with it, so it must wait until the tracking has ended.
  DestroyMenu(menu);
}

void CMoviePane::PostOption(WPARAM what) {
  if (m_hNotify) ::PostMessage(m_hNotify, PrefsSheetRequestedMessage(), what, 0);
}

void CMoviePane::OnEffect() {
  // This command only opens the pane. Once it is open a second call does nothing, and
  // OnEffectOffMessage clears the flag.
  if (!m_graph.m_pGraph || m_bEffectWindow || !m_pFxPane || !m_pFxPane->m_hWnd) return;
  m_bEffectWindow = true;
  RECT mine, fx;
  ::GetWindowRect(m_hWnd, &mine);
  ::GetWindowRect(m_pFxPane->m_hWnd, &fx);
  // Puts the pane to the left of the movie, or over it when there is no room. With the movie at
  // 300 and a pane 200 wide x is 100; with the movie at 120 x would be -80, so 120 is used.
  const int x = mine.left - (fx.right - fx.left);
  m_pFxPane->SetPosition(x < 0 ? mine.left : x, mine.top);
  m_pFxPane->Show(TRUE);
  OnEffectOperation();
}

// Copies the pane's mode and value into the graph; the repaint makes the change visible on a
// paused picture too.
void CMoviePane::OnEffectOperation() {
  if (!m_pFxPane) return;
  m_graph.SetEffectMode(m_pFxPane->GetEffectMode());
  m_graph.SetEffectValue(m_pFxPane->GetEffectValue());
  RepaintPausedFrame();
}

void CMoviePane::OnCfgButton() {
  CPoint at;
  GetCursorPos(&at);
  ShowMenu(1, at);
}

BOOL CMoviePane::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) {
    // F10 arrives as a system key, so both kinds of key message are tested.
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if ((key && msg->wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) ||
        (key && msg->wParam == VK_APPS)) {
      ::SendMessage(m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), -1);
      return TRUE;
    }
    // Swallowed, so that no help is started from this window.
    if ((key && msg->wParam == VK_F1) || msg->message == WM_HELP) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// ---- Painting and the window's messages ---------------------------------------------------------

BOOL CMoviePane::PaintBackground(HDC dc) {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  CDC* cdc = CDC::FromHandle(dc);
  // Wanting the marker is not enough; the lines are drawn only while this window holds the mutex.
  const bool marker = m_pMarker && m_pMarker->IsHoldMutex();
  if (m_bFullScreen) {
    FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (marker) {
      PutMarkerLine(cdc, 0, c.right, 0);
      PutMarkerLine(cdc, 0, c.right, c.bottom - 1);
    }
  } else {
    // The skinned frame is the UI library's, made for each paint; without it the default
    // erase stays.
    using namespace outside::uilibrary;
    IUIFramePainter* painter = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_UIFramePainter, nullptr, CLSCTX_INPROC_SERVER,
                                   IUIFramePainter::kIID, reinterpret_cast<void**>(&painter))) &&
        painter) {
      const RECT inner{kInsetLeft, kInsetTop, c.right - kInsetRight, c.bottom - kInsetBottom};
      painter->Paint(dc, kFramePicture, kFrameFlags, &inner);
      const RECT grip{c.right - 16, c.bottom - 16, c.right, c.bottom};
      painter->Paint(dc, kFrameSizeGrip, kFrameFlags, &grip);
      painter->Release();
      if (marker) {
        // Drawn after the painter, which would otherwise cover the lines, and a few pixels inside
        // the inset area.
        PutMarkerLine(cdc, inner.left + 4, inner.right - 4, inner.top + 2);
        PutMarkerLine(cdc, inner.left + 4, inner.right - 4, inner.bottom - 4);
      }
    }
  }
  // Runs last, because the background has just been painted over the picture's area.
  m_pQuickTime->Update();
  return TRUE;
}

LRESULT CMoviePane::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // QuickTime sees each message before the dialog does. The erase is held back, since
  // PaintBackground calls Update once it has painted.
  if (m_pQuickTime && msg != WM_ERASEBKGND) m_pQuickTime->HandleEvent(m_hWnd, msg, wparam, lparam);
  return CDialog::WindowProc(msg, wparam, lparam);
}

void CMoviePane::OnSize(UINT, int, int) {
  if (m_bLayoutReady) ResizeDialog();
  Default();
}

void CMoviePane::OnMove(int, int) {
  // Full screen must not change the stored position. The offset keeps the size and, unlike
  // GetClientRectWithPos, lets negative corners through.
  if (m_bLayoutReady && !m_bFullScreen) {
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    m_rcFrame.OffsetRect(w.left - m_rcFrame.left, w.top - m_rcFrame.top);
  }
  Default();
}

void CMoviePane::OnSizing(UINT, RECT* rect) {
  ApplySizing(rect, GetKeyState(VK_SHIFT) & 0x8000, m_rcNormal);
}

void CMoviePane::OnGetMinMaxInfo(MINMAXINFO* info) { SetTrackingLimits(info, 125, 42); }

LRESULT CMoviePane::OnNcHitTest(CPoint point) {
  const LRESULT hit = Default();
  // Full screen has no edges or grip to remap.
  if (m_bFullScreen) return hit;
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  return AdjustHitTest(hit, point, w);
}

LRESULT CMoviePane::OnDisplayChange(WPARAM, LPARAM) {
  GetClientRectWithPos();
  return 1;
}

BOOL CMoviePane::OnEraseBkgnd(CDC* dc) {
  // The default erase comes first, so its background remains if the frame painter cannot be
  // created.
  Default();
  return PaintBackground(dc->m_hDC);
}

void CMoviePane::OnLButtonDblClk(UINT, CPoint point) {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  if (DoubleClickArea(c, m_bFullScreen).PtInRect(point)) OnMaximize();
}

// Over an open movie, the context menu (from the keyboard: at the client's corner).
void CMoviePane::OnContextMenu(CWnd*, CPoint at) {
  if (!m_bMovieOpen) {
    Default();
    return;
  }
  // (-1, -1) marks a menu asked for from the keyboard, as PreTranslateMessage sends it.
  if (at.x == -1 && at.y == -1) {
    at = CPoint(5, 5);
    ::ClientToScreen(m_hWnd, &at);
  }
  ShowMenu(0, at);
}

void CMoviePane::OnActivate(UINT state, CWnd*, BOOL) {
  // Tries for the mutex again, since OnMarkerReleaseRequest may have given it up while another
  // window was in use.
  if (state != WA_INACTIVE && m_bMarkerEnabled && m_pMarker) {
    m_pMarker->GetMarkerMutex();
    if (m_pMarker->IsHoldMutex()) InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  Default();
}

// Maximising fills the screen (the default processing follows); closing is the pane's own.
void CMoviePane::OnSysCommand(UINT id, LPARAM) {
  // Windows uses the low four bits of the command itself, so they are masked off before comparing.
  if ((id & 0xFFF0) == SC_MAXIMIZE) OnMaximize();
  if ((id & 0xFFF0) == SC_CLOSE) {
    OnClose();
    return;
  }
  Default();
}

// Gives up the mutex and repaints without the lines. m_bMarkerEnabled stays set, so the next
// activation asks for it again.
LRESULT CMoviePane::OnMarkerReleaseRequest(WPARAM, LPARAM) {
  if (m_pMarker) m_pMarker->ReleaseMarkerMutex();
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return 0;
}

LRESULT CMoviePane::OnEffectOperationMessage(WPARAM, LPARAM) {
  OnEffectOperation();
  return 0;
}

LRESULT CMoviePane::OnEffectOffMessage(WPARAM, LPARAM) {
  if (m_bEffectWindow && m_pFxPane) m_pFxPane->Show(FALSE);
  // Lets OnEffect open the pane again, and makes DestroyWindow store it as closed.
  m_bEffectWindow = false;
  return 0;
}
