#include "lookup/StoreBrowserDlg.h"

#include <algorithm>

#include "lookup/PageFetch.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "resources.h"
#include "settings.h"

namespace res = lookup::res;
namespace settings = lookup::settings;

namespace {

constexpr const char* kPlacementKey = "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana";
constexpr int kMinSize = 200;

UINT go_again_message() {
  static const UINT msg = RegisterWindowMessage("WM_MESSAGE_TO_VNX");
  return msg;
}

}  // namespace

CStoreBrowserDlg::CStoreBrowserDlg() : CDialog(res::kModule, res::kStoreBrowserDlg, nullptr) {}

CStoreBrowserDlg::~CStoreBrowserDlg() = default;

BOOL CStoreBrowserDlg::OnInitDialog() {
  ::SetWindowText(m_hWnd, res::string(res::kBrowserCaption));
  if (!m_address.IsEmpty()) m_startAddress = m_address;
  // 700 x 600, centred on the screen.
  RECT work{};
  ::GetWindowRect(GetDesktopWindow(), &work);
  ::SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - 700) / 2,
               work.top + (work.bottom - work.top - 600) / 2, 700, 600, SWP_NOZORDER);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreRegister), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreBack), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreForward), FALSE);
  m_browser.Attach(::GetDlgItem(m_hWnd, res::kStoreBrowser));
  m_browser.SetEventSink(this);
  Layout();
  SetGuidance(0);
  m_browser.Navigate(m_startAddress);
  m_browser.SetRegisterAsDropTarget(FALSE);
  return TRUE;
}

void CStoreBrowserDlg::Layout() {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const struct {
    int id, x, y, cx, cy;
  } places[] = {
      {res::kStoreBrowser, 6, 60, w - 12, h - 101},
      {res::kStoreBack, 6, 6, 75, 23},
      {res::kStoreForward, 86, 6, 75, 23},
      {res::kStoreStop, 176, 6, 75, 23},
      {res::kStoreRefresh, 266, 6, 75, 23},
      {res::kStoreAddress, 6, 35, w - 12, 20},
      {res::kStoreGuidance, 6, h - 36, w - 327, 30},
      {res::kStoreRegister, w - 316, h - 36, 150, 30},
      {res::kStoreNewSearch, w - 161, h - 36, 75, 30},
      {res::kStoreClose, w - 81, h - 36, 75, 30},
  };
  for (const auto& p : places)
    if (HWND item = ::GetDlgItem(m_hWnd, p.id)) ::MoveWindow(item, p.x, p.y, p.cx, p.cy, TRUE);
}

void CStoreBrowserDlg::SetGuidance(UINT id) {
  m_guidance = id ? res::string(id) : res::string(res::kFirstGuidance);
  ::SetDlgItemText(m_hWnd, res::kStoreGuidance, m_guidance);
}

BOOL CStoreBrowserDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (HIWORD(wparam) != BN_CLICKED) return CDialog::OnCommand(wparam, lparam);
  switch (LOWORD(wparam)) {
    case res::kStoreBack: m_browser.GoBack(); return TRUE;
    case res::kStoreForward: m_browser.GoForward(); return TRUE;
    case res::kStoreStop: m_browser.Stop(); return TRUE;
    case res::kStoreRefresh: m_browser.Refresh(); return TRUE;
    case res::kStoreRegister: OnRegister(); return TRUE;
    case res::kStoreNewSearch:
      m_newSearch = TRUE;
      m_dataBlock.Empty();
      EndDialog(IDOK);
      return TRUE;
    case res::kStoreClose: EndDialog(IDCANCEL); return TRUE;
    default: return CDialog::OnCommand(wparam, lparam);
  }
}

LRESULT CStoreBrowserDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  if (msg == go_again_message()) {
    *handled = true;
    m_browser.Navigate(m_startAddress);
    return 0;
  }
  switch (msg) {
    case WM_SIZE: Layout(); break;
    case WM_CLOSE:  // the caption's close box closes, as the close button does
      *handled = true;
      EndDialog(IDCANCEL);
      return 0;
    case WM_DESTROY:
      m_browser.SetEventSink(nullptr);
      SavePlacement();
      break;
    default: break;
  }
  return 0;
}

void CStoreBrowserDlg::BeforeNavigate2(const CString& url, BOOL*) {
  m_addressText = "URL:" + url;
  ::SetDlgItemText(m_hWnd, res::kStoreAddress, m_addressText);
}

void CStoreBrowserDlg::DownloadBegin() { SetGuidance(res::kSearching); }

void CStoreBrowserDlg::DownloadComplete() { SetGuidance(m_found ? res::kFound : res::kKeepSearching); }

void CStoreBrowserDlg::NavigateComplete2(const CString& url) {
  const CString hit = settings::string_or_write(HKEY_LOCAL_MACHINE, settings::key_or_default(m_settingsKey), "hitkey1",
                                                "product.asp?sku=");
  m_found = (!hit.IsEmpty() && url.Find(hit) >= 0) || url.Find("sample.htm") >= 0;
  SetGuidance(m_found ? res::kFound : res::kKeepSearching);
  ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreRegister), m_found);
}

void CStoreBrowserDlg::CommandStateChange(long command, BOOL enable) {
  if (command == CSC_NAVIGATEFORWARD) ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreForward), enable);
  if (command == CSC_NAVIGATEBACK) ::EnableWindow(::GetDlgItem(m_hWnd, res::kStoreBack), enable);
}

void CStoreBrowserDlg::OnRegister() {
  const CString address = m_browser.GetLocationURL();
  for (int i = 0; i < kDownloads; ++i) {
    const CString page = FetchPage(address);
    const int at = page.Find(kMarker);
    if (at >= 0) {
      m_dataBlock = page.Mid(at);
      EndDialog(IDOK);
      return;
    }
  }
  // The window stays open for another try; a page without the block is never handed on.
  ::MessageBox(m_hWnd, res::string(res::kDownloadFailed), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CStoreBrowserDlg::SavePlacement() {
  if (::IsIconic(m_hWnd)) return;
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  r.right = std::max<LONG>(r.right, r.left + kMinSize);
  r.bottom = std::max<LONG>(r.bottom, r.top + kMinSize);
  if (r.left < 0 || r.top < 0) r = {0, 0, 680, 480};
  const BOOL maximized = IsZoomed(m_hWnd);
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "Maximized", maximized ? 1 : 0);
  if (maximized) return;
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultLeft", static_cast<DWORD>(r.left));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultTop", static_cast<DWORD>(r.top));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultRight", static_cast<DWORD>(r.right));
  settings::write_dword(HKEY_CURRENT_USER, kPlacementKey, "DefaultBottom", static_cast<DWORD>(r.bottom));
}
