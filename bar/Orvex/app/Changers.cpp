// The bar's CD changers: the events of the changer driver as the window receives them,
// the loading of a changer disc into the queue, the first step of playing a disc (from a
// drive command of another program or from the Select External Player dialog), the
// readiness check and the registration of a changer disc in the peripheral catalogue.
#include <algorithm>
#include <vector>

#include "Loaders.h"
#include "OrvexDlg.h"
#include "OrvexText.h"
#include "Pump.h"
#include "SelectPlayerDlg.h"
#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "lookup/NetLookup.h"
#include "orvex/OrvexNames.h"
#include "outside/DiscStamp.h"
#include "outside/disc_key.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

using namespace orvex;

namespace {

constexpr UINT kStringNotAvailable = 317, kStringReadingDisc = 329, kStringChangingDisc = 330,
               kStringDiscTitle = 334, kStringTrackTitle = 335, kStringNoChanger = 519,
               kStringNoDiscInTray = 520, kStringCannotConnect = 529, kStringNotTurnedOn = 549,
               kStringLidOpen = 550;

// How often one track's time is asked again when the changer answers for another track.
constexpr int kTrackTimeTries = 10;

CString Number(long n) { return CString::Formatted("%ld", n); }

// Besides the message boxes, RegisterChangerMedium stores this text as the unit's subtype, so
// another spelling would no longer match the rows already in the catalogue.
CString ChangerName(int changer) { return CString::Formatted("CD%d", changer); }

void Box(HWND owner, const CString& text, UINT icon = MB_ICONEXCLAMATION) {
  ::MessageBox(owner, text, kProgramName, MB_OK | icon);
}

// The ready answer after a Play: 400 waits of 100 ms pumping messages, ended early by an
// empty slot (changer state 3). A stop sets the event without the answer: no answer.
bool WaitReady(COrvexDlg& d) {
  HANDLE ready = d.m_hEvents[kEventReady];
  for (int i = 0; i < 400; ++i) {
    // Looked at in each round, because the handler of an empty tray runs inside PumpWaitMessages
    // below and changes the state while this loop is going on.
    if (d.m_nChangerState == 3) return false;
    if (WaitForSingleObject(ready, 100) == WAIT_OBJECT_0)
      return d.m_bReadyAnswer && d.m_nChangerState != 3;
    // The ready event is set by OnChangerControl, which runs as a message of this window. Without
    // pumping, the event could not be set while this loop waits. The 40 seconds of waits grow by
    // whatever time the handlers take.
    PumpWaitMessages(1);
  }
  return false;
}

}  // namespace

// ---- Waiting for an answer -----------------------------------------------------------------

int COrvexDlg::RequestChangerAnswer(ChangerAnswer answer, BOOL* flag, int slices,
                                    const std::function<int()>& request) {
  // Event and flag are cleared before the request goes out, so that a late answer to an earlier
  // request is not taken for this one and a quick answer is not wiped out. The result is the
  // request's own negative error, 1 for an answer, or 0 when the time runs out or the event was
  // set without the flag.
  HANDLE event = m_hEvents[static_cast<size_t>(answer)];
  ResetEvent(event);
  if (flag) *flag = FALSE;
  const int sent = request();
  if (sent < 0) return sent;
  const bool set = WaitPumping(event, slices);
  return set && (!flag || *flag) ? 1 : 0;
}

// ---- Events --------------------------------------------------------------------------------

LRESULT COrvexDlg::OnChangerControl(WPARAM w, LPARAM l) {
  TransportState& t = Transport();
  // The word packs the code in bits 0 to 15, the changer in bits 16 to 23 and a flag in bit 24.
  // For example, 0x00022060 is code 0x2060 from changer 2 with flag 0.
  const unsigned code = static_cast<unsigned>(w & 0xFFFF);
  const int changer = static_cast<int>((w >> 16) & 0xFF);
  const BYTE flag = (w >> 24) & 1;
  const DWORD value = static_cast<DWORD>(l);
  // This code and 0x2010 are handled ahead of the changer checks, so they count even when no
  // changer has been chosen yet.
  if (code == 0xC004) {
    m_engine.Stop(1);
    m_changerLink.CloseCom();
    return 0;
  }
  if (code == 0x2010) {
    m_modelRecord.SetValue(value, flag);
    SetEvent(m_hEvents[kEventModel]);
    return 0;
  }
  if (m_nChanger < 1 || m_nChanger > 3) return 0;
  // Events of a changer other than the one in use must not touch the state or wake a wait, as the
  // records, flags and events are shared by all three.
  if (changer != m_nChanger) {
    // The MD editor's requests to a changer go to the relay.
    if (changer >= 0xF1 && changer <= 0xF3) m_pStateCtl->Dispatch(static_cast<unsigned>(w), value);
    return 0;
  }
  // While recording, the MD side hears of the changer in use first.
  if (IsRecording()) m_pStateCtl->Dispatch(static_cast<unsigned>(w), value);
  switch (code) {
    case 0x0201:
      t.changerTrackEvent2 = FALSE;
      // Playing makes sense only with an item in the queue. Then both waits are released with
      // their answer flags set; with an empty queue the bar goes back to idle and no event is set.
      if (m_queue.GetCurrentItem()) {
        m_nChangerState = 2;
        m_bPlayingAnswer = TRUE;
        m_bReadyAnswer = TRUE;
        SetEvent(m_hEvents[kEventReady]);
        SetEvent(m_hEvents[kEventPlaying]);
      } else {
        ResetToIdle();
      }
      break;
    case 0x0202:
      t.changerTrackEvent2 = TRUE;
      t.changerTrackEvent = FALSE;
      SetEvent(m_hEvents[kEventPause]);
      break;
    case 0x0203: SetEvent(m_hEvents[kEventStop]); break;
    case 0x0241: m_engine.Stop(1); break;
    case 0x2020:
      // Record first, then flag, then event: whoever waits reads the record as soon as it wakes.
      // The disc data below keep the same order.
      m_statusRecord.SetValue(value, 0);
      m_bStatusAnswer = TRUE;
      SetEvent(m_hEvents[kEventStatus]);
      break;
    case 0x2021:
      m_discDataRecord.SetValue(value, 0);
      m_bDiscDataAnswer = TRUE;
      SetEvent(m_hEvents[kEventDiscData]);
      break;
    case 0x2040:
    case 0x2048:
    case 0x204A: {
      const char* failed = code == 0x2040   ? "cannot get disc memo"
                           : code == 0x2048 ? "cannot get disc text"
                                            : "cannot get track text";
      // The request handed over m_textRecord, which holds the text by now. A value of 0 still
      // counts as an answer: the failure words become the text, and loading goes on with them
      // instead of aborting.
      m_strAnswerText =
          value ? CString::Formatted("%s", m_textRecord.text.c_str()) : CString(failed);
      BOOL& answered = code == 0x2040   ? m_bMemoAnswer
                       : code == 0x2048 ? m_bDiscTextAnswer
                                        : m_bTrackTextAnswer;
      answered = TRUE;
      SetEvent(m_hEvents[code == 0x2040   ? kEventMemo
                         : code == 0x2048 ? kEventDiscText
                                          : kEventTrackText]);
      break;
    }
    case 0x2050:
      if (value) m_nChangerTrack = static_cast<int>((value >> 16) & 0xFF);
      break;
    case 0x2051:
      m_dwPositionWord = value;
      // The bytes are rearranged as for a track time under 0x2062, with the low byte, the track's
      // place, left at 0.
      if (m_engine.IsChanger())
        m_engine.SetChangerPosition((value & 0xFF) << 16 | ((value >> 8) & 0xFF) << 8);
      break;
    case 0x2060:
      // With no value there is nothing to load; state 3 also ends a WaitReady that is still
      // running.
      if (!value) {
        ResetToIdle();
        EndWaitCursor();
        m_nChangerState = 3;
        m_changerLink.Stop(m_nChanger, 1);
      } else {
        // The loader sends further requests and pumps messages while it waits, so this handler is
        // entered again, for the answers, before this call returns.
        RetrieveChangerDiscData(changer);
      }
      break;
    case 0x2062:
      if (value) {
        const DWORD track = (value >> 16) & 0xFF;
        // The value holds the track in bits 16 to 23, minutes in bits 8 to 15 and seconds in bits
        // 0 to 7. The entry keeps seconds, minutes, track from the top down: track 5 of 3:30
        // arrives as 0x05031E and is stored as 0x1E0305. The range check keeps a stray number from
        // being used as an index.
        if (track >= 1 && track <= 99)
          m_trackTimes[track] = (value & 0xFF) << 16 | ((value >> 8) & 0xFF) << 8 | track;
        m_bTrackTimeAnswer = TRUE;
      }
      // Set even for a value of 0, but then without the flag, so the loader gives up at once
      // instead of waiting out its time.
      SetEvent(m_hEvents[kEventTrackTime]);
      break;
    case 0x2080: {
      // The position timer rests while the message box is open and is started again after it.
      KillTimer(kPositionTimer);
      if (m_nChangerState == 1) EnableControls(TRUE);
      m_changerLink.Stop(m_nChanger, 1);
      EndWaitCursor();
      ResetToIdle();
      // The state is set before the box: a wait for the changer ends at its next look.
      m_nChangerState = 3;
      // The events are set without their answer flags, so a wait for ready wakes and still reports
      // failure.
      SetEvent(m_hEvents[kEventAbort]);
      SetEvent(m_hEvents[kEventReady]);
      SetEvent(m_hEvents[kEventPlaying]);
      Box(m_hWnd, FormatText(kStringNoDiscInTray, Number(m_nChanger), Number(m_nChangerDisc)));
      RestartTimer();
      break;
    }
    case 0x2081: {
      CString name;
      // A changer that says it is open or stopped is not changing a disc. If its status cannot be
      // read, the change is assumed.
      if (m_changerLink.GetStatName(m_nChanger, name) >= 0 && (name == "open" || name == "stop"))
        break;
      m_nChangerState = 1;
      BeginWaitCursor();
      m_bBusy = TRUE;
      EnableControls(FALSE);
      m_titleDisplay.SetTitle(LoadText(kStringChangingDisc));
      m_titleDisplay.Redraw();
      break;
    }
    case 0x2083:
      t.changerTrackEvent = TRUE;
      if (m_engine.IsChanger()) m_engine.Stop(0);
      break;
    case 0x8201:
      m_bBusy = FALSE;
      // A paused bar becomes a playing one here; a stopped bar keeps its state.
      if (PlayState() == kStatePlaying || PlayState() == kStatePaused) SetPlayState(kStatePlaying);
      t.freezeTime = FALSE;
      break;
    case 0xA081: {
      CString name;
      if (m_changerLink.GetStatName(m_nChanger, name) >= 0 && m_nChangerState == 4) break;
      t.changerTrackEvent2 = FALSE;
      EndWaitCursor();
      // State 3 must survive: turning it into 2 would make an empty tray look ready to WaitReady.
      if (m_nChangerState == 3) break;
      m_nChangerState = 2;
      RestartTimer();
      bool tocSent = false;
      // Set by the two methods that start a disc, so the table of contents is requested once for
      // each start. If the request fails, the mark stays and the next 0xA081 tries again.
      if (m_bChangerTocPending) {
        const int r = m_changerLink.TocReq(m_nChanger, &m_tocRecord);
        if (r >= 0) {
          m_bChangerTocPending = FALSE;
          tocSent = true;
        } else {
          ReportChangerError(r);
        }
      }
      // With a request under way the controls stay off and the bar stays busy, because its answer,
      // 0x2060, starts the loader.
      if (!tocSent) {
        EnableControls(TRUE);
        m_bBusy = FALSE;
      }
      if (CPlayItem* item = m_queue.GetCurrentItem()) {
        m_timeDisplay.SetLength(item->m_dwLength);
        m_titleDisplay.SetTitle(m_queue.GetTitle());
      }
      // This releases WaitReady, so PlayChangerDisc can return 1 before the disc's tracks are in
      // the queue.
      m_bReadyAnswer = TRUE;
      SetEvent(m_hEvents[kEventReady]);
      break;
    }
    default: break;
  }
  return 0;
}

// ---- Loading a changer disc ----------------------------------------------------------------

void COrvexDlg::RetrieveChangerDiscData(int changer) {
  // The requests below pump messages while the queue is half built, so the window is disabled and
  // marked busy to keep the user from interfering. Each way out has to undo the busy mark, the
  // disabled window and the wait cursor.
  m_bBusy = TRUE;
  EnableWindow(FALSE);
  m_titleDisplay.SetTitle(LoadText(kStringReadingDisc));
  m_titleDisplay.Redraw();
  ShowJacket(m_strDiscJacket);
  BeginWaitCursor();
  m_titleDisplay.ClearTracks();
  m_queue.Clear();

  // Used wherever the changer fails to answer. It also stops the changer and returns the bar to
  // idle, since the old queue is already gone.
  auto abort = [&] {
    m_changerLink.Stop(changer, 1);
    m_bBusy = FALSE;
    ResetToIdle();
    EndWaitCursor();
    EnableControls(TRUE);
    EnableWindow(TRUE);
  };
  // A request that fails is reported; an answer that does not count ends without a word.
  auto ask = [&](ChangerAnswer answer, BOOL* flag, const std::function<int()>& request) {
    const int r = RequestChangerAnswer(answer, flag, 100, request);
    if (r < 0) ReportChangerError(r);
    return r;
  };

  // The record read as a string: a zero byte zeroes every byte behind it.
  discstamp::TocRecord record{};
  for (size_t i = 0; i < record.size() && m_tocRecord.bytes[i]; ++i)
    record[i] = m_tocRecord.bytes[i];
  // Byte 1 is used as the number of tracks, and all loops below run from 1 to it. A record that
  // starts with a zero byte gives 0 tracks.
  const int tracks = record[1];

  // An entry left from the previous disc would carry the right track number in its low byte and
  // pass the check below with the wrong time.
  std::fill(m_trackTimes.begin(), m_trackTimes.end(), 0);
  for (int track = 1; track <= tracks; ++track) {
    int tries = 0;
    for (;;) {
      const int r = ask(kEventTrackTime, &m_bTrackTimeAnswer,
                        [&] { return m_changerLink.TrackTimeReq(changer, track); });
      // State 3 makes a WaitReady that is still running further up the call chain end as well. A
      // mere lack of an answer, 0, aborts without setting it.
      if (r < 0) m_nChangerState = 3;
      if (r <= 0) return abort();
      // The low byte tells which track the entry is for. It is still 0 when the answer went to
      // another track's entry, and then the same track is asked for again; the tenth such miss
      // aborts.
      if ((m_trackTimes[static_cast<size_t>(track)] & 0xFF) == static_cast<DWORD>(track)) break;
      // The changer answered for another track: ask again, a few times at most.
      if (++tries >= kTrackTimeTries) return abort();
    }
  }

  std::vector<discstamp::TrackTime> times;
  for (int track = 1; track <= tracks; ++track) {
    const DWORD entry = m_trackTimes[static_cast<size_t>(track)];
    // Minutes go first, then seconds: the entry 0x1E0305 becomes {3, 30}.
    times.push_back({static_cast<uint8_t>(entry >> 8), static_cast<uint8_t>(entry >> 16)});
  }
  // The key comes from the table of contents and the track times alone, so it does not depend on
  // the changer or tray the disc sits in. The catalogue search, the lookup and the new items all
  // use it.
  const CString keyText = discstamp::key_text(discstamp::toc_key_bytes(record, times));

  IAVDBRoot* root = GetCatalogRoot();
  if (!root) {
    EndWaitCursor();
    EnableWindow(TRUE);
    m_bBusy = FALSE;
    return;
  }
  BOOL loaded = FALSE;
  IAVDBShortcut* shortcut = nullptr;
  if (SUCCEEDED(root->CreateShortcut(&shortcut)) && shortcut) {
    unsigned char text[33] = {};
    // At most 32 characters go into the 33 zeroed bytes, so the text stays terminated however long
    // the key is.
    std::copy_n(keyText.c_str(), std::min<size_t>(keyText.size(), 32), text);
    CDiscStamp stamp;
    stamp.SetMediaKey(text);
    LONG packageId = -1;
    // The call's success is not enough: the id starts at -1, and only 0 or more means that a
    // package was found.
    if (SUCCEEDED(shortcut->FindPackageByDrive(&stamp, &packageId)) && packageId >= 0) {
      // A known disc must be entered in the peripheral catalogue before its package is used; if
      // that fails, loading ends here with the queue still empty.
      if (!RegisterChangerMedium(changer, m_nChangerDisc, keyText)) {
        shortcut->Release();
        EndWaitCursor();
        EnableWindow(TRUE);
        m_bBusy = FALSE;
        return;
      }
      // If the package does not fill the queue, loaded stays false and the disc is read from the
      // changer as if it were unknown.
      loaded = FillQueueFromPackage(root, shortcut, packageId);
      if (loaded) {
        // The package's tracks are played from this changer.
        for (int i = 0; i < m_queue.GetCount(); ++i) {
          CPlayItem* item = m_queue.GetItem(i);
          // A package may hold other kinds of items, which keep their own path and device.
          if (item->m_nKind != kKindCdAudio) continue;
          item->m_strPath = CString::Formatted("CD%1d", changer);
          item->m_strDevice = "changer";
          item->m_nDisc = m_nChangerDisc;
          item->m_nChanger = changer;
        }
      }
    }
    shortcut->Release();
  }

  if (!loaded) {
    if (ask(kEventDiscData, &m_bDiscDataAnswer,
            [&] { return m_changerLink.DiscDataReq(changer); }) <= 0)
      return abort();
    m_queue.m_bAlbumValid = FALSE;
    const DWORD flags = m_discDataRecord.GetValue();
    // The flags choose where the names come from. 0x10 or 0x20 gives the title from the disc text,
    // otherwise 0x01 gives it from the memo, otherwise it is looked up or made up. Track names are
    // read only with 0x20: flags of 0x10 give a title from the disc but tracks named "CD audio
    // Track 1" and so on.
    if (flags & 0x30) {
      if (ask(kEventDiscText, &m_bDiscTextAnswer,
              [&] { return m_changerLink.TextReq(changer, &m_textRecord, 1, 0); }) <= 0)
        return abort();
      m_queue.SetTitle(m_strAnswerText, 1);
      // Emptied after each use, so that one answer's text cannot turn up as the next name.
      m_strAnswerText.Empty();
    } else if (flags & 0x01) {
      if (ask(kEventMemo, &m_bMemoAnswer,
              [&] { return m_changerLink.MemoReq(changer, &m_textRecord, 1, 0); }) <= 0)
        return abort();
      CString memo = m_strAnswerText;
      memo.TrimRight();
      m_queue.SetTitle(memo, 1);
      m_strAnswerText.Empty();
    } else {
      DWORD direct = 0;
      CRegistryKey lookup(kZentaroMaker, kZentaroFamily, "ISearch");
      // The internet lookup by the disc key runs only if the user's settings hold a value other
      // than 0. Without it, the title is built from the changer, the disc's index and the track
      // count.
      if (lookup.ReadDword("DirectSearchVESMIRA", direct) && direct) {
        CCDData data = GetInternetDataDirect(m_hWnd, keyText, "", "", 2, "", "");
        if (data.m_status == 0) {
          m_queue.SetTitle(data.m_album.m_albumTitle, 0);
          m_queue.m_album = data.m_album;
          m_queue.m_bAlbumValid = TRUE;
        } else {
          m_queue.SetTitle("", 0);
        }
      } else {
        CString title = LoadText(kStringDiscTitle);
        // Each placeholder is replaced as plain text: changer 2, index 7 and 12 tracks give "CD2
        // DISC7:12 track(s)".
        title.Replace("%1d", Number(changer));
        title.Replace("%u", Number(static_cast<long>(m_tocRecord.index)));
        title.Replace("%d", Number(tracks));
        m_queue.SetTitle(title, 0);
      }
    }
    for (int i = 1; i <= tracks; ++i) {
      CString name;
      if (flags & 0x20) {
        if (ask(kEventTrackText, &m_bTrackTextAnswer,
                [&] { return m_changerLink.TextReq(changer, &m_textRecord, 2, i); }) <= 0)
          return abort();
        name = m_strAnswerText;
        m_strAnswerText.Empty();
      } else if (m_queue.m_bAlbumValid && i < CAlbumData::kSongs) {
        name = m_queue.m_album.m_songs[1][i];
      } else {
        name = LoadText(kStringTrackTitle);
        name.Replace("%d", Number(i));
      }
      m_queue.m_strJacket = m_strPackageJacket;
      const DWORD entry = m_trackTimes[static_cast<size_t>(i)];
      auto* item = new CPlayItem(name, kKindCdAudio, CString::Formatted("CD%1d", changer), i, 0,
                                 entry, entry, keyText, "0x0,16,44100");
      item->m_strDevice = "changer";
      item->m_nDisc = m_nChangerDisc;
      item->m_nChanger = changer;
      // The display takes whole seconds: the entry 0x1E0305 gives 3 * 60 + 30 = 210.
      m_titleDisplay.AddTrack(
          static_cast<int>(((entry >> 8) & 0xFF) * 60 + ((entry >> 16) & 0xFF)));
      m_queue.Add(item);
    }
    // Reached only for a disc that did not come from the catalogue, so a known package is not
    // registered a second time.
    if (m_bAutoRegMusicCD == 1) RegisterDiscPackage(0);
  }

  m_bChangerTocPending = FALSE;
  const int count = m_queue.GetCount();
  // The track counts from 1 and the queue from 0. Track 5 of a disc with 3 tracks is held to index
  // 2, and an empty queue gives 0.
  m_queue.SetCurrent(std::clamp(m_nChangerTrack - 1, 0, std::max(count - 1, 0)));
  m_titleDisplay.SetTitle(m_queue.GetTitle());
  m_timeDisplay.SetPackageTotal(m_queue.GetTotalSeconds());
  m_bBusy = FALSE;
  SetPlayState(kStateStopped);
  Play(0);
  EndWaitCursor();
  EnableWindow(TRUE);
}

// ---- Starting a changer disc ---------------------------------------------------------------

int COrvexDlg::CheckChangerReady() {
  // Reads the record of the last status answer, so a StatusReq must have been answered first. Bit
  // 28 means switched off, and bits 24 to 27 all set mean an open lid. Power is tested first:
  // 0x1F000000 reports the power, 0x0F000000 the lid.
  const DWORD status = m_statusRecord.GetValue();
  if (status & (1u << 28)) {
    Box(m_hWnd, LoadText(kStringNotTurnedOn));
    m_changerLink.Stop(0, 1);
    return 0;
  }
  if (((status >> 24) & 15) == 15) {
    Box(m_hWnd, LoadText(kStringLidOpen));
    m_changerLink.Stop(0, 1);
    return 0;
  }
  return 1;
}

// Returns 1 once the changer reports ready and 0 after telling the user of a failure. The tracks
// themselves are loaded from the changer's events, and RetrieveChangerDiscData enables the window
// again when it is done.
int COrvexDlg::PlayChangerDisc(int changer, int disc, int track) {
  KillTimer(kPositionTimer);
  OnStopCommand();
  EnableWindow(FALSE);
  // A 3 left over from an earlier empty tray would make WaitReady give up in its first round.
  m_nChangerState = 0;
  m_titleDisplay.ClearTracks();
  m_titleDisplay.ClearPlayed();
  m_titleDisplay.Redraw();
  m_bChangerTocPending = TRUE;

  // Meant for failures after the controls have been switched off. The earlier exits need only
  // enable the window again.
  auto failure = [&] {
    EnableControls(TRUE);
    EnableWindow(TRUE);
    m_recModeLock.SetRecModeLock(0);
    ResetToIdle();
    return 0;
  };

  const int active = m_changerLink.GetActiveDev();
  if (active < 0) {
    EnableWindow(TRUE);
    ReportChangerError(active);
    return 0;
  }
  if (active == 0) {
    EnableWindow(TRUE);
    Box(m_hWnd, LoadText(kStringNoChanger));
    m_changerLink.CloseCom();
    return 0;
  }
  // Bit 0 stands for changer 1, bit 1 for changer 2 and bit 2 for changer 3. A value of 5 means 1
  // and 3 are present, so asking for 2 ends here. The range is tested first, so that the shift
  // never gets a negative count.
  if (changer < 1 || changer > 3 || !(active & (1 << (changer - 1)))) {
    EnableWindow(TRUE);
    Box(m_hWnd, FormatText(kStringNotAvailable, ChangerName(changer)));
    return 0;
  }
  EnableControls(FALSE);
  SetPlayState(kStateStopped);
  SetNormalPlayMode();
  // Must be set before any request: OnChangerControl drops the events of a changer that is not
  // m_nChanger, and the status answer would be lost.
  m_nChanger = changer;
  m_nChangerDisc = disc;
  m_nChangerTrack = track;

  if (const int r = m_changerLink.RemoteOn(changer, 1); r < 0) {
    ReportChangerError(r);
    m_changerLink.Stop(0, 1);
    return failure();
  }
  m_recModeLock.SetRecModeLock(0);

  const int status = RequestChangerAnswer(kEventStatus, &m_bStatusAnswer, 100,
                                          [&] { return m_changerLink.StatusReq(m_nChanger); });
  if (status < 0) {
    ReportChangerError(status);
    SetEvent(m_hEvents[kEventStatus]);
    return failure();
  }
  if (status == 0) {
    m_changerLink.Stop(m_nChanger, 1);
    Box(m_hWnd, LoadText(kStringCannotConnect));
    SetEvent(m_hEvents[kEventStatus]);
    return failure();
  }
  if (!CheckChangerReady()) {
    m_changerLink.Stop(m_nChanger, 1);
    SetEvent(m_hEvents[kEventStatus]);
    return failure();
  }
  HANDLE ready = m_hEvents[kEventReady];
  // Cleared before Play, or a ready report of an earlier disc would pass for this one. The wait is
  // WaitReady and not RequestChangerAnswer because it must also end when the tray proves empty.
  ResetEvent(ready);
  m_bReadyAnswer = FALSE;
  if (m_changerLink.Play(m_nChanger, 0, m_nChangerDisc) < 0) {
    Box(m_hWnd, FormatText(kStringNotAvailable, ChangerName(m_nChanger)));
    m_changerLink.Stop(m_nChanger, 1);
    return failure();
  }
  if (WaitReady(*this)) return 1;
  m_nChangerState = 0;
  m_changerLink.Stop(m_nChanger, 1);
  SetEvent(ready);
  return failure();
}

// Takes the same path as PlayChangerDisc, but the user picks changer and disc in the dialog, and
// the status is asked for before remote mode is switched on.
void COrvexDlg::OnPlayExternalDevice() {
  KillTimer(kPositionTimer);
  OnStopCommand();
  EnableWindow(FALSE);
  m_nChangerState = 0;
  m_titleDisplay.ClearTracks();
  m_titleDisplay.ClearPlayed();
  m_titleDisplay.Redraw();
  m_bChangerTocPending = TRUE;

  // Indexed by the changer's number, so element 0 is not used. A capacity of 0 counts as not
  // connected.
  unsigned capacity[4] = {0, 0, 0, 0};
  m_changerLink.GetChangerModels(capacity);
  BringToFront();

  CSelectPlayerDlg dlg(this);
  for (int c = 3; c >= 1; --c) {
    if (capacity[c]) {
      dlg.SetAvailable(c, 1);
      dlg.SetCapacity(c, capacity[c]);
    } else {
      dlg.SetAvailable(c, 0);
    }
  }
  if (!capacity[1] && !capacity[2] && !capacity[3]) {
    EnableWindow(TRUE);
    Box(m_hWnd, LoadText(kStringNoChanger));
    m_changerLink.Stop(0, 1);
    return;
  }
  if (m_nChanger >= 1 && m_nChanger <= 3) {
    if (dlg.IsAvailable(m_nChanger - 1)) dlg.SetChanger(m_nChanger);
  } else {
    m_nChanger = dlg.GetChanger();
  }
  // A negative disc number would turn into a huge one as unsigned, so it is raised to 0.
  dlg.SetDisc(m_nChanger, static_cast<unsigned>(std::max(m_nChangerDisc, 0)));
  RECT bar;
  ::GetWindowRect(m_hWnd, &bar);
  // The dialog opens at the bar's lower edge, its left side 150 pixels left of the bar's middle: a
  // bar from 100 to 673 gives 386 - 150 = 236.
  dlg.SetPosition((bar.left + bar.right) / 2 - 150, bar.bottom);
  // Enabled before the dialog opens, so the exits from here on need not do it; during the waits
  // below only the controls are off.
  EnableWindow(TRUE);
  // The lock is held from the dialog until remote mode is on. Cancelling and the failures in
  // between release it as well.
  m_recModeLock.SetRecModeLock(1);
  if (dlg.DoModal() != IDOK) {
    m_changerLink.CloseCom();
    m_recModeLock.SetRecModeLock(0);
    return;
  }
  EnableControls(FALSE);
  SetPlayState(kStateStopped);
  SetNormalPlayMode();
  m_nChangerDisc = static_cast<int>(dlg.GetDisc());
  m_nChanger = dlg.GetChanger();
  m_nChangerTrack = 1;

  auto failure = [&](bool stopAll) {
    if (stopAll) m_changerLink.Stop(0, 1);
    EnableControls(TRUE);
    m_recModeLock.SetRecModeLock(0);
  };
  if (!capacity[m_nChanger]) {
    Box(m_hWnd, FormatText(kStringNotAvailable, ChangerName(m_nChanger)));
    return failure(true);
  }
  const int status = RequestChangerAnswer(kEventStatus, &m_bStatusAnswer, 100,
                                          [&] { return m_changerLink.StatusReq(m_nChanger); });
  if (status < 0) {
    ReportChangerError(status);
    SetEvent(m_hEvents[kEventStatus]);
    return failure(false);
  }
  if (status == 0) {
    m_changerLink.Stop(m_nChanger, 1);
    Box(m_hWnd, LoadText(kStringCannotConnect));
    SetEvent(m_hEvents[kEventStatus]);
    return failure(false);
  }
  if (const int r = m_changerLink.RemoteOn(m_nChanger, 1); r < 0) {
    ReportChangerError(r);
    return failure(true);
  }
  // With the lock released, the remaining exits have only the controls to switch on again.
  m_recModeLock.SetRecModeLock(0);
  if (!CheckChangerReady()) {
    m_changerLink.Stop(m_nChanger, 1);
    SetEvent(m_hEvents[kEventStatus]);
    EnableControls(TRUE);
    return;
  }
  HANDLE ready = m_hEvents[kEventReady];
  ResetEvent(ready);
  m_bReadyAnswer = FALSE;
  if (m_changerLink.Play(m_nChanger, 0, m_nChangerDisc) < 0) {
    Box(m_hWnd, FormatText(kStringNotAvailable, ChangerName(m_nChanger)));
    m_changerLink.Stop(m_nChanger, 1);
    EnableControls(TRUE);
    return;
  }
  // On success the controls stay off; the changer's events carry on from here.
  if (WaitReady(*this)) return;
  m_nChangerState = 0;
  m_changerLink.Stop(m_nChanger, 1);
  SetEvent(ready);
  EnableControls(TRUE);
}

void COrvexDlg::OnComPortSettings() { m_changerLink.OpenComDlg(); }

// ---- The peripheral catalogue ------------------------------------------------------------

int COrvexDlg::RegisterChangerMedium(int changer, int disc, const CString& key) {
  // Returns 1 when the row was written and 0 otherwise, which makes the loader give up the disc.
  // Once obtained, the root is released on each path, after the shortcut made from it.
  IAVDBStockRoot* stock = GetStockRoot();
  if (!stock) return 0;
  IAVDBStockShortcut* shortcut = nullptr;
  if (FAILED(stock->CreateStockShortcut(&shortcut)) || !shortcut) {
    ReleaseStockRoot(stock);
    return 0;
  }
  // One unit row for the changer: unit name "Changer", its number in the subtype.
  const CString subtype = ChangerName(changer);
  const int result =
      SUCCEEDED(shortcut->RegisterMedium(2, subtype, "Changer", 200, disc, key)) ? 1 : 0;
  shortcut->Release();
  ReleaseStockRoot(stock);
  return result;
}
