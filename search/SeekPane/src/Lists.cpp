// The catalogue lists: packages by kind, a package's contents, the play history and play
// counts, the package list's column sort, and the refresh when the bar reports a change.
#include <algorithm>

#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "catalog.h"
#include "platform/text.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

namespace {

// Null fields of a record are shown as empty text.
const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

// The mode chooses both the filter and what happens to the records. 97 returns name, time and memo
// through the pointers, 98 returns the kind, and neither adds a row. Other modes append rows: 99
// for the one package given, 1 and 2 for one kind, the rest for all packages. The list is not
// emptied here, so callers do that first where they want a fresh one.
BOOL CSeekPaneDlg::ShowPackages(int mode, LONG packageId, CString* kindOut, CString* nameOut,
                                CString* timeOut, CString* memoOut) {
  CWaitCursor wait;
  // The sort state is reset for all modes, so the next click on a column heading starts with
  // ascending.
  m_sortState = 0;
  m_sortColumn = -1;
  auto db = NewConnection(true);
  if (!db->Connect({kPackageSet})) return FALSE;
  CString filter;
  switch (mode) {
    case 1: filter = "[pkgkind].[kind] = 'My Select'"; break;
    case 2: filter = "[pkgkind].[kind] = 'CD Audio'"; break;
    case 97:
    case 98:
    case 99: filter = CString::Formatted("[package].[package ID] = %d", packageId); break;
    default: break;
  }
  // The highest package ids come first.
  if (!db->Open(0, filter, "[package].[package ID] DESC")) return FALSE;
  m_listPackages.SendMessage(WM_SETREDRAW, FALSE);
  int count = 0;
  db->Each<AVDBRecordOfPackageSet>(0, [&](AVDBRecordOfPackageSet* r) {
    if (mode == 97) {
      if (nameOut) *nameOut = Text(r->name);
      if (timeOut) *timeOut = TimeText(r->lengthSec);
      if (memoOut) *memoOut = Text(r->memo);
    } else if (mode == 98) {
      if (kindOut) *kindOut = Text(r->kind);
    } else {
      // The row value is the bare package id with no flag bits, which is how the other methods
      // recognise a catalogue row.
      AddPackageRow(count + 1, Text(r->name), Text(r->kind), TimeText(r->lengthSec), Text(r->memo),
                    static_cast<DWORD>(r->packageID));
    }
    ++count;
    return true;
  });
  m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
  m_listPackages.Invalidate();
  return TRUE;
}

void CSeekPaneDlg::OnPackageList() {
  CPackageListDlg dlg(this);
  BeginModal();
  const INT_PTR result = dlg.DoModal();
  EndModal();
  if (result != IDOK) return;
  // The list is emptied only after OK, so cancelling keeps what was shown. The dialog's index is
  // used directly as the mode of ShowPackages. No package is selected afterwards, so the contents
  // list is cleared too.
  Invalidate();
  EmptyPackages();
  ShowPackages(dlg.m_index, 0);
  EmptyContents();
  m_contentsPackage = 0;
}

void CSeekPaneDlg::ShowSelectedPackageContents() {
  CWaitCursor wait;
  const int row = SelectedRow(m_listPackages);
  if (row < 0) return;
  m_cntIsCatalogue = 0;
  const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
  // A summary row has the value 0. Its contents are the ones already listed, so this returns
  // before they are emptied.
  if (value == 0) return;
  EmptyContents();
  // A disc is read for its tracks and has no package id, so m_contentsPackage is 0. An empty
  // changer slot has no contents to show and leaves the list empty.
  if (value & kDiscBit) {
    ShowDiscTracks(value);
    m_contentsPackage = 0;
  } else if (!(value & kSlotBit)) {
    ShowPackageContents(static_cast<LONG>(value));
    // Remembered so that OnPackageModified knows whether a changed package is the one on display.
    m_contentsPackage = static_cast<LONG>(value);
  }
}

BOOL CSeekPaneDlg::ShowPackageContents(LONG packageId) {
  auto db = NewConnection();
  if (!db->Connect({kContentsSet}) ||
      !db->Open(0, CString::Formatted("[order].[package ID] = %d", packageId), "[order].[order]"))
    return FALSE;
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  int n = 0;
  db->Each<AVDBRecordOfContentsSet>(0, [&](AVDBRecordOfContentsSet* r) {
    // The rows follow the order within the package. A negative content id becomes 0, since as a
    // DWORD its high bits would look like flags.
    AddContentsRow(++n, Text(r->contentsName), Text(r->format), TimeText(r->lengthSec),
                   Text(r->memo), static_cast<DWORD>(std::max<LONG>(r->contentsID, 0)));
    return true;
  });
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
  // The query's connection is released first, because BuildContentCache opens one of its own. The
  // cache is tied to row positions and has to be built after the last row is in.
  db.reset();
  BuildContentCache();
  return TRUE;
}

void CSeekPaneDlg::OnVariousList() {
  CVariousListDlg dlg(this);
  BeginModal();
  const INT_PTR result = dlg.DoModal();
  EndModal();
  if (result != IDOK) return;
  EmptyPackages();
  EmptyContents();
  m_contentsPackage = 0;
  // The dialog has one list for both kinds: 0 to 2 are histories, 3 to 6 play counts. Index 4, for
  // example, becomes play count list 1, the 40 most played.
  if (dlg.m_index <= 2) {
    ShowHistory(dlg.m_index);
  } else {
    ShowPlayCounts(dlg.m_index - 3);
  }
  // The summary row in the package list has the value 0, so PutPackageRow can hand over the whole
  // result through it.
  OneRowSummary(dlg.m_text);
}

BOOL CSeekPaneDlg::ShowHistory(int which) {
  static constexpr int kLimits[] = {10, 50, 100};
  // The clamp keeps the index inside the table whatever the caller passes.
  const int limit = kLimits[std::clamp(which, 0, 2)];
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kHistorySet, kContentsSet}) ||
      !db->Open(0, "", "history.[play date&time] DESC"))
    return FALSE;
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  int n = 0;
  db->Each<AVDBRecordOfHistorySet>(0, [&](AVDBRecordOfHistorySet* h) {
    CString format, memo;
    // The history record has no format or memo, so the content at the same package and position is
    // looked up in the second set. If it is no longer there, the row is still added, with these
    // two columns blank.
    if (db->Open(1,
                 CString::Formatted("(order.[package ID] = %d) AND (order.[order] = %d)",
                                    h->packageID, h->order),
                 "")) {
      db->Each<AVDBRecordOfContentsSet>(1, [&](AVDBRecordOfContentsSet* c) {
        format = Text(c->format);
        memo = Text(c->memo);
        return false;
      });
      // The second set is opened anew for each history record, so it is closed before the next
      // round.
      db->Close(1);
    }
    AddContentsRow(++n, Text(h->contentsName), format, TimeText(h->lengthSec), memo,
                   static_cast<DWORD>(h->contentsID));
    // Ends the reading once the limit is reached; n has already been raised for the row just
    // added.
    return n < limit;
  });
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
  db.reset();
  BuildContentCache();
  return TRUE;
}

BOOL CSeekPaneDlg::ShowPlayCounts(int which) {
  static constexpr int kLimits[] = {10, 40, 10, 40};
  which = std::clamp(which, 0, 3);
  // Lists 0 and 1 are the most played, 2 and 3 the least played, with 10 and 40 rows each. The
  // sort below follows the same split, so table and condition must change together.
  const int limit = kLimits[which];
  const char* sort = which < 2 ? "playcount.[count] DESC, package.[name], order.[order]"
                               : "playcount.[count] , package.[name], order.[order]";
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kPlaycountSet, kContentsSet}) || !db->Open(0, "", sort)) return FALSE;
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  int n = 0;
  db->Each<AVDBRecordOfPlaycountSet>(0, [&](AVDBRecordOfPlaycountSet* p) {
    CString format, time, memo;
    // Unlike the history, the play count row takes its length from the contents record too, so
    // format, time and memo all stay blank when that record is not found.
    if (db->Open(1,
                 CString::Formatted("(order.[package ID] = %d) AND (order.[order] = %d)",
                                    p->packageID, p->order),
                 "")) {
      db->Each<AVDBRecordOfContentsSet>(1, [&](AVDBRecordOfContentsSet* c) {
        format = Text(c->format);
        time = TimeText(c->lengthSec);
        memo = Text(c->memo);
        return false;
      });
      db->Close(1);
    }
    // The count is padded to four places so that the names line up: 37 plays gives "[  37]  "
    // before the name.
    AddContentsRow(++n, CString::Formatted("[%4d]  %s", p->playCount, Text(p->contentsName)),
                   format, time, memo, static_cast<DWORD>(p->contentsID));
    return n < limit;
  });
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
  db.reset();
  BuildContentCache();
  return TRUE;
}

// Ascending, descending, then back to the order of the row values; another column starts
// again with ascending. The rows keep their values and selection.
void CSeekPaneDlg::OnColumnClick(int column) {
  // The package list has five columns, 0 to 4, and column is used below as an index into texts.
  if (column < 0 || column > 4) return;
  if (column != m_sortColumn) m_sortState = 0;
  struct Row {
    CString texts[5];
    DWORD value;
    UINT state;
  };
  std::vector<Row> rows;
  // All rows are copied out with value and selection, sorted in memory and written back over the
  // same list items, so the number of items does not change.
  for (int i = 0; i < m_listPackages.GetItemCount(); ++i) {
    Row r;
    for (int c = 0; c < 5; ++c) r.texts[c] = m_listPackages.GetItemText(i, c);
    r.value = static_cast<DWORD>(m_listPackages.GetItemData(i));
    r.state = m_listPackages.GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
    rows.push_back(std::move(r));
  }
  auto by_value = [](const Row& a, const Row& b) { return a.value < b.value; };
  // From the second sort on, the rows are first put in the order of their values, so that equal
  // texts don't carry over the order of an earlier sort. The flag is global and is not reset with
  // the sort state.
  if (G().sortedOnce) std::stable_sort(rows.begin(), rows.end(), by_value);
  // Counts 0, 1, 2, 0: the first click gives 1, ascending, the second 2, descending, and the third
  // 0, the order of the values.
  m_sortState = (m_sortState + 1) % 3;
  auto cut = [](const CString& s) { return platform::text::cut_cp932(s, 255); };
  if (m_sortState == 0) {
    std::stable_sort(rows.begin(), rows.end(), by_value);
  } else {
    const bool ascending = m_sortState == 1;
    // Descending swaps the comparison instead of reversing the sorted rows, so rows with equal
    // texts keep the same order among themselves in both directions. The texts are compared as
    // text, in the time column too.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      const int c = platform::text::compare_mb(cut(a.texts[column]), cut(b.texts[column]));
      return ascending ? c < 0 : c > 0;
    });
  }
  m_sortColumn = column;
  G().sortedOnce = true;
  m_listPackages.SendMessage(WM_SETREDRAW, FALSE);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    for (int c = 1; c < 5; ++c) m_listPackages.SetItemText(row, c, rows[i].texts[c]);
    // The slot list keeps the slot numbers in column 0 (they name the discs).
    m_listPackages.SetItemText(row, 0, m_slotListChanger ? rows[i].texts[0] : RowNumber(row + 1));
    // Value and state have to move with the texts; otherwise a selected row would show one package
    // and stand for another.
    m_listPackages.SetItemData(row, rows[i].value);
    m_listPackages.SetItemState(row, rows[i].state, LVIS_SELECTED | LVIS_FOCUSED);
  }
  m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
  m_listPackages.Invalidate();
}

LRESULT CSeekPaneDlg::OnPackageModified(WPARAM wParam, LPARAM lParam) {
  const auto id = static_cast<LONG>(wParam);
  // wParam is the package id. An lParam of 0 means that the package was changed, any other value
  // that it is gone.
  if (id <= 0) return 0;
  // Only catalogue package rows: an empty slot or a bare disc carries a changer or drive
  // number in its low bits, not a package id.
  auto matches = [&](int row) {
    const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
    return IsCatalogueRow(value) && static_cast<LONG>(value & kIdMask) == id;
  };
  if (lParam == 0) {
    for (int row = 0; row < m_listPackages.GetItemCount(); ++row) {
      if (!matches(row)) continue;
      CString name, time, memo;
      // Mode 97 reads the new texts without adding a row. The number and kind columns are left as
      // they are.
      ShowPackages(97, id, nullptr, &name, &time, &memo);
      m_listPackages.SetItemText(row, 1, name);
      m_listPackages.SetItemText(row, 3, time);
      m_listPackages.SetItemText(row, 4, memo);
    }
    m_listPackages.Invalidate();
    // The contents on display belong to the changed package, so they are read again, which also
    // rebuilds the content cache.
    if (id == m_contentsPackage) {
      EmptyContents();
      ShowPackageContents(id);
    }
    return 0;
  }
  int row = 0;
  while (row < m_listPackages.GetItemCount() && !matches(row)) ++row;
  // The package is not listed, and nothing is changed.
  if (row >= m_listPackages.GetItemCount()) return 0;
  if (m_slotListChanger) {
    // The slot stays, empty, with its number.
    for (int c = 1; c < 5; ++c) m_listPackages.SetItemText(row, c, "");
    // The row turns into an empty slot of this changer. With kSlotBit set it no longer counts as a
    // catalogue row, so the old package id can't be matched again.
    m_listPackages.SetItemData(row, kSlotBit | static_cast<DWORD>(m_slotListChanger));
  } else {
    m_listPackages.DeleteItem(row);
    // Deleting a row leaves a gap in the numbers of column 0, which is closed here.
    RenumberPackages("%5d");
  }
  m_listPackages.Invalidate();
  // The contents of a package that is gone are cleared, and the id with them, so that a later
  // message for it finds nothing on display.
  if (id == m_contentsPackage) {
    EmptyContents();
    m_contentsPackage = 0;
  }
  return 0;
}

// ---- The two list dialogs --------------------------------------------------------------

CPackageListDlg::CPackageListDlg(CWnd* parent)
    : CDialog(kModule, IDD_PACKAGE_LIST, parent ? parent->m_hWnd : nullptr) {}

BOOL CPackageListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  // The types are added in the order of their string ids, and OnOK returns the position as the
  // mode for ShowPackages, so the strings must stay in the order of the modes.
  for (int i = 0; i < kPackageTypes; ++i)
    SendDlgItemMessage(IDC_PACKAGE_TYPE, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(LoadText(IDS_PACKAGE_TYPE_0 + i).c_str()));
  SendDlgItemMessage(IDC_PACKAGE_TYPE, CB_SETCURSEL, 0);
  return TRUE;
}

void CPackageListDlg::OnOK() {
  // No selection gives -1, which is taken as the first type.
  m_index = std::max(0, static_cast<int>(SendDlgItemMessage(IDC_PACKAGE_TYPE, CB_GETCURSEL)));
  EndDialog(IDOK);
}

CVariousListDlg::CVariousListDlg(CWnd* parent)
    : CDialog(kModule, IDD_VARIOUS_LIST, parent ? parent->m_hWnd : nullptr) {}

BOOL CVariousListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  // The seven texts have consecutive ids, three histories and then four play count lists, in the
  // order that OnVariousList splits at index 3.
  for (UINT id = IDS_HISTORY_10; id < IDS_HISTORY_10 + 7; ++id)
    SendDlgItemMessage(IDC_LIST_CATEGORY, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(LoadText(id).c_str()));
  SendDlgItemMessage(IDC_LIST_CATEGORY, LB_SETCURSEL, 0);
  return TRUE;
}

void CVariousListDlg::OnOK() {
  m_index = std::max(0, static_cast<int>(SendDlgItemMessage(IDC_LIST_CATEGORY, LB_GETCURSEL)));
  // The text of the chosen line becomes the title of the summary row, found by the same offset
  // from the first string id as in OnInitDialog.
  m_text = LoadText(IDS_HISTORY_10 + static_cast<UINT>(m_index));
  EndDialog(IDOK);
}

}  // namespace seekpane
