// CTitleFetch: a client of CDDB servers over HTTP. It computes the disc id and query
// arguments of the audio CD in a drive, asks a server for matching entries, reads one,
// keeps every entry it reads as an xmcd file in a local cache folder, and parses xmcd
// text into the title, artist and track members its caller reads directly.
//
// GetSiteList, the asynchronous Query forms and GetData each start a worker thread that
// ends by posting exactly one notification: the message m_notifyMsg to m_notifyWnd with
// wParam = kind (1 site list, 2 query, 3 read) and lParam = the result. The entry members
// are written by the worker and are the caller's to read once the notification came.
//
// One request at a time: a worker, or a synchronous SendCommand or QueryLocalOnly, that
// finds another one running fails with E_FAIL and touches nothing. Destroying the object
// cancels a request in progress and waits for its workers, so a caller may give up and
// delete the client at any time.
//
// Results: 0 success; 1 no match (CDDB status 202), Cancel without a request,
// DeleteAllLocalCddb without a cache; kAnswerFromCache; E_FAIL; kInternetError;
// kNoDiscId; E_INVALIDARG.
#pragma once

#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/types.h"

class CInternetSession;
class CHttpConnection;
class CHttpFile;

class CTitleFetch {
 public:
  static constexpr HRESULT kAnswerFromCache = 0x41002;
  static constexpr HRESULT kInternetError = static_cast<HRESULT>(0x80041001u);
  static constexpr HRESULT kNoDiscId = static_cast<HRESULT>(0x80041003u);
  // Notification kinds (wParam).
  static constexpr int kSiteList = 1, kQuery = 2, kRead = 3;

  // A null text takes the library's default hello user, host, client name or version.
  CTitleFetch(LPCSTR user = nullptr, LPCSTR host = nullptr, LPCSTR client = nullptr,
              LPCSTR version = nullptr);
  virtual ~CTitleFetch();
  CTitleFetch(const CTitleFetch&) = delete;
  CTitleFetch& operator=(const CTitleFetch&) = delete;

  // Where notifications go, and the cache folder (null: no cache; one trailing
  // backslash is dropped).
  HRESULT Init(HWND wnd, UINT msg, LPCSTR cache_folder);
  HRESULT SetLocalCddbDir(LPCSTR folder);
  HRESULT GetLocalCddbDir(CString& folder) const;
  // Deletes every "*.xmcd" of the cache folder: 0, 1 without a cache, E_FAIL.
  HRESULT DeleteAllLocalCddb();

  // Reads the table of contents of the disc in `drive` ("D:"; null: the default CD audio
  // device) and computes its id, track offsets and seconds; 0 when the disc cannot be
  // read (the members then keep their values).
  DWORD ComputeDiscId(LPCSTR drive);
  // The query arguments of the last computed disc.
  HRESULT GetTocString(CString& text) const;

  HRESULT GetSiteList();
  // Makes line `index` of m_sites the server of later requests; E_INVALIDARG outside.
  HRESULT SelectSite(int index, int unused = 0);

  // Computes the disc id of `drive` and starts the query (kNoDiscId without one).
  HRESULT Query(LPCSTR drive, BOOL force);
  // Starts the query worker; a nonzero `force` skips the cache.
  HRESULT Query(BOOL force);
  // Starts the query worker with arguments given by the caller for that disc id (pass a
  // DWORD: an int literal picks the drive form above).
  HRESULT Query(LPCSTR query, DWORD disc_id);
  // Answers from the cache alone, at once: kAnswerFromCache when an entry was read, the
  // read's failure, or 0 when there is none (or no cache).
  HRESULT QueryLocalOnly(LPCSTR drive);
  HRESULT QueryLocalOnly(DWORD disc_id);
  // Reads match `index` of m_matches on a worker; E_INVALIDARG for no such match.
  HRESULT GetData(int index);
  // Ends the running request at once (its worker notifies the failure): 0, 1 when none
  // runs, E_FAIL when its handle would not close.
  HRESULT Cancel();

  // One CDDB request ("cddb+query+...", "sites"): the reply body as the server sent it.
  HRESULT SendCommand(LPCSTR command, CString& reply);
  // Fills the entry members from xmcd text (UTF-8); every entry member is replaced.
  HRESULT ParseResult(const CString& text);
  HRESULT ReadFromFile(LPCSTR path);

  std::vector<CString> m_sites;
  std::vector<CString> m_hosts;
  std::vector<CString> m_paths;
  std::vector<CString> m_ports;
  CString m_helloUser;
  CString m_helloHost;
  CString m_clientName;
  CString m_clientVersion;
  DWORD m_discId = 0;
  CString m_readCategory;
  int32_t m_trackCount = 0;
  int32_t m_discSeconds = 0;
  std::vector<DWORD> m_trackOffsets;
  std::vector<CString> m_matches;
  CString m_title;
  CString m_artist;
  std::vector<CString> m_trackTitles;
  CString m_extd;
  std::vector<CString> m_extt;
  int32_t m_readIndex = 0;
  int32_t m_force = 0;
  int32_t m_useGivenQuery = 0;
  CString m_givenQuery;
  CInternetSession* m_internet = nullptr;
  CHttpConnection* m_connection = nullptr;
  CHttpFile* m_file = nullptr;
  CString m_localCddbDir;
  HWND m_notifyWnd = nullptr;
  UINT m_notifyMsg = 0;

 protected:
  HRESULT NotifyClient(int kind, HRESULT result);
  HRESULT WriteToFile(LPCSTR name, const CString& text);
  static void GetSiteListThreadProc(CTitleFetch* self);
  static void QueryThreadProc(CTitleFetch* self);
  static void GetDataThreadProc(CTitleFetch* self);

 private:
  struct State;
  HRESULT StartWorker(void (*proc)(CTitleFetch*));
  HRESULT Request(LPCSTR command, CString& reply);
  // The cache search for m_discId: kAnswerFromCache, a read failure, or 0 for none.
  HRESULT SearchCache();
  std::unique_ptr<State> state_;
};
