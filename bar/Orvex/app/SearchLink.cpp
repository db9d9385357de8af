// The search window: the suite's library that the bar loads into its own process and
// asks to open its window over the bar's catalogue (the Search button, the menu's
// package search, and another start's "/Device:CD<n>" for a changer).
#include "OrvexDlg.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "platform/kernel/library.h"
#include "platform/ui.h"
#include "search/SeekPane.h"

namespace {

// The library's opening call, looked up once; null when the library or the call is not
// there (then there is no search window).
SeekPaneFuncFn SearchWindowEntry() {
  static const SeekPaneFuncFn entry = [] {
    HMODULE library = LoadLibraryA(kSeekPaneLibrary);
    return library ? reinterpret_cast<SeekPaneFuncFn>(GetProcAddress(library, kSeekPaneFuncName))
                   : nullptr;
  }();
  return entry;
}

}  // namespace

int COrvexDlg::OpenSearchWindow(int deviceMode) {
  const SeekPaneFuncFn open = SearchWindowEntry();
  if (!open) return 0;
  IAVDBRoot* root = GetCatalogRoot();
  if (!root) return 0;
  open(root, 0, m_hWnd, deviceMode);
  // A window that was open already only took the new start: it comes to the front.
  DWORD value = 0;
  if (CRegistryKey(kZentaroMaker, kZentaroFamily, kSeekPaneSection)
          .ReadDword(kSeekPaneHwndValue, value) &&
      value) {
    HWND window = DwordToHandle(value);
    if (IsWindow(window)) ::SetForegroundWindow(window);
  }
  return 1;
}

void COrvexDlg::OnSearchButton() {
  CWaitCursor wait;
  OpenSearchWindow(kSeekPaneStartNone);
}

void COrvexDlg::OnOpenPackageSearch() { OpenSearchWindow(kSeekPaneStartNone); }

LRESULT COrvexDlg::OnOpenChangerSearch(WPARAM changer, LPARAM) {
  OpenSearchWindow(static_cast<int>(changer));
  return 0;
}
