/*
 * Keeps captured programs on disk, one data file each, plus an index file that holds only the data
 * file names. An entry carries its index fields and, once needed, the program's pages: GetProgram
 * reads the data file on first use, and Save writes the entry back from memory. AppendPage works
 * on the file's contents instead of the entry's own copy. Save accepts an entry only when it has a
 * valid data file name and a program. The list loads the entries its index names and, on saving,
 * writes the index before the loaded entries.
 */
#include "fmtuner/CapProgramIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/RegistryKey.h"
#include "fmtuner/RadioDeskNames.h"
#include "platform/archive/archive.h"
#include "platform/shell/file.h"
#include "platform/shell/files.h"
#include "platform/text.h"

IMPLEMENT_DYNAMIC(CCapProgramIndex, CProgramIndex)
IMPLEMENT_DYNAMIC(CCapProgramIndexList, CObject)

namespace {

BOOL ReadFolder(CString& folder) {
  return CSectionSettings(radiodesk::kSection).ReadString(radiodesk::kCaptureFolderValue, folder);
}

BOOL Exists(const CString& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The same page: number and decoded content (a page read back carries no version).
bool SameContent(const CPage& a, const CPage& b) {
  return a.GetPageNumber() == b.GetPageNumber() && a.GetTitle() == b.GetTitle() &&
         a.GetData().IsEqual(b.GetData());
}

}  // namespace

CCapProgramIndex::CCapProgramIndex() = default;

CCapProgramIndex::CCapProgramIndex(const CCapProgramIndex& other) : CProgramIndex(other) {
  *this = other;
}

CCapProgramIndex& CCapProgramIndex::operator=(const CCapProgramIndex& other) {
  if (this == &other) return *this;
  const std::vector<CMacro> macros = m_macros;
  CProgramIndex::operator=(other);
  m_macros = macros;  // the base's macro list is not copied
  m_nReserved2 = other.m_nReserved2;
  m_time = other.m_time;
  // A deep copy: each entry owns its program, so a page added to one entry does not show in
  // another. An entry not loaded yet stays unloaded in the copy.
  m_pProgram =
      other.m_pProgram ? std::make_unique<CProgramPreservation>(*other.m_pProgram) : nullptr;
  m_strFileName = other.m_strFileName;
  m_strTitle2 = other.m_strTitle2;
  return *this;
}

CCapProgramIndex::~CCapProgramIndex() = default;

// Of the base's fields only the title is reset; position and numbers keep their values until
// SetIndex replaces them.
void CCapProgramIndex::Clear() {
  m_strTitle.clear();
  m_strFileName.clear();
  m_strTitle2.clear();
  m_nReserved2 = 0;
  m_time = CTime();
  m_pProgram.reset();
}

void CCapProgramIndex::StampNow() { m_time = CTime::GetCurrentTime(); }

// 14 digits and ".dat" make the 18 characters. Such a name has no backslash or colon, so PathOf
// cannot lead out of the folder. The digits need not form a real date: "99999999999999.dat"
// passes.
BOOL CCapProgramIndex::IsDataFileName(const CString& name) {
  if (name.size() != 18 || name.compare(14, 4, ".dat") != 0) return FALSE;
  return std::all_of(name.begin(), name.begin() + 14, [](char c) { return c >= '0' && c <= '9'; });
}

// Builds the name from m_time, so the time must be set first. While a file of that name exists,
// the time moves on one second: a name ending in 120059 becomes one ending in 120100. The entry
// keeps the moved time, so name and time agree. No file is created here.
CString CCapProgramIndex::MakeFileName() {
  for (;;) {
    m_strFileName = m_time.Format("%Y%m%d%H%M%S") + ".dat";
    if (!Exists(PathOf(m_strFileName))) return m_strFileName;
    m_time = CTime(m_time.GetTime() + 1);
  }
}

BOOL CCapProgramIndex::SetFileName(const CString& name) {
  if (!IsDataFileName(name)) return FALSE;
  m_strFileName = name;
  return TRUE;
}

// Takes over the index fields only; file name, time and stored program stay as they are.
void CCapProgramIndex::SetIndex(const CProgramIndex& entry) {
  m_nPosition = entry.m_nPosition;
  m_nProgramNumber = entry.m_nProgramNumber;
  m_nDepth = entry.m_nDepth;
  m_nPageNumber = entry.m_nPageNumber;
  m_nReceived = entry.m_nReceived;
  m_strTitle = entry.m_strTitle;
}

BOOL CCapProgramIndex::SetStoredProgram(const CProgram& program) {
  m_pProgram = std::make_unique<CProgramPreservation>(program);
  return TRUE;
}

BOOL CCapProgramIndex::SetStoredProgram(const CProgramPreservation& program) {
  m_pProgram = std::make_unique<CProgramPreservation>(program);
  return TRUE;
}

BOOL CCapProgramIndex::FreeProgram() {
  m_pProgram.reset();
  return TRUE;
}

// Loads on first use and keeps the program in memory. A failed load is not remembered, so the next
// call tries the file again. The entry owns the result, which is gone after FreeProgram, Clear or
// a new load.
CProgramPreservation* CCapProgramIndex::GetProgram() {
  if (!m_pProgram && !Load()) return nullptr;
  return m_pProgram.get();
}

BOOL CCapProgramIndex::HasPage(int page) {
  const CProgramPreservation* program = GetProgram();
  return program && program->GetPageList().Find(page) != nullptr;
}

// Without a folder setting the bare name is returned, which Windows resolves against the current
// directory. One trailing backslash is dropped before the name is joined on.
CString CCapProgramIndex::PathOf(const CString& name) {
  CString folder;
  if (!ReadFolder(folder) || folder.empty()) return name;
  if (folder.back() == '\\') folder.pop_back();
  return folder + "\\" + name;
}

void CCapProgramIndex::MakeFolder() {
  CString folder;
  if (!ReadFolder(folder) || folder.empty()) return;
  if (Exists(folder)) return;
  // Each prefix ending before a backslash, after the drive's root, then the whole path.
  size_t from = folder.find('\\');
  if (from == CString::npos) from = 0;
  // For "C:\a\b" the search starts after the root's backslash, creates "C:\a" here and "C:\a\b"
  // after the loop.
  for (size_t at = folder.find('\\', from + 1); at != CString::npos;
       at = folder.find('\\', at + 1)) {
    const CString prefix = folder.substr(0, at);
    if (!Exists(prefix) && !::CreateDirectoryA(prefix.c_str(), nullptr)) return;
  }
  ::CreateDirectoryA(folder.c_str(), nullptr);
}

// Loading always expects a program after the index fields, while storing writes one only if
// present. Save therefore refuses an entry without a program, which could not be read back. The
// order of the fields is the file format and must match in both branches.
void CCapProgramIndex::Serialize(CArchive& ar) {
  CProgramIndex::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_time << m_strFileName;
    ar.WriteBytesString(m_strTitle2);
    ar << static_cast<LONG>(m_nReserved2);
    if (m_pProgram) m_pProgram->Serialize(ar);
  } else {
    LONG reserved = 0;
    ar >> m_time >> m_strFileName;
    m_strTitle2 = ar.ReadBytesString();
    ar >> reserved;
    m_nReserved2 = reserved;
    auto program = std::make_unique<CProgramPreservation>();
    program->Serialize(ar);
    m_pProgram = std::move(program);
  }
}

BOOL CCapProgramIndex::Load() {
  if (!IsDataFileName(m_strFileName)) return FALSE;
  CFile file;
  if (!file.Open(PathOf(m_strFileName).c_str(), CFile::modeRead)) return FALSE;
  try {
    // Reads into a separate entry, so a damaged file leaves this one unchanged.
    CCapProgramIndex read;
    read.m_strFileName = m_strFileName;
    CArchive ar(&file, CArchive::load, 4096);
    read.Serialize(ar);
    const CString name = m_strFileName;
    *this = read;
    m_strFileName = name;  // the file's own name, whatever it says inside
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

BOOL CCapProgramIndex::Save() {
  if (!m_pProgram || !IsDataFileName(m_strFileName)) return FALSE;
  MakeFolder();
  CFile file;
  if (!file.Open(PathOf(m_strFileName).c_str(), CFile::modeCreate | CFile::modeWrite)) return FALSE;
  try {
    CArchive ar(&file, CArchive::store, 4096);
    Serialize(ar);
    // Closing inside the try lets an error while the buffer is flushed still end in FALSE.
    ar.Close();
    file.Close();
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

// Reads the stored entry, adds the page and writes it all back, so the index fields saved are
// those of the file, not of this entry. The first block closes the file before Save opens it
// again. This entry's program is replaced only after a successful save.
BOOL CCapProgramIndex::AppendPage(const CPage& page) {
  if (!IsDataFileName(m_strFileName)) return FALSE;
  CCapProgramIndex stored;
  stored.m_strFileName = m_strFileName;
  {
    CFile file;
    if (!file.Open(PathOf(m_strFileName).c_str(), CFile::modeReadWrite)) return FALSE;
    try {
      CArchive ar(&file, CArchive::load, 4096);
      stored.Serialize(ar);
    } catch (const CArchiveException&) {
      return FALSE;
    } catch (const CFileException&) {
      return FALSE;
    }
  }
  stored.m_strFileName = m_strFileName;
  auto& pages = stored.m_pProgram->GetPageList().Pages();
  // Searches backwards, so only the latest copy of the page number is compared. With copies A, B
  // stored, a new B is skipped but a new A is appended, which keeps the sequence of changes.
  for (auto it = pages.rbegin(); it != pages.rend(); ++it)
    if (it->GetPageNumber() == page.GetPageNumber()) {
      if (SameContent(*it, page)) return TRUE;
      break;
    }
  pages.push_back(page);
  if (!stored.Save()) return FALSE;
  m_pProgram = std::move(stored.m_pProgram);
  return TRUE;
}

// Joins the pages in stored order into Shift-JIS text. A numbered page takes five lines: number,
// title, two text lines and a blank. The result is empty when no program can be loaded, there are
// no pages or the last page's number is zero or below.
SjisString CCapProgramIndex::GetText() {
  const CProgramPreservation* program = GetProgram();
  if (!program) return {};
  const auto& pages = program->GetPageList().Pages();
  if (pages.empty() || pages.back().GetPageNumber() <= 0) return {};
  static const SjisString kUpdated = platform::text::utf8_to_cp932("～データが更新されました～");
  const bool live = program->IsLive();
  SjisString text;
  bool first = true;
  for (const CPage& page : pages) {
    const int n = page.GetPageNumber();
    if (n != 0) {
      if (!live) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d", n);
        // Right-aligns the number in 30 columns: page 5 prints as two characters after 28 blanks.
        // For a live program this line stays empty, so the page still has five lines.
        text += SjisString(30 - std::min<size_t>(30, std::char_traits<char>::length(number)), ' ');
        text += number;
      }
      SjisString l1, l2;
      page.GetLine(1, l1);
      page.GetLine(2, l2);
      text += "\r\n" + page.GetTitle() + "\r\n" + l1 + "\r\n" + l2 + "\r\n";
      if (n != -1) text += "\r\n";
    } else {
      // The update notice also fills five lines, one line end before it and four after. A page 0
      // at the very start gives just one empty line.
      if (!first) text += "\r\n" + kUpdated + page.GetTitle() + "\r\n\r\n\r\n";
      text += "\r\n";
    }
    first = false;
  }
  return text;
}

bool CCapProgramIndex::operator==(const CCapProgramIndex& other) const {
  // An entry that is loaded and one that is not compare unequal, even if both name the same file.
  const bool programs = (!m_pProgram && !other.m_pProgram) ||
                        (m_pProgram && other.m_pProgram && *m_pProgram == *other.m_pProgram);
  return CProgramIndex::operator==(other) && m_time == other.m_time &&
         m_nReserved2 == other.m_nReserved2 && programs && m_strFileName == other.m_strFileName &&
         m_strTitle2 == other.m_strTitle2;
}

// ---- the list ----

CCapProgramIndexList::CCapProgramIndexList() = default;
CCapProgramIndexList::~CCapProgramIndexList() = default;

BOOL CCapProgramIndexList::GetAt(int i, CCapProgramIndex& entry) const {
  if (i < 0 || i >= GetCount()) return FALSE;
  entry = *std::next(m_list.begin(), i);
  return TRUE;
}

CCapProgramIndex* CCapProgramIndexList::Entry(int i) {
  if (i < 0 || i >= GetCount()) return nullptr;
  return &*std::next(m_list.begin(), i);
}

BOOL CCapProgramIndexList::RemoveAt(int i) {
  if (i < 0 || i >= GetCount()) return FALSE;
  m_list.erase(std::next(m_list.begin(), i));
  return TRUE;
}

// Unlike RemoveAt, this deletes the data file too. The entry goes even if that deletion fails, and
// the index file on disk still names it until Save.
BOOL CCapProgramIndexList::DeleteAt(int i) {
  const CCapProgramIndex* entry = Entry(i);
  if (!entry) return FALSE;
  if (CCapProgramIndex::IsDataFileName(entry->GetFileName()))
    ::DeleteFileA(CCapProgramIndex::PathOf(entry->GetFileName()).c_str());
  return RemoveAt(i);
}

void CCapProgramIndexList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(m_list.size());
    for (const CCapProgramIndex& e : m_list) ar << e.GetFileName();
    return;
  }
  LONG count = 0;
  ar >> count;
  m_list.clear();
  for (LONG i = 0; i < count; ++i) {
    CString name;
    ar >> name;  // a short file ends the list with an archive error
    CCapProgramIndex entry;
    if (!entry.SetFileName(name)) continue;  // nothing outside the folder is ever touched
    // The result is ignored on purpose of the list's order: an entry whose file cannot be read
    // keeps its place and name, and GetProgram can try again later.
    entry.Load();
    m_list.push_back(entry);
  }
}

// A missing index leaves the list as it was. A damaged one also gives FALSE, but the entries read
// before the damage remain in the list.
BOOL CCapProgramIndexList::Load() {
  CFile file;
  if (!file.Open(CCapProgramIndex::PathOf(radiodesk::kCaptureIndexFile).c_str(), CFile::modeRead))
    return FALSE;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

BOOL CCapProgramIndexList::Save() {
  CCapProgramIndex::MakeFolder();
  CFile file;
  if (!file.Open(CCapProgramIndex::PathOf(radiodesk::kCaptureIndexFile).c_str(),
                 CFile::modeCreate | CFile::modeWrite))
    return FALSE;
  try {
    CArchive ar(&file, CArchive::store, 4096);
    Serialize(ar);
    ar.Close();
    file.Close();
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
  // Entries not loaded have nothing new to write. Failures here are not reported: TRUE speaks for
  // the index alone.
  for (CCapProgramIndex& e : m_list)
    if (e.IsLoaded()) e.Save();
  return TRUE;
}
