// The library's report lists: the two column sets (titles from the string table, widths
// kept in the registry), the small list operations the lists use, and the tab-separated
// contents table in which contents go to the clipboard and come back.
#pragma once

#include "ContentsTable.h"

#include <string_view>
#include <vector>

#include "platform/classlib/listctrl.h"
#include "platform/cstring.h"
#include "platform/types.h"

namespace shelfview {

// The contents table's first line, without its line end ("contents id", "name",
// "format", "length", "location" separated by tabs). Other programs compare it: it is
// the same in every language.
inline constexpr char kContentsTableHeader[] = "contents id\tname\tformat\tlength\tlocation";
// At most this many contents column widths are kept.
inline constexpr int kMaxColumnWidths = 10;
// The widths a column gets when the registry has none.
inline constexpr int kContentsColumnDefaultWidth = 100;
inline constexpr int kArtistColumnDefaultWidth = 150;

// Adds full-row selection to the list's extended style, keeping the other bits.
void SetFullRowSelect(CListCtrl* list);
// Inserts column `column` with its title, `mask` and `format`; its width is the title's
// width in the list's font + 15. With LVCF_SUBITEM in `mask`, the column's subitem is
// `subItem`, or the column's index when that is -1.
int AddColumn(CListCtrl* list, const char* title, int column, int subItem, UINT mask, int format);
// Subitem 0 inserts a row at `row` (result 0); another subitem sets that subitem's text
// (result 1 when the list took it). The row's data is set too unless `data` is -1.
int SetItemText(CListCtrl* list, int row, int subItem, const char* text, LPARAM data);

// The titles of a column set: its string cut at every ",".
std::vector<CString> ColumnTitles(UINT stringId);

// The contents columns' widths: one table for every contents list of the process.
void LoadContentsColumnWidths();
int MakeContentsColumns(CListCtrl* list);
void CaptureContentsColumnWidths(CListCtrl* list);
void SaveContentsColumnWidths();
const std::vector<int>& ContentsColumnWidths();

// The artist columns' widths: read when the columns are made, written when the list goes.
int MakeArtistColumns(CListCtrl* list);
int SaveArtistColumnWidths(CListCtrl* list);

// Appends the header line with its line end; 0 without a text.
int AppendContentsTableHeader(CString* text);
// 1 when `line` is the header line (without its line end). Otherwise, with `show`, the
// message that the text is not a contents table, naming the line; 0.
int IsContentsTableHeader(const CString& line, bool show);

}  // namespace shelfview
