// The entry points of the CD title lookup. A caller asks for the album data of an audio
// CD from one of three sources (the online CD store in a browser window, a CDDB server,
// the local CD database) and gets a CCDData back; everything runs in modal dialogs on the
// caller's thread.
#pragma once

#include "lookup/AlbumData.h"
#include "platform/cstring.h"
#include "platform/ui/types.h"

// The result of a lookup. m_status: 0 album data obtained (from the store, a result the
// user confirmed, or any result in direct mode); 3 nothing (cancelled, declined, not
// found); 5 from CDDB and 10 from the local CD database, when no confirmation was asked.
class CCDData {
 public:
  int m_status = 3;
  CAlbumData m_album;
};

// Lets the user choose the source, then looks up. Empty keys stand for the default key
// path "Software\Kova Corporation\Zentaro\ISearch".
CCDData GetInternetData(HWND owner, CString album_key, CString album_title, CString artist,
                        CString settings_key, CString user_key);
// Looks up in `source` (0 store, 1 CDDB, 2 local CD database) without the source dialog;
// with "DirectOn" under the settings key, without any confirmation either.
CCDData GetInternetDataDirect(HWND owner, CString album_key, CString album_title, CString artist,
                              int source, CString settings_key, CString user_key);
// The notice after a registration: 1 when the user wants the artist's page shown.
int InfDialogDoModal(CString key);
// The choice of one disc of an album of `discs`: its index from 0.
int MultiCDSelection(int discs);
// Nonzero when the lookup's own windows took the message (it must not be dispatched).
BOOL InternetSearchFilterDLLMsg(MSG* msg);
