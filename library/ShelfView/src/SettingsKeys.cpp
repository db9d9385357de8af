/*
 * Fixes each settings class to its maker, family and section in the constructor, so callers name
 * only values. The small readers turn a missing value into false, null or a fallback.
 */
#include "SettingsKeys.h"

#include "library/ShelfViewNames.h"
#include "mdplayer/DeckPlayerNames.h"

namespace shelfview {

CDatabaseKey::CDatabaseKey() { SetKey(kZentaroMaker, kZentaroFamily, library::kDatabaseSection); }

CGeneralKey::CGeneralKey() { SetKey(kZentaroMaker, kZentaroFamily, "general"); }

bool CGeneralKey::Flag(const char* name) const {
  DWORD value = 0;
  return ReadDword(name, value) && value != 0;
}

CSeekPaneKey::CSeekPaneKey() { SetKey(kZentaroMaker, kZentaroFamily, "SeekPane"); }

HWND CSeekPaneKey::SearchWindow() const {
  DWORD value = 0;
  if (!ReadDword("SeekPane_hWnd", value) || value == 0) return nullptr;
  return DwordToHandle(value);
}

CMdKey::CMdKey() { SetKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection); }

COrvexKey::COrvexKey() { SetKey(kZentaroMaker, kZentaroFamily, "Orvex"); }

CImagloomKey::CImagloomKey() { SetKey(kZentaroMaker, "Imagloom", ""); }

bool CImagloomKey::HasRootPath() const {
  CString path;
  return ReadString("RootPath", path) != 0;
}

// `value` starts as the fallback and the read's result is not looked at, so this relies on
// ReadDword leaving `value` alone when it fails.
DWORD ReadDatabaseDword(const char* name, DWORD fallback) {
  DWORD value = fallback;
  CDatabaseKey().ReadDword(name, value);
  return value;
}

}  // namespace shelfview
