// Saved programs of the data broadcast. Each saved program lives in a data file of its own
// (named after its save time, "YYYYMMDDhhmmss.dat"); the index file "MyCaptureDataList.dat"
// lists the data files. Both are written through the class library's archive; the folder is
// "CaptureDataDirPath" of section "FM" (or the current folder when the value is missing).
#pragma once

#include <list>
#include <memory>

#include "fmtuner/Program.h"
#include "fmtuner/Station.h"
#include "platform/archive/time.h"
#include "platform/cstring.h"

// One saved program: its index entry values (the base), its save time, its data file's name,
// its title and the stored program.
class CCapProgramIndex : public CProgramIndex {
  DECLARE_DYNAMIC(CCapProgramIndex)
 public:
  static constexpr int kMaxEntries = 20;

  CCapProgramIndex();
  CCapProgramIndex(const CCapProgramIndex& other);
  CCapProgramIndex& operator=(const CCapProgramIndex& other);
  ~CCapProgramIndex() override;

  void Clear();
  void StampNow();
  CTime GetTime() const { return m_time; }
  void SetTime(CTime t) { m_time = t; }
  // The save time as "%Y%m%d%H%M%S.dat". A name whose file is there already moves on to
  // the next second whose file is free (the save time moves with it).
  CString MakeFileName();
  // FALSE (nothing set) for a name that is not 14 digits and ".dat".
  BOOL SetFileName(const CString& name);
  CString GetFileName() const { return m_strFileName; }
  // Titles are Shift-JIS, like the page texts they are made from.
  void SetTitle(const SjisString& title) { m_strTitle2 = title; }
  const SjisString& GetTitle() const { return m_strTitle2; }
  // The entry's five values and name (not its macros).
  void SetIndex(const CProgramIndex& entry);
  BOOL SetStoredProgram(const CProgram& program);
  BOOL SetStoredProgram(const CProgramPreservation& program);
  BOOL IsLoaded() const { return m_pProgram != nullptr; }
  BOOL FreeProgram();
  // The stored program, read from the data file when none is held; null when that fails.
  CProgramPreservation* GetProgram();
  BOOL HasPage(int page);
  // Reads the whole entry from its data file; FALSE (entry unchanged) when it cannot.
  BOOL Load();
  // Writes the whole entry to its data file, which is cut to what is written.
  BOOL Save();
  // Adds a page shown during a timed save: appended (and the file rewritten) unless the
  // latest stored copy of that page number has the same content.
  BOOL AppendPage(const CPage& page);
  // The text the saved-data window shows (Shift-JIS, "\r\n" line ends).
  SjisString GetText();

  // base part, save time, file name, title, reserved value, the stored program.
  void Serialize(CArchive& ar) override;
  bool operator==(const CCapProgramIndex& other) const;
  bool operator!=(const CCapProgramIndex& other) const { return !(*this == other); }

  // "<folder>\<name>" of the saved data, or the bare name without a folder value.
  static CString PathOf(const CString& name);
  // Makes the saved data's folder when its value names one.
  static void MakeFolder();
  // 14 digits and ".dat".
  static BOOL IsDataFileName(const CString& name);

 private:
  int m_nReserved2 = 0;
  CTime m_time;
  std::unique_ptr<CProgramPreservation> m_pProgram;
  CString m_strFileName;
  SjisString m_strTitle2;
};

// The saved programs, oldest first.
class CCapProgramIndexList : public CObject {
  DECLARE_DYNAMIC(CCapProgramIndexList)
 public:
  CCapProgramIndexList();
  ~CCapProgramIndexList() override;

  // Reads the index file and every entry's data file; FALSE when the index file is missing
  // or unreadable. Names that are not data file names are skipped.
  BOOL Load();
  // Writes the index file and each entry's data file (entries without a program keep their
  // file as it is).
  BOOL Save();
  BOOL GetAt(int i, CCapProgramIndex& entry) const;
  CCapProgramIndex* Entry(int i);
  int GetCount() const { return static_cast<int>(m_list.size()); }
  void Append(const CCapProgramIndex& entry) { m_list.push_back(entry); }
  BOOL RemoveAt(int i);
  // Removes entry i and deletes its data file.
  BOOL DeleteAt(int i);
  BOOL IsWithinLimit() const { return GetCount() <= CCapProgramIndex::kMaxEntries; }
  std::list<CCapProgramIndex>& Entries() { return m_list; }

  void Serialize(CArchive& ar) override;
  bool operator==(const CCapProgramIndexList& other) const { return m_list == other.m_list; }

 private:
  std::list<CCapProgramIndex> m_list;
};
