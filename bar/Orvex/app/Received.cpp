// Lists the bar receives from the suite's other windows: a "CF_Orvex" block put on the
// clipboard (announced by "WM_QVCLIPBOARD") or dropped on the bar, and files dropped from
// the file manager. Each becomes a new play queue that starts playing.
#include <algorithm>

#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "PackedTime.h"
#include "catalog/CatalogAid.h"
#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "orvex/OrvexNames.h"
#include "platform/clipboard.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/dragdrop.h"
#include "platform/kernel.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

// kStringFiles and kStringContents are format strings that receive one integer, the number of
// items, so their texts must keep exactly that one placeholder.
enum : UINT {
  kStringNoPackageInfo = 304,
  kStringFiles = 333,
  kStringCannotOpenDatabase = 341,
  kStringNoContentInfo = 343,
  kStringDvdRunning = 408,
  kStringCannotCreatePlaylist = 551,
  kStringContents = 561,
  kStringNothingToPlay = 583,
};

// Windows gives the same number for the same name throughout a session, so sender and receiver
// agree on it without a shared constant.
UINT DroppedMessage() { return RegisterWindowMessageA(kWmOrvexDropped); }

}  // namespace

// ---- The drop target -----------------------------------------------------------------------

COrvexDropTarget::COrvexDropTarget()
    : m_cfOrvex(static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat))) {}

// Both buffers are borrowed and must outlive the target. They are stored before the base class
// registers the window, because drops can arrive from then on.
BOOL COrvexDropTarget::Register(CWnd* wnd, CString* droppedFiles, CPackageListBlock* receivedList) {
  m_pWnd = wnd;
  m_pDroppedFiles = droppedFiles;
  m_pReceivedList = receivedList;
  return COleDropTarget::Register(wnd);
}

// Looks only at the formats on offer and never fetches the data. One recognised format is enough
// to accept the drag.
DROPEFFECT COrvexDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD, CPoint point) {
  bool acceptable = false;
  FORMATETC etc;
  data->BeginEnumFormats();
  while (data->GetNextFormat(&etc))
    if (etc.cfFormat == CF_HDROP || etc.cfFormat == m_cfOrvex) {
      acceptable = true;
      break;
    }
  // The bar's buttons light up under what is dragged, as under the mouse.
  if (m_pWnd && m_pWnd->m_hWnd)
    ::SendMessage(m_pWnd->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  return acceptable ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

// Walks through the offered formats. For a recognised one it fills the matching buffer and then
// sends the dropped message, whose WPARAM is the list's kind. SendMessage returns only when the
// handler is done, so the buffer is consumed before the loop goes on.
BOOL COrvexDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT, CPoint point) {
  if (!data) return FALSE;
  FORMATETC etc;
  data->BeginEnumFormats();
  while (data->GetNextFormat(&etc)) {
    if (etc.cfFormat == CF_HDROP) {
      HGLOBAL mem = data->GetGlobalData(CF_HDROP);
      if (!mem) continue;
      HDROP drop = static_cast<HDROP>(mem);
      CString files;
      // The index 0xFFFFFFFF makes DragQueryFile return the number of files instead of a path.
      const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH + 1] = {};
        DragQueryFile(drop, i, path, sizeof path);
        // The separator goes before every path but the first, giving "C:\a.mp3;C:\b.mp3" with none
        // at the end; PlayReceivedList splits at the same character.
        if (i) files += ";";
        files += path;
      }
      GlobalFree(mem);
      // The message carries only the number 5, so the paths must be in place before it is sent.
      if (m_pDroppedFiles) *m_pDroppedFiles = files;
      if (m_pWnd && m_pWnd->m_hWnd) ::SendMessage(m_pWnd->m_hWnd, DroppedMessage(), 5, 0);
    } else if (etc.cfFormat == m_cfOrvex) {
      HGLOBAL mem = data->GetGlobalData(m_cfOrvex);
      if (!mem) continue;
      // A block of any other size is not a list of the suite's and is left alone.
      std::optional<CPackageListBlock> block = CPackageListBlock::FromGlobalMemory(mem);
      GlobalFree(mem);
      if (!block) continue;
      if (m_pReceivedList) *m_pReceivedList = *block;
      if (m_pWnd && m_pWnd->m_hWnd)
        ::SendMessage(m_pWnd->m_hWnd, DroppedMessage(), static_cast<WPARAM>(block->kind), 0);
    }
  }
  // Ends the button press that OnDragOver imitates with MK_LBUTTON; without it the bar would still
  // believe the button is held.
  if (m_pWnd && m_pWnd->m_hWnd)
    ::SendMessage(m_pWnd->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  return TRUE;
}

// ---- The clipboard -----------------------------------------------------------------------------

int COrvexDlg::ReadListFromClipboard(CPackageListBlock* out) {
  // Every early return leaves *out as the caller had it; 1 is returned only once a whole block has
  // been parsed and copied.
  if (!out) return 0;
  COleDataObject data;
  if (!data.AttachClipboard()) return 0;
  const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormat(kOrvexClipboardFormat));
  if (!data.IsDataAvailable(format)) return 0;
  HGLOBAL mem = data.GetGlobalData(format);
  if (!mem) return 0;
  std::optional<CPackageListBlock> block = CPackageListBlock::FromGlobalMemory(mem);
  GlobalFree(mem);
  data.Release();
  if (!block) return 0;
  *out = *block;
  return 1;
}

// The block is stored under the queue lock, which is given up before playing starts, since loading
// can take long and may show message boxes.
int COrvexDlg::TakeClipboardList() {
  CPackageListBlock block;
  m_csQueue.Lock();
  ReadListFromClipboard(&block);
  m_receivedList = block;
  m_csQueue.Unlock();
  PlayReceivedList(block.kind);
  return 1;
}

// Empties the bar before the new list is read: the loaders append, so queue and title display must
// both start without tracks for their indexes to match. Nothing is touched while recording.
LRESULT COrvexDlg::OnQvClipboard(WPARAM, LPARAM) {
  if (IsRecording()) return 0;
  CWaitCursor wait;
  Stop();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_queue.Unshuffle();
  SetPlayState(kStateStopped);
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  m_engine.SetAnalyzerHold(0);
  TakeClipboardList();
  return 0;
}

// The drop target has already stored the data; `w` only says which kind it is, 5 meaning files.
LRESULT COrvexDlg::OnOrvexDropped(WPARAM w, LPARAM) {
  if (IsRecording()) return 0;
  // Tested before Stop, so a refused drop leaves the present queue and its playback alone.
  if (m_pNotifier->m_nDvd != 0) {
    ::MessageBox(m_hWnd, LoadText(kStringDvdRunning), kProgramName, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  CWaitCursor wait;
  Stop();
  m_nPlayMode = kModeNormal;
  m_playModeIcon.SetNormal();
  m_queue.Unshuffle();
  SetPlayState(kStateStopped);
  m_queue.Clear();
  m_titleDisplay.ClearTracks();
  m_engine.SetAnalyzerHold(0);
  PlayReceivedList(static_cast<int>(w));
  return 0;
}

// ---- Playing what was received --------------------------------------------------------------

int COrvexDlg::AddEntryFile(const PackageListEntry* entry) {
  OpenFileContent(CString(entry->location));
  return 1;
}

// Turns one content of an already selected package into a play item at the end of the queue, and
// adds its length to the title display. Returns 0 when nothing was added. The package and both
// roots stay the caller's to release.
int COrvexDlg::AddCatalogContent(IAVDBRoot* root, IAVDBStockRoot* stockRoot, IAVDBPackage* package,
                                 long packageId, long order) {
  IAVDBContents* contents = nullptr;
  AVDBRecordOfContents* record = nullptr;
  if (FAILED(package->CreateContents(&contents)) || !contents) return 0;
  if (FAILED(contents->SelectByOrder(static_cast<SHORT>(order), 2)) ||
      FAILED(contents->GetRecordWithLocation(&record, 0x5d80, stockRoot)) || !record) {
    contents->Release();
    return 0;
  }
  // From here on both the record and the contents object are held, so every exit goes through this
  // helper, which frees the record before the object that supplied it.
  auto done = [&](int result) {
    contents->FreeRecord(&record);
    contents->Reserved8();
    contents->Release();
    return result;
  };
  const CString format = record->format ? record->format : "";
  const int kind = KindOfTypeName(format);
  const CString file = record->location ? record->location : "";
  const bool cd = kind == kKindCdAudio;
  int track = 0;
  // The track number is read from the sixth and seventh characters: "Track07.cda" gives 7. A
  // shorter name, or one without digits there, leaves 0.
  if (cd && file.GetLength() >= 7 && isdigit(static_cast<unsigned char>(file[5])) &&
      isdigit(static_cast<unsigned char>(file[6])))
    track = (file[5] - '0') * 10 + (file[6] - '0');
  const double seconds = record->lengthRSec > 0 ? record->lengthRSec : 0;
  const DWORD length = PackContentLength(seconds, track);
  if (file.IsEmpty()) {
    ::MessageBox(m_hWnd, LoadText(kStringNoContentInfo), kProgramName, MB_OK | MB_ICONEXCLAMATION);
    return done(0);
  }
  SHORT unitType = record->unitType;
  CString where = record->unitSubtype ? record->unitSubtype : "";
  LONG number = record->mediumNumber;
  // The place stored with the content wins. Only when it is empty is the catalogue asked, and then
  // the unit type and medium number are replaced along with it.
  if (where.IsEmpty()) {
    char* text = nullptr;
    CCatalogAid aid;
    if (SUCCEEDED(aid.GetLocOfCont(root, stockRoot, packageId, static_cast<SHORT>(order), &unitType,
                                   &text, &number))) {
      where = text ? text : "";
    }
    // Freed outside the success branch, so that a text handed back by a failed call is released
    // too.
    if (text) CoTaskMemFree(text);
  }
  // A CD track outside a changer is addressed by its drive alone, such as "D:". Anything else gets
  // the file appended, such as "CD1\Track07.cda" for a changer disc.
  const CString path = cd && unitType != 2 ? where : where + "\\" + file;
  auto* item = new CPlayItem(record->name ? record->name : "", kind, path, track, -1, length,
                             length, record->mediumKey ? record->mediumKey : "", kCdResolution);
  if (cd && unitType == 2) {
    item->m_strDevice = "changer";
    item->m_nDisc = number;
    // The changer's number is the last digit of its name, so "CD1" gives 1; Registration.cpp
    // writes the names in this form.
    if (!where.IsEmpty() && isdigit(static_cast<unsigned char>(where[where.size() - 1])))
      item->m_nChanger = where[where.size() - 1] - '0';
  }
  // The track mark shows the content's length (the record's start comes first in it).
  m_titleDisplay.AddTrack(WholeSeconds(length));
  m_queue.Add(item);
  return done(1);
}

// Expects an emptied queue and the received data already stored. The position timer is stopped
// while the queue is built; `tail` restarts it and refreshes the displays from the finished queue.
int COrvexDlg::PlayReceivedList(int kind) {
  KillTimer(kPositionTimer);
  m_queue.SetCurrent(0);
  const CPackageListBlock& list = m_receivedList;
  auto tail = [&](int result) {
    m_timeDisplay.SetPackageTotal(m_queue.GetTotalSeconds());
    ShowJacket(m_queue.m_strJacket);
    UpdateRegisterButtons();
    RestartTimer();
    return result;
  };
  auto fail = [&] {
    // Nothing half-loaded is left to play: the bar goes back to idle, its tick running.
    ResetToIdle();
    return 0;
  };
  // Returns false when loading left the queue empty, which the callers treat as a failure.
  auto playFirst = [&] {
    m_queue.SetCurrent(0);
    if (CPlayItem* item = m_queue.GetCurrentItem()) {
      SetSliderRange(item->m_dwLength);
      m_titleDisplay.SetTitle(m_queue.GetTitle());
      Play(0);
      return true;
    }
    return false;
  };
  const int count = list.ValidCount();
  switch (kind) {
    case kPackageListPackage: {
      if (!LoadPackage(list.id)) return fail();
      CPlayItem* first = m_queue.GetItem(0);
      if (first && first->m_nKind == kKindVideoCd) {
        CDiscStamp stamp;
        stamp.SetDrive(m_strCdromDrive);
      }
      m_queue.SetCurrent(0);
      if (CPlayItem* item = m_queue.GetCurrentItem()) {
        SetSliderRange(item->m_dwLength);
        Play(0);
      }
      return tail(1);
    }
    case kPackageListContents: {
      // A first entry with neither package nor order marks a list of plain files. Only that entry
      // is tested, so a list must not mix files and catalogue contents.
      if (list.form == 1 && count > 0 && list.entries[0].packageId == 0 &&
          list.entries[0].order == 0) {
        m_queue.SetTitle(CString::Formatted(LoadText(kStringContents), count), 0);
        m_queue.m_nSource = 2;
        for (int i = 0; i < count; ++i) AddEntryFile(&list.entries[i]);
        m_queue.SetTitle(CString::Formatted(LoadText(kStringContents), count), 0);
        // A jacket found while the files were opened is kept; the default picture only fills the
        // gap.
        if (m_queue.m_strJacket.IsEmpty()) m_queue.m_strJacket = m_strNoJacket;
        if (!playFirst()) return fail();
        return tail(1);
      }
      if (list.form == 1) {
        IAVDBRoot* root = GetCatalogRoot();
        if (!root) {
          ::MessageBox(m_hWnd, LoadText(kStringCannotOpenDatabase), kProgramName, MB_OK);
          return fail();
        }
        // Fetched once for the whole list and given back on both ways out, including the failure
        // inside the loop.
        IAVDBStockRoot* stock = GetStockRoot();
        for (int i = 0; i < count; ++i) {
          const PackageListEntry& entry = list.entries[i];
          IAVDBPackage* package = nullptr;
          // Each entry names its own package, so one list can gather contents from several. A
          // package that cannot be selected abandons the whole list.
          if (FAILED(root->CreatePackage(&package)) || !package ||
              FAILED(package->SelectById(entry.packageId, 2))) {
            if (package) package->Release();
            ::MessageBox(m_hWnd, LoadText(kStringCannotCreatePlaylist), kProgramName, MB_OK);
            ReleaseStockRoot(stock);
            return fail();
          }
          // The queue is named after the first entry's package, or by the number of contents when
          // that record cannot be read.
          if (i == 0) {
            AVDBRecordOfPackage* record = nullptr;
            if (SUCCEEDED(package->GetRecord(&record, 6)) && record) {
              m_queue.SetTitle(record->name ? record->name : "", 0);
              package->FreeRecord(&record);
            } else {
              m_queue.SetTitle(CString::Formatted(LoadText(kStringContents), count), 0);
            }
          }
          // A content that fails is reported and skipped, and the rest still load.
          if (!AddCatalogContent(root, stock, package, entry.packageId, entry.order))
            ::MessageBox(m_hWnd, LoadText(kStringCannotOpenDatabase), kProgramName, MB_OK);
          package->Reserved8();
          package->Release();
        }
        ReleaseStockRoot(stock);
        m_queue.m_nSource = 2;
        m_queue.m_strJacket = m_strPackageJacket;
        if (!playFirst()) return fail();
        return tail(1);
      }
      if (list.form == 2) {
        if (!LoadPackage(list.id)) return fail();
        // Orders count from 1 and the queue from 0: order 3 starts at index 2, or at 1 when only
        // two tracks were loaded. The inner max keeps the upper bound from falling below 0, as
        // std::clamp requires.
        const int start = std::clamp(count > 0 ? list.entries[0].order - 1 : 0, 0,
                                     std::max(m_queue.GetCount() - 1, 0));
        m_queue.SetCurrent(start);
        // Tracks before the start count as played, and must be marked before their seconds are
        // summed for the package time.
        for (int i = 0; i < start; ++i) m_titleDisplay.SetPlayed(i, 1);
        m_timeDisplay.SetPackagePlayed(m_titleDisplay.GetPlayedSeconds());
        m_titleDisplay.SetCurrent(start);
        if (CPlayItem* item = m_queue.GetCurrentItem()) {
          SetSliderRange(item->m_dwLength);
          Play(0);
        }
        return tail(1);
      }
      return tail(0);
    }
    case kPackageListChanger:
    case kPackageListDrive: {
      WPARAM w = 0;
      LPARAM l = 0;
      // Posted, not sent, so the drive command runs after this handler has returned. The queue is
      // not filled here, hence no `tail`.
      if (DriveCommandOfList(kind, list.id, &w, &l)) ::PostMessage(m_hWnd, kMsgPlayDrive, w, l);
      return 1;
    }
    case 5: {
      const CString files = m_strDroppedFiles;
      size_t start = 0;
      // For "a;b" the pieces are "a" and "b", then `start` becomes 4, past the size of 3, and the
      // loop ends. Empty pieces are skipped.
      while (start <= files.size()) {
        size_t end = files.find(';', start);
        if (end == std::string::npos) end = files.size();
        const CString piece(files.substr(start, end - start));
        if (!piece.IsEmpty()) OpenFileContent(piece);
        start = end + 1;
      }
      m_queue.m_nSource = 2;
      // Counts what really reached the queue, not the paths that were dropped.
      m_queue.SetTitle(CString::Formatted(LoadText(kStringFiles), m_queue.GetCount()), 0);
      m_queue.m_strJacket = m_strNoJacket;
      if (!playFirst()) return fail();
      return tail(1);
    }
    default:
      ::MessageBox(m_hWnd, LoadText(kStringNothingToPlay), kProgramName,
                   MB_OK | MB_ICONEXCLAMATION);
      SetPlayState(kStateIdle);
      return tail(0);
  }
}
