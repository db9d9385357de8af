/*
 * Runs one playlist window inside the host's process. RunLibrary registers the messages, then
 * passes the request to the window already open or makes a new one; Module().windowOpen decides
 * which. The host offers its messages to FilterDLLMsg, which hands them to the application object,
 * and that lets only windows in the filtered set pre-translate.
 */
#include "ShelfViewApp.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "PlayListDlg.h"
#include "SettingsKeys.h"
#include "ShelfViewResources.h"
#include "common/PackageListBlock.h"
#include "library/ShelfViewNames.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace shelfview {

namespace {

std::set<HWND>& FilteredWindows() {
  static std::set<HWND> windows;
  return windows;
}

}  // namespace

BEGIN_MESSAGE_MAP(CShelfViewApp, CWinApp)
END_MESSAGE_MAP()

CShelfViewApp::CShelfViewApp() : CWinApp("ShelfView") {}

BOOL CShelfViewApp::InitInstance() { return CWinApp::InitInstance(); }

int CShelfViewApp::ExitInstance() { return CWinApp::ExitInstance(); }

BOOL CShelfViewApp::PreTranslateMessage(MSG* pMsg) {
  // A thread message has no window, so it cannot be for the library.
  if (!pMsg || !pMsg->hwnd) return FALSE;
  HWND root = ::GetAncestor(pMsg->hwnd, GA_ROOT);
  if (!root || !IsFilteredWindow(root)) return FALSE;
  return CWnd::WalkPreTranslateTree(root, pMsg);
}

ModuleState& Module() {
  static ModuleState state;
  return state;
}

void AddFilteredWindow(HWND window) { FilteredWindows().insert(window); }
void RemoveFilteredWindow(HWND window) { FilteredWindows().erase(window); }
bool IsFilteredWindow(HWND window) { return FilteredWindows().count(window) != 0; }

const UINT& RegisteredMessage(const char* name) {
  static std::mutex mu;
  // A std::map does not move its entries when others are added, so the returned reference stays
  // good. A number still 0 is asked for again on the next call.
  static std::map<std::string, UINT> numbers;
  std::lock_guard lock(mu);
  auto [it, added] = numbers.try_emplace(name, 0);
  if (added || it->second == 0) it->second = ::RegisterWindowMessageA(name);
  return it->second;
}

void RegisterMessages() {
  for (const char* name :
       {library::kPrefsSheetRequestedMessage, kOrvexClipboardMessage, library::kClosedMessage,
        library::kPackageDeletedMessage, "WM_ORVEX_DROPPED"})
    RegisteredMessage(name);
}

// The library's one application object.
CShelfViewApp theApp;

}  // namespace shelfview

using namespace shelfview;

extern "C" int RunLibrary(IAVDBRoot* root, HWND notifyWnd, HWND parentWnd, long packageId,
                          long contentsOrder, long reserved) {
  (void)reserved;
  platform::res::ModuleScope library(kModule);
  RegisterMessages();
  CDatabaseKey key;
  if (Module().windowOpen) {
    HWND target = notifyWnd;
    DWORD published = 0;
    // The handle published in the settings comes first; notifyWnd is used when it cannot be read.
    if (key.ReadDword(library::kMainWindowHandleValue, published))
      target = DwordToHandle(published);
    if (packageId > 0)
      ::SendMessage(target, library::kShowPackageRequest, static_cast<WPARAM>(contentsOrder),
                    static_cast<LPARAM>(packageId));
    else if (packageId == library::kRunLibraryClose)
      ::SendMessage(target, WM_CLOSE, 0, 0);
    return library::kRunLibraryAlreadyOpen;
  }
  // The package to open on goes to the new window through the settings, so it is written before
  // Create.
  if (packageId > 0) {
    key.WriteDword(library::kStartupContentsOrderValue, static_cast<DWORD>(contentsOrder));
    key.WriteDword(library::kStartupPackageIdValue, static_cast<DWORD>(packageId));
  }
  Module().windowOpen = true;
  auto* window = new CPlayListDlg();
  window->SetBarWindow(parentWnd);
  window->SetRoot(root);
  window->SetNotifyWindow(notifyWnd);
  if (!window->Create(CWnd::FromHandle(parentWnd))) {
    // No window came of it: the next call makes one again. (A window that was made and
    // went at once has already let its object and the flag go.)
    if (Module().windowOpen && !window->m_hWnd) {
      Module().windowOpen = false;
      delete window;
    }
    return library::kRunLibraryOpened;
  }
  if (window->Published()) window->ShowWindow(SW_SHOW);
  return library::kRunLibraryOpened;
}

extern "C" BOOL FilterDLLMsg(MSG* msg) {
  platform::res::ModuleScope library(kModule);
  ++Module().filterDepth;
  BOOL taken = FALSE;
  // An exception must not cross the C interface, and catching it here also lets filterDepth come
  // down again.
  try {
    taken = theApp.PreTranslateMessage(msg);
  } catch (...) {
    taken = FALSE;
  }
  --Module().filterDepth;
  return taken;
}
