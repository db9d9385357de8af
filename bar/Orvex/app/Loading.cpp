// What the bar loads: media files (the Open File dialog, a file named by another start,
// shell shortcuts), catalogue packages (the package command, history, the jacket), and
// the disc in a CD drive (the drive command, recognition, the catalogue's knowledge of
// the disc).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "PackedTime.h"
#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/MciDevice.h"
#include "common/RegistryKey.h"
#include "identify/ClipProbe.h"
#include "library/ShelfViewNames.h"
#include "lookup/NetLookup.h"
#include "options/RegValue.h"
#include "orvex/OrvexNames.h"
#include "outside/DiscStamp.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/kernel.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

// Fills the play queue from media files, catalogue packages or the disc in a drive, and brings the
// title, time, slider and jacket displays in line with it. Files pass through OpenFileContent,
// packages through LoadPackage and FillQueueFromPackage; a disc is first looked up in the
// catalogue and, if unknown there, recognized from its own data. Loaders clear the queue and the
// title's track list together, add items to both, then choose a current item. The busy flag and
// the recording-mode lock keep the play commands from replacing a queue that is being filled.
// Failures mostly end in ResetToIdle.
enum : UINT {
  kStringNoPackageInfo = 304,
  kStringCannotRunShelfView = 306,
  kStringUnsupported = 308,
  kStringParseError = 309,
  kStringFileFilter = 311,
  kStringJacketFile = 319,
  kStringNoTitle = 322,
  kStringUnknownKind = 325,
  kStringFiles = 333,
  kStringNoJacketPicture = 336,
  kStringDatabaseInit = 344,
  kStringFilesWhileRecording = 402,
  kStringPlaylistWhileRecording = 403,
  kStringDvdRunning = 408,
  kStringMySelect = 589,
  kStringCdAudio = 590,
};

CRegistryKey Section(const char* section) {
  return CRegistryKey(kZentaroMaker, kZentaroFamily, section);
}

// One of the title lookup's switches: set when it can be read and its first four bytes
// are not all zero.
bool LookupSwitch(HKEY root, const char* name) {
  // RegValueDword takes no argument and works on the value just read, so no other registry read
  // may come between the two calls. A value that is missing counts as switched off.
  if (!RegReadValue(root, "Software\\Kova Corporation\\Zentaro\\ISearch", name)) return false;
  return RegValueDword() != 0;
}

// The medium key of the drive a path lies on (a network path: the path itself).
CString MediumKeyOfPath(const CString& path) {
  const CString drive = MediumDriveOfPath(path);
  if (drive.IsEmpty()) return CString();
  CDiscStamp stamp;
  stamp.SetDrive(drive);
  CString key;
  // A failed read yields the same empty key as a path without a medium drive, so callers have one
  // case for "no key".
  if (!stamp.GetMediaKeyStr(key)) key.Empty();
  return key;
}

// Seconds of a packed position: minutes × 60 + seconds + frames / 75.
double PackedToSeconds(DWORD p) {
  // For example, 3 minutes, 20 seconds and 30 frames give 180 + 20 + 0.4 = 200.4 seconds. The
  // divisor is a floating-point number, because integer division would drop the frames.
  return PackedMinutes(p) * 60.0 + PackedSeconds(p) + PackedFrames(p) / 75.0;
}

bool EndsWithNoCase(const CString& text, const char* end) {
  // The length is compared before the subtraction, as the unsigned difference would wrap round for
  // a text shorter than the ending.
  const size_t n = std::strlen(end);
  return text.size() >= n && CString(text.substr(text.size() - n)).CompareNoCase(end) == 0;
}

}  // namespace

// ---- Files -------------------------------------------------------------------------------

CMultiFileDialog::CMultiFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags,
                                   const char* filter, CWnd* parent)
    : CFileDialog(open, defExt, fileName, flags, filter, parent), m_pBuffer(new char[20480]) {
  // The dialog takes the buffer's text as its initial file name, so it must start as an empty
  // string.
  m_pBuffer[0] = '\0';
}

CMultiFileDialog::~CMultiFileDialog() { delete[] m_pBuffer; }

INT_PTR CMultiFileDialog::DoModal() {
  // The dialog writes its selection to this object's buffer, which lives until the destructor. The
  // caller can therefore still walk the chosen paths after the dialog has closed. The size given
  // must equal the size allocated in the constructor, and it limits how many names one selection
  // can hold.
  m_ofn.lpstrFile = m_pBuffer;
  m_ofn.nMaxFile = 20480;
  return CFileDialog::DoModal();
}

HRESULT COrvexDlg::ResolveShortcut(const CString& path, CString& target) {
  return ResolveShellLink(path, target);
}

// Adds one file to the queue and returns 1, or returns 0 and adds nothing. It neither clears the
// queue nor chooses a current item, so OnOpenFile can call it once for each selected file and
// OnPlayFile just once.
int COrvexDlg::OpenFileContent(const CString& given) {
  CString path = given;
  // From here on the shortcut's target stands for the file, so title, format and length are the
  // target's. A shortcut that leads nowhere resets the bar without a message.
  if (EndsWithNoCase(path, ".lnk")) {
    CString target;
    if (FAILED(ResolveShortcut(path, target)) || target.IsEmpty()) {
      ResetToIdle();
      return 0;
    }
    path = target;
  }
  CClipProbe probe(path);
  double seconds = 0;
  // An unknown length is not an error: it stays 0 and is measured through the playback device
  // further down.
  if (!probe.GetLength(&seconds)) seconds = 0;
  CString name;
  if (!probe.GetTitle(name) || name.IsEmpty()) name = FileNameOfPath(path);
  CString format;
  if (probe.GetFormat(format) != 1) {
    BringToFront();
    ::MessageBox(m_hWnd, FormatText(kStringUnsupported, path), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // Web links belong to a package and a plain file has none. The list, the combo box and the GO
  // button are cleared together, because OnGo uses the combo's index to find the address in
  // m_urls.
  if (!m_queue.m_urls.empty()) {
    m_queue.m_urls.clear();
    ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_RESETCONTENT, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kUrlCombo), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kGo), FALSE);
  }
  const int kind = KindOfFormat(format, false);
  if (kind == kKindMpeg2 && m_bNoMpeg2) {
    ::MessageBox(m_hWnd, FormatText(kStringUnsupported, path), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (kind < 0) {
    ::MessageBox(m_hWnd, FormatText(kStringParseError, path), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  const bool cd = kind == kKindCdAudio;
  // A CD track is kept as the drive plus a track number, not as a file: "D:\Track03.cda" is queued
  // with the path "D:" and the track taken from the name. The packed length carries the track
  // number too.
  const int track = cd ? TrackOfCdaPath(path) : 0;
  const DWORD length = PackFileLength(seconds, track);
  CString resolution = kCdResolution;
  if (!cd && !probe.GetResolution(resolution)) resolution.Empty();
  auto* item = new CPlayItem(name, kind, cd ? CString(path.Left(2)) : path, track, 0, 0, length,
                             MediumKeyOfPath(path), resolution);
  // Without a length from the probe, the device that will play the item is opened briefly to ask
  // for it. If that fails as well, the item stays in the queue with length 0.
  if (length == 0) {
    CMciDevice measure(CMciDevice::BarOptions());
    measure.SetDeviceType(item->m_strDevice);
    if (measure.Open(item->m_strPath)) {
      DWORD measured = 0;
      if (measure.GetLength(&measured)) item->m_dwLength = measured;
      measure.Close();
    }
  }
  m_queue.Add(item);
  m_titleDisplay.AddTrack(WholeSeconds(length));
  return 1;
}

// The queue of files is loaded: what the bar shows for it.
static void ShowFileQueue(COrvexDlg* dlg) {
  // The title is set first, since ShowJacket and the title display below read it back from the
  // queue. Source 0 stands for files; FillQueueFromPackage and the disc code use 1 and 2.
  dlg->m_queue.SetTitle(CString::Formatted(LoadText(kStringFiles), dlg->m_queue.GetCount()), 0);
  dlg->m_queue.m_nSource = 0;
  dlg->ShowJacket();
  dlg->m_titleDisplay.SetTitle(dlg->m_queue.GetTitle());
  dlg->m_timeDisplay.SetPackageTotal(dlg->m_queue.GetTotalSeconds());
  dlg->UpdateRegisterButtons();
}

void COrvexDlg::OnOpenFile() {
  // The modal dialog goes on dispatching messages, and the lock makes OnPlayFile, OnPlayPackage
  // and OnPlayDrive refuse their commands meanwhile. Each return from this method has to release
  // it, or those commands stay refused.
  m_recModeLock.SetRecModeLock(1);
  CMultiFileDialog dialog(TRUE, nullptr, nullptr,
                          OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                          LoadText(kStringFileFilter), this);
  if (dialog.DoModal() != IDOK) {
    m_recModeLock.SetRecModeLock(0);
    return;
  }
  // Playback is stopped only after OK, so cancelling the dialog leaves the current title playing.
  Stop();
  POSITION pos = dialog.GetStartPosition();
  if (!pos) {
    m_recModeLock.SetRecModeLock(0);
    return;
  }
  KillTimer(kPositionTimer);
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_queue.Unshuffle();
  SetPlayState(kStateStopped);
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  while (pos) OpenFileContent(dialog.GetNextPathName(pos));
  // Files that could not be opened were left out, so the queue may be shorter than the selection,
  // or empty.
  if (m_queue.GetCount() > 0) {
    m_queue.SetCurrent(0);
    SetSliderRange(m_queue.GetItem(0)->m_dwLength);
    ShowFileQueue(this);
    RestartTimer();
    m_engine.SetAnalyzerHold(0);
    Play(0);
  } else {
    ResetToIdle();
  }
  m_recModeLock.SetRecModeLock(0);
}

LRESULT COrvexDlg::OnPlayFile(WPARAM w, LPARAM l) {
  // The path of another start comes with the message (WM_COPYDATA just before it); its
  // copy in "PlayFileName" is for a message whose path was lost.
  CString path;
  if (w != 0) {
    path = m_strStartPath;
  } else if (!m_forwardedPaths.empty()) {
    path = m_forwardedPaths.front();
    // The path is taken off the list before the checks below, so a refused command uses up its own
    // path and the next message does not get it by mistake.
    m_forwardedPaths.pop_front();
  } else {
    Section(kSection).ReadString(kValuePlayFileName, path);
  }
  // These checks stand before anything is stopped or cleared: a refused command leaves the queue
  // and the playback as they were.
  if (m_bBusy || CRecModeLock::IsRecModeLocked()) return 0;
  if (IsRecording()) {
    ::MessageBox(m_hWnd, LoadText(kStringFilesWhileRecording), kProgramName,
                 MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  if (m_pNotifier->m_nDvd != 0) {
    ::MessageBox(m_hWnd, LoadText(kStringDvdRunning), kProgramName, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  CWaitCursor wait;
  if (!CClipProbe::IsExist(path)) {
    ResetToIdle();
    return 0;
  }
  {
    CString format;
    CClipProbe probe(path);
    // A CD audio track is turned away here, before Stop, so whatever is playing goes on. The
    // braces end the probe before OpenFileContent probes the file again.
    if (probe.GetFormat(format) == 1 && format == "CD Audio") return 0;
  }
  Stop();
  KillTimer(kPositionTimer);
  SetPlayState(kStateStopped);
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  // OpenFileContent can show a message box, which dispatches messages; the lock keeps another play
  // command from changing the queue under it.
  m_recModeLock.SetRecModeLock(1);
  const int added = OpenFileContent(path);
  m_recModeLock.SetRecModeLock(0);
  if (!added) {
    ResetToIdle();
    return 0;
  }
  m_queue.m_nSource = 0;
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) {
    ResetToIdle();
    return 0;
  }
  SetSliderRange(item->m_dwLength);
  ShowFileQueue(this);
  RestartTimer();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_engine.SetAnalyzerHold(0);
  // The top four bits of the parameter are a mode, and 15 means load without playing: 0xF0000000
  // shifted right by 28 gives 15. The cast to DWORD keeps just the low 32 bits.
  if (((static_cast<DWORD>(l) >> 28) & 15) != 15) Play(0);
  return 1;
}

// ---- The catalogues ------------------------------------------------------------------------

IAVDBRoot* COrvexDlg::GetCatalogRoot() {
  // The catalogue is opened on first use and kept. The pointer belongs to the dialog, so callers
  // must not release it; they release only the objects they create from it.
  if (m_pCatalogRoot) return m_pCatalogRoot;
  IAVDBRoot* root = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                              reinterpret_cast<void**>(&root))) ||
      !root)
    return nullptr;
  if (FAILED(root->Open(m_strDatabaseFile.IsEmpty() ? nullptr : m_strDatabaseFile.c_str(), FALSE,
                        FALSE))) {
    // A root that cannot be opened is not kept, so the next call tries again from the start.
    // m_pCatalogRoot therefore holds only a root whose Open succeeded.
    root->Release();
    ::MessageBox(m_hWnd, LoadText(kStringDatabaseInit), kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  m_pCatalogRoot = root;
  return root;
}

// Works like GetCatalogRoot, but on the second database, and its user RegisterDriveMedium gives
// the root back through ReleaseStockRoot as soon as it is done.
IAVDBStockRoot* COrvexDlg::GetStockRoot() {
  if (m_pStockRoot) return m_pStockRoot;
  IAVDBStockRoot* root = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                              IAVDBStockRoot::kIID, reinterpret_cast<void**>(&root))) ||
      !root)
    return nullptr;
  if (FAILED(root->Open(m_strDatabaseFile2.IsEmpty() ? nullptr : m_strDatabaseFile2.c_str(), FALSE,
                        FALSE))) {
    root->Release();
    ::MessageBox(m_hWnd, LoadText(kStringDatabaseInit), kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  m_pStockRoot = root;
  return root;
}

void COrvexDlg::ReleaseStockRoot(IAVDBStockRoot* root) {
  if (!root) return;
  root->Close();
  root->Release();
  // The kept pointer is cleared when it is the one released; otherwise the next GetStockRoot would
  // return an object that is gone.
  if (root == m_pStockRoot) m_pStockRoot = nullptr;
}

void COrvexDlg::RegisterDriveMedium(const CString& drive, const CString& key) {
  // Opens the stock database for this one entry and closes it again. Without a root or a shortcut
  // nothing is recorded, and the caller is not told.
  IAVDBStockRoot* stock = GetStockRoot();
  if (!stock) return;
  IAVDBStockShortcut* shortcut = nullptr;
  if (SUCCEEDED(stock->CreateStockShortcut(&shortcut)) && shortcut) {
    shortcut->RegisterMedium(1, drive, "CD-ROM Drive", 1, 1, key);
    shortcut->Release();
  }
  ReleaseStockRoot(stock);
}

// ---- Packages ------------------------------------------------------------------------------

BOOL COrvexDlg::LoadPackage(int packageId) {
  // While this flag is set the play commands return at once. That matters because the message
  // boxes below dispatch messages, and a second load would fill the same queue.
  m_bBusy = TRUE;
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  BOOL result = FALSE;
  IAVDBRoot* root = GetCatalogRoot();
  IAVDBShortcut* shortcut = nullptr;
  if (!root || FAILED(root->CreateShortcut(&shortcut)) || !shortcut) {
    ::MessageBox(m_hWnd, LoadText(kStringNoPackageInfo), kProgramName, MB_OK | MB_ICONEXCLAMATION);
  } else {
    // The queue was emptied before the catalogue was asked, so a failed load does not bring the
    // earlier queue back; the callers decide what to show then.
    result = FillQueueFromPackage(root, shortcut, packageId);
    shortcut->Release();
  }
  m_bBusy = FALSE;
  return result;
}

// Turns the catalogue's record of a package into queue items. It only adds, so the caller must
// have cleared the queue and the title's tracks, as LoadPackage and LoadDiscFromCatalogue do.
BOOL COrvexDlg::FillQueueFromPackage(IAVDBRoot*, IAVDBShortcut* shortcut, int packageId) {
  LoadPackageLinks(packageId);
  AVDBPkgDetailInfo* detail = nullptr;
  if (FAILED(shortcut->GetPackageDetail(packageId, &detail)) || !detail) {
    ::MessageBox(m_hWnd, LoadText(kStringNoPackageInfo), kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  m_queue.SetTitle(detail->name ? detail->name : "", 0);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  const CString kind = detail->kind ? detail->kind : "";
  // The kind stored in the catalogue is compared with the loaded string resources. Translating "My
  // Select" or "CD Audio" in a string table would make such packages count as unknown, which is
  // why the Japanese table keeps them in English.
  if (kind == LoadText(kStringMySelect)) {
    m_queue.m_nSource = 2;
    m_queue.m_strJacket = m_strPackageJacket;
  } else if (kind == LoadText(kStringCdAudio) || kind == "VIDEO CD") {
    m_queue.m_nSource = 1;
    m_queue.m_strJacket = m_strDiscJacket;
  } else {
    ::MessageBox(m_hWnd, LoadText(kStringUnknownKind), kProgramName, MB_OK);
    shortcut->FreePackageDetail(&detail);
    return FALSE;
  }
  // The jacket: the package's own picture (not a copy made from it), else the last one.
  for (LONG i = 0; i < detail->thumbCount; ++i) {
    // Each picture replaces the one before until one that is not derived ends the loop. With two
    // derived pictures followed by an own one the third is taken; with no pictures the default
    // jacket set above stays.
    const AVDBThumbInfo& thumb = detail->thumbList[i];
    m_queue.m_strJacket = thumb.filename ? thumb.filename : "";
    if (!thumb.derived) break;
  }
  ShowJacket(m_queue.m_strJacket);
  for (LONG i = 0; i < detail->contentsCount; ++i) {
    const AVDBContDetailInfo& c = detail->contentsList[i];
    const CString format = c.format ? c.format : "";
    int mediaKind = KindOfFormat(format, true);
    if (mediaKind < 0) mediaKind = kKindUnknown;  // played as a sound, stored back as "(Unknown)"
    const CString location = c.location ? c.location : "";
    const CString prefix = c.unitSubtype ? c.unitSubtype : "";
    const bool cd = mediaKind == kKindCdAudio;
    // For a CD the path is just the unit prefix and the track comes from the location. For other
    // media the two are joined, so prefix "D:" and location "A.MPG" give "D:\A.MPG"; without a
    // prefix the location is the whole path.
    const int track = cd ? TrackOfLocation(location) : 0;
    CString path;
    if (cd)
      path = prefix;
    else if (!prefix.IsEmpty())
      path = prefix + "\\" + location;
    else
      path = location;
    const double seconds = c.lengthPSec > 0 ? c.lengthPSec : c.lengthRSec;
    const DWORD length = PackContentLength(seconds, track);
    auto* item = new CPlayItem(c.name ? c.name : "", mediaKind, path, track, -1, length, length,
                               c.mediumKey ? c.mediumKey : "", c.resolution ? c.resolution : "");
    item->m_nDisc = c.mediumNumber;
    // A prefix of "CD" and a digit from 1 to 9 names a changer instead of a drive: "CD2" sets
    // changer 2. The device name "changer" is what OnPlayPackage later looks for. The length is
    // checked before the third character is read.
    if (prefix.Left(2) == "CD" && prefix.GetLength() >= 3 && prefix[2] >= '1' && prefix[2] <= '9') {
      item->m_nChanger = prefix[2] - '0';
      item->m_strDevice = "changer";
    }
    m_queue.Add(item);
    m_titleDisplay.AddTrack(WholeSeconds(length));
  }
  if (FAILED(shortcut->FreePackageDetail(&detail))) return FALSE;
  // The number is set only after the items are in, because OnPlayPackage compares it to decide
  // whether the package is already loaded.
  m_queue.SetPackageId(packageId);
  UpdateRegisterButtons();
  m_timeDisplay.SetPackageTotal(m_queue.GetTotalSeconds());
  return TRUE;
}

void COrvexDlg::LoadPackageLinks(int packageId) {
  m_queue.m_urls.clear();
  ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_RESETCONTENT, 0, 0);
  IAVDBRoot* root = GetCatalogRoot();
  IAVDBPackage* package = nullptr;
  IAVDBPkgURL* urls = nullptr;
  if (root && SUCCEEDED(root->CreatePackage(&package)) && package &&
      SUCCEEDED(package->SelectById(packageId, 2)) && SUCCEEDED(package->CreatePkgURL(&urls)) &&
      urls) {
    // Link orders start at 1 and the first one that cannot be selected ends the list. An address
    // goes into m_urls and the combo in the same pass, which keeps their indexes equal for OnGo.
    for (SHORT order = 1; SUCCEEDED(urls->SelectByOrder(order, 2)); ++order) {
      AVDBRecordOfPkgURL* record = nullptr;
      if (FAILED(urls->GetRecord(&record, -1)) || !record) break;
      // Title and address are copied into strings before FreeRecord, as the record's pointers are
      // not to be used after it.
      const CString title = record->title ? record->title : "";
      const CString url = record->url ? record->url : "";
      urls->FreeRecord(&record);
      m_queue.m_urls.emplace_back(title, url);
      ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(title.IsEmpty() ? url.c_str() : title.c_str()));
    }
  }
  // The link object is released before the package it was created from. The root stays open, as it
  // is the dialog's kept one.
  if (urls) urls->Release();
  if (package) {
    package->Reserved8();
    package->Release();
  }
  const BOOL any = !m_queue.m_urls.empty();
  if (any) ::SendDlgItemMessage(m_hWnd, kUrlCombo, CB_SETCURSEL, 0, 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, kUrlCombo), any);
  ::EnableWindow(::GetDlgItem(m_hWnd, kGo), any);
}

// The low 16 bits of w are the package number. In l, the low 16 bits are the track counted from 1,
// bits 24 to 27 tell whether to read the database again, and bits 28 to 31 are the mode. For
// example, 0x10000003 means track 3, no forced reading, mode 1.
LRESULT COrvexDlg::OnPlayPackage(WPARAM w, LPARAM l) {
  const int packageId = static_cast<int>(w & 0xFFFF);
  const int order = static_cast<SHORT>(l & 0xFFFF);
  const int referDb = static_cast<int>((static_cast<DWORD>(l) >> 24) & 15);
  const int mode = static_cast<int>((static_cast<DWORD>(l) >> 28) & 15);
  if (m_bBusy || CRecModeLock::IsRecModeLocked()) return 0;
  if (IsRecording()) {
    // Modes 2 and 3 report a change to a package rather than ask for playback, so they are refused
    // without a message.
    if (mode != 2 && mode != 3)
      ::MessageBox(m_hWnd, LoadText(kStringPlaylistWhileRecording), kProgramName,
                   MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  const bool loaded = m_queue.GetPackageId() == packageId && m_queue.GetCount() > 0;
  // The SeekPane window is told of the change, as 0 or 1, even when the package is not the one in
  // the bar. Only a loaded package concerns the steps after that.
  if (mode == 2 || mode == 3) {
    if (HWND search = PublishedWindow("SeekPane", "SeekPane_hWnd"))
      ::PostMessage(search, RegisterWindowMessageA(kWmQvToSeekPanePkgModified),
                    static_cast<WPARAM>(packageId), mode - 2);
    if (!loaded) return 0;
  }
  if (mode == 2) {
    if (PlayState() != kStateStopped) {
      // A package that changed while not stopped is not reloaded at once. Its number, track and
      // play mode are noted, and ResumePendingPackage loads it again from them.
      m_lastPackage.packageId = m_queue.GetPackageId();
      m_lastPackage.order = m_queue.GetCurrent();
      m_lastPackage.playMode = m_nPlayMode;
      m_lastPackage.pending = TRUE;
      return 0;
    }
  } else if (mode == 3) {
    Stop();
    // With the flag cleared, OnPlayDrive will not register the disc as newly inserted. The message
    // posted next has drive code 0 and mode 15: the configured drive is loaded but not played.
    m_bDiscInserted = FALSE;
    ::PostMessage(m_hWnd, kMsgPlayDrive, 0, static_cast<LPARAM>(0xF0000000u));
    return 0;
  } else if (m_lastPackage.pending) {
    // The command counts tracks from 1, while the noted order is an index from 0, as GetCurrent
    // returned it.
    m_lastPackage.order = order - 1;
  }
  KillTimer(kPositionTimer);
  Stop();
  SetPlayState(kStateStopped);
  m_bChangerTocPending = FALSE;
  EnableWindow(FALSE);
  // The bar's window is disabled while the package loads, so the ways out below must enable it
  // again. This helper does so for the failures; the two successful returns do it themselves.
  auto fail = [&] {
    ResetToIdle();
    RestartTimer();
    EnableWindow(TRUE);
    return 0;
  };
  // Reading the catalogue is skipped only when the package is loaded, no new reading is asked for
  // and the mode is not 2, since mode 2 means the stored package has changed.
  if (!(referDb == 0 && loaded) || mode == 2) {
    CWaitCursor wait;
    if (!LoadPackage(packageId)) return fail();
  }
  const int count = m_queue.GetCount();
  // With 12 tracks, order 0 gives index 0 and order 99 gives index 11. The inner max keeps the
  // upper bound from falling to -1 for an empty queue, as std::clamp needs bounds in order; the
  // null check then catches that case.
  m_queue.SetCurrent(std::clamp(order - 1, 0, std::max(count - 1, 0)));
  CPlayItem* item = m_queue.GetCurrentItem();
  if (!item) return fail();
  if (item->m_strDevice == "changer") {
    m_nChanger = item->m_nChanger;
    m_nChangerDisc = item->m_nDisc;
    m_nChangerTrack = item->m_nTrack;
  }
  if (item->m_nKind == kKindMpeg2 && m_bNoMpeg2) {
    BringToFront();
    ::MessageBox(m_hWnd, FormatText(kStringUnsupported, item->m_strPath), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return fail();
  }
  // A missing length has to be measured before the slider's range is set from it.
  if (item->m_dwLength == 0) {
    CMciDevice measure(CMciDevice::BarOptions());
    measure.SetDeviceType(item->m_strDevice);
    if (measure.Open(item->m_strPath)) {
      DWORD measured = 0;
      if (measure.GetLength(&measured)) item->m_dwLength = measured;
      measure.Close();
    }
  }
  SetSliderRange(item->m_dwLength);
  ShowJacket(m_queue.m_strJacket);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  m_timeDisplay.SetPackageTotal(m_queue.GetTotalSeconds());
  RestartTimer();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_engine.SetAnalyzerHold(0);
  // Modes 2 and 15 end here with the package shown and ready, but not played.
  if (mode == 2 || mode == 15) {
    EnableWindow(TRUE);
    return 1;
  }
  if (mode == 1) SetPlayState(kStateStopped);
  Play(0);
  BringToFront();
  EnableWindow(TRUE);
  return 1;
}

int COrvexDlg::AddPlayToHistory(int packageId, int order, double start, DWORD startPosition,
                                DWORD position) {
  // Titles that belong to no package have nothing to record, and that counts as success.
  if (packageId == 0 || packageId == -1) return 1;
  CWaitCursor wait;
  IAVDBRoot* root = GetCatalogRoot();
  if (!root) return 0;
  IAVDBShortcut* shortcut = nullptr;
  if (FAILED(root->CreateShortcut(&shortcut)) || !shortcut) return 0;
  AVDBHistoryInfo play{};
  play.historyID = -1;
  play.packageID = packageId;
  play.order = static_cast<SHORT>(order);
  play.contentsID = -1;
  play.userID = -1;
  // The start is a day count whose fraction is the time of day, so .25 is six in the morning. The
  // positions are packed and must be converted: 1 minute, 30 seconds and 15 frames become 90.2
  // seconds.
  play.playDate = COleDateTime(start);
  play.startSec = PackedToSeconds(startPosition);
  play.startFmtUnit = -1;
  play.lengthSec = PackedToSeconds(position);
  play.lengthFmtUnit = -1;
  const HRESULT hr = shortcut->AddHistory(&play);
  shortcut->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}

BOOL COrvexDlg::ResumePendingPackage() {
  // The note is copied and its flag cleared before loading, so a package that fails to load is not
  // tried again and again.
  const LastPackage pending = m_lastPackage;
  m_lastPackage.pending = FALSE;
  if (!LoadPackage(pending.packageId)) return FALSE;
  const int count = m_queue.GetCount();
  // The package may have become shorter since the note was made: index 7 in a package that now has
  // 5 tracks becomes 4.
  m_queue.SetCurrent(std::clamp(pending.order, 0, std::max(count - 1, 0)));
  if (pending.playMode == kModeShuffle) m_queue.Shuffle(m_queue.GetIndexAt(m_queue.GetCurrent()));
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  return TRUE;
}

int COrvexDlg::ShowLibrary(int packageId, int order) {
  IAVDBRoot* root = GetCatalogRoot();
  if (!root) return 0;
  using RunLibraryFn = int (*)(IAVDBRoot*, HWND, HWND, long, long, long);
  HMODULE module = m_strShelfViewPath.IsEmpty() ? nullptr : LoadLibraryA(m_strShelfViewPath);
  auto run = module
                 ? reinterpret_cast<RunLibraryFn>(GetProcAddress(module, library::kRunLibraryName))
                 : nullptr;
  // One message covers three cases: no path is set, the library does not load, or it lacks the
  // function. The cast is unchecked, so RunLibraryFn must match the exported function exactly.
  if (!run) {
    ::MessageBox(m_hWnd, LoadText(kStringCannotRunShelfView), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  run(root, m_hWnd, m_hWnd, packageId, order, 0);
  return 1;
}

// The option sheet opens on its CD drive pages.
void COrvexDlg::OnCdromSettings() {
  ::PostMessage(m_hWnd, RegisterWindowMessageA(kWmPrefsSheetRequested), 8, 0);
}

// ---- The jacket ------------------------------------------------------------------------------

// The jacket window put away: where the user had it open is kept for the next one.
static void PutAwayJacketWindow(COrvexDlg* dlg) {
  CJacketWindow& window = dlg->m_jacketWindow;
  if (!window.m_hWnd) return;
  // Only a visible window is asked for its place. ToggleJacketWindow has already stored the place
  // of a window it hid.
  if (window.IsWindowVisible()) {
    RECT r{};
    ::GetWindowRect(window.m_hWnd, &r);
    dlg->m_ptJacket = CPoint(r.left, r.top);
  }
  window.DestroyWindow();
}

// The jacket window is made anew, hidden, for each jacket, where the last one was.
static void RemakeJacketWindow(COrvexDlg* dlg) {
  // The old window goes first, because putting it away may update the place used below. A place of
  // (-1, -1) means none has been kept yet, and the new window stays where Create puts it.
  PutAwayJacketWindow(dlg);
  dlg->m_jacketWindow.Create();
  if (dlg->m_ptJacket != CPoint(-1, -1))
    dlg->m_jacketWindow.SetPosition(dlg->m_ptJacket.x, dlg->m_ptJacket.y);
}

void COrvexDlg::ShowJacket() {
  // The queue now names the no-jacket picture, one of those for which ToggleJacketWindow refuses
  // to open a window.
  m_queue.m_strJacket = m_strNoJacket;
  m_jacket.LoadJacket(m_strNoJacket);
  // The picture the jacket window showed is no longer the bar's.
  m_jacketWindow.SetTitle(m_queue.GetTitle());
  m_jacketWindow.SetPath(m_strNoJacket);
  PutAwayJacketWindow(this);
}

void COrvexDlg::ShowJacket(const CString& given) {
  // An empty name changes only the jacket window's title and path; the picture in the bar stays.
  if (given.IsEmpty()) {
    m_jacketWindow.SetTitle(LoadText(kStringNoJacketPicture));
    m_jacketWindow.SetPath("");
    return;
  }
  const CString fallback = m_queue.m_nSource == 1 ? m_strDiscJacket : m_strPackageJacket;
  // The callers pass m_queue.m_strJacket itself by reference, so the assignments to it below
  // change the argument as well. The work therefore goes on with a copy.
  CString path = given;
  if (!CClipProbe::IsExist(path)) {
    ::MessageBox(m_hWnd, FormatText(kStringJacketFile, path), kProgramName,
                 MB_OK | MB_ICONEXCLAMATION);
    m_queue.m_strJacket = fallback;
    m_jacket.LoadJacket(fallback);
    return;
  }
  // A video cannot serve as the picture, so "cover.avi" in any case of letters gives way to the
  // default jacket. A name without a dot passes on unchanged.
  const int dot = path.ReverseFind('.');
  if (dot >= 0 && path.Mid(dot + 1).CompareNoCase("AVI") == 0)
    path = m_queue.m_strJacket = fallback;
  // The picture is loaded from the queue's jacket, not from the argument, so a caller must store
  // the name there first. If loading fails, queue, bar and jacket window all turn to the same
  // default.
  if (!m_jacket.LoadJacket(m_queue.m_strJacket)) {
    path = m_queue.m_strJacket = fallback;
    m_jacket.LoadJacket(fallback);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  m_jacketWindow.SetTitle(m_queue.GetTitle());
  m_jacketWindow.SetPath(path);
  RemakeJacketWindow(this);
}

void COrvexDlg::ToggleJacketWindow() {
  const CString& jacket = m_queue.m_strJacket;
  // The default pictures and files that are gone are not shown in a window of their own.
  if (jacket.IsEmpty() || jacket == m_strPackageJacket || jacket == m_strDiscJacket ||
      jacket == m_strNoJacket || !CClipProbe::IsExist(jacket))
    return;
  if (!m_jacketWindow.m_hWnd) RemakeJacketWindow(this);
  if (m_jacketWindow.IsWindowVisible()) {
    RECT r{};
    ::GetWindowRect(m_jacketWindow.m_hWnd, &r);
    // The place is stored on hiding, since PutAwayJacketWindow does not ask a hidden window for
    // it.
    m_ptJacket = CPoint(r.left, r.top);
    m_jacketWindow.ShowWindow(SW_HIDE);
    return;
  }
  m_jacketWindow.Reload();
  m_jacketWindow.ShowWindow(SW_SHOW);
}

// A package chosen by its number (any base a C integer may be written in).
void COrvexDlg::OnPackageNumber() {
  CPackageNumberDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  // With base 0, "31", "0x1F" and "037" all name package 31. A text that does not start with a
  // number gives 0.
  const long id = std::strtol(dialog.m_strNumber.c_str(), nullptr, 0);
  // A failed load has said why already.
  if (!LoadPackage(static_cast<int>(id))) {
    ResetToIdle();
    return;
  }
  m_queue.SetCurrent(0);
  // A package can load and still have no items, which leaves no current item. A package with items
  // is shown here but not played.
  if (!m_queue.GetCurrentItem()) {
    ResetToIdle();
    return;
  }
  ShowJacket(m_queue.m_strJacket);
  m_titleDisplay.SetTitle(m_queue.GetTitle());
}

// ---- Discs -----------------------------------------------------------------------------------

void COrvexDlg::ShowNoDisc() {
  m_timeDisplay.SetPosition(0);
  m_timeDisplay.SetLength(0);
  m_titleDisplay.SetTitle(LoadText(kStringNoTitle));
  m_titleDisplay.ClearTracks();
  m_titleDisplay.Redraw();
  // The queue is cleared before ShowJacket, which takes the jacket window's title from it.
  m_queue.Clear();
  ShowJacket();
  SetPlayState(kStateIdle);
  RestartTimer();
}

// Returns TRUE when the catalogue knows the disc and its package now fills the queue. On FALSE,
// OnPlayDrive goes on to RecognizeDisc.
BOOL COrvexDlg::LoadDiscFromCatalogue(const CString& drive) {
  m_bBusy = TRUE;
  SetPlayState(kStateStopped);
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  BOOL result = FALSE;
  IAVDBRoot* root = GetCatalogRoot();
  IAVDBShortcut* shortcut = nullptr;
  if (!root || FAILED(root->CreateShortcut(&shortcut)) || !shortcut) {
    m_bBusy = FALSE;
    return FALSE;
  }
  m_discSense.Analyse(drive);
  CString key;
  if (m_discSense.Sense().GetMediaKey(key) && !key.IsEmpty()) {
    unsigned char text[33] = {};
    // At most 32 bytes go into a zeroed buffer of 33, so the key always ends in a zero byte,
    // however long the string is.
    std::memcpy(text, key.c_str(), std::min<size_t>(key.size(), 32));
    CDiscStamp stamp;
    stamp.SetMediaKey(text);
    LONG packageId = -1;
    // The number starts at -1, so a call that succeeds without finding a package is not taken for
    // a hit.
    if (SUCCEEDED(shortcut->FindPackageByDrive(&stamp, &packageId)) && packageId >= 0) {
      RegisterDriveMedium(drive, key);
      result = FillQueueFromPackage(root, shortcut, packageId);
    }
  }
  shortcut->Release();
  CRegistryKey settings = Section(kSection);
  // The key and kind of the disc are written whether or not the catalogue knew it, and a disc
  // without a readable key leaves an empty string. The kinds are mapped to 1 to 5, for example 32
  // to 4; any other result is stored as 0.
  settings.WriteString("current_mediakey", key);
  DWORD kind = 0;
  switch (m_discSense.Sense().WhatIs()) {
    case 1: kind = 1; break;
    case 16: kind = 2; break;
    case 17: kind = 3; break;
    case 32: kind = 4; break;
    case 33: kind = 5; break;
    default: kind = 0; break;
  }
  settings.WriteDword("current_disc_kind", kind);
  m_bBusy = FALSE;
  return result;
}

void COrvexDlg::RecognizeDisc(const CString& drive) {
  SetPlayState(kStateStopped);
  m_nPlayMode = kModeNormal;
  m_discSense.Analyse(drive);
  CDiscSense& sense = m_discSense.Sense();
  CString key;
  sense.GetMediaKey(key);
  // The flag is cleared first and set only after a lookup hit, so the album data of an earlier
  // disc is not taken for this one's.
  m_queue.m_bAlbumValid = FALSE;
  auto finish = [&] {
    ShowJacket(m_queue.m_strJacket);
    m_titleDisplay.SetTitle(m_queue.GetTitle());
    m_timeDisplay.SetPackageTotal(m_queue.GetTotalSeconds());
  };
  const int kind = sense.WhatIs2();
  if (kind == 1) {
    ResetToIdle();
    // The idle state is what OnPlayDrive checks afterwards to end the command without playing.
    SetPlayState(kStateIdle);
    finish();
    return;
  }
  // These two kinds get no track list here; the queue stays as LoadDiscFromCatalogue left it.
  if (kind == 16 || kind == 17) return;
  if (kind != 32 && kind != 33 && kind != 34) {
    finish();
    return;
  }
  bool album = false;
  CCDData data;
  // Only kind 32 is looked up; 33 and 34 go straight to the titles the disc itself gives. A source
  // is asked only when both its machine-wide and its per-user switch are on, and the second only
  // when the first had no hit.
  if (kind == 32) {
    m_queue.Clear();
    m_titleDisplay.ClearTracks();
    // A hit counts whether it came back confirmed (0) or as the source's own found status
    // (10 the local database, 5 CDDB).
    if (LookupSwitch(HKEY_LOCAL_MACHINE, "enableLocalDB") &&
        LookupSwitch(HKEY_CURRENT_USER, "DirectSearchVESMIRA")) {
      data = GetInternetDataDirect(m_hWnd, key, "", "", 2, "", "");
      album = data.m_status == 0 || data.m_status == 10;
    }
    if (!album && LookupSwitch(HKEY_LOCAL_MACHINE, "enableCDDB") &&
        LookupSwitch(HKEY_CURRENT_USER, "DirectSearchCDDB")) {
      data = GetInternetDataDirect(m_hWnd, key, "", "", 1, "", "");
      album = data.m_status == 0 || data.m_status == 5;
    }
  }
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  m_queue.SetTitle(album ? data.m_album.m_albumTitle : sense.Title(), 0);
  m_queue.m_strJacket = sense.Jacket().IsEmpty() ? m_strDiscJacket : sense.Jacket();
  ShowJacket(m_queue.m_strJacket);
  const int tracks = sense.Tracks();
  for (int i = 0; i < tracks; ++i) {
    const DWORD length = sense.TrackLength(i);
    // Songs are stored by track number from 1, so track 5, where i is 4, reads entry 5. A track
    // beyond the table takes entry 0 instead of reading past its end.
    const CString name = album ? data.m_album.m_songs[1][i + 1 < CAlbumData::kSongs ? i + 1 : 0]
                               : sense.TrackTitle(i);
    m_queue.Add(
        new CPlayItem(name, kKindCdAudio, drive, i + 1, -1, length, length, key, kCdResolution));
    m_titleDisplay.AddTrack(WholeSeconds(length));
  }
  m_queue.m_nSource = 1;
  m_queue.SetCurrent(0);
  // A disc that reports no tracks leaves no current item, so this check must stand before item 0
  // is used.
  if (!m_queue.GetCurrentItem()) {
    ResetToIdle();
    return;
  }
  SetSliderRange(m_queue.GetItem(0)->m_dwLength);
  if (album) {
    m_queue.m_album = data.m_album;
    m_queue.m_bAlbumValid = TRUE;
  }
  finish();
}

// Code 0 in w is the configured drive, 1 to 99 count drive letters from A, and 101 to 103 are
// changers 1 to 3. In l, the low 16 bits are the track from 1, bits 16 to 27 the changer's disc
// and bits 28 to 31 the mode.
LRESULT COrvexDlg::OnPlayDrive(WPARAM w, LPARAM l) {
  if (m_bBusy || IsRecording() || CRecModeLock::IsRecModeLocked() || m_pNotifier->m_nDvd != 0)
    return 0;
  // A code that names neither a drive nor a changer loads nothing.
  if (w == 100 || w > 103) return 0;
  CWaitCursor wait;
  const int order = static_cast<SHORT>(l & 0xFFFF);
  const int mode = static_cast<int>((static_cast<DWORD>(l) >> 28) & 15);
  CString drive;
  if (w == 0) {
    drive = m_strCdromDrive;
  } else if (w < 100) {
    // Code 4 gives "D:". The drive is remembered and saved, so a later command with code 0 uses it
    // again.
    drive = CString::Formatted("%c:", static_cast<char>('A' + w - 1));
    m_strCdromDrive = drive;
    Section(kSection).WriteString(kValueCdromDrive, drive);
  } else {
    m_nChanger = static_cast<int>(w - 100);
  }
  // No drive configured: nothing to analyse, and no medium.
  if (!drive.IsEmpty()) m_discSense.Analyse(drive);
  Stop();
  SetPlayState(kStateStopped);
  KillTimer(kPositionTimer);
  if (w > 100) {
    // A changer: its disc is loaded once the changer reports it ready.
    m_nPlayMode = kModeNormal;
    m_playModeIcon.SetNormal();
    // For example, 0x00020005 in l asks the changer for disc 2, track 5.
    m_nChangerDisc = static_cast<int>((static_cast<DWORD>(l) >> 16) & 0xFFF);
    m_nChangerTrack = order;
    PlayChangerDisc(m_nChanger, m_nChangerDisc, m_nChangerTrack);
    return 1;
  }
  if (drive.IsEmpty() || !IsMediaPresent(drive)) {
    ShowNoDisc();
    return 0;
  }
  const BOOL known = LoadDiscFromCatalogue(drive);
  if (!known) {
    RecognizeDisc(drive);
    // An audio CD just put in becomes a package when the user asked for that.
    const int what = m_discSense.Sense().WhatIs();
    // Registration needs a disc just inserted, an audio kind and the user's option. The flag is
    // then cleared, so playing the same disc again does not register it a second time.
    if (m_bDiscInserted && (what == 32 || what == 33) && m_bAutoRegMusicCD) RegisterDiscPackage(0);
    m_bDiscInserted = FALSE;
    if (IsRecording()) return 0;
  } else {
    CPlayItem* item = m_queue.GetCurrentItem();
    if (!item) {
      ResetToIdle();
      return 0;
    }
    if (item->m_strPath.Left(2) == "CD" || item->m_strPath.IsEmpty() ||
        item->m_nKind == kKindCdAudio) {
      RegisterDriveMedium(drive, item->m_strMediumKey);
      // The catalogue holds the unit the disc was in when it was registered, which may be another
      // drive or a changer such as "CD2". Paths and devices are turned to the present drive, or
      // playback would go to the old place.
      m_queue.SetAllPaths(drive);
      m_queue.SetAllDevices("cdaudio");
    } else if (item->m_nKind == kKindVideoCd) {
      CDiscStamp stamp;
      stamp.SetDrive(drive);
    }
  }
  // RecognizeDisc or a reset may have left the bar idle, and then there is nothing to play.
  if (PlayState() == kStateIdle) return 0;
  m_queue.m_nSource = 1;
  const int count = m_queue.GetCount();
  m_queue.SetCurrent(std::clamp(order - 1, 0, std::max(count - 1, 0)));
  if (!m_queue.GetCurrentItem()) {
    ResetToIdle();
    return 0;
  }
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  RestartTimer();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  if (mode == 15) return 1;
  // Mode 1 plays in kModeOnce; it is set after the normal mode above, which would otherwise
  // overwrite it.
  if (mode == 1) {
    m_nPlayMode = kModeOnce;
    SetPlayState(kStateStopped);
  }
  if (m_queue.GetCurrentItem()->m_strDevice == "movie") BringToFront();
  m_engine.SetAnalyzerHold(0);
  Play(0);
  return 1;
}
