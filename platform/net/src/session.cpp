// The session, connection and request objects of the internet classes.
#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace platform::net {

// Implements the session, connection and request objects: opening them, editing request headers,
// and reading the status, headers and body of the answer. A session makes connections and a
// connection makes requests; each object wraps a shared core that keeps the core above it alive.
// Sending and reading go through the RequestCore, whose fill supplies body bytes that the read
// methods take from its buffer by moving read_pos. Closing sets a flag on the core and wakes the
// waiting transfer, and closing a session or connection also cancels the requests below it. Status
// and headers can be queried only once headers_done is set.
bool parse_headers(std::string_view text, std::vector<std::pair<std::string, std::string>>* out) {
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Splitting at either character makes CR LF yield an empty piece between the two, which is
    // skipped here together with real empty lines.
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    // A blank inside the name, or before it as in a continued line, makes the whole text fail.
    // Pairs from earlier lines are already in out by then.
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return false;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    out->emplace_back(std::string(name), std::string(value));
  }
  return true;
}

bool same_name(std::string_view a, std::string_view b) {
  // The sizes have to be compared first, since std::equal with three iterators reads as many
  // characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

namespace {

// Indexed directly by the verb number in OpenRequest, so the order has to follow the HTTP_VERB_
// constants, with an entry for each up to HTTP_VERB_MAX.
const char* const kVerbs[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};

}  // namespace

}  // namespace platform::net

using namespace platform::net;

// ---- CInternetSession ------------------------------------------------------------------

CInternetSession::CInternetSession(LPCSTR agent, DWORD_PTR context, DWORD access_type,
                                   LPCSTR proxy_name, LPCSTR proxy_bypass, DWORD flags)
    : core_(std::make_shared<SessionCore>()), context_(context) {
  global_init();
  core_->agent = agent ? agent : program_invocation_short_name;
  core_->access = access_type;
  if (proxy_name) core_->proxy = proxy_name;
  if (proxy_bypass) core_->bypass = proxy_bypass;
  core_->handle = add_handle(HandleKind::session, core_);
}

// Deleting the session cancels its requests just as Close does; connections and requests that
// outlive it still hold its core.
CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() {
  remove_handle(core_->handle);
  // The flag has to be set before the wake: a request woken earlier could find nothing changed and
  // go back to waiting.
  core_->closed = true;
  core_->wake_all();
}

CInternetSession::operator HINTERNET() const { return reinterpret_cast<HINTERNET>(core_->handle); }

BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD) {
  // The timeouts are guarded by this mutex because requests may run on other threads while an
  // option is set.
  std::lock_guard g(core_->mu);
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: core_->timeouts.connect_ms = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: core_->timeouts.send_ms = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: core_->timeouts.receive_ms = value; return TRUE;
  }
  SetLastError(ERROR_INTERNET_INVALID_OPTION);
  return FALSE;
}

BOOL CInternetSession::QueryOption(DWORD option, DWORD& value) const {
  std::lock_guard g(core_->mu);
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: value = core_->timeouts.connect_ms; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: value = core_->timeouts.send_ms; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: value = core_->timeouts.receive_ms; return TRUE;
  }
  SetLastError(ERROR_INTERNET_INVALID_OPTION);
  return FALSE;
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR server, INTERNET_PORT port, LPCSTR user,
                                                     LPCSTR password) {
  // Flags of 0 mean no INTERNET_FLAG_SECURE, so a port of 0 ends up as the plain HTTP default.
  return GetHttpConnection(server, DWORD{0}, port, user, password);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCSTR server, DWORD flags, INTERNET_PORT port,
                                                     LPCSTR user, LPCSTR password) {
  if (core_->closed) throw CInternetException(ERROR_INTERNET_OPERATION_CANCELLED, context_);
  std::string host = url_host(server ? server : "");
  if (host.empty())
    throw CInternetException(ERROR_INTERNET_INVALID_URL, context_,
                             "server \"" + std::string(server ? server : "") + "\"");
  auto c = std::make_shared<ConnectionCore>();
  c->session = core_;
  c->server = host;
  // A null server was turned into an empty string above and refused as no host, so the pointer is
  // not null here.
  c->name = server;
  c->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  // Port 0 stands for the default of the scheme, 443 with INTERNET_FLAG_SECURE and 80 without;
  // secure has to be set before this line.
  c->port = port ? port : (c->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  if (user) c->user = user;
  if (password) c->password = password;
  c->handle = add_handle(HandleKind::connection, c);
  // The caller owns the returned object and has to delete it.
  return new CHttpConnection(std::move(c));
}

// ---- CHttpConnection -------------------------------------------------------------------

CHttpConnection::CHttpConnection(std::shared_ptr<ConnectionCore> core) : core_(std::move(core)) {}

// Unlike Close, this does not set closed: requests opened on the connection hold its core and go
// on working after it is deleted.
CHttpConnection::~CHttpConnection() { remove_handle(core_->handle); }

void CHttpConnection::Close() {
  remove_handle(core_->handle);
  core_->closed = true;
  core_->session->wake_all();
}

CString CHttpConnection::GetServerName() const { return core_->name; }

CHttpConnection::operator HINTERNET() const { return reinterpret_cast<HINTERNET>(core_->handle); }

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCSTR object, LPCSTR referrer, DWORD_PTR context,
                                        LPCSTR* accept_types, LPCSTR version, DWORD flags) {
  // The range test protects the table lookup below.
  if (verb < HTTP_VERB_MIN || verb > HTTP_VERB_MAX)
    throw CInternetException(ERROR_INTERNET_INVALID_OPERATION, context);
  return OpenRequest(kVerbs[verb], object, referrer, context, accept_types, version, flags);
}

CHttpFile* CHttpConnection::OpenRequest(LPCSTR verb, LPCSTR object, LPCSTR referrer,
                                        DWORD_PTR context, LPCSTR* accept_types, LPCSTR,
                                        DWORD flags) {
  if (core_->closed || core_->session->closed)
    throw CInternetException(ERROR_INTERNET_OPERATION_CANCELLED, context);
  // A null or empty verb means GET. Blanks and line ends are refused next, because the verb is the
  // first word of the request line and a blank would end it early.
  std::string v = verb && *verb ? verb : "GET";
  if (v.find_first_of(" \t\r\n") != std::string::npos)
    throw CInternetException(ERROR_INTERNET_INVALID_OPERATION, context);
  auto r = std::make_shared<RequestCore>(core_, v, object ? object : "/", flags);
  r->handle = add_handle(HandleKind::request, r);
  if (referrer && *referrer) r->headers.emplace_back("Referer", referrer);
  if (accept_types && *accept_types) {
    std::string accept;
    for (LPCSTR* t = accept_types; *t; ++t) {
      if (!accept.empty()) accept += ", ";
      accept += *t;
    }
    r->headers.emplace_back("Accept", accept);
  }
  return new CHttpFile(std::move(r));
}

// ---- CHttpFile -------------------------------------------------------------------------

CHttpFile::CHttpFile(std::shared_ptr<RequestCore> core) : core_(std::move(core)) {}

// Ends the transfer, so this has to run when no other thread is still inside a send or read of
// this object.
CHttpFile::~CHttpFile() {
  remove_handle(core_->handle);
  core_->end_transfer();
}

// Only marks the request and wakes it, as the curl handles belong to the thread that sends and
// reads; that thread sees the flag through cancelled(). curl_multi_wakeup is made to be called
// from another thread.
void CHttpFile::Close() {
  remove_handle(core_->handle);
  core_->closed = true;
  curl_multi_wakeup(core_->multi);
}

CHttpFile::operator HINTERNET() const { return reinterpret_cast<HINTERNET>(core_->handle); }
CString CHttpFile::GetVerb() const { return core_->verb; }
CString CHttpFile::GetObject() const { return core_->object; }
CString CHttpFile::GetFileURL() const {
  // Before a transfer has set effective_url this is the address the request was opened with; after
  // redirects it is the last one.
  return core_->effective_url.empty() ? core_->url : core_->effective_url;
}

BOOL CHttpFile::AddRequestHeaders(LPCSTR headers, DWORD flags, int length) {
  if (!headers) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A negative length means the text runs to its terminating null.
  std::string_view text = length < 0 ? std::string_view(headers)
                                     : std::string_view(headers, static_cast<size_t>(length));
  std::vector<std::pair<std::string, std::string>> add;
  // Everything is parsed into a separate list first, so one bad line leaves the request's headers
  // untouched.
  if (!parse_headers(text, &add)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& list = core_->headers;
  bool left_out = false;
  for (const auto& header : add) {
    auto has = [&](const auto& h) { return same_name(h.first, header.first); };
    if (flags & HTTP_ADDREQ_FLAG_REPLACE) {
      list.erase(std::remove_if(list.begin(), list.end(), has), list.end());
      // Replacing with an empty value removes the header: "Accept:" with the replace flag erases
      // each Accept and adds none.
      if (!header.second.empty()) list.push_back(header);
    } else if ((flags & HTTP_ADDREQ_FLAG_ADD_IF_NEW) &&
               std::any_of(list.begin(), list.end(), has)) {
      // A header left out does not stop the others: they are still added, though the call returns
      // FALSE. Headers added earlier in the same call count as existing too.
      left_out = true;
    } else {
      list.push_back(header);
    }
  }
  if (left_out) {
    SetLastError(ERROR_HTTP_HEADER_ALREADY_EXISTS);
    return FALSE;
  }
  return TRUE;
}

// A headers_length of 0 means the headers run to their terminating null. The method returns
// nothing but TRUE; failures leave send as exceptions.
BOOL CHttpFile::SendRequest(LPCSTR headers, DWORD headers_length, void* optional,
                            DWORD optional_length) {
  std::string_view extra;
  if (headers)
    extra = headers_length ? std::string_view(headers, headers_length) : std::string_view(headers);
  core_->send(extra, optional, optional ? optional_length : 0);
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& status) const {
  if (!core_->headers_done) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  status = core_->status;
  return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD level, CString& value, DWORD* index) const {
  value.Empty();
  if (!core_->headers_done) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  const std::string& raw = core_->raw_headers;
  // The number flag is masked off and otherwise ignored: the value is always handed back as text.
  DWORD base = level & ~HTTP_QUERY_FLAG_NUMBER;
  if (base == HTTP_QUERY_RAW_HEADERS_CRLF) {
    value = raw;
    return TRUE;
  }
  size_t first_end = raw.find("\r\n");
  std::string_view status_line(raw.data(), first_end == std::string::npos ? raw.size() : first_end);
  if (base == HTTP_QUERY_STATUS_CODE) {
    value = std::to_string(core_->status);
    return TRUE;
  }
  if (base == HTTP_QUERY_STATUS_TEXT) {
    size_t sp1 = status_line.find(' ');
    // The text starts after the second blank: in "HTTP/1.1 404 Not Found" the blanks are at 8 and
    // 12, giving "Not Found". "HTTP/2 200" has only one, so the result is empty.
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : status_line.find(' ', sp1 + 1);
    value = sp2 == std::string_view::npos ? CString() : CString(status_line.substr(sp2 + 1));
    return TRUE;
  }
  const char* name = base == HTTP_QUERY_CONTENT_TYPE     ? "Content-Type"
                     : base == HTTP_QUERY_CONTENT_LENGTH ? "Content-Length"
                     : base == HTTP_QUERY_LOCATION       ? "Location"
                                                         : nullptr;
  if (!name) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  // The index'th header of that name; the index moves on to the next one.
  DWORD wanted = index ? *index : 0, seen = 0;
  std::vector<std::pair<std::string, std::string>> lines;
  // The status line is left off because it is no "Name: value" line and would make the parser stop
  // at once. The CR LF the rest starts with is skipped as an empty line.
  parse_headers(raw.substr(first_end == std::string::npos ? raw.size() : first_end), &lines);
  for (auto& [n, v] : lines) {
    if (!same_name(n, name)) continue;
    if (seen++ == wanted) {
      value = v;
      // Moves on only after a match, so a caller can start at 0 and repeat the call until it
      // returns FALSE to get every header of that name.
      if (index) ++*index;
      return TRUE;
    }
  }
  SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
  return FALSE;
}

// Keeps filling until count bytes are copied, so fewer come back only when the body ended or
// failed. A result of 0 for a nonzero count means the end of the body.
UINT CHttpFile::Read(void* buffer, UINT count) {
  auto* out = static_cast<char*>(buffer);
  UINT n = 0;
  while (n < count) {
    RequestCore::Fill f = core_->fill();
    if (f == RequestCore::Fill::end) break;
    if (f == RequestCore::Fill::error) {
      if (n) break;  // hand out what came; the next read reports the failure
      core_->throw_failure();
    }
    size_t take = std::min<size_t>(core_->available(), count - n);
    std::memcpy(out + n, core_->buffer.data() + core_->read_pos, take);
    core_->read_pos += take;
    n += static_cast<UINT>(take);
  }
  return n;
}

LPSTR CHttpFile::ReadString(LPSTR buffer, UINT max) {
  // Room is needed for one character and the terminating null; with less, no call could make
  // progress.
  if (!buffer || max < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UINT n = 0;
  bool line_end = false;
  while (n < max - 1 && !line_end) {
    RequestCore::Fill f = core_->fill();
    if (f == RequestCore::Fill::end) break;
    if (f == RequestCore::Fill::error) {
      if (n) break;
      core_->throw_failure();
    }
    // Taken anew after each fill, since adding body bytes may move the buffer's storage.
    const char* start = core_->buffer.data() + core_->read_pos;
    size_t take = std::min<size_t>(core_->available(), max - 1 - n);
    if (const void* nl = std::memchr(start, '\n', take)) {
      // The newline is kept in the result, and longer lines come in pieces. With max 4, "abcdef\n"
      // is read as "abc", "def" and "\n".
      take = static_cast<size_t>(static_cast<const char*>(nl) - start) + 1;
      line_end = true;
    }
    std::memcpy(buffer + n, start, take);
    core_->read_pos += take;
    n += static_cast<UINT>(take);
  }
  buffer[n] = 0;
  return n ? buffer : nullptr;
}

// Returns a line of any length up to kMaxLineBytes without its line end. An empty line gives TRUE
// with an empty string, so the end of the body shows only in the return value.
BOOL CHttpFile::ReadString(CString& line) {
  line.Empty();
  bool any = false;
  for (;;) {
    RequestCore::Fill f = core_->fill();
    if (f == RequestCore::Fill::end) break;
    if (f == RequestCore::Fill::error) {
      if (any) break;
      core_->throw_failure();
    }
    any = true;
    const char* start = core_->buffer.data() + core_->read_pos;
    size_t avail = core_->available();
    const void* nl = std::memchr(start, '\n', avail);
    size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
    // Checked before appending, so a server that never sends a newline cannot grow the string
    // without bound. The extra 1 leaves room for the newline, which is removed below.
    if (line.size() + take > kMaxLineBytes + 1)
      throw CInternetException(ERROR_HTTP_INVALID_SERVER_RESPONSE, 1, "a line of more than 1 MiB");
    line.append(start, take);
    core_->read_pos += take;
    if (nl) {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return TRUE;
    }
  }
  // A last line without a newline still counts and returns TRUE; the call after it returns FALSE.
  // Text cut short by a failure is handed out in the same way.
  return any;
}
