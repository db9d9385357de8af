// The objective search: the two-page sheet, the artist and creator lists, and the four
// searches of packages and contents.
#include <algorithm>

#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "catalog.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

namespace {

// Runs the objective search from dialog to result list. The sheet holds a package page and a
// contents page. Whichever page finishes reads its own controls, calls RunObjectiveSearch on the
// search window and only then ends the sheet, so the lists are already filled when DoModal
// returns. The sheet's m_done is shared by both pages and lets just one finish through. Each
// search opens its own connection and leaves the old rows alone if that fails; otherwise it
// refills the list with redraw off.
const char* Text(const char* s) { return s ? s : ""; }

// An id without a template yields an empty DialogTemplate, so the page constructor still gets a
// value.
DialogTemplate PageTemplate(UINT id) {
  return platform::res::find_dialog(kModule, id).value_or(DialogTemplate{});
}

// The text of an edit, at most `limit` bytes of its multibyte form.
CString EditText(HWND dlg, int id, size_t limit) {
  CString text;
  const int n = ::GetWindowTextLength(::GetDlgItem(dlg, id));
  if (n > 0) {
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    ::GetDlgItemText(dlg, id, buf.data(), n + 1);
    // The reported length can exceed the text really copied, so the buffer is cut at the first
    // NUL; this also drops the terminator's extra byte.
    buf.resize(strnlen(buf.c_str(), buf.size()));
    text = buf;
  }
  return platform::text::cut_cp932(text, limit);
}

}  // namespace

// ---- The sheet -------------------------------------------------------------------------

COSPSheet::COSPSheet(CSeekPaneDlg* window)
    // Owned by the search window, so that it stays above it while it is open.
    : CPropertySheet(LoadText(IDS_OBJECTIVE_SEARCH).c_str(), window),
      m_window(window),
      m_main(this, IDD_PACKAGE_SEARCH, true),
      m_mainC(this, IDD_CONTENTS_SEARCH, false) {
  // The package page is added first and so opens first. The page number given to
  // RunObjectiveSearch is not this tab order: there 1 means packages and 0 contents.
  AddPage(&m_main);
  AddPage(&m_mainC);
}

BOOL COSPSheet::OnInitDialog() {
  const BOOL r = CPropertySheet::OnInitDialog();
  PlaceDialog(m_hWnd);
  // The pages carry their own OK and Cancel, so the sheet's standard buttons are hidden rather
  // than destroyed; Enter and Escape still arrive through them in OnCommand.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW}) {
    if (HWND b = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(b, SW_HIDE);
  }
  // Takes away the strip the hidden buttons stood in: a sheet 300 pixels high becomes 275, with
  // its position unchanged.
  RECT rc;
  ::GetWindowRect(m_hWnd, &rc);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top - 25,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return r;
}

BOOL COSPSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Enter and Escape reach the sheet's hidden buttons: they act as the shown page's own.
  const int id = LOWORD(wParam);
  if ((id == IDOK || id == IDCANCEL) && HIWORD(wParam) == BN_CLICKED) {
    // Without an active page of this type the command goes on to the base class.
    if (auto* page = dynamic_cast<CSearchPage*>(GetActivePage())) {
      page->Finish(id == IDOK);
      return TRUE;
    }
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

// ---- The pages -------------------------------------------------------------------------

CSearchPage::CSearchPage(COSPSheet* sheet, UINT templateId, bool packages)
    : CPropertyPage(PageTemplate(templateId)), m_sheet(sheet), m_packages(packages) {}

BOOL CSearchPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // m_way is 0 for the text fields and 1 for the creator or artist; it has to agree with the radio
  // marks set below.
  m_way = 0;
  const int first = m_packages ? IDC_PS_BY_TEXT : IDC_CS_BY_TEXT;
  const int second = m_packages ? IDC_PS_BY_CREATOR : IDC_CS_BY_ARTIST;
  CheckDlgButton(first, BST_CHECKED);
  CheckDlgButton(second, BST_UNCHECKED);
  const int combo = m_packages ? IDC_PS_TYPE : IDC_CS_TYPE;
  // The type texts have consecutive string ids, and the combo does not sort, so the selected index
  // is the offset from text0. Finish passes that index on as the type, which ties the order of the
  // strings to the search filters.
  const int items = m_packages ? kSearchPackageTypes : kSearchContentsTypes;
  const UINT text0 = m_packages ? IDS_SEARCH_PACKAGE_TYPE_0 : IDS_SEARCH_CONTENTS_TYPE_0;
  for (int i = 0; i < items; ++i)
    SendDlgItemMessage(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(LoadText(text0 + static_cast<UINT>(i)).c_str()));
  SendDlgItemMessage(combo, CB_SETCURSEL, 0);
  SendDlgItemMessage(m_packages ? IDC_PS_MEMO : IDC_CS_MEMO, EM_LIMITTEXT, 256);
  return TRUE;
}

BOOL CSearchPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  const int first = m_packages ? IDC_PS_BY_TEXT : IDC_CS_BY_TEXT;
  const int second = m_packages ? IDC_PS_BY_CREATOR : IDC_CS_BY_ARTIST;
  if (code == BN_CLICKED) {
    if (id == first || id == second) {
      // Both marks are set from m_way, so the state Finish reads and the one on screen cannot
      // drift apart.
      m_way = id == second ? 1 : 0;
      CheckDlgButton(first, m_way == 0 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(second, m_way == 1 ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    if (id == (m_packages ? IDC_PS_BROWSE : IDC_CS_BROWSE)) {
      // The names are read from the database while the dialog object is built, before it opens; a
      // failed read gives an empty list.
      CNameListDlg names(
          this, m_packages ? IDD_CREATOR_LIST : IDD_ARTIST_LIST,
          m_packages ? IDC_CREATORS : IDC_ARTISTS,
          m_packages ? CreatorNames(m_sheet->m_window) : ArtistNames(m_sheet->m_window));
      if (names.DoModal() == IDOK)
        SetDlgItemText(m_packages ? IDC_PS_CREATOR : IDC_CS_ARTIST, names.m_chosen);
      return TRUE;
    }
    if (id == IDOK || id == IDCANCEL) {
      Finish(id == IDOK);
      return TRUE;
    }
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Reads the controls and searches before EndDialog, while the page's controls still exist. m_done
// is set ahead of the search, so a second Enter or click that arrives meanwhile returns at once.
void CSearchPage::Finish(bool search) {
  if (m_sheet->m_done) return;
  m_sheet->m_done = true;
  if (search) {
    // The page confirmed: the package page only while it is the page shown.
    const int page = (m_packages && m_sheet->GetActivePage() == this) ? 1 : 0;
    const HWND h = m_hWnd;
    const CString name = EditText(h, m_packages ? IDC_PS_NAME : IDC_CS_NAME, 126);
    const CString memo = EditText(h, m_packages ? IDC_PS_MEMO : IDC_CS_MEMO, 254);
    const CString person = EditText(h, m_packages ? IDC_PS_CREATOR : IDC_CS_ARTIST, 62);
    // CB_GETCURSEL gives -1 when nothing is selected; this becomes 0, the entry for all types.
    const int type = std::max(0, static_cast<int>(SendDlgItemMessage(
                                     m_packages ? IDC_PS_TYPE : IDC_CS_TYPE, CB_GETCURSEL)));
    m_sheet->m_window->RunObjectiveSearch(page, m_way, name, type, memo, person);
  }
  m_sheet->EndDialog(search ? IDOK : IDCANCEL);
}

// ---- Name lists ------------------------------------------------------------------------

CNameListDlg::CNameListDlg(CWnd* parent, UINT templateId, int listId, std::vector<CString> names)
    : CDialog(kModule, templateId, parent ? parent->m_hWnd : nullptr),
      m_listId(listId),
      m_names(std::move(names)) {}

BOOL CNameListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  // The list box has no sort style, so a row's index equals its index in m_names, which OnOK
  // relies on.
  for (const CString& n : m_names)
    SendDlgItemMessage(m_listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendDlgItemMessage(m_listId, LB_SETCURSEL, 0);
  return TRUE;
}

void CNameListDlg::OnOK() {
  // LB_GETCURSEL gives -1 for an empty list; the range check then leaves m_chosen untouched,
  // though the dialog still ends with IDOK.
  const int sel = static_cast<int>(SendDlgItemMessage(m_listId, LB_GETCURSEL));
  if (sel >= 0 && sel < static_cast<int>(m_names.size()))
    m_chosen = m_names[static_cast<size_t>(sel)];
  EndDialog(IDOK);
}

// One entry per package record with a creator, so a creator of three packages is listed three
// times.
std::vector<CString> CreatorNames(CSeekPaneDlg* window) {
  std::vector<CString> names;
  auto db = window->NewConnection();
  if (!db->Connect({kPackageTable}) || !db->Open(0, "", "")) return names;
  db->Each<AVDBRecordOfPackageTable>(0, [&](AVDBRecordOfPackageTable* r) {
    if (r->creator && *r->creator) names.emplace_back(r->creator);
    return true;
  });
  return names;
}

// Each record links a name to one content, so an artist with several contents is repeated.
std::vector<CString> ArtistNames(CSeekPaneDlg* window) {
  std::vector<CString> names;
  auto db = window->NewConnection();
  if (!db->Connect({kArtistSet}) || !db->Open(0, "", "")) return names;
  db->Each<AVDBRecordOfArtistSet>(0, [&](AVDBRecordOfArtistSet* r) {
    if (r->name && *r->name) names.emplace_back(r->name);
    return true;
  });
  return names;
}

// ---- The searches ----------------------------------------------------------------------

void CSeekPaneDlg::OnObjectiveSearch() {
  COSPSheet sheet(this);
  BeginModal();
  sheet.DoModal();
  EndModal();
  EnableWindow(TRUE);
}

// The person counts only when way is 1, and name, type and memo only when it is not: page 1 with
// way 0 runs SearchPackages, page 0 with way 1 runs SearchContentsByArtist.
void CSeekPaneDlg::RunObjectiveSearch(int page, int way, const CString& name, int type,
                                      const CString& memo, const CString& person) {
  if (page == 1) {
    if (way == 1) {
      SearchPackagesByCreator(person);
    } else {
      SearchPackages(name, type, memo);
    }
  } else if (way == 1) {
    SearchContentsByArtist(person);
  } else {
    SearchContents(name, type, memo);
  }
}

// FALSE means the database could not be opened; finding nothing still returns TRUE, after the
// message.
BOOL CSeekPaneDlg::SearchPackages(const CString& name, int kind, const CString& memo) {
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kPackageSet}) ||
      !db->Open(0, PackageSearchFilter(name, kind, memo), kPackageSearchSort))
    return FALSE;
  m_listPackages.SendMessage(WM_SETREDRAW, FALSE);
  EmptyPackages();
  int n = 0;
  db->Each<AVDBRecordOfPackageSet>(0, [&](AVDBRecordOfPackageSet* r) {
    AddPackageRow(++n, Text(r->name), Text(r->kind), TimeText(r->lengthSec), Text(r->memo),
                  static_cast<DWORD>(r->packageID));
    return true;
  });
  m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
  m_listPackages.Invalidate();
  // Releases the connection before the message box, which waits for the user.
  db.reset();
  if (n == 0) ShowErrorBox(600);
  return TRUE;
}

// The filter here is not part of the query: every package record is read and CreatorContains
// decides. The kind is then looked up per match in the second set.
BOOL CSeekPaneDlg::SearchPackagesByCreator(const CString& text) {
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kPackageTable, kPackageSet}) || !db->Open(0, "", "")) return FALSE;
  m_listPackages.SendMessage(WM_SETREDRAW, FALSE);
  EmptyPackages();
  int n = 0;
  db->Each<AVDBRecordOfPackageTable>(0, [&](AVDBRecordOfPackageTable* r) {
    if (!r->creator || !*r->creator || !CreatorContains(r->creator, text)) return true;
    CString kind;
    // Set 1 is opened inside the loop over set 0, so package 12 gives "[package].[package ID] =
    // 12". If this fails, the row is still added, with an empty kind.
    if (db->Open(1, CString::Formatted("[package].[package ID] = %d", r->packageID), "")) {
      db->Each<AVDBRecordOfPackageSet>(1, [&](AVDBRecordOfPackageSet* p) {
        kind = Text(p->kind);
        // One record is enough, so the inner loop stops; Close(1) then frees the set for the next
        // package.
        return false;
      });
      db->Close(1);
    }
    AddPackageRow(++n, Text(r->name), kind, TimeText(r->lengthSec), Text(r->memo),
                  static_cast<DWORD>(r->packageID));
    return true;
  });
  m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
  m_listPackages.Invalidate();
  db.reset();
  if (n == 0) ShowErrorBox(600);
  return TRUE;
}

BOOL CSeekPaneDlg::SearchContents(const CString& name, int format, const CString& memo) {
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kContentsSet}) ||
      !db->Open(0, ContentsSearchFilter(name, format, memo), kContentsSearchSort))
    return FALSE;
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  EmptyContents();
  // The rows can come from many packages, so none is recorded for the list.
  m_contentsPackage = 0;
  int n = 0;
  db->Each<AVDBRecordOfContentsSet>(0, [&](AVDBRecordOfContentsSet* r) {
    // A negative ID is raised to 0 first, since -1 cast to DWORD would become 4294967295.
    AddContentsRow(++n, Text(r->contentsName), Text(r->format), TimeText(r->lengthSec),
                   Text(r->memo), static_cast<DWORD>(std::max<LONG>(r->contentsID, 0)));
    return true;
  });
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
  db.reset();
  // With no rows the summary and the content cache are not rebuilt.
  if (n == 0) {
    ShowErrorBox(601);
    return TRUE;
  }
  OneRowSummary(LoadText(IDS_CONTENTS_SEARCH));
  BuildContentCache();
  return TRUE;
}

// Goes from each matching artist record to its content, so a content with two matching artists
// gets two rows. A record whose content cannot be opened is skipped and the loop goes on.
BOOL CSeekPaneDlg::SearchContentsByArtist(const CString& text) {
  CWaitCursor wait;
  auto db = NewConnection();
  if (!db->Connect({kArtistSet, kContentsSet}) ||
      !db->Open(0, ArtistSearchFilter(text), kArtistSearchSort))
    return FALSE;
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  EmptyContents();
  m_contentsPackage = 0;
  int n = 0;
  db->Each<AVDBRecordOfArtistSet>(0, [&](AVDBRecordOfArtistSet* a) {
    if (!db->Open(1, CString::Formatted("[contents].[contents ID] = %d", a->contentsID), ""))
      return true;
    db->Each<AVDBRecordOfContentsSet>(1, [&](AVDBRecordOfContentsSet* r) {
      AddContentsRow(++n, Text(r->contentsName), Text(r->format), TimeText(r->lengthSec),
                     Text(r->memo), static_cast<DWORD>(std::max<LONG>(r->contentsID, 0)));
      return false;
    });
    db->Close(1);
    return true;
  });
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
  m_listContents.Invalidate();
  db.reset();
  if (n == 0) {
    ShowErrorBox(601);
    return TRUE;
  }
  OneRowSummary(LoadText(IDS_CONTENTS_SEARCH));
  BuildContentCache();
  return TRUE;
}

}  // namespace seekpane
