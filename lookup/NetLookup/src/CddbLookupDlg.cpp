/*
 * Runs the lookup as a chain of messages inside one modal loop. OnInitDialog sets up m_client and
 * starts its query; the client answers with a registered message, and OnFetchWord then asks for
 * one match to be read or records the outcome through Finish. Finish only sets m_result and
 * m_done, and the next timer tick closes the dialog. Success and failure both end with IDOK, so
 * the caller has to look at m_result.
 */
#include "lookup/CddbLookupDlg.h"

#include "lookup/LookupDialogs.h"
#include "resources.h"
#include "settings.h"

namespace res = lookup::res;
namespace settings = lookup::settings;

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTimerPeriodMs = 100;

// The title fetch's word to the dialog, registered under this name.
constexpr char kNotifyMessage[] = "CddbTestNotify";

UINT notify_message() { return AfxRegisteredMessage(kNotifyMessage); }

}  // namespace

BEGIN_MESSAGE_MAP(CCddbLookupDlg, CDialog)
ON_REGISTERED_MESSAGE(AfxRegisteredMessage(kNotifyMessage), &CCddbLookupDlg::OnFetchNotify)
ON_WM_TIMER()
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

CCddbLookupDlg::CCddbLookupDlg() : CDialog(res::kModule, res::kCddbLookupDlg, nullptr) {}

BOOL CCddbLookupDlg::OnInitDialog() {
  const CString key = settings::key_or_default(m_settingsKey);
  m_drive = "q:";
  const CString cache = settings::string_or(HKEY_LOCAL_MACHINE, key, "CDDBLocalPath", "C:\\temp");
  m_client.m_helloUser = res::string(res::kHelloUser);
  m_client.m_helloHost = res::string(res::kHelloHost);
  m_client.m_clientName = res::string(res::kClientName);
  m_client.m_clientVersion = res::string(res::kClientVersion);
  m_client.Init(m_hWnd, notify_message(), cache);
  settings::read_string(HKEY_CURRENT_USER, settings::kPlayerKey, "cdrom_drive", m_drive);
  ::SetTimer(m_hWnd, kTimer, kTimerPeriodMs, nullptr);
  // The timer is already running when the query is refused, so it is killed before the dialog
  // closes.
  if (m_client.Query(m_drive, FALSE) < 0) {
    m_result = 0;
    m_done = TRUE;
    ::KillTimer(m_hWnd, kTimer);
    EndDialog(IDOK);
  }
  return TRUE;
}

LRESULT CCddbLookupDlg::OnFetchNotify(WPARAM kind, LPARAM result) {
  OnFetchWord(static_cast<int>(kind), static_cast<HRESULT>(result));
  return 0;
}

void CCddbLookupDlg::OnTimer(UINT_PTR id) {
  if (id == kTimer)
    OnTick();
  else
    Default();
}

// Never shown: every change of place goes on without its show flag.
void CCddbLookupDlg::OnWindowPosChanging(WINDOWPOS* pos) {
  pos->flags &= ~SWP_SHOWWINDOW;
  Default();
}

void CCddbLookupDlg::Finish(int result) {
  m_result = result;
  m_done = TRUE;
}

void CCddbLookupDlg::OnFetchWord(int kind, HRESULT result) {
  if (m_done) return;  // a late word after the end changes nothing
  if (result == CTitleFetch::kInternetError) return Finish(0);
  switch (kind) {
    case CTitleFetch::kQuery:
      if (result == CTitleFetch::kAnswerFromCache) {
        CopyEntry();
        return Finish(1);
      }
      if (m_client.m_matches.empty()) return Finish(0);
      // A single match is read without asking; its entry arrives later as a kRead word.
      if (m_client.m_matches.size() == 1) {
        if (m_client.GetData(0) < 0) Finish(0);
        return;
      }
      {
        // The choice runs its own message loop, in which this dialog's timer goes on ticking.
        // m_choosing keeps OnTick from timing out meanwhile, and the count restarts at 0 so that
        // the read gets the whole waiting time.
        m_choosing = TRUE;
        m_ticks = 0;
        CMatchChoiceDlg choice(m_hWnd, m_client);
        choice.DoModal();
        m_choosing = FALSE;
        m_ticks = 0;
        if (choice.m_chosen < 0 || m_client.GetData(choice.m_chosen) < 0) Finish(0);
      }
      return;
    case CTitleFetch::kRead:
      if (result < 0) return Finish(0);
      // A positive result leaves the lookup open until another word or the time-out.
      if (result == 0) {
        CopyEntry();
        Finish(1);
      }
      return;
    default: return;
  }
}

void CCddbLookupDlg::OnTick() {
  if (m_done) {
    ::KillTimer(m_hWnd, kTimer);
    m_client.Cancel();
    EndDialog(IDOK);
    return;
  }
  if (m_choosing) return;
  // The test precedes the increment: counting from 0, the 102nd tick finds 101 and gives up, after
  // about 10.2 seconds.
  if (m_ticks > kTimeoutTicks) {
    m_result = 0;
    m_client.Cancel();
    ::KillTimer(m_hWnd, kTimer);
    EndDialog(IDOK);
  }
  ++m_ticks;
}

void CCddbLookupDlg::CopyEntry() {
  m_album.m_albumTitle = m_client.m_title;
  m_album.m_albumArtist = m_client.m_artist;
  m_album.m_discCount = 1;
  m_album.m_albumField1 = "1";
  // Title 0 becomes song 1, so at most 255 tracks fit. With 12 tracks but 10 titles, songs 11 and
  // 12 are made empty.
  const int tracks = std::min(m_client.m_trackCount, CAlbumData::kSongs - 1);
  m_album.m_songCount[1] = static_cast<short>(tracks);
  for (int i = 0; i < tracks; ++i)
    m_album.m_songs[1][i + 1] = static_cast<size_t>(i) < m_client.m_trackTitles.size()
                                    ? m_client.m_trackTitles[static_cast<size_t>(i)]
                                    : CString();
}
