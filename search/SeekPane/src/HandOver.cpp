// What leaves the window: a "CF_Orvex" block on the clipboard (announced to the bar or
// the playlist window) or in a drag, and the MD player started for dubbing; the content
// cache that lets a long list be handed over without the catalogue; and whether contents
// lie on changer discs.
#include <algorithm>

#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "catalog.h"
#include "catalog/CatalogAid.h"
#include "platform/clipboard.h"
#include "platform/kernel/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

namespace {

// Database text fields may be null, and null is read as an empty string so the text cutting below
// gets a real string.
const char* Text(const char* s) { return s ? s : ""; }

// The unit's subtype has to equal one of the three changer names exactly, case included. A null
// subtype counts as not on a changer.
bool OnChanger(const char* unit) {
  if (!unit) return false;
  const std::string u = unit;
  return u == "CD1" || u == "CD2" || u == "CD3";
}

// Returns 0 when the value is missing, is not a REG_DWORD or holds fewer than four bytes, so
// callers can't tell these cases from a stored 0 and treat 0 as "not set".
DWORD UserDword(const char* key, const char* name) {
  platform::registry::Value v;
  if (platform::registry::read_value(HKEY_CURRENT_USER, key, name, v) != ERROR_SUCCESS ||
      v.type != REG_DWORD || v.data.size() < 4)
    return 0;
  DWORD d;
  // The registry data is a plain byte buffer, so it is copied out rather than read through a DWORD
  // pointer, which could be misaligned.
  std::memcpy(&d, v.data.data(), 4);
  return d;
}

}  // namespace

// ---- Building blocks -------------------------------------------------------------------

void CSeekPaneDlg::PutDevice() {
  // An optical drive is handed over as a whole. For a changer the user is first asked which disc.
  // A row that is neither, or a cancelled dialog, leaves the clipboard untouched.
  const int row = SelectedRow(m_listDevices);
  if (row < 0) return;
  const DWORD value = static_cast<DWORD>(m_listDevices.GetItemData(row));
  CPackageListBlock block;
  block.form = 1;
  if (value & kDeviceOptical) {
    block.kind = kPackageListDrive;
    // The drive number sits in the high word of the row value, so 0x00040000 plus flag bits in the
    // low word gives id 4.
    block.id = static_cast<int32_t>(value >> 16);
  } else if (const int changer = ChangerOfValue(value)) {
    m_cdSelect = changer - 1;
    CCdSelectDlg dlg(this, m_changerCapacity[changer]);
    // The modal state is entered and left around DoModal alone, so that a cancelled dialog, which
    // returns just below, has already left it.
    BeginModal();
    const INT_PTR result = dlg.DoModal();
    EndModal();
    if (result != IDOK) return;
    m_cdSelect = dlg.m_disc;
    block.kind = kPackageListChanger;
    // Changer and disc share one number, the disc in the last three decimal digits: changer 2,
    // disc 15 gives 2015. PutPackageRow builds the same form.
    block.id = changer * 1000 + dlg.m_disc;
  } else {
    return;
  }
  // The owner is told only after the block is on the clipboard, since the message carries no data
  // itself. It is posted, not sent, so this window does not wait for the receiver.
  if (WriteListToClipboard(block) && G().owner && ::IsWindow(G().owner))
    ::PostMessage(G().owner, ClipboardMessage(), 0, 0);
}

// The value of how picks the route: 1 starts a drag, 3 goes through the clipboard to the playlist
// window, and other values go through the clipboard to the owner window.
void CSeekPaneDlg::HandOver(int how, const CPackageListBlock& block) {
  if (how == 1) {
    COleDataSource source;
    DragList(&source, block);
    return;
  }
  HWND target = how == 3 ? m_hPlaylistWnd : G().owner;
  // FindPlaylistWindow may also refuse the selected package, and then nothing is written, so the
  // clipboard keeps what it had.
  if (how == 3 && !FindPlaylistWindow()) return;
  // The handle is read again because FindPlaylistWindow has just refreshed m_hPlaylistWnd; the
  // copy taken above may be the handle of an earlier playlist window.
  if (how == 3) target = m_hPlaylistWnd;
  if (WriteListToClipboard(block) && target && ::IsWindow(target))
    ::PostMessage(target, ClipboardMessage(), 0, 0);
}

// The row value decides what is handed over: 0 is a summary row, kDiscBit a disc in a drive,
// kSlotBit a changer slot, and anything else a catalogue package whose id is in the kIdMask bits.
void CSeekPaneDlg::PutPackageRow(int how) {
  const int row = SelectedRow(m_listPackages);
  if (row < 0) return;
  const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
  CPackageListBlock block;
  block.form = 1;
  // PutContentRows works from the selection, so all contents rows are selected first. This test
  // has to come before the flag tests, because 0 has no flag set and would otherwise be taken for
  // package 0.
  if (value == 0) {
    // A summary row hands over everything it found.
    for (int i = 0; i < m_listContents.GetItemCount(); ++i)
      m_listContents.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    m_listContents.Invalidate();
    PutContentRows(how);
    return;
  }
  if (value & kDiscBit) {
    block.kind = kPackageListDrive;
    block.id = static_cast<int32_t>(value & kIdMask);
  } else if (value & kSlotBit) {
    block.kind = kPackageListChanger;
    // The slot number comes from the text of column 0, not from the row's position, so it stays
    // right after a sort; OnColumnClick keeps those texts with their rows in a slot list. Changer
    // 1 with "7" in column 0 gives 1007.
    block.id = static_cast<int32_t>(value & kIdMask) * 1000 +
               std::atoi(m_listPackages.GetItemText(row, 0).c_str());
  } else {
    // A package with a total playing time under one second is not handed over.
    if (SelectedPackageSeconds() < 1) return;
    block.kind = kPackageListPackage;
    block.id = static_cast<int32_t>(value & kIdMask);
  }
  HandOver(how, block);
}

void CSeekPaneDlg::PutContentRows(int how) {
  // Turns the selected contents rows into entries of one block, in the order SelectedRows gives
  // them. Where an entry's data comes from depends on the row: its disc flag, its file path, the
  // content cache, or a database query as the last resort.
  const std::vector<int> rows = SelectedRows(m_listContents);
  if (rows.empty()) return;
  CPackageListBlock block;
  block.form = 1;
  block.kind = kPackageListContents;
  block.id = 0;
  int n = 0;
  // Created only when a row needs its own query, so the quick routes show no wait cursor. It is
  // released before HandOver, which may run a whole drag.
  std::unique_ptr<CWaitCursor> wait;
  for (int row : rows) {
    // The entry array has a fixed size; selected rows beyond kPackageListMaxEntries are left out
    // of the block.
    if (n >= kPackageListMaxEntries) break;
    PackageListEntry& e = block.entries[static_cast<size_t>(n++)];
    const DWORD value = static_cast<DWORD>(m_listContents.GetItemData(row));
    if (value & kDiscBit) {
      // Adding 64 turns drive number 1 into 'A', so 4 becomes 68, 'D'. The track number is the
      // row's position plus one: the first row of drive 4 gives D:\Track01.cda. This relies on the
      // disc's tracks being listed from row 0 in track order.
      const char letter = static_cast<char>(((value >> 16) & 0xFF) + 64);
      e.location = CString::Formatted("%c:\\Track%02d.cda", letter, row + 1);
      e.reserved = 2;
    } else if (value == kHddFile) {
      // For a hard-disk file column 1 holds the full path, as SearchFolder put it there. There is
      // no catalogue id, so the path alone names the file.
      e.location = platform::text::cut_cp932(m_listContents.GetItemText(row, 1), 259);
      // The cache is indexed by list row, not by content id. It has to be rebuilt when the rows of
      // the contents list change, or an entry would describe another row's content.
      e.reserved = 1;
    } else if (m_haveCache && static_cast<size_t>(row) < m_contentCache.size()) {
      const CacheRow& c = m_contentCache[static_cast<size_t>(row)];
      e.packageId = c.packageId;
      e.order = c.order;
      e.location = c.location;
      e.name = c.name;
    } else {
      // LookupContent opens a connection of its own for each such row, which can be slow with a
      // long selection.
      if (!wait) wait = std::make_unique<CWaitCursor>();
      LONG package = 0;
      SHORT order = 0;
      CString location, name;
      if (LookupContent(static_cast<LONG>(value & kIdMask), &package, &order, TRUE, &location,
                        &name)) {
        e.packageId = package;
        e.order = order;
        e.location = location;
        e.name = name;
      }
    }
  }
  // The number of entries filled, which is less than the number of selected rows when the limit
  // cut the list short.
  block.count = n;
  wait.reset();
  HandOver(how, block);
}

// Returns TRUE only when the block is on the clipboard. The memory belongs to this method until
// SetClipboardData accepts it, so each failure path after the allocation frees it, and those after
// the opening also close the clipboard, which would otherwise stay locked for other programs.
BOOL CSeekPaneDlg::WriteListToClipboard(const CPackageListBlock& block) {
  HGLOBAL mem = block.ToGlobalMemory();
  if (!mem) return FALSE;
  const UINT format = RegisterClipboardFormat(kOrvexClipboardFormat);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(mem);
    return FALSE;
  }
  if (!EmptyClipboard()) {
    CloseClipboard();
    GlobalFree(mem);
    return FALSE;
  }
  const bool set = SetClipboardData(format, mem) != nullptr;
  CloseClipboard();
  // After a successful SetClipboardData the system owns the memory and it must not be freed here;
  // after a failed one it is still ours.
  if (!set) GlobalFree(mem);
  return set;
}

// Runs the drag to its end and returns the effect the drop target chose, or DROPEFFECT_NONE when
// no memory could be had for the block. DoDragDrop does not return before the drop or the cancel,
// so the caller's source may live on the stack.
DROPEFFECT CSeekPaneDlg::DragList(COleDataSource* source, const CPackageListBlock& block) {
  HGLOBAL mem = block.ToGlobalMemory();
  if (!mem) return DROPEFFECT_NONE;
  // From here the data source holds the memory, so it is not freed separately; Empty below lets go
  // of it after the drag.
  source->CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat)),
                          mem);
  const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  source->Empty();
  return effect;
}

// ---- The content cache -----------------------------------------------------------------

// One query fills the cache for every catalogue row of the contents list: the rows'
// contents are read in one pass of the contents query rather than a connection per row.
BOOL CSeekPaneDlg::BuildContentCache() {
  const int rows = m_listContents.GetItemCount();
  // There is one cache row per list row, blank ones for disc tracks and files included, so that a
  // list row can be used directly as the index.
  m_contentCache.assign(static_cast<size_t>(rows), CacheRow{});
  m_haveCache = true;
  // Runs parallel to the list rows; 0 marks a row that is not from the catalogue and is skipped
  // when the results are dealt out.
  std::vector<LONG> ids(static_cast<size_t>(rows), 0);
  std::vector<LONG> wanted;
  for (int i = 0; i < rows; ++i) {
    const DWORD value = static_cast<DWORD>(m_listContents.GetItemData(i));
    if (IsCatalogueRow(value)) {
      ids[static_cast<size_t>(i)] = static_cast<LONG>(value & kIdMask);
      wanted.push_back(ids[static_cast<size_t>(i)]);
    }
  }
  if (wanted.empty()) return TRUE;
  std::sort(wanted.begin(), wanted.end());
  // The same content can stand in several rows, for instance when it was played twice. unique
  // drops only neighbouring duplicates, hence the sort before it: 7, 3, 7 becomes 3, 7.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // The first position of each content, as the single-content query gives it.
  std::unordered_map<LONG, CacheRow> found;
  auto db = NewConnection();
  if (!db->Connect({kContentsSet})) return TRUE;
  // Keeps the IN list of one query to a bounded length. 1200 different ids take three queries, of
  // 500, 500 and 200.
  constexpr size_t kChunk = 500;
  for (size_t from = 0; from < wanted.size(); from += kChunk) {
    CString filter = "[contents].[contents ID] IN (";
    for (size_t i = from; i < std::min(wanted.size(), from + kChunk); ++i) {
      if (i > from) filter += ",";
      filter += CString::Formatted("%d", wanted[i]);
    }
    filter += ")";
    if (!db->Open(0, filter, "")) break;
    db->Each<AVDBRecordOfContentsSet>(0, [&](AVDBRecordOfContentsSet* r) {
      // A content that belongs to several packages comes back once per package. The first record
      // is kept, and returning true goes on to the next one.
      if (found.count(r->contentsID)) return true;
      CacheRow c;
      c.packageId = r->packageID;
      c.order = r->order;
      c.location = platform::text::cut_cp932(Text(r->location), 260);
      c.name = platform::text::cut_cp932(Text(r->contentsName), 128);
      found.emplace(r->contentsID, std::move(c));
      return true;
    });
    db->Close(0);
  }
  // Goes back from ids to rows, so rows that share a content each get a copy. A row whose id was
  // not found keeps its blank cache entry.
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i]) continue;
    if (auto it = found.find(ids[i]); it != found.end()) m_contentCache[i] = it->second;
  }
  return TRUE;
}

BOOL CSeekPaneDlg::LookupContent(LONG contentsId, LONG* packageId, SHORT* order, BOOL withTexts,
                                 CString* location, CString* name) {
  // packageId and order must not be null, as they are written without a check; location and name
  // may be. When no record is found the result is FALSE and the outputs are left as they were.
  auto db = NewConnection();
  if (!db->Connect({kContentsSet}) ||
      !db->Open(0, CString::Formatted("[contents].[contents ID] = %d", contentsId), ""))
    return FALSE;
  bool read = false;
  db->Each<AVDBRecordOfContentsSet>(0, [&](AVDBRecordOfContentsSet* r) {
    *packageId = r->packageID;
    *order = r->order;
    if (withTexts) {
      if (location) *location = platform::text::cut_cp932(Text(r->location), 260);
      if (name) *name = platform::text::cut_cp932(Text(r->contentsName), 128);
    }
    read = true;
    // Returning false stops after the first record, which matches the choice BuildContentCache
    // makes for a content with several positions.
    return false;
  });
  return read;
}

// ---- The playlist window ---------------------------------------------------------------

BOOL CSeekPaneDlg::FindPlaylistWindow() {
  // The playlist window's handle is read from the registry at each call, because that window can
  // be closed and opened again while this one stays open. A TRUE result means that m_hPlaylistWnd
  // is usable and the selection may go to it.
  const DWORD handle = UserDword(kDatabaseKey, "MainWindowHandle");
  HWND window = handle ? DwordToHandle(handle) : nullptr;
  // A handle left behind by a playlist window that is gone names nothing.
  if (!window || !::IsWindow(window)) {
    m_hPlaylistWnd = nullptr;
    return FALSE;
  }
  m_hPlaylistWnd = window;
  const DWORD startup = UserDword(kDatabaseKey, "StartupPackageId");
  // With the package list active, the startup package itself and a package without playing time
  // are refused. The window handle stays set, but the FALSE result makes HandOver stop. When no
  // startup package is stored this check is skipped.
  if (startup != 0 && ActiveList(false) == 2) {
    const int row = SelectedRow(m_listPackages);
    const DWORD value = row >= 0 ? static_cast<DWORD>(m_listPackages.GetItemData(row)) : 0;
    if ((IsCatalogueRow(value) && (value & kIdMask) == startup) || SelectedPackageSeconds() <= 0)
      return FALSE;
  }
  return TRUE;
}

// ---- Dubbing ---------------------------------------------------------------------------

namespace {

// Starts the MD player with its arguments each as one argument of the program (a path
// with blanks stays one path).
void StartMdPlayer(const CString& path, LONG package, int order) {
  // Does nothing when no player path is set or the path can't be resolved to a program.
  if (path.IsEmpty()) return;
  const auto native = platform::kernel::resolve_program(path.c_str());
  if (!native) return;
  platform::kernel::LaunchRequest request;
  request.program = *native;
  // The player's own path goes first in the argument list. Package 12 at position 3 gives
  // "/Package:12" and "/Order:3".
  request.args = {path, CString::Formatted("/Package:%d", package),
                  CString::Formatted("/Order:%d", order)};
  platform::kernel::start_process(request);
}

}  // namespace

void CSeekPaneDlg::StartDubbing() {
  // With the package list active, one player start covers the whole package, passed as order 0.
  // Otherwise the player is started once for each selected contents row that the catalogue knows;
  // disc tracks, files and contents not found are passed over.
  if (ActiveList(true) == 2) {
    const int row = SelectedRow(m_listPackages);
    if (row < 0) return;
    const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
    if (!IsCatalogueRow(value)) return;
    StartMdPlayer(m_mdPlayerPath, static_cast<LONG>(value & kIdMask), 0);
    return;
  }
  for (int row : SelectedRows(m_listContents)) {
    const DWORD value = static_cast<DWORD>(m_listContents.GetItemData(row));
    if (!IsCatalogueRow(value)) continue;
    LONG package = 0;
    SHORT order = 0;
    // The list row holds a content id, while the player wants a package and a position in it. The
    // texts are not needed, so FALSE and null pointers are passed.
    if (!LookupContent(static_cast<LONG>(value & kIdMask), &package, &order, FALSE, nullptr,
                       nullptr))
      continue;
    StartMdPlayer(m_mdPlayerPath, package, order);
  }
}

// ---- Changer discs ---------------------------------------------------------------------

BOOL CSeekPaneDlg::IsContentOnChanger(LONG contentsId) {
  // Looks at the first record of the content only. The unit it lies on is not in the plain record,
  // so the stock is opened too and the record is read through CCatalogAid. A failure at any step
  // answers FALSE.
  auto db = NewConnection();
  if (!db->Connect({kContentsSet}) ||
      !db->Open(0, CString::Formatted("[contents].[contents ID] = %d", contentsId), "") ||
      !db->OpenStock())
    return FALSE;
  IAVDBRecordSet* set = db->Set(0);
  BOOL eof = TRUE;
  if (FAILED(set->IsEOF(&eof)) || eof) return FALSE;
  CCatalogAid aid;
  AVDBRecordOfContentsSet* r = nullptr;
  if (FAILED(aid.GetRecordValue(G().root, db->Stock(), set, &r)) || !r) return FALSE;
  // The subtype is checked before FreeRecord, since the string belongs to the record and must not
  // be read afterwards.
  const bool on = OnChanger(r->unitSubtype);
  void* record = r;
  set->FreeRecord(&record);
  return on;
}

BOOL CSeekPaneDlg::IsPackageOnChangers(LONG packageId) {
  auto db = NewConnection();
  // TRUE needs all contents of the package to lie on changer discs: the first one that does not
  // ends the search with FALSE, so a package is never reported as ready in part.
  if (!db->Connect({kContentsSet}) ||
      !db->Open(0, CString::Formatted("[order].[package ID] = %d", packageId), "") ||
      !db->OpenStock())
    return FALSE;
  IAVDBRecordSet* set = db->Set(0);
  CCatalogAid aid;
  int contents = 0;
  for (;;) {
    // Starts as TRUE, and a failed IsEOF ends the loop as well, so a broken record set can't keep
    // it running.
    BOOL eof = TRUE;
    if (FAILED(set->IsEOF(&eof)) || eof) break;
    AVDBRecordOfContentsSet* r = nullptr;
    if (FAILED(aid.GetRecordValue(G().root, db->Stock(), set, &r)) || !r) return FALSE;
    const bool on = OnChanger(r->unitSubtype);
    void* record = r;
    set->FreeRecord(&record);
    // Tested after the record has been freed, so that this early return does not leak it.
    if (!on) return FALSE;
    ++contents;
    if (FAILED(set->MoveNext())) break;
  }
  // A package without contents would pass the loop with nothing to object to; the count makes the
  // answer FALSE for it.
  return contents > 0;
}

}  // namespace seekpane
