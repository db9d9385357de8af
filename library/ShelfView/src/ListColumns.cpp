/*
 * Builds the columns of two report lists and carries their widths between the registry and the
 * screen. The contents widths live in one process-wide table, so LoadContentsColumnWidths has to
 * run before MakeContentsColumns, and CaptureContentsColumnWidths before SaveContentsColumnWidths.
 * The artist widths have no such table and pass straight between the registry and the list. The
 * remaining functions insert columns and rows and handle the first line of the contents table.
 */
#include "ListColumns.h"

#include <cstdlib>
#include <string>

#include "MessageBoxes.h"
#include "SettingsKeys.h"
#include "ShelfViewResources.h"

namespace shelfview {

namespace {

// Empty until LoadContentsColumnWidths runs; its size then bounds the loops that apply, capture
// and save the widths.
std::vector<int> g_contentsWidths;

CString WidthValueName(const char* prefix, int column) {
  return CString::Formatted("%s%d", prefix, column);
}

}  // namespace

void SetFullRowSelect(CListCtrl* list) {
  if (!list || !list->m_hWnd) return;
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
}

int AddColumn(CListCtrl* list, const char* title, int column, int subItem, UINT mask, int format) {
  if (!list || !list->m_hWnd) return -1;
  LVCOLUMN c;
  c.mask = mask;
  c.fmt = format;
  c.pszText = const_cast<char*>(title ? title : "");
  c.cx = list->GetStringWidth(c.pszText) + 15;
  // The mask tells the list view which fields of c count, so iSubItem may stay unset without
  // LVCF_SUBITEM.
  if (mask & LVCF_SUBITEM) c.iSubItem = subItem != -1 ? subItem : column;
  return list->InsertColumn(column, &c);
}

int SetItemText(CListCtrl* list, int row, int subItem, const char* text, LPARAM data) {
  if (!list || !list->m_hWnd) return 0;
  LVITEM item;
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = subItem;
  item.pszText = const_cast<char*>(text ? text : "");
  if (data != -1) {
    item.mask |= LVIF_PARAM;
    item.lParam = data;
  }
  // Only subitem 0 creates a row, so a caller has to fill it before the row's other subitems.
  if (subItem == 0) {
    list->InsertItem(&item);
    return 0;
  }
  return list->SetItem(&item) ? 1 : 0;
}

std::vector<CString> ColumnTitles(UINT stringId) {
  std::vector<CString> titles;
  const CString text = LoadText(stringId);
  size_t start = 0;
  for (;;) {
    // A string without a comma gives one title, and an empty part still counts: "A,,B" gives "A",
    // "" and "B".
    const size_t comma = text.find(',', start);
    titles.emplace_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return titles;
}

void LoadContentsColumnWidths() {
  g_contentsWidths.clear();
  const auto titles = ColumnTitles(kStrContentsColumns);
  CDatabaseKey key;
  for (size_t i = 0; i < titles.size(); ++i) {
    DWORD width = kContentsColumnDefaultWidth;
    key.ReadDword(WidthValueName("ContentsColumnWidth", static_cast<int>(i)), width);
    // Widths past the tenth are dropped: twelve titles would leave ten entries.
    if (g_contentsWidths.size() < kMaxColumnWidths)
      g_contentsWidths.push_back(static_cast<int>(width));
  }
}

int MakeContentsColumns(CListCtrl* list) {
  if (!list || !list->m_hWnd) return 0;
  const auto titles = ColumnTitles(kStrContentsColumns);
  for (size_t i = 0; i < titles.size(); ++i)
    AddColumn(list, titles[i], static_cast<int>(i), -1,
              LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_LEFT);
  // Replaces the title-based width AddColumn gave; a column without an entry in the table keeps
  // that one. The mask keeps the low 16 bits, so a stored 0x10064 is applied as 100.
  for (size_t i = 0; i < g_contentsWidths.size(); ++i)
    list->SetColumnWidth(static_cast<int>(i), g_contentsWidths[i] & 0xFFFF);
  return 1;
}

void CaptureContentsColumnWidths(CListCtrl* list) {
  if (!list || !list->m_hWnd) return;
  for (size_t i = 0; i < g_contentsWidths.size(); ++i) {
    const int width = list->GetColumnWidth(static_cast<int>(i));
    // A negative width ends the capture, and the entries from there on keep their earlier values.
    if (width < 0) break;
    g_contentsWidths[i] = width;
  }
}

void SaveContentsColumnWidths() {
  CDatabaseKey key;
  for (size_t i = 0; i < g_contentsWidths.size(); ++i)
    key.WriteDword(WidthValueName("ContentsColumnWidth", static_cast<int>(i)),
                   static_cast<DWORD>(g_contentsWidths[i]));
}

const std::vector<int>& ContentsColumnWidths() { return g_contentsWidths; }

int MakeArtistColumns(CListCtrl* list) {
  if (!list || !list->m_hWnd) return 0;
  const auto titles = ColumnTitles(kStrArtistColumns);
  CDatabaseKey key;
  for (size_t i = 0; i < titles.size(); ++i) {
    const int column = static_cast<int>(i);
    AddColumn(list, titles[i], column, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM,
              LVCFMT_LEFT);
    // Set afresh for each column, so a width read for one cannot carry over to the next.
    DWORD width = kArtistColumnDefaultWidth;
    key.ReadDword(WidthValueName("ArtistColumnWidth", column), width);
    list->SetColumnWidth(column, static_cast<int>(width));
  }
  return 1;
}

int SaveArtistColumnWidths(CListCtrl* list) {
  if (!list || !list->m_hWnd) return 0;
  // The titles, not the list, decide how many values are written, so the list must still have its
  // columns here.
  const auto titles = ColumnTitles(kStrArtistColumns);
  CDatabaseKey key;
  for (size_t i = 0; i < titles.size(); ++i) {
    const int column = static_cast<int>(i);
    key.WriteDword(WidthValueName("ArtistColumnWidth", column),
                   static_cast<DWORD>(list->GetColumnWidth(column)));
  }
  return 1;
}

int AppendContentsTableHeader(CString* text) {
  if (!text) return 0;
  *text += kContentsTableHeader;
  *text += "\r\n";
  return 1;
}

int IsContentsTableHeader(const CString& line, bool show) {
  if (line == kContentsTableHeader) return 1;
  if (show) ShowMessage(kStrNotContentsTable, line);
  return 0;
}

}  // namespace shelfview
