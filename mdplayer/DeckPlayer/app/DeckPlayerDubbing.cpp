// The window's side of a dubbing run: the deck records each queued content while the bar
// plays it (the controller's synchronised-recording steps), then the contents' titles are
// written to the recorded tracks.
#include <algorithm>
#include "DeckPlayerDlg.h"

#include "mdplayer/deck/DeckController.h"

namespace deckplayer {

// Sends step 1 and returns; the rest of the run is driven by OnUnitSyncRec, where each answer from
// the unit starts the next step.
void CRIDezareDlg::StartDubbing() {
  int entries = 0;
  if (m_nMode != kModeDubbingList || !m_pController || !m_dubbingList.GetTrackCount(&entries) ||
      entries < 1)
    return;
  long player = 0, disc = 0, track = 0;
  m_dubbingList.GetTrackForm3(0, &player, &disc, &track);
  m_nDubPlayer = static_cast<int>(player);
  m_pController->StartSync1(m_nDubPlayer);
}

// Whether the bar has stopped: the run then ends at the deck's stop.
bool CRIDezareDlg::BarStopped() {
  // More than a test: when the bar has stopped, step 8 is started here, so a caller that gets true
  // must start no step of its own.
  if (!m_pController->IsBarReleased()) return false;
  m_nMode = kModeStoppingDubbing;
  UpdateControls();
  m_pController->StartSync8();
  return true;
}

// The bar plays entry m_nDubIndex (its package and order, from its player).
void CRIDezareDlg::RecordEntry() {
  if (BarStopped()) return;
  long packageId = 0, order = 0, player = 0, disc = 0, track = 0;
  m_dubbingList.GetTrackPackageId(m_nDubIndex, &packageId);
  m_dubbingList.GetTrackOrder(m_nDubIndex, &order);
  m_dubbingList.GetTrackForm3(m_nDubIndex, &player, &disc, &track);
  m_nDubPlayer = static_cast<int>(player);
  m_pController->StartSync6(packageId, static_cast<short>(order), m_nDubPlayer);
}

// Starts at most one title write per call and returns; the answer (step 13 or 14) calls it again.
// The position between calls is kept in m_nTitleIndex and m_bAsciiTitlesDone.
void CRIDezareDlg::WriteTitles(bool lastFailed) {
  if (lastFailed) {
    m_message.ContentNameStopped();
    FinishDubbing();
    return;
  }
  // A run cut short has fewer tracks than entries. With 5 tracks before, 3 entries and 2 recorded,
  // the limit is 2 and tracks 6 and 7 get titles.
  const int limit = std::min(m_nRunRecorded, m_nRunEntries);
  // The first title set is left out just when the second is written and copying to the first is
  // off.
  if (!m_bAsciiTitlesDone && (m_bCopyTextSector1 || !m_bSector4)) {
    if (m_nTitleIndex < limit) {
      std::string title;
      m_dubbingList.GetTrackDiscTitle(m_nTitleIndex, &title);
      m_pController->StartSyncWriteTrackTitle0(m_nDubBase + 1 + m_nTitleIndex++, title);
      return;
    }
    m_nTitleIndex = 0;
  }
  // Without this flag the next call, with the index at 1, would take up the first set again.
  m_bAsciiTitlesDone = true;
  if (m_bSector4 && m_nTitleIndex < limit) {
    std::string title;
    m_dubbingList.GetTrackWideTitle(m_nTitleIndex, &title);
    m_pController->StartSyncWriteTrackTitle2(m_nDubBase + 1 + m_nTitleIndex++, title);
    return;
  }
  FinishDubbing();
}

void CRIDezareDlg::FinishDubbing() { m_pController->StartSync2(m_nDubPlayer); }

// The steps run 1, 3, then 6, 4, 7, 5 for each entry, then 8, the title writes and 2. A case
// handles the answer to the step of its number and starts the following one.
LRESULT CRIDezareDlg::OnUnitSyncRec(WPARAM step, LPARAM result) {
  if (!m_pController) return 0;
  CMDDiscModel* model = m_pController->Model();
  int count = 0;
  switch (step) {
    case 1:
      if (model) model->GetTrackCount(count);
      m_nDubBase = count;
      m_dubbingList.GetTrackCount(&m_nRunEntries);
      if (m_nRunEntries < 1) break;
      m_nDubIndex = 0;
      m_nDubPlayer = 0;
      m_nMode = kModeDubbing;
      UpdateControls();
      m_pController->StartSync3();
      break;
    case 3: RecordEntry(); break;
    case 6:
      if (BarStopped()) break;
      // The source is connected when the unit hears a signal (the built-in unit: always).
      if (!m_bInternalMd && m_pController->Unit()->PeekNoInputSignal() != 0) {
        m_message.NoDigitalSource();
        m_nMode = kModeStoppingDubbing;
        m_pController->StartSync8();
        break;
      }
      m_pController->StartSync4();
      break;
    case 4:
      if (!BarStopped()) m_pController->StartSync7();
      break;
    case 7:
      if (!BarStopped()) m_pController->StartSync5();
      break;
    case 5:
      // With 3 entries the index goes 0, 1, 2; reaching 3 ends the recording.
      if (++m_nDubIndex >= m_nRunEntries) {
        m_nMode = kModeStoppingDubbing;
        UpdateControls();
        m_pController->StartSync8();
      } else {
        RecordEntry();
      }
      break;
    case 8:
      if (model) model->GetTrackCount(count);
      // Tracks now less those counted at step 1: 8 after 5 means 3 recorded.
      m_nRunRecorded = count - m_nDubBase;
      m_nTitleIndex = 0;
      m_bAsciiTitlesDone = false;
      WriteTitles(false);
      break;
    case 13:
    case 14: WriteTitles(result == 2); break;
    case 2:
      m_dubbingList.RemoveAllTracks();
      // CanEditTitle and MoveByDrag measure from this index, so a value left from the run would
      // shift their limits.
      m_nDubIndex = 0;
      m_nMode = kModeReady;
      SwitchTitleSetForDubbing(false);
      FillTrackList();
      UpdateControls();
      break;
    case 10:
      EndDubbing();
      m_message.RecModeInDubbing();
      break;
    case 11:
      EndDubbing();
      m_message.InputModeInDubbing();
      break;
    default: break;
  }
  return 0;
}

}  // namespace deckplayer
