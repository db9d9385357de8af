// CLookupEngine: one lookup of an audio CD's album data, made for each call of an entry
// point of the lookup library: the album a CDDB or local-database lookup filled, the
// store's data block, the user's and the settings' key paths and the chosen source.
#pragma once

#include "lookup/AlbumData.h"
#include "platform/cstring.h"

class CLookupEngine {
 public:
  enum Source { kStore = 0, kCddb = 1, kLocalDb = 2 };

  // Empty keys stand for the default key path.
  CLookupEngine(CString settings_key = {}, CString user_key = {});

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
};
