/*
 * Drives a CDDB lookup from start to end: reads a CD's table of contents through MCI, looks for
 * its entry in the cache folder, asks a server over HTTP and parses the entry found into the
 * public members. Workers begin in StartWorker, take the single request slot with a Claim, work
 * through Request or SearchCache, free the slot and post one notification. Two locks split the
 * rest of the shared state: one covers the network handles that Cancel, the deadline timer and the
 * destructor may touch, the other the list of threads. GetData needs the matches of an earlier
 * Query, and SelectSite the list of an earlier GetSiteList.
 */
#include "lookup/TitleFetch.h"

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "lookup/cddb.h"
#include "platform/kernel/timer_queue.h"
#include "platform/log.h"
#include "platform/media/mci.h"
#include "platform/net/internet.h"
#include "platform/paths.h"
#include "platform/resources.h"
#include "platform/shell/file.h"
#include "platform/shell/shellapi.h"
#include "platform/ui.h"

namespace {

constexpr const char* kModule = "TitleFetch";
// Replies and cache files are entries of a few kilobytes; anything near this is not one.
constexpr size_t kMaxReply = 4u << 20;
// A request ends after this long whatever the server does (a byte now and then included):
// as long as the lookup dialog waits for an answer, so the object's one request slot is
// never held past it.
constexpr uint64_t kRequestDeadlineMs = 10'200;

// The library's defaults: the server's site line and the hello texts.
const platform::res::StringTable kStrings(
    kModule, LANGID_ENGLISH_US,
    {{1, "gnudb.gnudb.org http 80 /~cddb/cddb.cgi gnudb.org CDDB server"},
     {2, "cordelan"},
     {3, "zentaro.local"},
     {4, "CordelanJukebox"},
     {5, "1.0"}});

CString library_string(UINT id) {
  return CString(platform::res::find_string(kModule, id).value_or(""));
}

// Blank-separated field `n` (from 1) of a site line.
CString field(const CString& line, int n) {
  // Each pass moves just past the next blank, so in "gnudb.gnudb.org http 80 /~cddb/cddb.cgi"
  // field 3 is "80". Two blanks in a row enclose an empty field, and a line with too few fields
  // gives an empty text.
  int start = 0;
  for (int i = 1; i < n; ++i) {
    const int blank = line.Find(' ', start);
    if (blank < 0) return {};
    start = blank + 1;
  }
  const int end = line.Find(' ', start);
  return end < 0 ? line.Mid(start) : line.Mid(start, end - start);
}

// Makes owned UTF-8 copies, because the views point into a reply that is gone once the worker
// returns.
std::vector<CString> texts(const std::vector<std::string_view>& lines) {
  std::vector<CString> out;
  out.reserve(lines.size());
  for (std::string_view l : lines) out.emplace_back(lookup::cddb::as_utf8(l));
  return out;
}

}  // namespace

struct CTitleFetch::State {
  // Guards m_internet, m_connection and m_file against a Cancel from another thread, and
  // `closing`.
  std::mutex net_mu;
  // Set once by the destructor. Request tests it under the same lock, so no session can be opened
  // after the destructor has closed the current one.
  bool closing = false;
  // Set while a worker or a synchronous request owns the object's request and entries.
  std::atomic<bool> busy{false};

  // The flag is shared with the thread, which sets it as its last act; StartWorker joins only
  // threads whose flag is set and so hardly waits.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Guards the list only. It is not held while the destructor joins, nor while a worker runs its
  // request.
  std::mutex workers_mu;
  std::list<Worker> workers;
};

namespace {

// Holds the object's one request slot for a scope; `owned` is false when another holds it.
class Claim {
 public:
  // The exchange is atomic, so of several threads arriving together exactly one sees false and
  // becomes the owner. The others do not wait.
  explicit Claim(std::atomic<bool>& busy) : busy_(busy) {
    bool expected = false;
    owned_ = busy_.compare_exchange_strong(expected, true);
  }
  // Does nothing after an explicit release, since owned_ is then false; otherwise it would free a
  // slot that another thread has taken in the meantime.
  ~Claim() { release(); }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  bool owned() const { return owned_; }
  // Frees the slot before the notification goes out, so the one who receives it can
  // start the next request at once.
  void release() {
    if (owned_) busy_.store(false);
    owned_ = false;
  }

 private:
  std::atomic<bool>& busy_;
  bool owned_ = false;
};

}  // namespace

// Slot 0 of the host, port and path lists is the built-in server; SelectSite fills slot 1. Until
// Init or SetLocalCddbDir is called the cache is the current folder.
CTitleFetch::CTitleFetch(LPCSTR user, LPCSTR host, LPCSTR client, LPCSTR version)
    : m_helloUser(user ? CString(user) : library_string(2)),
      m_helloHost(host ? CString(host) : library_string(3)),
      m_clientName(client ? CString(client) : library_string(4)),
      m_clientVersion(version ? CString(version) : library_string(5)),
      m_localCddbDir("."),
      state_(std::make_unique<State>()) {
  const CString site = library_string(1);
  m_hosts.push_back(field(site, 1));
  m_ports.push_back(field(site, 3));
  m_paths.push_back(field(site, 4));
}

CTitleFetch::~CTitleFetch() {
  {
    // Closing the session makes a blocked request fail, so the joins below do not have to wait for
    // the server.
    std::lock_guard g(state_->net_mu);
    state_->closing = true;
    if (m_internet) m_internet->Close();
  }
  // The threads are moved out and joined with no lock held: a worker still needs net_mu to finish
  // Request. Each must be joined, as destroying a joinable std::thread ends the program.
  std::list<State::Worker> workers;
  {
    std::lock_guard g(state_->workers_mu);
    workers.swap(state_->workers);
  }
  for (State::Worker& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

// Workers read these members without a lock, so set them before starting a request.
HRESULT CTitleFetch::Init(HWND wnd, UINT msg, LPCSTR cache_folder) {
  m_notifyWnd = wnd;
  m_notifyMsg = msg;
  m_localCddbDir = cache_folder ? lookup::cddb::folder_text(cache_folder) : std::string();
  return 0;
}

HRESULT CTitleFetch::SetLocalCddbDir(LPCSTR folder) {
  m_localCddbDir = lookup::cddb::folder_text(folder ? folder : "");
  return 0;
}

HRESULT CTitleFetch::GetLocalCddbDir(CString& folder) const {
  folder = m_localCddbDir;
  return 0;
}

HRESULT CTitleFetch::DeleteAllLocalCddb() {
  if (m_localCddbDir.IsEmpty()) return 1;
  const CString pattern = m_localCddbDir + "\\*.xmcd";
  // The pattern and its terminating zero must fit in MAX_PATH, so 259 characters is the longest
  // accepted.
  if (pattern.size() >= MAX_PATH) return E_FAIL;
  std::string from = pattern;
  from.push_back('\0');  // a list of one path, ended by a second zero
  SHFILEOPSTRUCTA op{};
  op.hwnd = m_notifyWnd;
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationA(&op) == 0 ? 0 : E_FAIL;
}

// Runs on the caller's thread and waits for the drive. The table is collected in a local first,
// and the members change only after every MCI call has succeeded.
DWORD CTitleFetch::ComputeDiscId(LPCSTR drive) {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = drive;
  DWORD flags = MCI_OPEN_TYPE | MCI_WAIT | (drive ? MCI_OPEN_ELEMENT : 0);
  if (mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open)) != 0) return 0;
  const MCIDEVICEID id = open.wDeviceID;
  // Track 0 stands for the whole disc and leaves out MCI_TRACK. `out` is written on failure too,
  // so only the returned bool tells whether it counts.
  auto status = [id](DWORD item, DWORD track, DWORD& out) {
    MCI_STATUS_PARMS p{};
    p.dwItem = item;
    p.dwTrack = track;
    const MCIERROR e =
        mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0),
                        reinterpret_cast<DWORD_PTR>(&p));
    out = static_cast<DWORD>(p.dwReturn);
    return e == 0;
  };
  // MCI packs minutes in the lowest byte, then seconds, then frames: 0x00000704 is 4:07:00. This
  // holds only in the MSF format set below.
  auto msf = [](DWORD v) {
    return lookup::cddb::Msf{MCI_MSF_MINUTE(v), MCI_MSF_SECOND(v), MCI_MSF_FRAME(v)};
  };
  MCI_SET_PARMS set{};
  set.dwTimeFormat = MCI_FORMAT_MSF;
  lookup::cddb::DriveToc toc;
  DWORD tracks = 0, v = 0;
  // The chain stops at the first failure, and the limits on the track count bound the loop that
  // follows.
  bool ok = mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&set)) == 0 &&
            status(MCI_STATUS_NUMBER_OF_TRACKS, 0, tracks) && tracks >= 1 &&
            tracks <= static_cast<DWORD>(lookup::cddb::kMaxTracks);
  for (DWORD t = 1; ok && t <= tracks; ++t) {
    ok = status(MCI_STATUS_POSITION, t, v);
    // A failed status still appends a start, but `ok` is then false and the table is thrown away.
    toc.starts.push_back(msf(v));
  }
  ok = ok && status(MCI_STATUS_LENGTH, tracks, v);
  toc.last_length = msf(v);
  // Closed before `ok` is tested, so the device is released after a failure as well.
  mciSendCommandA(id, MCI_CLOSE, MCI_WAIT, 0);
  if (!ok) return 0;
  // Example: starts at 0:02, 4:07 and 7:37 are 2, 247 and 457 seconds, with digit sums 2 + 13 + 16
  // = 31 (1F). With 827 seconds (033B) and 3 tracks the id is 1F033B03, and the offsets are 150,
  // 18525 and 34275 frames.
  const lookup::cddb::Disc disc = lookup::cddb::disc_of(toc);
  m_trackCount = disc.tracks;
  m_trackOffsets.assign(disc.offsets.begin(), disc.offsets.end());
  m_discSeconds = disc.seconds;
  m_discId = disc.id;
  return m_discId;
}

HRESULT CTitleFetch::GetTocString(CString& text) const {
  lookup::cddb::Disc disc;
  disc.id = m_discId;
  disc.tracks = m_trackCount;
  disc.seconds = m_discSeconds;
  disc.offsets.assign(m_trackOffsets.begin(), m_trackOffsets.end());
  text = lookup::cddb::query_text(disc);
  return 0;
}

HRESULT CTitleFetch::GetSiteList() { return StartWorker(GetSiteListThreadProc); }

HRESULT CTitleFetch::SelectSite(int index, int) {
  if (index < 0 || index >= static_cast<int>(m_sites.size())) return E_INVALIDARG;
  const CString& line = m_sites[static_cast<size_t>(index)];
  // Slot 0 keeps the built-in server, and a second call replaces slot 1. Field 2 of the line, the
  // protocol, is not kept.
  m_hosts.resize(2);
  m_ports.resize(2);
  m_paths.resize(2);
  m_hosts[1] = field(line, 1);
  m_ports[1] = field(line, 3);
  m_paths[1] = field(line, 4);
  return 0;
}

HRESULT CTitleFetch::Query(LPCSTR drive, BOOL force) {
  // The drive is read before the worker exists, so a missing disc is reported by the return value
  // and no notification follows.
  if (ComputeDiscId(drive) == 0) return kNoDiscId;
  return Query(force);
}

HRESULT CTitleFetch::Query(BOOL force) {
  m_force = force;
  return StartWorker(QueryThreadProc);
}

HRESULT CTitleFetch::Query(LPCSTR query, DWORD disc_id) {
  // The text goes to the server as it stands, while disc_id serves the cache search.
  m_givenQuery = query ? query : "";
  m_discId = disc_id;
  m_useGivenQuery = 1;
  return StartWorker(QueryThreadProc);
}

HRESULT CTitleFetch::QueryLocalOnly(LPCSTR drive) {
  if (ComputeDiscId(drive) == 0) return kNoDiscId;
  return QueryLocalOnly(m_discId);
}

HRESULT CTitleFetch::QueryLocalOnly(DWORD disc_id) {
  Claim claim(state_->busy);
  if (!claim.owned()) return E_FAIL;
  m_discId = disc_id;
  m_matches.clear();
  return SearchCache();
}

HRESULT CTitleFetch::GetData(int index) {
  // Checked here to answer at once, and again in the worker, since the matches may have changed by
  // the time it runs.
  if (index < 0 || index >= static_cast<int>(m_matches.size())) return E_INVALIDARG;
  m_readIndex = index;
  return StartWorker(GetDataThreadProc);
}

HRESULT CTitleFetch::Cancel() {
  // The lock keeps the session alive during the call, because Request deletes it under the same
  // one. Only the handle is closed here; Request still owns the object and cleans up when its
  // blocked call fails.
  std::lock_guard g(state_->net_mu);
  if (!m_internet) return 1;
  return InternetCloseHandle(static_cast<HINTERNET>(*m_internet)) ? 0 : E_FAIL;
}

HRESULT CTitleFetch::SendCommand(LPCSTR command, CString& reply) {
  // Workers call Request directly: they hold the slot already, and a second claim would fail.
  Claim claim(state_->busy);
  if (!claim.owned()) return E_FAIL;
  return Request(command, reply);
}

// The caller must hold the request slot. A result of 0 means only that the exchange went through;
// the CDDB status in the reply is for the caller to judge. After a failure `reply` may hold part
// of the text.
HRESULT CTitleFetch::Request(LPCSTR command, CString& reply) {
  reply.Empty();
  {
    std::lock_guard g(state_->net_mu);
    if (m_internet || state_->closing) return E_FAIL;
    m_internet = new CInternetSession(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS);
  }
  // The timer does what Cancel does once the time is up. Its callback uses `this`, so it is
  // withdrawn under the key state_.get() before this method returns.
  platform::kernel::timer_queue().schedule(
      kRequestDeadlineMs,
      [this] {
        std::lock_guard g(state_->net_mu);
        if (m_internet) InternetCloseHandle(static_cast<HINTERNET>(*m_internet));
      },
      state_.get());
  HRESULT result = 0;
  try {
    const size_t site = m_hosts.size() > 1 ? 1 : 0;
    // The conditional yields a temporary copy, which the const reference keeps alive to the end of
    // the block.
    const CString& port_text = site < m_ports.size() ? m_ports[site] : CString("80");
    int port = 0;
    for (char c : port_text) {
      // Testing the value before the next digit keeps the int from overflowing: at most 65535 is
      // multiplied by ten. A value that grows too large with the last digit, such as "99999", is
      // caught after the loop.
      if (c < '0' || c > '9' || port > 65535)
        AfxThrowInternetException(1, ERROR_INTERNET_INVALID_URL);
      port = port * 10 + (c - '0');
    }
    if (port_text.IsEmpty() || port > 65535)
      AfxThrowInternetException(1, ERROR_INTERNET_INVALID_URL);
    // Opened without the lock and stored under it, so a slow call does not hold up Cancel or the
    // deadline. Only this thread sets the pointer, so reading it unlocked below is fine.
    CHttpConnection* connection =
        m_internet->GetHttpConnection(m_hosts[site], static_cast<INTERNET_PORT>(port));
    {
      std::lock_guard g(state_->net_mu);
      m_connection = connection;
    }
    const CString& path = site < m_paths.size() ? m_paths[site] : CString("/");
    CHttpFile* file = m_connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, path, nullptr, 1,
                                                nullptr, nullptr, INTERNET_FLAG_EXISTING_CONNECT);
    {
      std::lock_guard g(state_->net_mu);
      m_file = file;
    }
    const CString headers = "Accept: */*\r\nUser-Agent: Test\r\n";
    // Blanks are sent as "+", and nothing is encoded here: the command and hello texts must
    // already be fit for a form body.
    CString body = CString("cmd=") + command + "&hello=" + m_helloUser + "+" + m_helloHost + "+" +
                   m_clientName + "+" + m_clientVersion + "&proto=4\r\n";
    m_file->SendRequest(headers, body.data(), static_cast<DWORD>(body.size()));
    // A server that wants a password gets one chance: the user is asked, and the same
    // request goes out once more. Any other HTTP status is left to the CDDB status.
    DWORD status = 0;
    if (m_file->QueryInfoStatusCode(status) && status == HTTP_STATUS_DENIED) {
      // The dialog stores what the user enters in the request handle, which is why the same file
      // object is sent again. The deadline keeps running while it is open.
      InternetErrorDlg(nullptr, static_cast<HINTERNET>(*m_file), ERROR_INTERNET_INCORRECT_PASSWORD,
                       FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS,
                       nullptr);
      m_file->SendRequest(headers, body.data(), static_cast<DWORD>(body.size()));
    }
    char piece[1024];
    // A line longer than the buffer arrives in several pieces, which the appending joins again.
    while (m_file->ReadString(piece, sizeof piece)) {
      reply += piece;
      if (reply.size() > kMaxReply)
        AfxThrowInternetException(1, ERROR_HTTP_INVALID_SERVER_RESPONSE);
    }
  } catch (const CInternetException& e) {
    platform::log_debug("TitleFetch", "request failed: %s", e.what());
    result = kInternetError;
  } catch (const std::exception& e) {
    platform::log_debug("TitleFetch", "request failed: %s", e.what());
    result = kInternetError;
  }
  // Must come before net_mu is taken: the callback locks it too, and waiting for the callback with
  // the lock held would deadlock.
  platform::kernel::timer_queue().cancel_all(state_.get());  // waits for one running now
  std::lock_guard g(state_->net_mu);
  // Children go before their parents: file, connection, session. Any of them may still be null
  // after an early failure, which delete accepts. With m_internet null again, Cancel answers 1.
  delete m_file;
  delete m_connection;
  delete m_internet;
  m_file = nullptr;
  m_connection = nullptr;
  m_internet = nullptr;
  return result;
}

HRESULT CTitleFetch::ParseResult(const CString& text) {
  // Text without a DISCID line gives an empty entry, so the members are cleared rather than left
  // with the previous disc's values, and the result is still 0.
  lookup::cddb::Entry e = lookup::cddb::parse_xmcd(text);
  m_title = std::move(e.title);
  m_artist = std::move(e.artist);
  m_extd = std::move(e.extd);
  m_trackTitles.assign(e.track_titles.begin(), e.track_titles.end());
  m_extt.assign(e.extt.begin(), e.extt.end());
  return 0;
}

HRESULT CTitleFetch::ReadFromFile(LPCSTR path) {
  std::string bytes;
  try {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return E_FAIL;
    const DWORD length = file.GetLength();
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (length > kMaxReply) return E_FAIL;
    bytes.resize(length);
    // Cuts the buffer to the bytes really read, in case there were fewer than the length promised.
    bytes.resize(file.Read(bytes.data(), length));
  } catch (const CFileException& e) {
    platform::log_debug("TitleFetch", "cache file: %s", e.what());
    return E_FAIL;
  }
  return ParseResult(lookup::cddb::as_utf8(bytes));
}

HRESULT CTitleFetch::NotifyClient(int kind, HRESULT result) {
  // Posting does not wait for the window's thread, and a window already destroyed is skipped.
  // Failure codes are negative, so the receiver should cast lParam back to HRESULT before
  // comparing.
  if (IsWindow(m_notifyWnd))
    PostMessage(m_notifyWnd, m_notifyMsg, static_cast<WPARAM>(kind), static_cast<LPARAM>(result));
  return 0;
}

// `name` comes without extension and is joined to the path unchecked, so the caller must vet it
// first. The text is stored as the server sent it; decoding happens on reading.
HRESULT CTitleFetch::WriteToFile(LPCSTR name, const CString& text) {
  const CString folder = m_localCddbDir;
  DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Creates the last folder of the path only; a missing parent makes this fail.
    if (!CreateDirectoryA(folder, nullptr)) return E_FAIL;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return E_FAIL;
  }
  try {
    CFile file;
    // modeCreate empties an existing file, so reading an entry again replaces the cached one.
    if (!file.Open(folder + "\\" + name + ".xmcd",
                   CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
      return E_FAIL;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    // Closed explicitly so that an error on closing reaches the catch below.
    file.Close();
  } catch (const CFileException& e) {
    platform::log_debug("TitleFetch", "cache file: %s", e.what());
    return E_FAIL;
  }
  return 0;
}

// The caller must hold the request slot, as a hit replaces the entry members. No cache, no native
// folder and no file all give 0, which lets a query go on to the server.
HRESULT CTitleFetch::SearchCache() {
  if (m_localCddbDir.IsEmpty()) return 0;
  // Looked for in the native folder: a search through the Windows paths would list and
  // sort the whole folder for every look-up.
  const std::optional<std::filesystem::path> folder = platform::path::to_native(m_localCddbDir);
  if (!folder) return 0;
  const std::filesystem::path found = lookup::cddb::find_cached(*folder, m_discId);
  if (found.empty()) return 0;
  std::string bytes;
  // A file that is there but cannot be read is a failure, not a miss; QueryThreadProc then ends
  // without asking the server.
  if (!lookup::cddb::read_small_file(found, kMaxReply, bytes)) return E_FAIL;
  ParseResult(lookup::cddb::as_utf8(bytes));
  return kAnswerFromCache;
}

// A result of 0 means the thread has started, not that it got the slot: a worker finding it taken
// reports E_FAIL by notification. After E_FAIL from here no notification comes.
HRESULT CTitleFetch::StartWorker(void (*proc)(CTitleFetch*)) {
  std::lock_guard g(state_->workers_mu);
  // Threads that have ended are joined here, so they never pile up.
  for (auto it = state_->workers.begin(); it != state_->workers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = state_->workers.erase(it);
    } else {
      ++it;
    }
  }
  // The thread holds its own reference to the flag, which therefore does not depend on the list
  // entry.
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t([this, proc, done] {
      proc(this);
      done->store(true);
    });
    state_->workers.push_back({std::move(t), done});
  } catch (const std::system_error& e) {
    platform::log_debug("TitleFetch", "no worker: %s", e.what());
    return E_FAIL;
  }
  return 0;
}

void CTitleFetch::GetSiteListThreadProc(CTitleFetch* self) {
  Claim claim(self->state_->busy);
  // Stays E_FAIL for a worker that did not get the slot, which still notifies.
  HRESULT result = E_FAIL;
  if (claim.owned()) {
    CString reply;
    result = self->Request("sites", reply);
    if (result == 0 && lookup::cddb::reply_status(reply) != 210) result = E_FAIL;
    if (result == 0) {
      // The old list is replaced only after status 210. The built-in server comes first, so
      // SelectSite(0) goes back to it.
      self->m_sites.assign(1, library_string(1));
      for (std::string_view line : lookup::cddb::listed_lines(reply)) {
        CString text(lookup::cddb::as_utf8(line));
        // Request speaks HTTP only, so sites offering another protocol are left out.
        if (field(text, 2) == "http") self->m_sites.push_back(text);
      }
    }
  }
  claim.release();
  self->NotifyClient(kSiteList, result);
}

void CTitleFetch::QueryThreadProc(CTitleFetch* self) {
  Claim claim(self->state_->busy);
  HRESULT result = E_FAIL;
  if (claim.owned()) {
    // The steps sit in a lambda so that each early return still reaches the release and the
    // notification below.
    [&] {
      self->m_matches.clear();
      if (!self->m_force) {
        const HRESULT cached = self->SearchCache();
        if (cached != 0) {
          result = cached;
          return;
        }
      }
      CString command = "cddb+query+";
      if (self->m_useGivenQuery) {
        // The given text serves one command; the next query builds its own from the table of
        // contents.
        self->m_useGivenQuery = 0;
        command += self->m_givenQuery;
      } else {
        CString toc;
        self->GetTocString(toc);
        command += toc;
      }
      CString reply;
      result = self->Request(command, reply);
      if (result != 0) return;
      switch (lookup::cddb::reply_status(reply)) {
        case 200: {
          const std::vector<std::string_view> lines = lookup::cddb::lines_of(reply);
          const std::string_view first = lines.empty() ? std::string_view() : lines.front();
          // Status 200 carries its one match on the status line. Dropping "200 " turns "200 rock
          // 1f033b03 A / B" into "rock 1f033b03 A / B", the form of a listed line, so GetData(0)
          // can read it. A shorter line gives an empty match, which GetDataThreadProc refuses.
          self->m_matches.emplace_back(
              lookup::cddb::as_utf8(first.size() > 4 ? first.substr(4) : std::string_view()));
          result = 0;
          break;
        }
        case 202: result = 1; break;
        // 210 lists exact matches and 211 close ones, both in the same form.
        case 210:
        case 211:
          self->m_matches = texts(lookup::cddb::listed_lines(reply));
          result = 0;
          break;
        default: result = E_FAIL; break;
      }
    }();
  }
  claim.release();
  self->NotifyClient(kQuery, result);
}

void CTitleFetch::GetDataThreadProc(CTitleFetch* self) {
  Claim claim(self->state_->busy);
  HRESULT result = E_FAIL;
  if (claim.owned()) {
    [&] {
      const int index = self->m_readIndex;
      if (index < 0 || index >= static_cast<int>(self->m_matches.size())) return;
      // A copy that must outlive `match`, whose fields are views into it.
      const CString line = self->m_matches[static_cast<size_t>(index)];
      const lookup::cddb::MatchFields match = lookup::cddb::match_fields(line);
      // The server's fields name the cache file and go into the next command as they
      // are: anything but a plain category and a disc id is refused.
      if (!lookup::cddb::safe_match(match.category, match.disc_id)) {
        platform::log_debug("TitleFetch", "refused match line: %s", line.c_str());
        return;
      }
      const CString category(match.category), disc_id(match.disc_id);
      self->m_readCategory = category;
      CString reply;
      if (self->Request("cddb+read+" + category + "+" + disc_id, reply) != 0 ||
          lookup::cddb::reply_status(reply) != 210)
        return;
      // Keeps the raw bytes without the status line, so the cache file holds just the entry.
      const CString entry(lookup::cddb::entry_of(reply));
      if (!self->m_localCddbDir.IsEmpty() &&
          self->WriteToFile(disc_id + "-" + category, entry) != 0)
        return;
      result = self->ParseResult(lookup::cddb::as_utf8(entry));
    }();
  }
  claim.release();
  self->NotifyClient(kRead, result);
}
