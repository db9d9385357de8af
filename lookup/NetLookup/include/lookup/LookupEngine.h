// CLookupEngine: one lookup of an audio CD's album data, made for each call of an entry
// point of the lookup library: the album a CDDB or local-database lookup filled, the
// store's data block, the user's and the settings' key paths and the chosen source.
#pragma once

#include "lookup/AlbumData.h"
#include "platform/cstring.h"
#include "platform/ui/types.h"

class CLookupEngine {
 public:
  enum Source { kStore = 0, kCddb = 1, kLocalDb = 2 };

  // The store's search page: the keyword kind, the keyword, the album key and the album
  // title go into it.
  static const char* const kStoreTemplate;

  // Empty keys stand for the default key path.
  CLookupEngine(CString settings_key = {}, CString user_key = {});

  // The lookup with the source the user chooses; its status (0, 3, 5 or 10).
  int RunLookup(HWND owner, const CString& album_key, const CString& album_title,
                const CString& artist);
  // The lookup in `source` without the source dialog.
  int RunDirectLookup(HWND owner, const CString& album_key, const CString& album_title,
                      const CString& artist, int source);
  // The album to hand back for `status`: a store album registered with status 0 gets its
  // disc chosen (the user asked when it has several) and that disc kept in the CDDB cache.
  CAlbumData TakeAlbum(int status);
  // The store search address from the address template.
  static CString StoreAddress(const CString& tmpl, int kind, const CString& keyword,
                              const CString& key, const CString& title);

  // The album of the finished lookup: from the store's data block when the store was the
  // source, else the album the lookup filled.
  CAlbumData GetAlbum() const;
  // Fills the album from a line of the local CD database; always 1.
  int ParseLocalDbLine(CString line);
  // Keeps disc `disc` of an album registered from the store as an xmcd entry in the CDDB
  // cache folder, under the disc id of the CD in the drive, so that a later CDDB lookup of
  // that CD answers from the cache. Nothing is written without a disc id or a writable
  // file.
  void WriteStoreXmcd(CAlbumData album, int disc);

  CAlbumData m_album;
  CString m_dataBlock = "NULL";
  CString m_userKey;
  CString m_settingsKey;
  int m_source = kStore;

 private:
  int RunSource(HWND owner, const CString& album_key, const CString& album_title,
                const CString& artist);
  int RunStore(HWND owner, const CString& album_key, const CString& album_title,
               const CString& artist);
  int Confirm(int status);
};
