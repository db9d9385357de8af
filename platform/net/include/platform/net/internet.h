// The class library's internet classes over HTTP: a session, its connections by host
// and port, and requests sent, answered and read.
//
//   CInternetSession session;                                  // agent: the program's name
//   std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("host", 80));
//   std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_POST, "/path"));
//   f->SendRequest(headers, body, length);
//   f->QueryInfoStatusCode(status);
//   while (f->ReadString(buffer, 1024)) reply += buffer;       // pieces keep their line ends
//
// Only http and https are spoken, and a redirect is followed only to those (never when
// the request has INTERNET_FLAG_NO_AUTO_REDIRECT). Proxies come from the environment
// (http_proxy, https_proxy, no_proxy) unless the session says otherwise. Every failure
// throws CInternetException by value (catch it by reference).
//
// A request runs on the thread that calls it; any thread may close the session (or the
// connection or request) meanwhile, and the running call then ends at once with
// ERROR_INTERNET_OPERATION_CANCELLED. The objects may be deleted in any order.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/net/wininet.h"

namespace platform::net {
struct SessionCore;
struct ConnectionCore;
struct RequestCore;
}  // namespace platform::net

class CInternetException : public std::exception {
 public:
  explicit CInternetException(DWORD error, DWORD_PTR context = 1, std::string detail = {});

  // The error's text, and what went wrong in detail where known.
  const char* what() const noexcept override { return message_.c_str(); }
  // The error's text cut to `max` - 1 bytes; FALSE for an unknown error code.
  BOOL GetErrorMessage(LPSTR buffer, UINT max, UINT* help_context = nullptr) const;

  DWORD m_dwError;
  DWORD_PTR m_dwContext;

 private:
  std::string message_;
};

[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);

// Services of AfxParseURL.
constexpr DWORD AFX_INET_SERVICE_FTP = INTERNET_SERVICE_FTP,
                AFX_INET_SERVICE_HTTP = INTERNET_SERVICE_HTTP,
                AFX_INET_SERVICE_GOPHER = INTERNET_SERVICE_GOPHER, AFX_INET_SERVICE_UNK = 0x1000,
                AFX_INET_SERVICE_FILE = 0x1001, AFX_INET_SERVICE_MAILTO = 0x1002,
                AFX_INET_SERVICE_MID = 0x1003, AFX_INET_SERVICE_CID = 0x1004,
                AFX_INET_SERVICE_NEWS = 0x1005, AFX_INET_SERVICE_NNTP = 0x1006,
                AFX_INET_SERVICE_PROSPERO = 0x1007, AFX_INET_SERVICE_TELNET = 0x1008,
                AFX_INET_SERVICE_WAIS = 0x1009, AFX_INET_SERVICE_AFS = 0x100A,
                AFX_INET_SERVICE_HTTPS = 0x100B;

// Splits an address into its service, server (without user and password), object (path,
// query and fragment as written; "/" when there is none) and port (the service's default
// when none is written). FALSE for an empty or malformed address, or one without a known
// service (the service is then AFX_INET_SERVICE_UNK).
BOOL AfxParseURL(LPCSTR url, DWORD& service, CString& server, CString& object, INTERNET_PORT& port);

class CHttpConnection;
class CHttpFile;

class CInternetSession {
 public:
  // A null agent is the program's name. Context and flags are kept, not used.
  explicit CInternetSession(LPCSTR agent = nullptr, DWORD_PTR context = 1,
                            DWORD access_type = PRE_CONFIG_INTERNET_ACCESS,
                            LPCSTR proxy_name = nullptr, LPCSTR proxy_bypass = nullptr,
                            DWORD flags = 0);
  virtual ~CInternetSession();
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // Port 0 is the default of the service (443 with INTERNET_FLAG_SECURE, else 80). The
  // caller deletes the connection. User and password are sent with every request.
  CHttpConnection* GetHttpConnection(LPCSTR server,
                                     INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                     LPCSTR user = nullptr, LPCSTR password = nullptr);
  CHttpConnection* GetHttpConnection(LPCSTR server, DWORD flags,
                                     INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                     LPCSTR user = nullptr, LPCSTR password = nullptr);

  // The time-outs (milliseconds) of requests opened afterwards; FALSE with
  // ERROR_INTERNET_INVALID_OPTION for another option. Defaults: connect 60 s, send and
  // receive 30 s. A receive or send time-out counts on the platform clock.
  BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
  BOOL QueryOption(DWORD option, DWORD& value) const;

  // Safe from any thread: ends every request running under the session.
  virtual void Close();

  DWORD_PTR GetContext() const { return context_; }
  operator HINTERNET() const;

 private:
  std::shared_ptr<platform::net::SessionCore> core_;
  DWORD_PTR context_;
};

class CHttpConnection {
 public:
  enum {
    HTTP_VERB_MIN = 0,
    HTTP_VERB_POST = 0,
    HTTP_VERB_GET = 1,
    HTTP_VERB_HEAD = 2,
    HTTP_VERB_PUT = 3,
    HTTP_VERB_LINK = 4,
    HTTP_VERB_DELETE = 5,
    HTTP_VERB_UNLINK = 6,
    HTTP_VERB_MAX = 6
  };

  virtual ~CHttpConnection();
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // A request for `object` (a path with its query, as AfxParseURL gives it). Referrer and
  // accept types become the "Referer" and "Accept" headers. The caller deletes the request.
  CHttpFile* OpenRequest(int verb, LPCSTR object, LPCSTR referrer = nullptr, DWORD_PTR context = 1,
                         LPCSTR* accept_types = nullptr, LPCSTR version = nullptr,
                         DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
  CHttpFile* OpenRequest(LPCSTR verb, LPCSTR object, LPCSTR referrer = nullptr,
                         DWORD_PTR context = 1, LPCSTR* accept_types = nullptr,
                         LPCSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

  // Safe from any thread: ends the requests running under the connection.
  virtual void Close();
  CString GetServerName() const;
  operator HINTERNET() const;

 private:
  friend class CInternetSession;
  explicit CHttpConnection(std::shared_ptr<platform::net::ConnectionCore> core);
  std::shared_ptr<platform::net::ConnectionCore> core_;
};

class CHttpFile {
 public:
  virtual ~CHttpFile();
  CHttpFile(const CHttpFile&) = delete;
  CHttpFile& operator=(const CHttpFile&) = delete;

  // Request headers, one or more "Name: value" lines (CR LF, or LF, between them). ADD_IF_NEW
  // adds a header only when the request has none of that name (FALSE with
  // ERROR_HTTP_HEADER_ALREADY_EXISTS when one was left out); REPLACE replaces it (an empty
  // value removes it); ADD adds it beside any others. FALSE with ERROR_INVALID_PARAMETER,
  // and nothing added, when a line is not "Name: value".
  BOOL AddRequestHeaders(LPCSTR headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW,
                         int length = -1);
  BOOL AddRequestHeaders(const CString& headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
    return AddRequestHeaders(headers.c_str(), flags, headers.GetLength());
  }

  // Sends the request with these headers (they replace request headers of the same name
  // for this sending only) and `optional` as the body; returns once the answer's status
  // and headers are in. Sending again sends the whole request again (and drops what was
  // left of the previous answer). Throws CInternetException on failure.
  BOOL SendRequest(LPCSTR headers = nullptr, DWORD headers_length = 0, void* optional = nullptr,
                   DWORD optional_length = 0);
  BOOL SendRequest(const CString& headers, void* optional = nullptr, DWORD optional_length = 0) {
    return SendRequest(headers.c_str(), static_cast<DWORD>(headers.size()), optional,
                       optional_length);
  }

  // FALSE with ERROR_HTTP_HEADER_NOT_FOUND before an answer.
  BOOL QueryInfoStatusCode(DWORD& status) const;
  // HTTP_QUERY_RAW_HEADERS_CRLF: the status line and every header line of the answer,
  // each ending CR LF, then an empty line. The other levels: the header's value.
  BOOL QueryInfo(DWORD level, CString& value, DWORD* index = nullptr) const;

  // Up to `count` bytes of the body; 0 at its end.
  UINT Read(void* buffer, UINT count);
  // At most `max` - 1 bytes, up to and including the next line feed (a CR before it stays),
  // and a terminating zero; null at the end of the body when nothing was read.
  LPSTR ReadString(LPSTR buffer, UINT max);
  // One line without its line end (LF or CR LF); FALSE at the end of the body when nothing
  // was read. A line of more than 1 MiB is a server error.
  BOOL ReadString(CString& line);

  virtual void Close();

  CString GetVerb() const;
  CString GetObject() const;
  // The address of the request as sent (after redirects, the last one).
  CString GetFileURL() const;
  operator HINTERNET() const;

 private:
  friend class CHttpConnection;
  explicit CHttpFile(std::shared_ptr<platform::net::RequestCore> core);
  std::shared_ptr<platform::net::RequestCore> core_;
};
