/*
 * Downloads one page over plain HTTP and returns its text. FetchPage splits the address, sends a
 * GET through send_get, may ask once for a password, follows at most one redirect and then reads
 * the body piece by piece. Fetch and internet errors are caught and logged inside it, so the
 * caller sees a failure as an empty or partial text. Request, connection and session are closed in
 * that order.
 */
#include "lookup/PageFetch.h"

#include <algorithm>
#include <memory>

#include "platform/log.h"
#include "platform/net/internet.h"

namespace {

constexpr const char* kTag = "NetLookup";
// A product page is tens of kilobytes; a body past this is not one, and reading on would
// only hold the user's window.
constexpr size_t kMaxPage = 16u << 20;
constexpr const char* kHeaders = "Accept: text/*\r\nUser-Agent: MFC_Tear_Sample\r\n";

class CPageInternet : public CInternetSession {
 public:
  CPageInternet() : CInternetSession("TEAR - MFC Sample App", 1, PRE_CONFIG_INTERNET_ACCESS) {}
};

struct Target {
  CString server, object;
  INTERNET_PORT port = 0;
};

// The service test refuses an address that parses but is not plain HTTP, such as an https one. The
// parts in `t` count only when this returns true.
bool http_target(const CString& address, Target& t) {
  DWORD service = 0;
  return AfxParseURL(address, service, t.server, t.object, t.port) &&
         service == AFX_INET_SERVICE_HTTP;
}

// Opens and sends the GET of `t` on `session`; the request and its connection go into
// the two owners.
DWORD send_get(CInternetSession& session, const Target& t,
               std::unique_ptr<CHttpConnection>& connection, std::unique_ptr<CHttpFile>& file) {
  // The caller owns both objects, so it can send the same request again or ask it for headers
  // after this returns. Automatic redirects are switched off below because FetchPage follows them
  // itself.
  connection.reset(session.GetHttpConnection(t.server, t.port));
  file.reset(connection->OpenRequest(
      CHttpConnection::HTTP_VERB_GET, t.object, nullptr, 1, nullptr, nullptr,
      INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT));
  file->AddRequestHeaders(kHeaders);
  file->SendRequest();
  DWORD status = 0;
  file->QueryInfoStatusCode(status);
  return status;
}

}  // namespace

void RaiseFetchError(int code) { throw CTearException(code); }

CString FetchPage(CString address) {
  CString page;
  CPageInternet session;
  std::unique_ptr<CHttpConnection> connection;
  std::unique_ptr<CHttpFile> file;
  try {
    Target target;
    if (!http_target(address, target)) {
      platform::log_debug(kTag, "Error: can only use URLs beginning with http://");
      RaiseFetchError(1);
    }
    DWORD status = send_get(session, target, connection, file);
    if (status == HTTP_STATUS_DENIED) {
      const DWORD answer = InternetErrorDlg(
          nullptr, static_cast<HINTERNET>(*file), ERROR_INTERNET_INCORRECT_PASSWORD,
          FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, nullptr);
      if (answer != ERROR_INTERNET_FORCE_RETRY) {
        platform::log_debug(kTag, "Access denied: Invalid password");
        RaiseFetchError(1);
      }
      // The same request goes out again, as the dialog's answer belongs to its handle. A second
      // refusal is not asked about again.
      file->SendRequest();
      file->QueryInfoStatusCode(status);
    }
    if (status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT ||
        status == HTTP_STATUS_REDIRECT_METHOD) {
      CString headers;
      file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, headers);
      const int at = headers.Find("Location: ");
      if (at < 0) {
        platform::log_debug(kTag, "Error: Site redirects with no new location");
        RaiseFetchError(2);
      }
      CString location = headers.Mid(at + 10);
      location.erase(std::min(location.find_first_of("\r\n"), location.size()));
      // The old request must go before its connection, and send_get would replace the connection
      // first.
      file.reset();
      connection.reset();
      Target next;
      if (!http_target(location, next)) {
        platform::log_debug(kTag, "Error: the redirected URL does not reference a HTTP resource.");
        RaiseFetchError(2);
      }
      status = send_get(session, next, connection, file);
      if (status != HTTP_STATUS_OK) {
        platform::log_debug(kTag, "Error: Got status code %lu", static_cast<unsigned long>(status));
        RaiseFetchError(2);
      }
    }
    platform::log_debug(kTag, "Status Code is %lu", static_cast<unsigned long>(status));
    char piece[1023];
    while (file->ReadString(piece, sizeof piece)) {
      page += piece;
      if (page.size() > kMaxPage) {
        platform::log_debug(kTag, "Error: the page is larger than %zu bytes", kMaxPage);
        break;
      }
    }
  } catch (const CTearException& e) {
    platform::log_debug(kTag, "download failed with code %d", e.m_nErrorCode);
  } catch (const CInternetException& e) {
    platform::log_debug(kTag, "Error: (%lu) %s", static_cast<unsigned long>(e.m_dwError), e.what());
  }
  file.reset();
  connection.reset();
  session.Close();
  return page;
}
