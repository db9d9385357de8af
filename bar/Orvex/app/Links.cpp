// The bar's links to other programs: the package's web links opened in the browser, the
// option sheet's changes, the bar's saved place.
#include <algorithm>
#include <cstdio>

#include "OrvexDlg.h"
#include "WebLinks.h"
#include "common/RegistryKey.h"
#include "options/PrefsSheet.h"
#include "orvex/OrvexNames.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/ui.h"

using namespace orvex;

// GO: the chosen link's address opened with the browser's command. Only web addresses
// are opened, each as one argument of the browser's program (a link's text never becomes
// part of a command line).
void COrvexDlg::OnGo() {
  if (m_queue.m_urls.empty()) return;
  const LRESULT index = ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= m_queue.m_urls.size()) return;
  const CString& url = m_queue.m_urls[static_cast<size_t>(index)].second;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  char command[261] = {};
  DWORD size = sizeof command - 1, type = 0;
  const LONG read =
      RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return;
  const auto args = BrowserArguments(command, url);
  if (!args) return;
  const auto program = platform::kernel::resolve_program((*args)[0]);
  if (!program) return;
  platform::kernel::start_process({*program, *args, {}});
}

// ---- The option sheet's changes and the bar's place ---------------------------------------------

// The sheet's OK (0) or Apply (2): the cached settings are read again; Cancel (1) changes
// nothing. After Apply the sheet is shown again.
LRESULT COrvexDlg::OnPrefsSheetModified(WPARAM how, LPARAM) {
  if (how == 1) return 0;
  m_engine.UpdateVideoWindow(0);
  CRegistryKey bar(kZentaroMaker, kZentaroFamily, kSection);
  BYTE geometry[48] = {};
  if (bar.ReadBinary("Geometry", geometry, sizeof geometry)) {
    const DWORD flag = static_cast<DWORD>(geometry[12]) | static_cast<DWORD>(geometry[13]) << 8 |
                       static_cast<DWORD>(geometry[14]) << 16 |
                       static_cast<DWORD>(geometry[15]) << 24;
    m_engine.SetWindowPosFlag(flag == 1 ? 1 : 0);
  }
  if (m_hDvdWnd && ::IsWindow(m_hDvdWnd))
    ::PostMessage(m_hDvdWnd, RegisterWindowMessageA(kWmQvToDvdOpUpdate), 0, 0);
  DWORD value = 0;
  if (bar.ReadDword("AutoRegMusicCD", value)) m_bAutoRegMusicCD = value;
  if (bar.ReadDword("AutoRegVideoCD", value)) m_bAutoRegVideoCD = value;
  if (bar.ReadDword("EnableMuting", value)) m_engine.SetEnableMuting(static_cast<int>(value));
  m_engine.LoadAnalyzerSettings();
  if (how == 2) m_optionDlg->Show();
  return 0;
}

// The bar's saved place: four numbers "left:top:right:bottom"; a rectangle on no monitor
// of the desktop goes to the origin with its size.
BOOL COrvexDlg::LoadWindowPosition(RECT* out) {
  CString place;
  if (!CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadString("position", place))
    return 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  if (std::sscanf(place.c_str(), "%d:%d:%d:%d", &left, &top, &right, &bottom) != 4) return 0;
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
         std::max(top, bottom)};
  if (!MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) {
    OffsetRect(&r, -r.left, -r.top);
  }
  *out = r;
  return 1;
}
