/*
 * Ties the disc's readers, the player and the two navigators together, and routes each transition
 * either to the play-back control machine or to plain track order. Load builds the parts in order
 * of dependence: info, entries, player, then the navigators that refer to them. Mode 0 selects
 * play-back control and is set only when its machine exists. A public call whose part is absent
 * returns a fixed value such as null, 0 or -1 instead of failing.
 */
#include "video/VcdCtrl.h"

#include "video/DgvCtrl.h"
#include "video/DgvFGraph.h"
#include "video/DgvMci.h"
#include "video/PlayItem.h"
#include "video/PsdVcd.h"
#include "video/VcdFiles.h"

CVcdCtrl::CVcdCtrl(const char* drive_root, HWND notify, int use_filter_graph)
    : m_strRoot(drive_root ? drive_root : ""),
      m_hNotify(notify),
      m_bUseFilterGraph(use_filter_graph) {}

CVcdCtrl::~CVcdCtrl() {
  m_pInfo.reset();
  m_pEntries.reset();
  // The items of the two navigators refer to the player: they go first.
  m_pPsd.reset();
  m_pContMode.reset();
  m_pPlayer.reset();
}

// Graph() tests the same flag before it casts, so the graph-only calls give their fixed values
// when the other player is in use.
std::unique_ptr<CDgvCtrl> CVcdCtrl::MakePlayer(HWND notify, int use_filter_graph) {
  if (use_filter_graph) return std::make_unique<CDgvFGraph>(notify);
  return std::make_unique<CDgvMci>(notify);
}

// parts is a bit mask, and each call is a full rebuild: what it does not name is dropped, not
// kept. LoadPsd therefore needs LoadInfo and LoadPlayer in the same call. Item pointers obtained
// earlier are invalid afterwards, and an exception from a reader passes to the caller.
void CVcdCtrl::Load(unsigned parts) {
  m_pInfo.reset();
  if (parts & LoadInfo) {
    m_pInfo = std::make_unique<CInfoVcd>(m_strRoot);
    m_pInfo->Read();
  }
  // The play-back control machine keeps the entry reader and the player it was made
  // with; whenever either is replaced or dropped, the machine goes with it, so that a
  // later failing step never leaves it pointing at a deleted part.
  m_pEntries.reset();
  m_pPsd.reset();
  if (m_nMode == 0) m_nMode = 1;  // play-back control needs its machine
  if (parts & LoadEntries) {
    m_pEntries = std::make_unique<CEntriesVcd>(m_strRoot);
    m_pEntries->Read();
  }
  const HWND notify = m_hNotify;
  // Its items refer to the player, so it goes before the player does; the machine is already gone.
  m_pContMode.reset();
  m_pPlayer.reset();
  if (parts & LoadPlayer) m_pPlayer = MakePlayer(notify, m_bUseFilterGraph);
  // A PSD size of zero means a disc without lists: no machine is made and the mode stays nonzero.
  // The entry reader may be null here.
  if ((parts & LoadPsd) && m_pInfo && m_pInfo->GetPsdSize() != 0 && m_pPlayer) {
    m_pPsd = std::make_unique<CPsdVcd>(m_strRoot, m_pInfo->IsExtendedPsd(), m_pInfo.get(),
                                       m_pEntries.get(), *m_pPlayer);
    m_pPsd->Load();
    // Comes after the read, so a throw from it leaves the mode nonzero.
    m_nMode = 0;
  }
  // Made even when the machine exists, so SetPlayBackMode can switch over without another load.
  if ((parts & LoadSequential) && m_pPlayer)
    m_pContMode = std::make_unique<CContMode>(m_strRoot, *m_pPlayer);
}

// Also null while no player is loaded, because dynamic_cast passes a null pointer through.
CDgvFGraph* CVcdCtrl::Graph() const {
  return m_bUseFilterGraph ? dynamic_cast<CDgvFGraph*>(m_pPlayer.get()) : nullptr;
}

void* CVcdCtrl::GetGraphEventHandle() {
  CDgvFGraph* graph = Graph();
  return graph ? graph->GetGraphEventHandle() : nullptr;
}

int CVcdCtrl::CreateFxPane(HWND parent) { return Graph() ? Graph()->CreateFxPane(parent) : 0; }
int CVcdCtrl::DestroyFxPane() { return Graph() ? Graph()->DestroyFxPane() : 0; }
int CVcdCtrl::GetEffectMode() { return Graph() ? Graph()->GetEffectMode() : -1; }

long CVcdCtrl::AMPlay() { return Graph() ? Graph()->AMPlay() : -1; }
long CVcdCtrl::AMStop() { return Graph() ? Graph()->AMStop() : -1; }
long CVcdCtrl::AMPause() { return Graph() ? Graph()->AMPause() : -1; }
int CVcdCtrl::GetAuSel() { return Graph() ? Graph()->GetAuSel() : 2; }

CString CVcdCtrl::GetAlbumId() { return m_pInfo ? m_pInfo->GetAlbumId() : CString(); }
int CVcdCtrl::CanUsePbc() { return m_pPsd != nullptr; }
unsigned CVcdCtrl::GetPlayBackMode() { return m_nMode; }

// Returns the mode before the call even when the change is refused. Mode 0 is refused without a
// machine; GetPlayBackMode tells what is in force.
unsigned CVcdCtrl::SetPlayBackMode(unsigned mode) {
  const unsigned previous = m_nMode;
  if (mode != 0 || m_pPsd) m_nMode = mode;
  return previous;
}

// Outside play-back control the clocks stand still, as the elapsed time is not passed on.
int CVcdCtrl::ClockDown(unsigned long elapsed) { return Pbc() ? m_pPsd->ClockDown(elapsed) : 0; }
unsigned long CVcdCtrl::GetWaitTimeClock() { return Pbc() ? m_pPsd->GetWaitTimeClock() : 0; }

void CVcdCtrl::InitCurrentList() {
  if (Pbc()) m_pPsd->InitCurrentList();
}

void CVcdCtrl::AutoPauseOccured(int flag) {
  if (Pbc()) m_pPsd->AutoPauseOccured(flag);
}

CPlayItem* CVcdCtrl::SelectByListId(WORD id) {
  return Pbc() ? m_pPsd->SelectByListId(id) : nullptr;
}

// The navigator owns the returned item, so the caller must not delete it or keep it across a Load.
// The point matters only to play-back control.
CPlayItem* CVcdCtrl::GetNextPlayItem(unsigned code, const POINT* point) {
  if (Pbc()) return m_pPsd->GetNextPlayItem(code, point);
  return m_pContMode ? m_pContMode->GetNextPlayItem(code) : nullptr;
}

int CVcdCtrl::CanTransit(unsigned code) {
  if (Pbc()) return m_pPsd->CanTransit(code);
  return m_pContMode ? m_pContMode->CanTransit(code) : 0;
}

int CVcdCtrl::IsOnHotSpot(const POINT& point) { return Pbc() ? m_pPsd->IsOnHotSpot(&point) : 0; }
CDgvCtrl* CVcdCtrl::GetDgvCtrl() { return m_pPlayer.get(); }
// This and the two track lookups below test for the machine itself rather than Pbc(), so they
// answer from the lists whichever mode is selected.
int CVcdCtrl::ExistListId(unsigned long id) {
  return m_pPsd ? m_pPsd->ExistListId(static_cast<unsigned>(id)) : 0;
}
unsigned long CVcdCtrl::GetListIdByTrack(WORD track) {
  return m_pPsd ? m_pPsd->GetListIdByTrack(track) : 0;
}

// Moves the machine's current list but does not change the mode.
CPlayItem* CVcdCtrl::SelectByTrack(WORD track) {
  return m_pPsd ? m_pPsd->SelectByTrack(track) : nullptr;
}

// The current list must not be null, which GetStatusString checks first. The link is printed as a
// byte offset: 0x12 gives 00090. With quiet set, an absent link yields no line at all.
CString CVcdCtrl::MakeOffsetString(unsigned code, const char* label, int quiet) {
  const WORD link = m_pPsd->GetCurrentList()->GetLinkOffset(code, POINT{});
  if (link < kNoLink)
    return CString::Formatted("%s = %05lX\r\n", label, static_cast<unsigned long>(link) * 8);
  return quiet ? CString() : CString::Formatted("%s = -----\r\n", label);
}

CString CVcdCtrl::GetStatusString() {
  // Without play-back control the text is empty.
  if (!Pbc()) return {};
  CString text;
  CPsdList* list = m_pPsd->GetCurrentList();
  if (!list) {
    text += "No Current List\r\n";
  } else {
    text += list->IsPlayList() ? "[P] " : "[S] ";
    text += CString::Formatted("%5u offset = %05lX %s \r\n", unsigned(list->GetListId()),
                               static_cast<unsigned long>(list->GetOffset()),
                               list->IsRejected() ? "Rejected" : "");
    static const struct {
      unsigned code;
      const char* label;
    } kLinks[] = {{2, "NEXT"}, {1, "PREV"}, {3, "RETN"}, {4, "DEF "}, {5, "TOUT"}};
    for (const auto& l : kLinks) text += MakeOffsetString(l.code, l.label, 0);
    // Numeric selections have codes 101 to 199. They are asked for quietly so that only existing
    // ones show, while the five named links print dashes when absent.
    for (unsigned n = 1; n <= 99; ++n)
      text += MakeOffsetString(100 + n, CString::Formatted("[%02u]", n), 1);
    // Times are held in milliseconds and printed as whole seconds, rounded down: 2500 shows as 2.
    // The infinite marker is tested first, or it would print as a huge number.
    auto time_line = [&](const char* name, DWORD ms) {
      text += ms == kInfiniteTime
                  ? CString::Formatted("%s = INFINITY\r\n", name)
                  : CString::Formatted("%s = %lu\r\n", name, static_cast<unsigned long>(ms / 1000));
    };
    time_line("WaitTime", list->GetWaitTime());
    time_line("AutoPauseTime", list->GetAutoPauseTime());
    // Printed in sectors, unlike the two times above.
    text += CString::Formatted("PlayingTime = %ld\r\n",
                               static_cast<long>(list->GetPlayingTimeInSectors()));
    const DWORD loops = list->GetLoopCount();
    text += loops == kInfiniteTime
                ? CString("LoopCount = INFINITY; ")
                : CString::Formatted("LoopCount = %lu; ", static_cast<unsigned long>(loops));
    text += list->IsJumpImmediate() ? "Allow" : "Wait";
    text += "\r\n";
  }
  // The item is null during a wait, for example, because GetNextPlayItem clears it; the line is
  // then left out.
  if (CPlayItem* item = m_pPsd->GetCurrentPlayItem())
    text += CString::Formatted("\r\nPlayItem = %s (%lu - %lu)\r\n", item->GetFilePath().c_str(),
                               static_cast<unsigned long>(item->GetFromTimeInMilliSec()),
                               static_cast<unsigned long>(item->GetToTimeInMilliSec()));
  return text;
}
