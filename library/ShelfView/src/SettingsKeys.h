// The settings keys of the library: each a settings key of the suite fixed to one section,
// made on the stack for one use (reads under the current user first, then the local
// machine; writes under the current user).
#pragma once

#include "common/RegistryKey.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

namespace shelfview {

// Section "database": the window's handle, the package it opens on, its sizes, the
// column widths, the peripheral catalogue's path and the thumbnail folder.
class CDatabaseKey : public CRegistryKey {
 public:
  CDatabaseKey();
};

// Section "general": the three switches below, and the help file.
class CGeneralKey : public CRegistryKey {
 public:
  CGeneralKey();
  // Each true only when the value exists and is not 0.
  bool EnableOpticalRec() const { return Flag("EnableOpticalRec"); }
  bool EnableControlTesslink() const { return Flag("EnableControlTesslink"); }
  bool ISearch() const { return Flag("ISEARCH"); }

 private:
  bool Flag(const char* name) const;
};

// Section "SeekPane": the search window's handle while it is open.
class CSeekPaneKey : public CRegistryKey {
 public:
  CSeekPaneKey();
  // The search window, or null when the value is missing or 0.
  HWND SearchWindow() const;
};

// Section "MD": the MD player's settings ("InstalledPath").
class CMdKey : public CRegistryKey {
 public:
  CMdKey();
};

// Section "Orvex": the bar's settings ("InstalledPath").
class COrvexKey : public CRegistryKey {
 public:
  COrvexKey();
};

// The photo application's own key, Software\Kova Corporation\Imagloom.
class CImagloomKey : public CRegistryKey {
 public:
  CImagloomKey();
  // Whether "RootPath" can be read: the application (and its label tool) is installed.
  bool HasRootPath() const;
};

// A DWORD of section "database", or `fallback` when it is missing.
DWORD ReadDatabaseDword(const char* name, DWORD fallback);

}  // namespace shelfview
