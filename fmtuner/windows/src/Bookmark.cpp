/*
 * Copies, compares and stores bookmarks, singly and as an ordered list addressed by position. Load
 * and Save wrap a file in an archive and hand it to the list's Serialize, which passes it to each
 * bookmark in turn. Reading mirrors writing field by field, so the two branches of each Serialize
 * must change together.
 */
#include "fmtuner/Bookmark.h"

#include <iterator>
#include <utility>

#include "platform/archive/archive.h"
#include "platform/shell/file.h"

IMPLEMENT_DYNAMIC(CBookmark, CObject)
IMPLEMENT_DYNAMIC(CBookmarkList, CObject)

// ---- CBookmark ----

CBookmark::CBookmark()
    : m_fFrequency(0.0f), m_nPresetIndex(0), m_nIndexPosition(-1), m_nProgramNumber(0) {}

// The numeric members have no initializers here, so a field left out of operator= would stay
// indeterminate in each copy.
CBookmark::CBookmark(const CBookmark& other) : CObject() { *this = other; }

CBookmark& CBookmark::operator=(const CBookmark& other) {
  m_strName = other.m_strName;
  m_strProgramName = other.m_strProgramName;
  m_strStationName = other.m_strStationName;
  m_fFrequency = other.m_fFrequency;
  m_nPresetIndex = other.m_nPresetIndex;
  m_nIndexPosition = other.m_nIndexPosition;
  m_nProgramNumber = other.m_nProgramNumber;
  return *this;
}

CBookmark::~CBookmark() = default;

void CBookmark::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << m_strProgramName << m_strStationName << m_fFrequency;
    ar << static_cast<LONG>(m_nPresetIndex) << static_cast<LONG>(m_nIndexPosition)
       << static_cast<LONG>(m_nProgramNumber);
  } else {
    // The integers were stored as LONG, so they are read through LONG locals and then assigned to
    // the int members.
    LONG preset, position, program;
    ar >> m_strName >> m_strProgramName >> m_strStationName >> m_fFrequency;
    ar >> preset >> position >> program;
    m_nPresetIndex = preset;
    m_nIndexPosition = position;
    m_nProgramNumber = program;
  }
}

// The frequency is compared exactly, with no tolerance; a NaN read from a file makes a bookmark
// unequal even to itself.
bool CBookmark::operator==(const CBookmark& other) const {
  return m_strName == other.m_strName && m_strProgramName == other.m_strProgramName &&
         m_strStationName == other.m_strStationName && m_fFrequency == other.m_fFrequency &&
         m_nPresetIndex == other.m_nPresetIndex && m_nIndexPosition == other.m_nIndexPosition &&
         m_nProgramNumber == other.m_nProgramNumber;
}

// ---- CBookmarkList ----

CBookmarkList::CBookmarkList() = default;

CBookmarkList::CBookmarkList(const CBookmarkList& other) : CObject(), m_list(other.m_list) {}

CBookmarkList& CBookmarkList::operator=(const CBookmarkList& other) {
  if (this != &other) m_list = other.m_list;
  return *this;
}

CBookmarkList::~CBookmarkList() = default;

// Walks the list from its head. Position -1, a list box's answer for no selection, yields null.
CBookmark* CBookmarkList::GetAt(int i) {
  if (i < 0 || i >= GetCount()) return nullptr;
  return &*std::next(m_list.begin(), i);
}

const CBookmark* CBookmarkList::GetAt(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return &*std::next(m_list.begin(), i);
}

BOOL CBookmarkList::RemoveAt(int i) {
  if (i < 0 || i >= GetCount()) return FALSE;
  m_list.erase(std::next(m_list.begin(), i));
  return TRUE;
}

BOOL CBookmarkList::SwapWithNext(int i) {
  // With three bookmarks, 1 exchanges the last two and 2 is refused.
  if (i < 0 || i + 1 >= GetCount()) return FALSE;
  auto a = std::next(m_list.begin(), i);
  // The contents change places, not the list nodes, so a pointer got from GetAt(i) then shows the
  // other bookmark.
  std::swap(*a, *std::next(a));
  return TRUE;
}

void CBookmarkList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<LONG>(GetCount());
    for (CBookmark& b : m_list) b.Serialize(ar);
  } else {
    LONG count;
    ar >> count;
    // Thrown before the clear, so a negative count leaves the present bookmarks alone.
    if (count < 0) throw CArchiveException(CArchiveException::genericException);
    m_list.clear();
    for (LONG i = 0; i < count; ++i) {
      CBookmark b;
      b.Serialize(ar);
      m_list.push_back(b);
    }
  }
}

BOOL CBookmarkList::Load(LPCSTR path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return FALSE;
  try {
    // Reading goes into a temporary list, which replaces m_list only after the whole read has
    // succeeded.
    CBookmarkList read;
    CArchive ar(&file, CArchive::load, 4096);
    read.Serialize(ar);
    m_list = std::move(read.m_list);
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}

BOOL CBookmarkList::Save(LPCSTR path) const {
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return FALSE;
  try {
    CArchive ar(&file, CArchive::store, 4096);
    const_cast<CBookmarkList*>(this)->Serialize(ar);
    // Closed inside the try block, archive before file, because the archive still has buffered
    // bytes to write and a failure there must give FALSE.
    ar.Close();
    file.Close();
    return TRUE;
  } catch (const CArchiveException&) {
    return FALSE;
  } catch (const CFileException&) {
    return FALSE;
  }
}
