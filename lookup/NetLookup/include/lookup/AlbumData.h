// CAlbumData: one album as the title lookup found it: album title and artist, the song
// titles of up to 20 discs, and up to 256 labelled links. The online store describes an
// album in a block of tab-separated record lines, which ParseDataBlock reads; the other
// lookups fill the members directly. Discs and songs are numbered from 1 by every
// producer, so disc 0 and song 0 stay empty.
//
// The record is plain data held by value (about 180 KB: allocate it on the heap when
// many are kept); copies are independent of the original.
#pragma once

#include "platform/cstring.h"

class CAlbumData {
 public:
  static constexpr int kDiscs = 20;
  static constexpr int kSongs = 256;
  static constexpr int kLinks = 256;

  struct Link {
    CString m_label;
    CString m_address;
  };

  // Every text empty, every number zero.
  CAlbumData();
  CAlbumData(const CAlbumData& other);
  CAlbumData& operator=(const CAlbumData& other);
  ~CAlbumData();

  // Parses every line of the block that ends with a line feed (the text after the last
  // line feed is not a complete line and is left alone); always 1.
  int ParseDataBlock(CString block);
  // Parses one record line: "VER", "SNG", "URL" or "ALB", a separator and tab-separated
  // fields. Any other line, and a record whose disc, song or link number lies outside
  // the record's room, changes nothing.
  void ParseLine(CString line);

  float m_version;
  // Per disc: the song number of the disc's last SNG record (its number of songs when
  // the songs come in order).
  short m_songCount[kDiscs];
  // The index of the last URL record.
  short m_linkIndex;
  CString m_albumField1;
  CString m_albumTitle;
  CString m_albumArtist;
  short m_discCount;
  // The disc chosen for registration (set by the lookup, not by the parser); 0 none.
  short m_selectedDisc;
  CString m_songs[kDiscs][kSongs];
  Link m_links[kLinks];
};
