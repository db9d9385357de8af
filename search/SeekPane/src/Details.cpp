// What the catalogue holds about a package or a content, label printing of a package and
// its deletion.
#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "catalog.h"
#include "catalog/CatalogAid.h"
#include "catalog/avdb.h"
#include "labels/select_label.h"
#include "platform/com/variant.h"
#include "platform/controls/message_box.h"
#include "platform/text.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

namespace {

// Text fields of a record may be null; an empty string takes their place, so the result can go
// straight into a control or a CString.
const char* Text(const char* s) { return s ? s : ""; }

// A date whose status is not valid, such as a null one, gives empty text instead of a formatted
// nonsense value.
CString DateText(const COleDateTime& d) {
  if (d.GetStatus() != COleDateTime::valid) return {};
  return d.Format("%Y/%m/%d %H:%M:%S");
}

}  // namespace

// ---- Package Information ---------------------------------------------------------------

CPackageInfoDlg::CPackageInfoDlg(CSeekPaneDlg* window, LONG packageId)
    : CDialog(kModule, IDD_PACKAGE_INFO, window->m_hWnd), m_window(window), m_id(packageId) {}

// Fills the dialog in three independent passes: the package's row, its cover picture and its URLs.
// A pass that cannot connect or open leaves its fields as they are, and the next one still runs.
BOOL CPackageInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  CWaitCursor wait;
  m_urls.SubclassDlgItem(IDC_PI_URLS, this);
  m_urls.SetExtendedStyle(m_urls.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_urls.InsertColumn(0, LoadText(IDS_NAME), LVCFMT_LEFT, 140);
  m_urls.InsertColumn(1, LoadText(IDS_URL), LVCFMT_LEFT, 220);
  {
    // The braces end this connection's life before the next pass makes its own.
    auto db = m_window->NewConnection();
    // The table is opened without a filter, so the package is found by walking the rows and
    // comparing ids. The callback returns true to go on to the next row and false once the package
    // is shown.
    if (db->Connect({kPackageTable, kPackageSet}) && db->Open(0, "", "")) {
      db->Each<AVDBRecordOfPackageTable>(0, [&](AVDBRecordOfPackageTable* r) {
        if (r->packageID != m_id) return true;
        SetDlgItemText(IDC_PI_NAME, Text(r->name));
        SetDlgItemText(IDC_PI_DURATION, TimeText(r->lengthSec));
        SetDlgItemText(IDC_PI_CODE, Text(r->code));
        SetDlgItemText(IDC_PI_CREATOR, Text(r->creator));
        SetDlgItemText(IDC_PI_CREATED, DateText(r->creationDateTime));
        SetDlgItemText(IDC_PI_UPDATED, DateText(r->modificationDateTime));
        SetDlgItemText(IDC_PI_MEMO, Text(r->memo));
        // The type's text comes from the joined set, opened as the second source of the same
        // connection while the table's row is still held.
        if (db->Open(1, CString::Formatted("[package].[package ID] = %d", m_id), "")) {
          db->Each<AVDBRecordOfPackageSet>(1, [&](AVDBRecordOfPackageSet* p) {
            SetDlgItemText(IDC_PI_TYPE, Text(p->kind));
            return false;
          });
        }
        return false;
      });
    }
  }
  {
    auto db = m_window->NewConnection();
    // Only pictures not marked as derived are asked for. The callback goes on after each row, so
    // with several pictures the last file name stays in the field.
    if (db->Connect({kPkgthumbSet}) &&
        db->Open(0,
                 CString::Formatted("(pkgthumb.[package ID] = %d) AND (pkgthumb.[derived] = false)",
                                    m_id),
                 "")) {
      db->Each<AVDBRecordOfPkgthumbSet>(0, [&](AVDBRecordOfPkgthumbSet* t) {
        SetDlgItemText(IDC_PI_COVER, Text(t->filename));
        return true;
      });
    }
  }
  IAVDBPackage* package = nullptr;
  if (G().root && SUCCEEDED(G().root->CreatePackage(&package)) && package) {
    if (SUCCEEDED(package->SelectById(m_id, 2))) {
      // URLs are fetched by order number from 1 until one cannot be selected or read, so the
      // numbering must have no gaps: with orders 1, 2 and 4 the list shows two rows.
      for (LONG order = 1;; ++order) {
        IAVDBPkgURL* url = nullptr;
        if (FAILED(package->CreatePkgURL(&url)) || !url) break;
        AVDBRecordOfPkgURL* record = nullptr;
        const bool ok = SUCCEEDED(url->SelectByOrder(order, 2)) &&
                        SUCCEEDED(url->GetRecord(&record, -1)) && record;
        if (ok) {
          const int row = m_urls.InsertItem(m_urls.GetItemCount(), Text(record->title));
          m_urls.SetItemText(row, 1, Text(record->url));
          url->FreeRecord(&record);
        }
        // Released before the test that leaves the loop, so the object of the failing last turn is
        // let go as well.
        url->Release();
        if (!ok) break;
      }
    }
    package->Release();
  }
  // Nothing to edit here: the keyboard starts on OK.
  GotoDlgCtrl(GetDlgItem(IDOK));
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the first
  // control again.
  return FALSE;
}

void CSeekPaneDlg::OnPackageDetail() {
  const int row = SelectedRow(m_listPackages);
  if (row < 0) return;
  // The item data holds flag bits beside the id; the mask leaves the id.
  m_currentId = static_cast<LONG>(m_listPackages.GetItemData(row) & kIdMask);
  CPackageInfoDlg dlg(this, m_currentId);
  BeginModal();
  dlg.DoModal();
  EndModal();
}

// ---- Content Information ---------------------------------------------------------------

CContentInfoDlg::CContentInfoDlg(CSeekPaneDlg* window, LONG contentsId)
    : CDialog(kModule, IDD_CONTENT_INFO, window->m_hWnd), m_window(window), m_id(contentsId) {}

// Fills the dialog from the artists, the contents table and last the record that CCatalogAid
// completes. The order of the last two matters because both may write IDC_CI_NUMBER.
BOOL CContentInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  CWaitCursor wait;
  m_artists.SubclassDlgItem(IDC_CI_ARTISTS, this);
  m_artists.SetExtendedStyle(m_artists.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  m_artists.InsertColumn(0, LoadText(IDS_CATEGORY), LVCFMT_LEFT, 120);
  m_artists.InsertColumn(1, LoadText(IDS_NAME), LVCFMT_LEFT, 120);
  {
    auto db = m_window->NewConnection();
    if (db->Connect({kArtistSet}) &&
        db->Open(0, CString::Formatted("[artist].[contents ID] = %d", m_id), "")) {
      db->Each<AVDBRecordOfArtistSet>(0, [&](AVDBRecordOfArtistSet* a) {
        // An artist entry without a name gets no row, and the walk goes on.
        if (!a->name || !*a->name) return true;
        const int row = m_artists.InsertItem(m_artists.GetItemCount(), Text(a->kind));
        m_artists.SetItemText(row, 1, a->name);
        return true;
      });
    }
  }
  {
    auto db = m_window->NewConnection();
    // As in the package dialog, the unfiltered table is walked until the id matches, and the
    // second source supplies the format's name.
    if (db->Connect({kContentsTable, kContentsSet}) && db->Open(0, "", "")) {
      db->Each<AVDBRecordOfContentsTable>(0, [&](AVDBRecordOfContentsTable* r) {
        if (r->contentsID != m_id) return true;
        SetDlgItemText(IDC_CI_NAME, Text(r->name));
        SetDlgItemText(IDC_CI_DURATION, TimeText(r->lengthSec));
        // the location's number: shown only when the location has one
        if (r->locprefix > 0) SetDlgItemText(IDC_CI_NUMBER, CString::Formatted("%d", r->locprefix));
        SetDlgItemText(IDC_CI_LOCATION, Text(r->location));
        SetDlgItemText(IDC_CI_CREATED, DateText(r->creationDateTime));
        SetDlgItemText(IDC_CI_UPDATED, DateText(r->modificationDateTime));
        SetDlgItemText(IDC_CI_MEMO, Text(r->memo));
        if (db->Open(1, CString::Formatted("[contents].[contents ID] = %d", m_id), "")) {
          db->Each<AVDBRecordOfContentsSet>(1, [&](AVDBRecordOfContentsSet* c) {
            SetDlgItemText(IDC_CI_FORMAT, Text(c->format));
            return false;
          });
        }
        return false;
      });
    }
  }
  {
    auto db = m_window->NewConnection();
    // OpenStock is needed besides the query, because GetRecordValue below takes the connection's
    // stock as well as the set.
    if (db->Connect({kContentsSet}) &&
        db->Open(0, CString::Formatted("[contents].[contents ID] = %d", m_id), "") &&
        db->OpenStock()) {
      // Starts as TRUE, so a failing IsEOF can never be taken for a row.
      BOOL eof = TRUE;
      if (SUCCEEDED(db->Set(0)->IsEOF(&eof)) && !eof) {
        CCatalogAid aid;
        AVDBRecordOfContentsSet* r = nullptr;
        if (SUCCEEDED(aid.GetRecordValue(G().root, db->Stock(), db->Set(0), &r)) && r) {
          SetDlgItemText(IDC_CI_UNIT, Text(r->unitSubtype));
          // Replaces the location's number written above: with locprefix 3 and mediumNumber 7 the
          // field ends as 7, while a negative mediumNumber leaves the 3.
          if (r->mediumNumber >= 0)
            SetDlgItemText(IDC_CI_NUMBER, CString::Formatted("%d", r->mediumNumber));
          // FreeRecord takes the address of a void pointer, so the typed pointer is copied into
          // one first. The texts must be in the controls before this call.
          void* record = r;
          db->Set(0)->FreeRecord(&record);
        }
      }
    }
  }
  GotoDlgCtrl(GetDlgItem(IDOK));
  return FALSE;
}

void CSeekPaneDlg::OnContentDetail() {
  const int row = SelectedRow(m_listContents);
  if (row < 0) return;
  m_currentId = static_cast<LONG>(m_listContents.GetItemData(row) & kIdMask);
  CContentInfoDlg dlg(this, m_currentId);
  BeginModal();
  dlg.DoModal();
  EndModal();
}

// ---- Labels ----------------------------------------------------------------------------

void CSeekPaneDlg::OnLabelPrint() {
  const int row = SelectedRow(m_listPackages);
  if (row < 0) return;
  PrintLabel(static_cast<LONG>(m_listPackages.GetItemData(row) & kIdMask));
}

// The texts are gathered completely before the label maker starts. CollectLabel's connection is
// closed by then, and `t` outlives the call that reads its strings.
void CSeekPaneDlg::PrintLabel(LONG packageId) {
  const LabelTexts t = CollectLabel(packageId);
  BeginModal();
  run_label_maker(t.jacket, t.title, t.creator, t.names, t.orders, t.durations, 0);
  EndModal();
}

// Returns whatever could be read: errors in the package's or picture's record are shown and the
// rest is still collected, and a failed connection gives empty texts. Names and orders are built
// in step, one line for each content, so contents A and B give "A\nB\n" and "1\n2\n".
LabelTexts CSeekPaneDlg::CollectLabel(LONG packageId) {
  LabelTexts t;
  CString &jacket = t.jacket, &title = t.title, &creator = t.creator, &names = t.names,
          &orders = t.orders, &durations = t.durations;
  {
    CWaitCursor wait;
    auto db = NewConnection();
    // The position in this list is the index used below: 0 the package table, 1 the contents, 2
    // the pictures.
    if (db->Connect({kPackageTable, kContentsSet, kPkgthumbSet})) {
      // The package's own picture, when it has one.
      if (db->Open(2,
                   CString::Formatted(
                       "(pkgthumb.[package ID] = %d) AND (pkgthumb.[derived] = false)", packageId),
                   "")) {
        IAVDBRecordSet* thumbs = db->Set(2);
        BOOL eof = TRUE;
        // Only the first picture found is used. A package without one leaves `jacket` empty, which
        // the package step below relies on.
        if (SUCCEEDED(thumbs->IsEOF(&eof)) && !eof) {
          void* record = nullptr;
          if (FAILED(thumbs->GetRecord(&record))) {
            ShowErrorBox(kErrRecord, "CLSID_AVDBPkgthumbSet");
          } else if (record) {
            jacket = Text(static_cast<AVDBRecordOfPkgthumbSet*>(record)->filename);
            thumbs->FreeRecord(&record);
          }
        }
      }
      // The package: its name, creator and, without a picture of its own, the default one.
      if (db->Open(0, "", "")) {
        IAVDBRecordSet* table = db->Set(0);
        BOOL found = FALSE;
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_I4;
        key.lVal = packageId;
        // Seek searches through the current index, so the index must be chosen first. The key is a
        // 32-bit integer variant holding the package id.
        if (FAILED(table->SetCurrentIndex("package ID"))) {
          ShowErrorBox(kErrIndex, "CLSID_AVDBPackageTable");
        } else if (FAILED(table->Seek("=", &key, nullptr, nullptr, &found)) || !found) {
          ShowErrorBox(kErrSeek, "CLSID_AVDBPackageTable");
        } else {
          void* record = nullptr;
          if (FAILED(table->GetRecord(&record))) {
            ShowErrorBox(kErrRecord, "CLSID_AVDBPackageTable");
          } else if (!record) {
            ShowErrorBox(kErrRecord, "CLSID_AVDBPackageTable is NULL");
          } else {
            auto* r = static_cast<AVDBRecordOfPackageTable*>(record);
            // The default picture is taken only after the package's record has been read, so a
            // package that is not found gets no picture path from here.
            if (jacket.IsEmpty()) jacket = m_defaultJacketPath;
            title = Text(r->name);
            creator = Text(r->creator);
            // Name and creator are already copied into CStrings here; the record's own pointers
            // must not be used after this call.
            if (FAILED(table->FreeRecord(&record)))
              ShowErrorBox(kErrFree, "CLSID_AVDBPackageTable");
          }
        }
      }
      // The contents in order.
      if (db->Open(1, CString::Formatted("order.[package ID] = %d", packageId), "order.[order]")) {
        int n = 0;
        db->Each<AVDBRecordOfContentsSet>(1, [&](AVDBRecordOfContentsSet* c) {
          names += Text(c->contentsName);
          names += "\n";
          durations += DurationLine(c->lengthSec);
          // Numbers count the rows read, not the stored positions: positions 1, 2 and 5 print as
          // 1, 2 and 3.
          orders += CString::Formatted("%d\n", ++n);
          return true;
        });
      }
    }
  }
  return t;
}

// ---- Deletion --------------------------------------------------------------------------

void CSeekPaneDlg::OnDeletePackage() {
  // Asks first, deletes through DeletePackage, and changes the lists only once that has returned
  // TRUE. The cut name serves the question alone; the deletion goes by the row's id.
  const int row = SelectedRow(m_listPackages);
  if (row < 0) return;
  const CString name = platform::text::cut_cp932(m_listPackages.GetItemText(row, 1), 63);
  const CString text = CString::Formatted(LoadText(IDS_DELETE_PACKAGE).c_str(), name.c_str());
  BeginModal();
  if (::MessageBox(m_hWnd, text, LoadText(IDS_SELECT_PACKAGE), MB_YESNO | MB_ICONEXCLAMATION) ==
      IDYES) {
    const DWORD value = static_cast<DWORD>(m_listPackages.GetItemData(row));
    // Tested on the whole value, before the mask. An empty changer slot holds kSlotBit and the
    // changer's number, and without its flag the 2 of changer 2 could pass for package 2.
    if (!IsCatalogueRow(value)) {
      ShowErrorBox(502);
    } else if (const auto id = static_cast<LONG>(value & kIdMask); DeletePackage(id)) {
      // The owner may be absent or already closed. PostMessage does not wait for it to handle the
      // news.
      if (G().owner && ::IsWindow(G().owner))
        ::PostMessage(G().owner, PackageDeletedMessage(), static_cast<WPARAM>(id), 0);
      if (m_slotListChanger) {
        // The slot stays, empty, with its number.
        for (int c = 1; c < 5; ++c) m_listPackages.SetItemText(row, c, "");
        // The value ShowChangerSlots gives an empty slot. Removing the row instead would shift the
        // later ones, and there the row index is the slot number less one.
        m_listPackages.SetItemData(row, kSlotBit | static_cast<DWORD>(m_slotListChanger));
      } else {
        m_listPackages.DeleteItem(row);
        RenumberPackages("%d");
      }
      m_pkgIsCatalogue = 0;
      // The contents list may be showing the package just deleted; its rows would then name
      // positions that are gone.
      if (id == m_contentsPackage) {
        EmptyContents();
        m_contentsPackage = 0;
      }
    }
  }
  EndModal();
}

// One transaction: a deletion that fails is rolled back and reported, and nothing is
// taken as deleted.
BOOL CSeekPaneDlg::DeletePackage(LONG packageId) {
  CWaitCursor wait;
  IAVDBRoot* root = G().root;
  // Nothing has begun when this fails, so there is nothing to roll back.
  if (!root || FAILED(root->BeginTrans())) {
    ShowErrorBox(502);
    return FALSE;
  }
  IAVDBPackage* package = nullptr;
  // Each step runs only if the one before it succeeded, so `package` is not used when its creation
  // failed.
  bool ok = SUCCEEDED(root->CreatePackage(&package)) && package;
  ok = ok && SUCCEEDED(package->SelectById(packageId, 1));
  ok = ok && SUCCEEDED(package->Delete());
  // Let go on success and failure alike, before the transaction is committed or rolled back.
  if (package) {
    package->Reserved8();
    package->Release();
  }
  if (!ok) {
    root->Rollback();
    ShowErrorBox(502);
    return FALSE;
  }
  // A failed commit is rolled back too, so no transaction is left open on the root, which the
  // window shares with its caller.
  if (FAILED(root->CommitTrans())) {
    root->Rollback();
    ShowErrorBox(502);
    return FALSE;
  }
  return TRUE;
}

}  // namespace seekpane
