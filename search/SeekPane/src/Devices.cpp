// The sources: the device list, the changer check on its worker, a disc in an optical
// drive, the slots of a changer and the CD Select dialog.
#include <cstdio>

#include "Dialogs.h"
#include "SeekPaneDlg.h"
#include "catalog.h"
#include "catalog/CatalogAid.h"
#include "catalog/avdb.h"
#include "devicelink/StackerLink.h"
#include "identify/DiscSense.h"
#include "outside/DiscStamp.h"
#include "platform/controls/message_box.h"
#include "platform/media/drives.h"
#include "resource.h"
#include "rows.h"

namespace seekpane {

// Lists the local drives at once and leaves the changers to a worker thread, whose rows are added
// by OnChangerCheckDone. Drives 1 to 26 stand for A to Z, so 3 gives "C:\". Only the first fixed
// drive gets a row, but every optical drive has its own.
void CSeekPaneDlg::FillDeviceList() {
  m_listDevices.DeleteAllItems();
  m_listDevices.SetImageList(&m_imageList, LVSIL_SMALL);
  // Must be negative before the loop: the first fixed drive is recognised by it, also when the
  // list is filled again.
  m_hddRow = -1;
  for (int drive = 1; drive <= 26; ++drive) {
    const char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', 0};
    const UINT type = platform::media::drive_type(root);
    if (type == platform::media::DRIVE_FIXED && m_hddRow < 0) {
      m_hddRow = m_listDevices.InsertItem(m_listDevices.GetItemCount(), "HDD", 0);
      m_listDevices.SetItemData(m_hddRow, DeviceValue(drive, kDeviceHdd));
    } else if (type == platform::media::DRIVE_CDROM) {
      const int row = m_listDevices.InsertItem(m_listDevices.GetItemCount(), "CD-ROM", 1);
      m_listDevices.SetItemData(row, DeviceValue(drive, kDeviceOptical));
    }
  }
  m_deviceRows = m_listDevices.GetItemCount();
  // Cleared before the worker starts, because the worker writes the same array; clearing it later
  // could wipe out its results. The pointer must hold no joinable thread when the new one is
  // assigned, since destroying such a thread ends the process.
  for (int c = 1; c <= 3; ++c) m_changerCapacity[c] = 0;
  if (m_tesslinkEnabled) m_pCheckThread = std::make_unique<std::thread>(&ChangerCheckProc, this);
  const int mode = G().deviceMode;
  // A start on changer 1 to 3 needs its row now, so it waits for the check instead of for the
  // message.
  if (mode >= 1 && mode <= 3) {
    WaitForCheck();
    AddChangerRows();
  }
}

// The worker: which changers answer, and how many discs each holds.
void CSeekPaneDlg::ChangerCheckProc(CSeekPaneDlg* dlg) {
  std::this_thread::yield();
  int capacity[4] = {0, 0, 0, 0};
  {
    CStackerLink link(nullptr, nullptr);
    // A negative answer skips the queries, and all capacities stay 0, which means no row.
    if (link.GetActiveDev(1, true) >= 0) {
      for (int c = 1; c <= 3; ++c) {
        CCbModelData model;
        if (link.GetModel(c, model, c == 1 ? 600 : 1) == 0) capacity[c] = model.Capacity();
      }
    }
  }
  for (int c = 1; c <= 3; ++c) dlg->m_changerCapacity[c] = capacity[c];
  // Comes after the capacities are stored, so the handler finds them complete. Posting returns at
  // once; a call that waited could block against the window's thread while that thread joins this
  // one.
  if (dlg->m_postCheckDone) ::PostMessage(dlg->m_hWnd, ChangerCheckedMessage(), 0, 0);
}

void CSeekPaneDlg::AddChangerRows() {
  for (int c = 1; c <= 3; ++c) {
    // Capacity 0 marks a changer that did not answer.
    if (!m_changerCapacity[c]) continue;
    const int row = m_listDevices.InsertItem(m_listDevices.GetItemCount(),
                                             CString::Formatted("Changer-CD%d", c), 2);
    m_listDevices.SetItemData(row, ChangerValue(c));
    if (c == G().deviceMode) m_changerRow = row;
  }
  m_deviceRows = m_listDevices.GetItemCount();
  m_listDevices.Invalidate();
}

LRESULT CSeekPaneDlg::OnChangerCheckDone(WPARAM, LPARAM) {
  // The join comes before the capacities are read, so the worker's writes are finished and
  // visible. Posting is the worker's last act, so the wait is short.
  if (m_pCheckThread) {
    if (m_pCheckThread->joinable()) m_pCheckThread->join();
    m_pCheckThread.reset();
  }
  AddChangerRows();
  return 0;
}

void CSeekPaneDlg::OpenSelectedDevice() {
  // Both lists are emptied before the selection is looked at, so with no device selected they stay
  // empty.
  EmptyPackages();
  EmptyContents();
  const int row = SelectedRow(m_listDevices);
  if (row < 0) return;
  const DWORD value = static_cast<DWORD>(m_listDevices.GetItemData(row));
  if (value & kDeviceOptical) {
    ShowDriveDisc(row);
  } else if (value & kDeviceHdd) {
    RunHddSearchDialog();
  } else if (value & kDeviceChangers) {
    ShowChangerSlots(value);
  }
}

void CSeekPaneDlg::ShowDriveDisc(int row) {
  const DWORD value = static_cast<DWORD>(m_listDevices.GetItemData(row));
  // The drive number sits above bit 16 of the row's value: 4 + 64 is 68, the letter D.
  const char drive[3] = {static_cast<char>((value >> 16) + 64), ':', 0};
  CDiscStamp stamp;
  stamp.SetDrive(drive);
  CString key;
  if (stamp.GetMediaKeyStr(key)) {
    IAVDBShortcut* shortcut = nullptr;
    if (!G().root || FAILED(G().root->CreateShortcut(&shortcut)) || !shortcut) {
      ShowErrorBox(kErrShortcut);
      return;
    }
    // A disc the catalogue does not know answers a failure or a negative id.
    LONG packageId = -1;
    // A disc the catalogue knows is shown as its package. Otherwise a disc of a recognised kind
    // other than data gets a bare row, and an unknown or data disc the error.
    if (SUCCEEDED(shortcut->FindPackageByDrive(&stamp, &packageId)) && packageId >= 0) {
      ShowPackages(99, packageId);
    } else if (stamp.WhatIs() != KIND_CD_UNKNOWN && stamp.WhatIs() != KIND_CD_DATA) {
      ShowBareDisc(stamp.WhatIs(), drive);
    } else {
      ShowErrorBox(501);
    }
    // Reached from all three outcomes above, so the shortcut is released once whichever was taken.
    shortcut->Release();
    return;
  }
  // Without a media key only this one MCI error is reported; others leave the lists empty and say
  // nothing.
  if (stamp.GetMCIError() == 265) ShowErrorBox(503);
}

void CSeekPaneDlg::ShowBareDisc(int kind, const char* drive) {
  // The test relies on the order of the KIND_CD constants: the kinds between these two are
  // accepted.
  if (kind < KIND_CD_XA || kind > KIND_CD_EXTRA) return;
  m_sortColumn = -1;
  m_sortState = 0;
  CDiscSense sense;
  sense.SetDrive(drive);
  // Gives 1 to 26 for either case, so "d:" and "D:" both give 4. The row keeps this number in its
  // low byte, where ShowDiscTracks finds it.
  const int letter = drive[0] >= 'a' ? drive[0] - 'a' + 1 : drive[0] - 'A' + 1;
  OneRowSummary(sense.Title(), kDiscBit | static_cast<DWORD>(letter));
}

void CSeekPaneDlg::ShowDiscTracks(DWORD value) {
  const char drive[3] = {static_cast<char>((value & 0xFF) + 64), ':', 0};
  CDiscSense sense;
  sense.SetDrive(drive);
  const int n = sense.Tracks();
  m_listContents.SendMessage(WM_SETREDRAW, FALSE);
  EmptyContents();
  // Tracks count from 1 in the list, but TrackTitle counts from 0. The row's value holds the drive
  // from bit 16 and the track below it: drive 4, track 7 is 0x40007 besides kDiscBit.
  for (int t = 1; t <= n; ++t)
    AddContentsRow(t, sense.TrackTitle(t - 1), "", "", "",
                   kDiscBit | (value & 0xFF) << 16 | static_cast<DWORD>(t));
  m_listContents.SendMessage(WM_SETREDRAW, TRUE);
}

// Works in three steps: one empty row for each slot, then the packages the catalogue places in
// this changer, then the kind of each package found.
BOOL CSeekPaneDlg::ShowChangerSlots(DWORD value) {
  const int changer = ChangerOfValue(value);
  if (!changer) return FALSE;
  const CString unit = CString::Formatted("CD%d", changer);
  CWaitCursor wait;
  m_sortColumn = -1;
  m_sortState = 0;
  m_listPackages.SendMessage(WM_SETREDRAW, FALSE);
  EmptyPackages();
  const int capacity = m_changerCapacity[changer];
  for (int slot = 1; slot <= capacity; ++slot)
    AddPackageRow(slot, "", "", "", "", kSlotBit | static_cast<DWORD>(changer));
  m_slotListChanger = changer;

  auto db = NewConnection();
  if (!db->Connect({kPackageTable}) || !db->Open(0, "", "") || !db->OpenStock()) {
    // Drawing must be switched on again before this return too, or the list would stay frozen. The
    // empty slots remain listed.
    m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
    return FALSE;
  }
  CCatalogAid aid;
  IAVDBRecordSet* set = db->Set(0);
  for (;;) {
    BOOL eof = TRUE;
    if (FAILED(set->IsEOF(&eof)) || eof) break;
    BOOL deleted = FALSE;
    // A deleted row is skipped but still moved past. If IsDeleted itself fails, the row is treated
    // as present.
    if (!(SUCCEEDED(set->IsDeleted(&deleted)) && deleted)) {
      AVDBRecordOfPackageTable* record = nullptr;
      if (FAILED(aid.GetRecordValue(G().root, db->Stock(), set, &record)) || !record) {
        ShowErrorBox(kErrRecord, "CLSID_AVDBPackageTable");
        break;
      }
      // A medium number outside the changer's slots names no row.
      const LONG medium = record->mediumNumber;
      // The package must name this unit and one of its slots: for changer 2, subtype "CD2" with
      // medium number 5 fills row 4. If two packages claim a slot, the one read later stays.
      if (record->unitSubtype && unit == record->unitSubtype && medium >= 1 && medium <= capacity) {
        const int row = medium - 1;
        m_listPackages.SetItemText(row, 1, record->name ? record->name : "");
        m_listPackages.SetItemText(row, 3, TimeText(record->lengthSec));
        m_listPackages.SetItemText(row, 4, record->memo ? record->memo : "");
        // The plain package id replaces the slot value, so the row now counts as a catalogue row
        // in the pass below and in a deletion.
        m_listPackages.SetItemData(row, static_cast<DWORD>(record->packageID));
      }
      void* r = record;
      set->FreeRecord(&r);
    }
    if (FAILED(set->MoveNext())) break;
  }
  m_listPackages.SendMessage(WM_SETREDRAW, TRUE);
  // The table's connection is closed before ShowPackages is called for each row.
  db.reset();
  for (int row = 0; row < m_listPackages.GetItemCount(); ++row) {
    // Slots still without a name are passed over; the next test drops rows whose value is not a
    // package id.
    if (m_listPackages.GetItemText(row, 1).IsEmpty()) continue;
    const DWORD id = static_cast<DWORD>(m_listPackages.GetItemData(row));
    if (!IsCatalogueRow(id)) continue;
    CString kind;
    ShowPackages(98, static_cast<LONG>(id), &kind);
    m_listPackages.SetItemText(row, 2, kind);
  }
  return TRUE;
}

// ---- CD Select -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCdSelectDlg, CDialog)
END_MESSAGE_MAP()

CCdSelectDlg::CCdSelectDlg(CWnd* parent, int capacity)
    : CDialog(kModule, IDD_CD_SELECT, parent ? parent->m_hWnd : nullptr), m_capacity(capacity) {}

BOOL CCdSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(m_hWnd);
  m_spin.SubclassDlgItem(IDC_DISC_SPIN, this);
  m_spin.SetBuddy(GetDlgItem(IDC_DISC_NUMBER));
  // The spin control has the same limits that OnOK checks again, as a number can also be typed.
  m_spin.SetRange32(1, m_capacity);
  SetDlgItemText(IDC_DISC_NUMBER, "1");
  return TRUE;
}

void CCdSelectDlg::OnOK() {
  char text[256] = {};
  ::GetDlgItemText(m_hWnd, IDC_DISC_NUMBER, text, sizeof text);
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // `end` equals `text` when no number was read, which separates empty or wordy input from a real
  // value. Text after the digits is ignored, so "12 abc" counts as 12. With a capacity of 10 that
  // is refused, and the dialog stays open after the message.
  if (end != text && n >= 1 && n <= m_capacity) {
    m_disc = static_cast<int>(n);
    EndDialog(IDOK);
    return;
  }
  const CString message = CString::Formatted(LoadText(IDS_ENTER_NUMBER).c_str(), m_capacity);
  ::MessageBox(m_hWnd, message, LoadText(IDS_WARNING), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace seekpane
