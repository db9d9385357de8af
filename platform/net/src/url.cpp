// Addresses: AfxParseURL, and the request target and host as they go on the wire.
#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "internal.h"

namespace platform::net {

namespace {

// The scheme has to be written in lower case, because equal_no_case() lowers just the text it is
// compared with. A port of 0 marks a scheme without a default one.
struct Service {
  const char* scheme;
  DWORD service;
  INTERNET_PORT port;
  bool hierarchical;  // "scheme://server/object"
};

constexpr Service kServices[] = {
    {"http", AFX_INET_SERVICE_HTTP, INTERNET_DEFAULT_HTTP_PORT, true},
    {"https", AFX_INET_SERVICE_HTTPS, INTERNET_DEFAULT_HTTPS_PORT, true},
    {"ftp", AFX_INET_SERVICE_FTP, 21, true},
    {"gopher", AFX_INET_SERVICE_GOPHER, 70, true},
    {"file", AFX_INET_SERVICE_FILE, 0, true},
    {"telnet", AFX_INET_SERVICE_TELNET, 23, true},
    {"wais", AFX_INET_SERVICE_WAIS, 210, true},
    {"prospero", AFX_INET_SERVICE_PROSPERO, 1525, true},
    {"nntp", AFX_INET_SERVICE_NNTP, 119, true},
    {"mailto", AFX_INET_SERVICE_MAILTO, 0, false},
    {"news", AFX_INET_SERVICE_NEWS, 0, false},
    {"mid", AFX_INET_SERVICE_MID, 0, false},
    {"cid", AFX_INET_SERVICE_CID, 0, false},
};

// Lowers a but not b, so b must already be in lower case.
bool equal_no_case(std::string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// '%' is not in the set, so escapes already in the text stay as they are: "%20" does not become
// "%2520". A zero byte is caught by the first test.
bool must_escape(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

}  // namespace

// Gives the host as it is written in an address, or an empty string when it cannot be one. "::1"
// becomes "[::1]", "[::1]" stays, and "shop.test:80" is refused because a colon is accepted just
// in an IPv6 address.
std::string url_host(std::string_view server) {
  if (server.empty() || server.size() > 255) return {};
  if (server.front() == '[') {
    if (server.back() != ']') return {};
    // inet_pton needs a terminated string, which a view does not promise. A lone "[" has already
    // failed the test for "]", so the size is at least 2 here.
    std::string inner(server.substr(1, server.size() - 2));
    in6_addr a;
    return inet_pton(AF_INET6, inner.c_str(), &a) == 1 ? std::string(server) : std::string();
  }
  if (server.find(':') != std::string_view::npos) {
    std::string s(server);
    in6_addr a;
    return inet_pton(AF_INET6, s.c_str(), &a) == 1 ? "[" + s + "]" : std::string();
  }
  for (char c : server) {
    auto u = static_cast<unsigned char>(c);
    // Control characters are tested first, which also keeps a zero byte from matching the
    // terminator in strchr.
    if (u <= 0x20 || u == 0x7F || std::strchr("/?#@\\\"<>%[]^`{|}", c)) return {};
  }
  return std::string(server);
}

std::string escape_unsafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  static const char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (must_escape(c)) {
      // A blank, 0x20, gives "%20": the upper four bits pick '2', the lower four '0'. UTF-8 text
      // is escaped byte by byte.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// The fragment is cut off since it is not sent to a server. "a b#top" becomes "/a%20b", "?q=1"
// becomes "/?q=1", and an empty object "/".
std::string request_target(std::string_view object) {
  if (size_t hash = object.find('#'); hash != std::string_view::npos)
    object = object.substr(0, hash);
  std::string out = escape_unsafe(object);
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

}  // namespace platform::net

BOOL AfxParseURL(LPCSTR url, DWORD& service, CString& server, CString& object,
                 INTERNET_PORT& port) {
  using namespace platform::net;
  service = AFX_INET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  port = INTERNET_INVALID_PORT_NUMBER;
  if (!url) return FALSE;
  std::string_view s(url);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);

  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return FALSE;
  std::string_view scheme = s.substr(0, colon);
  const Service* known = nullptr;
  for (const auto& k : kServices)
    if (equal_no_case(scheme, k.scheme)) known = &k;
  if (!known) return FALSE;
  service = known->service;
  std::string_view rest = s.substr(colon + 1);

  if (!known->hierarchical) {
    if (rest.empty()) return FALSE;
    object = CString(rest);
    return TRUE;
  }
  if (rest.substr(0, 2) != "//") return FALSE;
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view path = end == std::string_view::npos ? std::string_view() : rest.substr(end);

  // The last '@' ends the user part, so a password containing one does not spill into the host.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority, port_text;
  if (!authority.empty() && authority.front() == '[') {
    // Colons inside the brackets belong to the address, so a port is looked for just after the
    // "]".
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return FALSE;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return FALSE;
      port_text = after.substr(1);
    }
  } else if (size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
    host = authority.substr(0, pc);
    port_text = authority.substr(pc + 1);
  }

  // Stays in force when no port is given, as well as for a bare colon such as "host:".
  port = known->port;
  if (!port_text.empty()) {
    unsigned long value = 0;
    // Five digits keep the value at 99999 or less, so the sum cannot overflow before the range
    // check; "00080" passes as 80.
    if (port_text.size() > 5) return FALSE;
    for (char c : port_text) {
      if (c < '0' || c > '9') return FALSE;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return FALSE;
    port = static_cast<INTERNET_PORT>(value);
  }

  if (known->service == AFX_INET_SERVICE_FILE) {
    server = CString(host);
    object = path.empty() ? CString("/") : CString(path);
    return TRUE;
  }
  // The result of url_host() serves just as a check; server gets the host as written, brackets
  // included.
  if (host.empty() || url_host(host).empty()) return FALSE;
  server = CString(host);
  if (path.empty()) {
    object = "/";
  } else if (path.front() != '/') {
    object = "/" + CString(path);
  } else {
    object = CString(path);
  }
  return TRUE;
}
