// Registering what the bar holds as a catalogue package: a disc in the CD drive (by its
// own texts or the album looked up for it), a changer disc, or loose files. The user names
// the package in the Playlist Title dialog; the place of every medium is recorded in the
// peripheral catalogue; the playlist window can open on the new package.
#include <algorithm>
#include <cstring>
#include <optional>

#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "PackedTime.h"
#include "PlaylistTitleDlg.h"
#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "orvex/OrvexNames.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

enum : UINT {
  kStringCannotFindShelfView = 305,
  kStringDiscNotRegistered = 337,
  kStringFilesNotRegistered = 338,
  kStringFileNotRegistered = 339,
  kStringCannotOpenDatabase = 341,
  kStringNameInUse = 546,
  kStringCannotCreatePlaylist = 551,
  kStringMySelect = 589,
  kStringCdAudio = 590,
};

constexpr size_t kNameMax = 256, kContentNameMax = 128, kFileMax = 1024, kKeyMax = 32,
                 kResolutionMax = 32;

CString Cut(const CString& text, size_t bytes) {
  return text.size() <= bytes ? text : CString(text.substr(0, bytes));
}

// The package's name as the catalogue holds it (empty when it cannot be read).
CString NameOf(IAVDBPackage* package) {
  AVDBRecordOfPackage* record = nullptr;
  CString name;
  if (SUCCEEDED(package->GetRecord(&record, AVDB_PKG_NAME)) && record) {
    name = record->name ? record->name : "";
    package->FreeRecord(&record);
  }
  return name;
}

// Whether another package than `package` has the name `name`: packages are found by
// their names, so no two may share one.
bool NameTaken(IAVDBRoot* root, IAVDBPackage* package, const CString& name) {
  LONG own = -1;
  package->GetPackageId(&own);
  IAVDBPackage* other = nullptr;
  if (FAILED(root->CreatePackage(&other)) || !other) return false;
  bool taken = false;
  AVDBRecordOfPackage* record = nullptr;
  if (SUCCEEDED(other->SelectByName(name, AVDB_SELECT_READONLY)) &&
      SUCCEEDED(other->GetRecord(&record, AVDB_PKG_PACKAGEID)) && record) {
    taken = record->packageID != own;
    other->FreeRecord(&record);
  }
  other->Release();
  return taken;
}

// Renames the package to what the user typed; when the name is taken the package keeps
// the name it has, and the user is told which. The name the package now has.
CString Rename(HWND owner, IAVDBRoot* root, IAVDBPackage* package, const CString& typed) {
  const CString name = Cut(typed, kNameMax);
  AVDBRecordOfPackage record{};
  record.name = const_cast<char*>(name.c_str());
  if (!NameTaken(root, package, name) && SUCCEEDED(package->SetRecord(&record, AVDB_PKG_NAME)))
    return name;
  const CString kept = NameOf(package);
  ::MessageBox(owner, FormatText(kStringNameInUse, kept), kProgramName, MB_OK | MB_ICONINFORMATION);
  return kept;
}

// Records that the disc of `key` lies in slot `disc` of changer `changer`.
void RecordChangerPlace(IAVDBStockRoot* stock, int changer, int disc, const CString& key) {
  IAVDBStockShortcut* places = nullptr;
  if (!stock || FAILED(stock->CreateStockShortcut(&places)) || !places) return;
  places->RegisterMedium(2, CString::Formatted("CD%d", changer), "Changer", 200, disc, key);
  places->Release();
}

}  // namespace

void COrvexDlg::OnRegisterClicked() { RegisterDiscPackage(1); }

void COrvexDlg::RegisterDiscPackage(int interactive) {
  if (CRecModeLock::IsRecModeLocked()) return;
  Stop();
  m_bBusy = TRUE;
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    m_bBusy = FALSE;
    return;
  }
  const bool valid = m_queue.GetCount() > 0;
  const bool changer = item->m_strDevice == "changer";
  const CString drive = item->m_strPath.Left(2);
  CPlaylistTitleDlg dialog(this);
  dialog.SetOpenList(m_bOpenListAfterRegister);
  // The title shown in the bar and kept with the queue.
  auto showTitle = [&](const CString& title) {
    m_queue.SetTitle(title, m_queue.GetTitleValue());
    m_titleDisplay.SetTitle(title);
  };
  auto openLibrary = [&](int packageId, int order) { ShowLibrary(packageId, order); };
  // The end of every registration that went through: the playlist window when asked for.
  auto closing = [&] {
    if (m_strShelfViewPath.IsEmpty()) {
      ::MessageBox(m_hWnd, LoadText(kStringCannotFindShelfView), kProgramName,
                   MB_OK | MB_ICONINFORMATION);
    } else if (dialog.m_bOpenList) {
      if (m_nPlayMode == kModeShuffle) {
        m_queue.Unshuffle();
        m_queue.Shuffle(m_queue.GetIndexAt(m_queue.GetCurrent()));
        m_queue.SetCurrent(0);
      }
      openLibrary(m_queue.GetPackageId(), m_queue.GetCurrent() + 1);
    }
    m_bBusy = FALSE;
  };

  // Already a package: its media are where the bar has them; the playlist window shows it.
  if (m_queue.GetPackageId() != 0) {
    if (valid) {
      if (changer) {
        IAVDBStockRoot* stock = GetStockRoot();
        RecordChangerPlace(stock, item->m_nChanger, item->m_nDisc, item->m_strMediumKey);
        ReleaseStockRoot(stock);
      } else if (item->m_strDevice == "cdaudio") {
        RegisterDriveMedium(drive, item->m_strMediumKey);
      }
    }
    openLibrary(m_queue.GetPackageId(), m_queue.GetCurrent() + 1);
    m_bBusy = FALSE;
    return;
  }

  // ---- A disc in the CD drive ----
  if ((item->m_strDevice == "cdaudio" || item->m_nKind == kKindVideoCd) && valid && !changer) {
    std::optional<CWaitCursor> wait(std::in_place);
    m_discSense.Analyse(drive);
    CDiscSense& sense = m_discSense.Sense();
    const int kind = sense.WhatIs2();
    if (kind != 32 && kind != 33 && kind != 34 && kind != 16 && kind != 17) {
      wait.reset();
      closing();
      return;
    }
    IAVDBRoot* root = GetCatalogRoot();
    if (!root) {
      m_bBusy = FALSE;
      return;
    }
    IAVDBShortcut* shortcut = nullptr;
    if (FAILED(root->CreateShortcut(&shortcut)) || !shortcut) {
      wait.reset();
      closing();
      return;
    }
    CString key;
    sense.GetMediaKey(key);
    LONG known = -1;
    if (SUCCEEDED(shortcut->FindPackageByMediumKey(key, &known)) && known > 0) {
      // Registered before: the bar loads that package (without playing) and shows it.
      shortcut->Release();
      ::PostMessage(m_hWnd, kMsgPlayPackage, static_cast<WPARAM>(known),
                    static_cast<LPARAM>(0xF1000000u));
      openLibrary(known, 0);
      m_bBusy = FALSE;
      return;
    }
    LONG packageId = -1;
    const HRESULT made = kind == 32 && m_queue.m_bAlbumValid
                             ? shortcut->RegisterDiscWithAlbum(&m_queue.m_album, &sense, &packageId)
                             : shortcut->RegisterDisc(&sense, &packageId);
    if (FAILED(made) || packageId <= 0) {
      shortcut->Release();
      m_queue.SetPackageId(0);
      ::MessageBox(m_hWnd, LoadText(kStringCannotCreatePlaylist), kProgramName,
                   MB_OK | MB_ICONEXCLAMATION);
      m_bBusy = FALSE;
      return;
    }
    m_queue.SetPackageId(packageId);
    UpdateRegisterButtons();
    shortcut->Release();
    IAVDBPackage* package = nullptr;
    if (FAILED(root->CreatePackage(&package)) || !package ||
        FAILED(package->SelectById(packageId, AVDB_SELECT_ENUM))) {
      if (package) package->Release();
      RegisterDriveMedium(drive, key);
      wait.reset();
      closing();
      return;
    }
    CString proposed;
    if (kind == 33 || kind == 34)
      proposed = sense.Title();
    else if (m_queue.m_bAlbumValid)
      proposed = m_queue.GetTitle();
    else
      proposed = NameOf(package);
    dialog.m_strTitle = Cut(proposed, kPlaylistTitleMax);
    dialog.SetPrompt(kStringDiscNotRegistered);
    m_recModeLock.SetRecModeLock(1);
    wait.reset();
    const INT_PTR answer = dialog.DoModal();
    m_bOpenListAfterRegister = dialog.m_bOpenList;
    m_recModeLock.SetRecModeLock(0);
    if (answer != IDOK) {
      m_bBusy = FALSE;
      package->Delete();
      package->Release();
      m_queue.SetPackageId(0);
      UpdateRegisterButtons();
      if (dialog.m_bOpenList && interactive) openLibrary(0, 0);
      return;
    }
    showTitle(Rename(m_hWnd, root, package, dialog.m_strTitle));
    package->Release();
    RegisterDriveMedium(drive, key);
    closing();
    return;
  }

  // ---- Files, or a changer disc ----
  const int count = m_queue.GetCount();
  if (count == 0) {
    m_bBusy = FALSE;
    return;
  }
  const bool changerDisc = changer && valid;
  dialog.SetPrompt(changerDisc  ? kStringDiscNotRegistered
                   : count == 1 ? kStringFileNotRegistered
                                : kStringFilesNotRegistered);
  const int changerNumber = m_nChanger;
  // The changer's remote mode is given back on every way out once it was taken.
  auto remoteOff = [&]() -> bool {
    if (!changerDisc) return true;
    const int result = m_changerLink.RemoteOn(changerNumber, 0);
    if (result < 0) ReportChangerError(result);
    return result >= 0;
  };
  if (changerDisc) {
    const int result = m_changerLink.RemoteOn(changerNumber, 1);
    if (result < 0) {
      ReportChangerError(result);
      m_bBusy = FALSE;
      return;
    }
  }
  IAVDBRoot* root = GetCatalogRoot();
  if (!root) {
    remoteOff();
    m_bBusy = FALSE;
    return;
  }
  IAVDBPackage* package = nullptr;
  if (FAILED(root->CreatePackage(&package)) || !package) {
    ::MessageBox(m_hWnd, LoadText(kStringCannotOpenDatabase), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    remoteOff();
    m_bBusy = FALSE;
    return;
  }
  AVDBRecordOfPackage* record = nullptr;
  if (FAILED(package->SelectById(0, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE)) ||
      FAILED(package->GetRecord(&record, AVDB_PKG_PACKAGEID | AVDB_PKG_NAME)) || !record) {
    package->Release();
    ::MessageBox(m_hWnd, LoadText(kStringCannotCreatePlaylist), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    remoteOff();
    m_bBusy = FALSE;
    return;
  }
  const LONG packageId = record->packageID;
  const CString defaultName = record->name ? record->name : "";
  package->FreeRecord(&record);
  m_queue.SetPackageId(packageId);
  UpdateRegisterButtons();
  // A changer disc's own title (its texts or memo) or its album's is proposed.
  const bool discTitle = changerDisc && (m_queue.GetTitleValue() == 1 || m_queue.m_bAlbumValid);
  dialog.m_strTitle = Cut(discTitle ? m_queue.GetTitle() : defaultName, kPlaylistTitleMax);
  m_recModeLock.SetRecModeLock(1);
  const INT_PTR answer = dialog.DoModal();
  m_bOpenListAfterRegister = dialog.m_bOpenList;
  m_recModeLock.SetRecModeLock(0);
  if (answer != IDOK) {
    remoteOff();
    package->Delete();
    package->Release();
    m_queue.SetPackageId(0);
    UpdateRegisterButtons();
    if (dialog.m_bOpenList && interactive) openLibrary(0, 0);
    m_bBusy = FALSE;
    return;
  }
  std::optional<CWaitCursor> wait(std::in_place);
  showTitle(Rename(m_hWnd, root, package, dialog.m_strTitle));
  {
    const CString kind = LoadText(changerDisc ? kStringCdAudio : kStringMySelect);
    AVDBRecordOfPackage kindRecord{};
    kindRecord.kind = const_cast<char*>(kind.c_str());
    package->SetRecord(&kindRecord, AVDB_PKG_KIND);
  }
  IAVDBStockRoot* stock = GetStockRoot();
  IAVDBStockShortcut* places = nullptr;
  if (stock && (FAILED(stock->CreateStockShortcut(&places)) || !places)) places = nullptr;
  for (int i = 0; i < count; ++i) {
    const CPlayItem* entry = m_queue.GetItem(i);
    IAVDBContents* contents = nullptr;
    if (FAILED(package->CreateContents(&contents)) || !contents) continue;
    if (FAILED(contents->SelectByOrder(0, AVDB_SELECT_ENUM | AVDB_SELECT_CREATE))) {
      contents->Release();
      continue;
    }
    const MediumPlace place =
        MediumPlaceOfItem(entry->m_strPath, entry->m_strDevice, entry->m_nTrack);
    // An item without a medium key has no place to record (an empty key would clear the
    // place an earlier item recorded).
    if (places && !entry->m_strMediumKey.IsEmpty()) {
      if (place.changer)
        places->RegisterMedium(2, place.device, "Changer", 200, entry->m_nDisc,
                               entry->m_strMediumKey);
      else if (entry->m_strPath.Left(1) != "\\" && !place.drive.IsEmpty())
        places->RegisterMedium(1, place.drive, "drive", 1, 1, entry->m_strMediumKey);
    }
    const CString name = Cut(entry->m_strName, kContentNameMax);
    const CString file = Cut(place.file, kFileMax);
    const CString key = Cut(entry->m_strMediumKey, kKeyMax);
    const CString resolution = Cut(entry->m_strResolution, kResolutionMax);
    const CString format = FormatOfKind(entry->m_nKind);
    AVDBRecordOfContents content{};
    content.name = const_cast<char*>(name.c_str());
    content.location = const_cast<char*>(file.c_str());
    content.startSec = 0;
    const DWORD length = entry->m_dwLength;
    content.lengthRSec =
        PackedMinutes(length) * 60.0 + PackedSeconds(length) + PackedFrames(length) / 75.0;
    content.mediumKey = const_cast<char*>(key.c_str());
    content.resolution = const_cast<char*>(resolution.c_str());
    content.format = const_cast<char*>(format.c_str());
    contents->SetRecord(&content, key.IsEmpty() ? 0x4588 : 0x5788);
    contents->Reserved8();
    contents->Release();
  }
  if (places) places->Release();
  ReleaseStockRoot(stock);
  package->Release();
  if (!remoteOff()) {
    m_bBusy = FALSE;
    return;
  }
  wait.reset();
  closing();
}
