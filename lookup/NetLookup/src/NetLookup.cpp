#include "lookup/NetLookup.h"

#include <memory>

#include "lookup/LookupDialogs.h"
#include "lookup/LookupEngine.h"
#include "platform/resources.h"
#include "resources.h"

namespace {

// Every entry runs with the library's own resources.
struct LibraryScope {
  platform::res::ModuleScope scope{lookup::res::kModule};
};

}  // namespace

CCDData GetInternetData(HWND owner, CString album_key, CString album_title, CString artist,
                        CString settings_key, CString user_key) {
  LibraryScope library;
  auto engine = std::make_unique<CLookupEngine>(settings_key, user_key);
  CCDData result;
  result.m_status = engine->RunLookup(owner, album_key, album_title, artist);
  result.m_album = engine->TakeAlbum(result.m_status);
  return result;
}

CCDData GetInternetDataDirect(HWND owner, CString album_key, CString album_title, CString artist,
                              int source, CString settings_key, CString user_key) {
  LibraryScope library;
  auto engine = std::make_unique<CLookupEngine>(settings_key, user_key);
  CCDData result;
  result.m_status = engine->RunDirectLookup(owner, album_key, album_title, artist, source);
  result.m_album = engine->TakeAlbum(result.m_status);
  return result;
}

int InfDialogDoModal(CString key) {
  LibraryScope library;
  CRegisterDoneDlg dlg;
  dlg.m_key = key;
  dlg.DoModal();
  return dlg.m_check;
}

int MultiCDSelection(int discs) {
  LibraryScope library;
  CSelectCdDlg dlg(discs);
  dlg.DoModal();
  return dlg.m_chosen;
}

BOOL InternetSearchFilterDLLMsg(MSG* msg) {
  // The lookup's windows are modal dialogs that run their own message loop (keys and all)
  // while they are open; a message the caller's loop sees is never one of theirs.
  return FALSE;
}
