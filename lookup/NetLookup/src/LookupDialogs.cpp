/*
 * Each dialog fills its controls in OnInitDialog and, in OnOK, copies the user's choice into
 * public members before EndDialog, so the caller reads them after DoModal returns. The source,
 * match and disc dialogs turn a list position into a result, which holds only while the entries
 * stay in the order they were added. The two registration dialogs also keep their check box in the
 * registry under the current user.
 */
#include "lookup/LookupDialogs.h"

#include "lookup/TitleFetch.h"
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/resources.h"
#include "resources.h"
#include "settings.h"

namespace res = lookup::res;
namespace settings = lookup::settings;

namespace {

// The buffer has one place more than the text for the terminating null, which the resize then
// drops. An empty control gives an empty string.
CString item_text(HWND dlg, int id) {
  const int length = ::GetWindowTextLength(GetDlgItem(dlg, id));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetDlgItemText(dlg, id, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return CString(text);
}

// A value that cannot be read counts as switched off, just like a stored 0.
bool on(HKEY root, const CString& key, const char* name) {
  DWORD value = 0;
  return settings::read_dword(root, key, name, value) && value != 0;
}

}  // namespace

// ---- Source -------------------------------------------------------------------------

CSourceSelectDlg::CSourceSelectDlg(HWND owner)
    : CDialog(res::kModule, res::kSourceSelectDlg, owner) {}

BOOL CSourceSelectDlg::OnInitDialog() {
  const CString key = settings::key_or_default(m_settingsKey);
  struct Source {
    const char* value;
    UINT name;
    BOOL* flag;
  } sources[] = {{"enableCDNOW", res::kStoreName, &m_storeListed},
                 {"enableCDDB", res::kCddbName, &m_cddbListed},
                 {"enableLocalDB", res::kLocalDbName, &m_localListed}};
  // The flags set here are what OnOK uses to map a list position back to a source, so this table
  // and the array there must keep the same order.
  for (const Source& s : sources) {
    *s.flag = on(HKEY_LOCAL_MACHINE, key, s.value);
    if (*s.flag)
      ::SendDlgItemMessage(m_hWnd, res::kSourceList, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(res::string(s.name).c_str()));
  }
  ::SendDlgItemMessage(m_hWnd, res::kSourceList, CB_SETCURSEL, 0, 0);
  ::CheckDlgButton(m_hWnd, res::kByKeyCheck, BST_CHECKED);
  return TRUE;
}

void CSourceSelectDlg::OnOK() {
  m_byKey = ::IsDlgButtonChecked(m_hWnd, res::kByKeyCheck) == BST_CHECKED;
  int chosen = static_cast<int>(::SendDlgItemMessage(m_hWnd, res::kSourceList, CB_GETCURSEL, 0, 0));
  // The entry's kind, counting only the listed kinds in the order store, CDDB, local.
  m_source = 0;
  const BOOL listed[] = {m_storeListed, m_cddbListed, m_localListed};
  // Counts chosen down over the listed kinds only. With the store off and the other two on,
  // position 1 skips kind 0, drops to 0 at kind 1 and matches at kind 2, the local database. With
  // no selection chosen is negative, never meets 0, and m_source stays 0.
  for (int kind = 0; kind < 3; ++kind) {
    if (!listed[kind]) continue;
    if (chosen-- == 0) {
      m_source = kind;
      break;
    }
  }
  EndDialog(IDOK);
}

// ---- Keyword ------------------------------------------------------------------------

CKeywordDlg::CKeywordDlg(HWND owner, CString album_title, CString artist)
    : CDialog(res::kModule, res::kKeywordDlg, owner),
      m_albumTitle(std::move(album_title)),
      m_artist(std::move(artist)) {}

INT_PTR CKeywordDlg::DoModal() {
  // The scope object lives until the modal loop has ended, so it covers the dialog's creation as
  // well as its whole run.
  platform::res::ModuleScope library(res::kModule);
  return CDialog::DoModal();
}

BOOL CKeywordDlg::OnInitDialog() {
  // The four icons in a row at the top right, "Powered by" left of them.
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // A client rectangle starts at 0, so its right edge is the width. At 400 the icons stand at 272,
  // 304, 336 and 368, and a label 60 wide is put at 212 to end where the icons begin.
  const int w = client.right;
  const int icons[] = {res::kIcon1, res::kIcon2, res::kIcon3, res::kIcon4};
  for (int i = 0; i < 4; ++i)
    if (HWND icon = ::GetDlgItem(m_hWnd, icons[i]))
      ::MoveWindow(icon, w - 128 + 32 * i, 1, 32, 32, TRUE);
  if (HWND label = ::GetDlgItem(m_hWnd, res::kPoweredBy)) {
    RECT r{};
    ::GetWindowRect(label, &r);
    const int lw = r.right - r.left;
    ::MoveWindow(label, w - lw - 128, 11, lw, r.bottom - r.top, TRUE);
  }
  ::SetDlgItemText(m_hWnd, res::kEditAlbum, m_albumTitle);
  ::SetDlgItemText(m_hWnd, res::kEditArtist, m_artist);
  ::CheckRadioButton(m_hWnd, res::kRadioAlbum, res::kRadioAlbum, res::kRadioAlbum);
  // Must be set before the SetFocus below, because the edit's EN_SETFOCUS reaches OnCommand while
  // that call is still running.
  m_firstFocus = TRUE;
  ::ShowWindow(::GetDlgItem(m_hWnd, res::kHelpButton), m_showHelp ? SW_SHOW : SW_HIDE);
  // Focus goes to the product number first; its first focus hands it on to the album
  // title, so the dialog opens there.
  ::SetFocus(::GetDlgItem(m_hWnd, res::kEditProduct));
  // FALSE tells the dialog manager that the focus has been set here; TRUE would make it choose a
  // control itself.
  return FALSE;
}

// Keeps the radio buttons in step with the edit that has the focus, so that typing in a field also
// selects its search kind.
BOOL CKeywordDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  if (HIWORD(wparam) == EN_SETFOCUS) {
    static constexpr struct {
      int edit, radio;
    } kPairs[] = {{res::kEditAlbum, res::kRadioAlbum},
                  {res::kEditArtist, res::kRadioArtist},
                  {res::kEditSong, res::kRadioSong},
                  {res::kEditProduct, res::kRadioProduct}};
    if (id == res::kEditProduct && m_firstFocus) {
      // Cleared before the focus moves on, so a later visit to the product number selects its own
      // radio button.
      m_firstFocus = FALSE;
      for (const auto& p : kPairs) ::CheckDlgButton(m_hWnd, p.radio, p.radio == res::kRadioAlbum);
      ::SetFocus(::GetDlgItem(m_hWnd, res::kEditAlbum));
      return TRUE;
    }
    // All four buttons are set one by one, which unchecks the others. A focus change in a control
    // outside the table leaves them as they are.
    for (const auto& p : kPairs)
      if (p.edit == id)
        for (const auto& q : kPairs) ::CheckDlgButton(m_hWnd, q.radio, q.radio == p.radio);
    return TRUE;
  }
  if (id == res::kHelpButton && HIWORD(wparam) == BN_CLICKED) {
    OnHelp();
    return TRUE;
  }
  return CDialog::OnCommand(wparam, lparam);
}

void CKeywordDlg::OnOK() {
  // All four texts are stored first, since the table below refers to these members and not to
  // copies. They are kept even when the keyword turns out empty.
  m_albumTitle = item_text(m_hWnd, res::kEditAlbum);
  m_artist = item_text(m_hWnd, res::kEditArtist);
  m_songTitle = item_text(m_hWnd, res::kEditSong);
  m_productNumber = item_text(m_hWnd, res::kEditProduct);
  const struct {
    int radio, kind;
    const CString& text;
  } order[] = {{res::kRadioArtist, 1, m_artist},
               {res::kRadioAlbum, 2, m_albumTitle},
               {res::kRadioSong, 3, m_songTitle},
               {res::kRadioProduct, 4, m_productNumber}};
  for (const auto& o : order) {
    if (::IsDlgButtonChecked(m_hWnd, o.radio) != BST_CHECKED) continue;
    m_kind = o.kind;
    m_keyword = o.text;
    break;
  }
  // The dialog stays open after the message, so the user can fill in the field or pick another
  // kind.
  if (m_keyword.IsEmpty()) {
    ::MessageBox(m_hWnd, res::string(res::kNoKeyword), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(IDOK);
}

void CKeywordDlg::OnHelp() {
  // The system's command for web pages, with the store's help page when one is set.
  CString command;
  if (!settings::read_string(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", "", command) ||
      command.IsEmpty())
    return;
  // The limit applies to the command alone; the page is appended afterwards as a further argument.
  if (command.size() > MAX_PATH) command.resize(MAX_PATH);
  CString page;
  if (settings::read_string(HKEY_LOCAL_MACHINE, settings::kGeneralKey, "CDNOWHelpPath", page))
    command += " " + page;
  WinExec(command, SW_SHOWNORMAL);
}

// ---- Match choice -------------------------------------------------------------------

CMatchChoiceDlg::CMatchChoiceDlg(HWND owner, const CTitleFetch& client)
    : CDialog(res::kModule, res::kMatchChoiceDlg, owner), m_client(client) {}

// The lines go in unchanged and in order, because the caller passes the chosen position to the
// client's GetData as the match index.
BOOL CMatchChoiceDlg::OnInitDialog() {
  for (const CString& match : m_client.m_matches)
    ::SendDlgItemMessage(m_hWnd, res::kMatchList, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(match.c_str()));
  return TRUE;
}

void CMatchChoiceDlg::OnOK() {
  m_chosen = static_cast<int>(::SendDlgItemMessage(m_hWnd, res::kMatchList, LB_GETCURSEL, 0, 0));
  // OK without a selection gives -1, the same as a cancelled dialog, and the CDDB lookup then ends
  // with nothing found.
  if (m_chosen < 0) m_chosen = -1;
  EndDialog(IDOK);
}

// ---- Confirmation -------------------------------------------------------------------

CRegisterConfirmDlg::CRegisterConfirmDlg()
    : CDialog(res::kModule, res::kRegisterConfirmDlg, nullptr) {}

INT_PTR CRegisterConfirmDlg::DoModal() {
  platform::res::ModuleScope library(res::kModule);
  return CDialog::DoModal();
}

BOOL CRegisterConfirmDlg::OnInitDialog() {
  ::SetDlgItemText(m_hWnd, res::kMessage, m_message);
  return TRUE;
}

void CRegisterConfirmDlg::OnOK() {
  m_check = ::IsDlgButtonChecked(m_hWnd, res::kCheck) == BST_CHECKED;
  // The sense is reversed: a checked box stores 0, which means not to ask again. Answering No does
  // not come through here and leaves the setting alone.
  settings::write_dword(HKEY_CURRENT_USER, settings::key_or_default(m_userKey), "DisplayReconfirm",
                        m_check ? 0 : 1);
  EndDialog(IDOK);
}

// ---- Completion ---------------------------------------------------------------------

CRegisterDoneDlg::CRegisterDoneDlg() : CDialog(res::kModule, res::kRegisterDoneDlg, nullptr) {}

INT_PTR CRegisterDoneDlg::DoModal() {
  platform::res::ModuleScope library(res::kModule);
  return CDialog::DoModal();
}

BOOL CRegisterDoneDlg::OnInitDialog() {
  const CString key = settings::key_or_default(m_key);
  DWORD value = 0;
  // A missing setting counts as yes and is written at once, so it exists even if the dialog is
  // then cancelled. A stored value, 0 included, is kept and shown.
  if (settings::read_dword(HKEY_CURRENT_USER, key, "DisplayArtistHP", value)) {
    m_check = value != 0;
  } else {
    settings::write_dword(HKEY_CURRENT_USER, key, "DisplayArtistHP", 1);
    m_check = 1;
  }
  ::CheckDlgButton(m_hWnd, res::kCheck, m_check ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CRegisterDoneDlg::OnOK() {
  m_check = ::IsDlgButtonChecked(m_hWnd, res::kCheck) == BST_CHECKED;
  // Here the box is stored as it stands, not reversed as in the confirmation dialog.
  settings::write_dword(HKEY_CURRENT_USER, settings::key_or_default(m_key), "DisplayArtistHP",
                        m_check ? 1 : 0);
  EndDialog(IDOK);
}

// ---- Disc choice --------------------------------------------------------------------

CSelectCdDlg::CSelectCdDlg(int discs)
    : CDialog(res::kModule, res::kSelectCdDlg, nullptr), m_discs(discs) {}

BOOL CSelectCdDlg::OnInitDialog() {
  // Entries are labelled from 1 while list positions start at 0, so position 2 is the disc shown
  // as 3. The first disc is preselected, matching the 0 that m_chosen holds if the dialog is
  // cancelled.
  for (int i = 1; i <= m_discs; ++i)
    ::SendDlgItemMessage(m_hWnd, res::kDiscList, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(
                             CString::Formatted(res::string(res::kDiscEntry).c_str(), i).c_str()));
  ::SendDlgItemMessage(m_hWnd, res::kDiscList, CB_SETCURSEL, 0, 0);
  m_message = CString::Formatted(res::string(res::kDiscsMessage).c_str(), m_discs);
  ::SetDlgItemText(m_hWnd, res::kSelectMessage, m_message);
  return TRUE;
}

void CSelectCdDlg::OnOK() {
  // With no selection the list returns a negative value, which becomes 0, the first disc.
  const int chosen =
      static_cast<int>(::SendDlgItemMessage(m_hWnd, res::kDiscList, CB_GETCURSEL, 0, 0));
  // The caller takes the index as a disc: it stays within the album.
  m_chosen = chosen >= 0 && chosen < m_discs ? chosen : 0;
  EndDialog(IDOK);
}
