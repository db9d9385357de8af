/*
 * Lets a category and a name be picked or typed for one artist, and hands them on through ApplyTo
 * or the getters. The constructors load the catalogue's texts and OnInitDialog puts them in the
 * boxes. After that the box notices go through ReadBack, which refreshes m_strCategory and
 * m_strName, and those two texts with the boxes' selections decide which buttons are enabled. A
 * deletion goes to the catalogue first and reaches the box and the text only when it succeeded.
 */
#include "ArtistDlg.h"

#include "MessageBoxes.h"
#include "ShelfViewResources.h"
#include "platform/classlib/ddx.h"
#include "platform/controls/combobox.h"

namespace shelfview {

BEGIN_MESSAGE_MAP(CArtistDlg, CDialog)
ON_CBN_EDITCHANGE(kArtistCategory, &CArtistDlg::OnCategoryTyped)
ON_CBN_EDITCHANGE(kArtistName, &CArtistDlg::OnNameTyped)
ON_CBN_SELCHANGE(kArtistCategory, &CArtistDlg::OnCategoryChosen)
ON_CBN_SELCHANGE(kArtistName, &CArtistDlg::OnNameChosen)
ON_BN_CLICKED(kArtistDeleteCategory, &CArtistDlg::OnDeleteCategory)
ON_BN_CLICKED(kArtistDeleteName, &CArtistDlg::OnDeleteName)
END_MESSAGE_MAP()

CArtistDlg::CArtistDlg(IAVDBRoot* root, CWnd* pParent)
    : CDialog(kModule, kArtistTemplate, pParent ? pParent->m_hWnd : nullptr), m_pRoot(root) {
  // Without a root both collections stay null: the boxes then open with no choices, and the delete
  // handlers find no index and do nothing.
  if (root) {
    m_kinds = std::make_unique<CArtkindCollection>(root);
    m_names = std::make_unique<CArtnameCollection>(root);
  }
}

// The texts are only stored here, as the boxes have no window yet; OnInitDialog shows them.
CArtistDlg::CArtistDlg(IAVDBRoot* root, const CArtistItem& artist, CWnd* pParent)
    : CArtistDlg(root, pParent) {
  m_strCategory = artist.GetKind();
  m_strName = artist.GetName();
}

CArtistDlg::~CArtistDlg() = default;

// Changes the item in memory only; the catalogue keeps the old texts until the item's Save runs.
int CArtistDlg::ApplyTo(CArtistItem& artist) const {
  artist.SetName(m_strName);
  artist.SetKind(m_strCategory);
  return 1;
}

// Each DDV check stands directly after the DDX_Text of its own field, because a failed check puts
// the focus back on the control exchanged last.
void CArtistDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kArtistCategory, m_category);
  DDX_Control(pDX, kArtistName, m_name);
  DDX_Text(pDX, kArtistCategory, m_strCategory);
  DDV_MaxChars(pDX, m_strCategory, kMaxArtistKindBytes);
  DDX_Text(pDX, kArtistName, m_strName);
  DDV_MaxChars(pDX, m_strName, kMaxArtistNameBytes);
}

BOOL CArtistDlg::OnInitDialog() {
  // Must come first: its data exchange attaches m_category and m_name to their windows, and
  // FillCombo refuses a box without one.
  CDialog::OnInitDialog();
  if (m_kinds) m_kinds->FillCombo(&m_category);
  if (m_names)
    for (int i = 0; i < m_names->GetCount(); ++i) m_name.AddString(m_names->GetAt(i).text);
  // The texts of an existing artist stay in the fields over the filled lists.
  m_category.SetWindowText(m_strCategory);
  m_name.SetWindowText(m_strName);
  // This limits typing only; a longer text picked from the list is left to the DDV checks.
  m_category.LimitText(kMaxArtistKindBytes);
  m_name.LimitText(kMaxArtistNameBytes);
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteCategory), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteName), FALSE);
  // OK starts disabled even when an existing artist fills both fields; the first typing or choice
  // decides anew.
  EnableOk(false);
  return TRUE;
}

// Has to run before UpdateOkForTyping, which looks at the two stored texts and not at the boxes.
void CArtistDlg::ReadBack() {
  m_category.GetWindowText(m_strCategory);
  m_name.GetWindowText(m_strName);
  // An item chosen in a list may reach its field only after the notice: take it then.
  if (const int kind = m_category.GetCurSel(); kind >= 0 && m_strCategory.IsEmpty())
    m_category.GetLBText(kind, m_strCategory);
  if (const int name = m_name.GetCurSel(); name >= 0 && m_strName.IsEmpty())
    m_name.GetLBText(name, m_strName);
}

void CArtistDlg::EnableOk(bool enable) { ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), enable); }

void CArtistDlg::UpdateOkForTyping() { EnableOk(!m_strCategory.IsEmpty() && !m_strName.IsEmpty()); }

// The delete button needs a selected row besides a text, since OnDeleteCategory works on the
// selection: a category merely typed has nothing to delete.
void CArtistDlg::OnCategoryTyped() {
  ReadBack();
  UpdateOkForTyping();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteCategory),
                 m_category.GetCurSel() >= 0 && !m_strCategory.IsEmpty());
}

void CArtistDlg::OnNameTyped() {
  ReadBack();
  UpdateOkForTyping();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteName),
                 m_name.GetCurSel() >= 0 && !m_strName.IsEmpty());
}

void CArtistDlg::OnCategoryChosen() {
  ReadBack();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteCategory), m_category.GetCurSel() >= 0);
  // The category was just chosen, so only the name is tested: it counts as given when it has a
  // text or a selected row.
  EnableOk(!(m_strName.IsEmpty() && m_name.GetCurSel() < 0));
}

void CArtistDlg::OnNameChosen() {
  ReadBack();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteName), m_name.GetCurSel() >= 0);
  EnableOk(!(m_strCategory.IsEmpty() && m_category.GetCurSel() < 0));
}

namespace {

// The collection's index of the text chosen in a box; -1 when none.
template <class Collection>
int IndexOfText(const Collection& items, const CString& text) {
  for (int i = 0; i < items.GetCount(); ++i)
    if (items.GetAt(i).text == text) return i;
  return -1;
}

}  // namespace

void CArtistDlg::OnDeleteCategory() {
  const int chosen = m_category.GetCurSel();
  if (chosen < 0) {
    ShowPlainMessage(kStrSelectKind);
    return;
  }
  CString text;
  m_category.GetLBText(chosen, text);
  const int index = m_kinds ? IndexOfText(*m_kinds, text) : -1;
  // An index of 0 or more implies that m_kinds exists. A kind still in use, a declined question or
  // a failed deletion ends here with box and text unchanged.
  if (index < 0 || !m_kinds->RemoveAt(index)) return;
  m_category.DeleteString(static_cast<UINT>(chosen));
  m_category.SetCurSel(-1);  // the field is emptied with it
  m_strCategory.Empty();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteCategory), FALSE);
  // SetCurSel sends no selection notice, so the stored text and both buttons are brought up to
  // date by hand; with the category now empty this disables OK.
  UpdateOkForTyping();
}

void CArtistDlg::OnDeleteName() {
  const int chosen = m_name.GetCurSel();
  if (chosen < 0) {
    ShowPlainMessage(kStrSelectName);
    return;
  }
  CString text;
  m_name.GetLBText(chosen, text);
  const int index = m_names ? IndexOfText(*m_names, text) : -1;
  // The catalogue goes first, so the box never loses a name that the catalogue still holds.
  if (index < 0 || !m_names->RemoveAt(index)) return;
  m_name.DeleteString(static_cast<UINT>(chosen));
  m_name.SetCurSel(-1);
  m_strName.Empty();
  ::EnableWindow(::GetDlgItem(m_hWnd, kArtistDeleteName), FALSE);
  UpdateOkForTyping();
}

}  // namespace shelfview
