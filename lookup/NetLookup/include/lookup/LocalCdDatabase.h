// CLocalCdDatabase: the CD database kept on the computer, the text file "transdone.osd"
// with one line per CD, found by a disc's album key. The lookup engine turns a found line
// into album data (CLookupEngine::ParseLocalDbLine).
#pragma once

#include "platform/cstring.h"

class CLocalCdDatabase {
 public:
  // The folder used while none is set.
  static constexpr const char* kFallbackFolder = "C:\\temp";

  CLocalCdDatabase();
  virtual ~CLocalCdDatabase();

  // A non-empty text becomes the folder; an empty one selects the fallback. Always 1.
  int SetFolder(CString folder);
  // 1 and the first line (trailing white space removed) that holds the key's first 21
  // characters; 0 and an empty text when there is none, or no database file.
  int Search(CString key, CString& line);

  CString m_folder;
};

// The value of the leading hexadecimal digits of a text; 0 without any.
unsigned HexPrefixValue(const char* text);
