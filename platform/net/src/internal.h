// The state behind the internet classes: a session, its connections and requests as
// shared cores (so the objects may be deleted in any order and a close from another
// thread never meets freed state), the table of open handles, and the transfer of one
// request over libcurl.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "escape.h"
#include "platform/net/internet.h"

namespace platform::net {

struct RequestCore;

// Limits on what a server sends: the header block of one answer, the body buffered ahead
// of the reader (the transfer pauses above it), one line of ReadString(CString&).
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kBufferAhead = 256 * 1024;
constexpr size_t kMaxLineBytes = 1024 * 1024;

struct Timeouts {
  DWORD connect_ms = 60'000;
  DWORD send_ms = 30'000;
  DWORD receive_ms = 30'000;
};

struct SessionCore {
  std::string agent;
  DWORD access = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy, bypass;
  uintptr_t handle = 0;
  std::atomic<bool> closed{false};

  std::mutex mu;
  Timeouts timeouts;                   // guarded by mu
  std::vector<RequestCore*> requests;  // guarded by mu: every live request, to wake on close

  // Wakes every request's wait so it sees a close.
  void wake_all();
};

struct ConnectionCore {
  std::shared_ptr<SessionCore> session;
  std::string server;  // as the URL writes it (an IPv6 address in brackets)
  std::string name;    // as given
  INTERNET_PORT port = 0;
  bool secure = false;
  std::string user, password;
  uintptr_t handle = 0;
  std::atomic<bool> closed{false};
};

struct RequestCore {
  RequestCore(std::shared_ptr<ConnectionCore> conn, std::string verb, std::string object,
              DWORD flags);
  ~RequestCore();
  RequestCore(const RequestCore&) = delete;
  RequestCore& operator=(const RequestCore&) = delete;

  std::shared_ptr<ConnectionCore> connection;
  std::string verb, object;
  std::string url;            // the address of the request
  std::string effective_url;  // after redirects the library followed, the last address
  DWORD flags = 0;
  uintptr_t handle = 0;
  std::atomic<bool> closed{false};
  std::vector<std::pair<std::string, std::string>> headers;  // the request's own headers

  std::mutex cred_mu;  // credentials set by the error dialog
  std::string user, password;

  // ---- The transfer (touched only by the thread that sends and reads) ----
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::string body;
  bool sent = false;          // SendRequest was called at least once
  bool headers_done = false;  // the final answer's status and headers are in
  bool done = false;          // the transfer ended (see result / failure)
  CURLcode result = CURLE_OK;
  DWORD failure = 0;  // our own reason to stop, or the error that ended the transfer
  std::string detail;
  bool follow = false;
  bool redirected = false;  // a redirect was being followed
  bool paused = false;

  DWORD status = 0;
  std::string raw_headers;  // of the final answer, CR LF line ends
  // The answer whose headers are arriving (there may be interim and redirect answers).
  DWORD pending_status = 0;
  std::string pending_raw;
  bool pending_location = false;

  std::string buffer;  // body received, not yet read, from read_pos
  size_t read_pos = 0;

  bool connected = false;
  uint64_t last_progress_ms = 0;
  curl_off_t progress_mark = -1;
  char error_text[CURL_ERROR_SIZE] = {};

  bool cancelled() const {
    return closed.load() || connection->closed.load() || connection->session->closed.load();
  }
  void send(std::string_view extra_headers, const void* optional, size_t optional_length);
  // Drives the transfer until `enough()` or its end; throws when cancelled or timed out.
  void pump(const std::function<bool()>& enough);
  enum class Fill { data, end, error };
  // Makes body bytes available unless the body ended (or failed: the error is kept).
  Fill fill();
  [[noreturn]] void throw_failure() const;
  void end_transfer();
  size_t available() const { return buffer.size() - read_pos; }

  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);

 private:
  [[noreturn]] void abort(DWORD error, std::string why = {});
  DWORD error_of_result() const;
  void check_progress();
};

// The table of open handles: values that stand for a session, connection or request
// while it is open, never a pointer to one.
enum class HandleKind { session, connection, request };
uintptr_t add_handle(HandleKind kind, std::weak_ptr<void> object);
void remove_handle(uintptr_t handle);
struct FoundHandle {
  HandleKind kind;
  std::shared_ptr<void> object;
};
bool find_handle(uintptr_t handle, FoundHandle* found);

// The request target to send for an object: the fragment dropped, a leading "/" added,
// and the bytes a request line cannot carry (controls, blanks, non-ASCII, quotes, angle
// brackets, backslash, ^ ` { | }) percent-encoded, so no text can add a header or a
// second request. Escapes already there stay.
std::string request_target(std::string_view object);
// The host as a URL writes it ("[::1]" for an IPv6 address); empty when it is not a host
// name or address.
std::string url_host(std::string_view server);

// "Name: value" lines (CR LF or LF between them) as pairs, blanks around the value
// dropped; false when a line is not one.
bool parse_headers(std::string_view text, std::vector<std::pair<std::string, std::string>>* out);
// Header names compare without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

void global_init();
std::string error_text(DWORD error);

}  // namespace platform::net
