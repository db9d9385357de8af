// Bookmarks: programs of the data broadcast the user can return to from the bookmark
// menu of the tuner windows, kept in the bookmark file (the class library's archive form).
#pragma once

#include <list>

#include "platform/classlib/object.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CArchive;

class CBookmark : public CObject {
  DECLARE_DYNAMIC(CBookmark)
 public:
  CBookmark();
  CBookmark(const CBookmark& other);
  CBookmark& operator=(const CBookmark& other);
  ~CBookmark() override;

  // The name shown in the menu and the list.
  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  CString GetProgramName() const { return m_strProgramName; }
  void SetProgramName(const CString& name) { m_strProgramName = name; }
  // The preset or broadcast station name, or the frequency as "%3.1f MHz".
  CString GetStationName() const { return m_strStationName; }
  void SetStationName(const CString& name) { m_strStationName = name; }
  float GetFrequency() const { return m_fFrequency; }
  void SetFrequency(float mhz) { m_fFrequency = mhz; }
  // The preset in use when the bookmark was made (0 in manual tuning).
  int GetPresetIndex() const { return m_nPresetIndex; }
  void SetPresetIndex(int i) { m_nPresetIndex = i; }
  // The program's position in the station's program index then (-1: not in it).
  int GetIndexPosition() const { return m_nIndexPosition; }
  void SetIndexPosition(int i) { m_nIndexPosition = i; }
  int GetProgramNumber() const { return m_nProgramNumber; }
  void SetProgramNumber(int n) { m_nProgramNumber = n; }

  // name, program name, station name (texts), frequency (float), preset index, index
  // position, program number (32-bit each).
  void Serialize(CArchive& ar) override;

  bool operator==(const CBookmark& other) const;

 private:
  CString m_strName;
  CString m_strProgramName;
  CString m_strStationName;
  float m_fFrequency;
  int m_nPresetIndex;
  int m_nIndexPosition;
  int m_nProgramNumber;
};

class CBookmarkList : public CObject {
  DECLARE_DYNAMIC(CBookmarkList)
 public:
  using iterator = std::list<CBookmark>::iterator;
  using const_iterator = std::list<CBookmark>::const_iterator;

  CBookmarkList();
  CBookmarkList(const CBookmarkList& other);
  // Empties this list, then copies every bookmark of `other` in order.
  CBookmarkList& operator=(const CBookmarkList& other);
  ~CBookmarkList() override;

  int GetCount() const { return static_cast<int>(m_list.size()); }
  BOOL IsEmpty() const { return m_list.empty(); }
  iterator begin() { return m_list.begin(); }
  iterator end() { return m_list.end(); }
  const_iterator begin() const { return m_list.begin(); }
  const_iterator end() const { return m_list.end(); }
  void AddTail(const CBookmark& bookmark) { m_list.push_back(bookmark); }
  void RemoveAll() { m_list.clear(); }
  // The bookmark at position `i` (0 first); null outside the list.
  CBookmark* GetAt(int i);
  const CBookmark* GetAt(int i) const;
  // Removes the bookmark at `i`; FALSE outside the list.
  BOOL RemoveAt(int i);
  // Exchanges the bookmarks at `i` and `i + 1`; FALSE unless both exist.
  BOOL SwapWithNext(int i);

  // The bookmark file: the count (plain 32-bit), then each bookmark. A negative count read
  // from a file is an archive error.
  void Serialize(CArchive& ar) override;
  // FALSE when the file cannot be opened or read (the list is then unchanged).
  BOOL Load(LPCSTR path);
  // FALSE when the file cannot be made or written.
  BOOL Save(LPCSTR path) const;

  bool operator==(const CBookmarkList& other) const { return m_list == other.m_list; }

 private:
  std::list<CBookmark> m_list;
};
