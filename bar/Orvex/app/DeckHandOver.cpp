// The hand-over of what the bar plays to the MD player for a recording: a package of the
// catalogue travels on the MD player's command line; anything else as a block on the
// clipboard, handed over by a worker once the MD player is ready.
#include "DeckLink.h"
#include "OrvexDlg.h"
#include "orvex/OrvexNames.h"
#include "platform/ui.h"

using namespace orvex;

LRESULT COrvexDlg::OnRecAllTrackPost(WPARAM, LPARAM l) {
  HandOverToDeckPlayer(FALSE, l != 0);
  return 0;
}

LRESULT COrvexDlg::OnRecOneTrackPost(WPARAM, LPARAM l) {
  HandOverToDeckPlayer(TRUE, l != 0);
  return 0;
}

void COrvexDlg::HandOverToDeckPlayer(BOOL oneTrack, BOOL reload) {
  if (IsRecording()) return;
  if (reload) ReloadDrive(m_strCdromDrive);
  if (!m_queue.GetCurrentItem()) return;
  SetNormalPlayMode();
  // The item the user is on: the stop below starts the queue again from its first item.
  const int current = m_queue.GetCurrent();
  Stop();
  m_playModeIcon.SetRecordDisplay(1);
  m_pNotifier->SetRecordFlag(1);
  m_engine.SetRecordMode(1);
  CDeckLink& deck = *m_pDeckLink;
  deck.m_bOneTrack = oneTrack ? 1 : 0;
  if (oneTrack) deck.m_nOneTrackIndex = current;
  PostToSearchWindow(WM_CLOSE, 0, 0);
  PostToPlaylistWindow(WM_CLOSE, 0, 0);
  if (m_queue.GetPackageId() >= 1) {
    CString args;
    args.Format("/Package:%d /Order:%d", m_queue.GetPackageId(), oneTrack ? current + 1 : 0);
    deck.StartDeckPlayer(args);
    return;
  }
  // The block is made here, on the window's thread; the worker only waits and writes it.
  const CPackageListBlock block = MakeDeckBlock(m_queue, oneTrack, deck.m_nOneTrackIndex);
  const bool windowKnown = deck.GetDeckPlayerWindow() != nullptr;
  if (!windowKnown) deck.StartDeckPlayer("");
  if (HANDLE worker = deck.StartHandOverWorker(block, windowKnown)) CloseHandle(worker);
}

int COrvexDlg::PassQueueToDeckPlayer() {
  if (m_queue.GetCount() == 0) return 0;
  return WriteDeckBlock(
      MakeDeckBlock(m_queue, m_pDeckLink->m_bOneTrack != 0, m_pDeckLink->m_nOneTrackIndex));
}

void COrvexDlg::OnAddPackageToDubbingList() {
  CString args;
  args.Format("/Package:%d /Order:0", m_queue.GetPackageId());
  m_pDeckLink->StartDeckPlayer(args);
}

void COrvexDlg::OnAddContentToDubbingList() {
  CString args;
  args.Format("/Package:%d /Order:%d", m_queue.GetPackageId(), m_queue.GetCurrent() + 1);
  m_pDeckLink->StartDeckPlayer(args);
}
