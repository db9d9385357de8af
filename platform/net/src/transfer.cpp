// One request's transfer over libcurl: sending, the headers of the answer as they
// arrive, the body buffered a little ahead of the reader, time-outs on the platform
// clock, and the wake-up that lets another thread end it.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "platform/clock.h"

namespace platform::net {

namespace {

// Both sides are lowered, so the prefix may be written in mixed case. The casts keep bytes above
// 0x7F from reaching std::tolower as negative values, which it does not accept.
bool starts_no_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// 304 is left out because it answers a conditional request and names no new address.
bool is_redirect(DWORD status) { return status >= 300 && status < 400 && status != 304; }

// The status code of a status line ("HTTP/1.1 302 Found"), 0 when there is none.
DWORD status_of(std::string_view line) {
  size_t sp = line.find(' ');
  // Three characters must follow the space: in "HTTP/1.1 302" the space is at 8 and the size is
  // 12, just enough.
  if (sp == std::string_view::npos || line.size() < sp + 4) return 0;
  DWORD code = 0;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    // For "302" the code grows 3, 30, 302.
    code = code * 10 + static_cast<DWORD>(line[i] - '0');
  }
  return code;
}

// Turns a list parted by semicolons or blanks into the comma-separated form CURLOPT_NOPROXY takes:
// "a.test;b.test c.test" becomes "a.test,b.test,c.test".
std::string bypass_list(std::string text) {
  std::replace(text.begin(), text.end(), ';', ',');
  std::replace(text.begin(), text.end(), ' ', ',');
  return text;
}

}  // namespace

// The request enters itself in the session's list as a raw pointer, so the destructor has to take
// it out again. That comes last here: a constructor that throws earlier runs no destructor and
// would leave a dangling entry.
RequestCore::RequestCore(std::shared_ptr<ConnectionCore> conn, std::string v, std::string obj,
                         DWORD f)
    : connection(std::move(conn)), verb(std::move(v)), object(std::move(obj)), flags(f) {
  multi = curl_multi_init();
  if (!multi) throw CInternetException(ERROR_INTERNET_OUT_OF_HANDLES);
  bool default_port = connection->port == (connection->secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                              : INTERNET_DEFAULT_HTTP_PORT);
  url = std::string(connection->secure ? "https://" : "http://") + connection->server +
        (default_port ? std::string() : ":" + std::to_string(connection->port)) +
        request_target(object);
  {
    std::lock_guard g(connection->session->mu);
    connection->session->requests.push_back(this);
  }
}

// The easy handle has to leave the multi handle before that is cleaned up, so end_transfer() comes
// first. The pointer is taken off the session's list under its lock before the multi handle goes,
// so a thread that finds the request there under the same lock still finds a live handle.
RequestCore::~RequestCore() {
  remove_handle(handle);
  end_transfer();
  {
    auto& s = *connection->session;
    std::lock_guard g(s.mu);
    s.requests.erase(std::remove(s.requests.begin(), s.requests.end(), this), s.requests.end());
  }
  curl_multi_cleanup(multi);
}

// May be called repeatedly, since both pointers are nulled. The header list is freed after the
// easy handle because libcurl uses the caller's list without copying it. The multi handle stays,
// and with it the connections the next sending can reuse.
void RequestCore::end_transfer() {
  if (easy) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    easy = nullptr;
  }
  if (header_list) {
    curl_slist_free_all(header_list);
    header_list = nullptr;
  }
}

// Starts a fresh transfer and returns once the headers of the final answer are in; fill() fetches
// the rest of the body later. The extra headers are parsed before anything is reset, so a
// malformed line leaves the previous answer as it was.
void RequestCore::send(std::string_view extra_headers, const void* optional,
                       size_t optional_length) {
  if (cancelled()) throw CInternetException(ERROR_INTERNET_OPERATION_CANCELLED);
  std::vector<std::pair<std::string, std::string>> extra;
  if (!parse_headers(extra_headers, &extra))
    throw CInternetException(ERROR_HTTP_INVALID_HEADER, 1,
                             "a request header line is not \"Name: value\"");

  // The old transfer must end before body is replaced below, because its easy handle points
  // straight into that string.
  end_transfer();
  buffer.clear();
  read_pos = 0;
  sent = true;
  headers_done = done = paused = connected = redirected = false;
  result = CURLE_OK;
  failure = 0;
  detail.clear();
  status = pending_status = 0;
  raw_headers.clear();
  effective_url.clear();
  pending_raw.clear();
  pending_location = false;
  // A sum of byte counts is not negative, so -1 makes the first look in check_progress() differ
  // and start the clock.
  progress_mark = -1;
  error_text[0] = 0;
  follow = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  // The caller's bytes are copied into a member because CURLOPT_POSTFIELDS keeps just a pointer,
  // which has to stay valid until the transfer ends.
  if (optional)
    body.assign(static_cast<const char*>(optional), optional_length);
  else
    body.clear();

  // The headers: the request's own, those of this sending in place of any of the same
  // name. Headers the library would add unasked are removed unless the caller sends them.
  std::vector<std::pair<std::string, std::string>> all;
  // The inner lambda holds a reference to the name, so it may be used only while that string
  // lives, as in the calls below.
  auto named = [](const std::string& n) {
    return [&n](const auto& h) { return same_name(h.first, n); };
  };
  // With "X-A: 1" stored and "X-A: 2" passed in, just the second is sent. Names repeated within
  // the extra headers are all kept.
  for (const auto& h : headers)
    if (std::none_of(extra.begin(), extra.end(), named(h.first))) all.push_back(h);
  all.insert(all.end(), extra.begin(), extra.end());
  for (const char* unasked : {"Accept", "Content-Type", "Expect"}) {
    std::string n(unasked);
    if (std::none_of(all.begin(), all.end(), named(n))) all.emplace_back(n, "");
  }
  for (const auto& [name, value] : all) {
    // "Name:" removes the library's own header; "Name;" sends an empty one.
    std::string line =
        value.empty() && (name == "Accept" || name == "Content-Type" || name == "Expect")
            ? name + ":"
        : value.empty() ? name + ";"
                        : name + ": " + value;
    header_list = curl_slist_append(header_list, line.c_str());
  }

  // The time-outs are copied so that the session lock is not held during the transfer.
  Timeouts t;
  {
    std::lock_guard g(connection->session->mu);
    t = connection->session->timeouts;
  }
  easy = curl_easy_init();
  if (!easy) throw CInternetException(ERROR_INTERNET_OUT_OF_HANDLES);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // The limit on redirections matters as much as the first: an answer pointing to ftp: then ends
  // with CURLE_UNSUPPORTED_PROTOCOL, which error_of_result() turns into a failed redirection.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for time-outs, which do not go together with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A name still being looked up when the request is closed is left to finish on its own:
  // the close never waits for it.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Without this libcurl would fold "/a/../b" into "/b" before sending it.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  // A proxy's "200" to CONNECT would otherwise reach on_header() and be taken for the answer of
  // the request.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, connection->session->agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &RequestCore::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &RequestCore::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  // A connect time-out of 0 stands for 60 seconds here, whereas 0 for sending or receiving means
  // no limit in check_progress().
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(t.connect_ms ? t.connect_ms : 60'000));
  const SessionCore& s = *connection->session;
  // An empty proxy string switches proxies off, even those named in environment variables. When
  // neither branch applies, libcurl's own defaults hold, and these do read the environment.
  if (s.access == INTERNET_OPEN_TYPE_DIRECT) {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
  } else if (s.access == INTERNET_OPEN_TYPE_PROXY && !s.proxy.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, s.proxy.c_str());
    // The temporary string may go at once, since libcurl copies string options; the posted body is
    // the exception.
    if (!s.bypass.empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, bypass_list(s.bypass).c_str());
  }
  std::string user_now, password_now;
  {
    // Name and password come from the same place: both tests look at the request's user, so a
    // request with a name and an empty password does not pick up the connection's password.
    std::lock_guard g(cred_mu);
    user_now = user.empty() ? connection->user : user;
    password_now = user.empty() ? connection->password : password;
  }
  if (!user_now.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_USERNAME, user_now.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password_now.c_str());
  }
  // A GET with a body falls through to the last branch, which sends it as a POST under the verb
  // "GET"; PUT and other verbs go the same way. The explicit size lets the body hold zero bytes.
  if (verb == "GET" && body.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (verb == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK)
    throw CInternetException(ERROR_INTERNET_INTERNAL_ERROR);

  // Body bytes that arrive together with the headers are already in the buffer when this returns.
  // Time-outs and cancelling leave through the exception thrown by abort().
  pump([this] { return headers_done; });
  if (redirected && easy) {
    // The string belongs to the easy handle, so it is copied while the handle still exists.
    char* last = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
      effective_url = last;
  }
  if (!headers_done) {
    // The transfer ended without a complete header block. A reason already recorded by pump() or
    // on_header() is more exact and is kept.
    if (!failure) {
      failure = ERROR_HTTP_INVALID_SERVER_RESPONSE;
      detail = "the answer ended inside its header block";
    }
    throw_failure();
  }
}

// Gathers one header block at a time in the pending fields and publishes it when its blank line
// comes. With following on, "302" plus "Location: /b" sets redirected but publishes nothing; the
// "200" block after it becomes status and raw_headers.
size_t RequestCore::on_header(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<RequestCore*>(self);
  size_t length = size * count;
  if (r->headers_done) return length;  // trailers of a chunked body
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A new status line starts a new answer, so what an interim answer or a redirection left behind
  // is dropped.
  if (line.substr(0, 5) == "HTTP/") {
    r->pending_raw.clear();
    r->pending_status = status_of(line);
    r->pending_location = false;
  }
  // The 2 counts the line end added below. Returning 0 for a line makes libcurl fail the transfer,
  // and pump() then keeps the failure set here instead of its own.
  if (r->pending_raw.size() + line.size() + 2 > kMaxHeaderBytes) {
    r->failure = ERROR_HTTP_INVALID_HEADER;
    r->detail = "a header block of more than 64 KiB";
    return 0;
  }
  r->pending_raw.append(line);
  r->pending_raw += "\r\n";
  if (starts_no_case(line, "Location:")) r->pending_location = true;
  if (line.empty()) {
    // The end of one answer's headers: interim answers and redirects the library follows
    // itself are not the answer of the request.
    bool followed = r->follow && is_redirect(r->pending_status) && r->pending_location;
    r->redirected = r->redirected || followed;
    // A 302 without Location, or one that is not to be followed, is the final answer. A status
    // line that could not be read counts as 0 and so is not published.
    if (r->pending_status >= 200 && !followed) {
      r->status = r->pending_status;
      r->raw_headers = std::move(r->pending_raw);
      r->pending_raw.clear();
      r->headers_done = true;
    }
  }
  return length;
}

size_t RequestCore::on_body(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<RequestCore*>(self);
  size_t length = size * count;
  // The check comes before the append, so the buffer may pass the limit by up to one delivery. The
  // refused bytes are not lost: libcurl holds them and offers them again once pump() resumes the
  // transfer.
  if (r->available() >= kBufferAhead) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Room is regained either at no cost, when all is read, or by moving the unread rest once more
  // than half is read: with 60 of 100 bytes read, 40 are moved to drop 60.
  if (r->read_pos == r->buffer.size()) {
    r->buffer.clear();
    r->read_pos = 0;
  } else if (r->read_pos > r->buffer.size() / 2) {
    r->buffer.erase(0, r->read_pos);
    r->read_pos = 0;
  }
  r->buffer.append(data, length);
  if (!r->headers_done) {
    // A body with no header block before it (curl only passes bodies of final answers).
    r->raw_headers = std::move(r->pending_raw);
    r->status = r->pending_status;
    r->headers_done = true;
  }
  return length;
}

// Measures silence rather than total time: any change in the bytes sent or received restarts the
// clock. Called by pump() between two waits, while the easy handle exists; it may leave by
// exception through abort().
void RequestCore::check_progress() {
  uint64_t now = platform::clock().now_ms();
  if (!connected) {
    curl_off_t connect_time = 0, pretransfer_time = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer_time);
    if (connect_time <= 0 && pretransfer_time <= 0)
      return;  // the connect time-out of the library governs
    connected = true;
    last_progress_ms = now;
  }
  curl_off_t up = 0, down = 0;
  long header_bytes = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header_bytes);
  curl_off_t mark = up + down + header_bytes;
  if (mark != progress_mark) {
    progress_mark = mark;
    last_progress_ms = now;
    return;
  }
  Timeouts t;
  {
    std::lock_guard g(connection->session->mu);
    t = connection->session->timeouts;
  }
  // With 40 of 100 body bytes sent the send limit applies; once all are out, or with no body, the
  // receive limit does.
  bool sending = static_cast<size_t>(up) < body.size();
  DWORD limit = sending ? t.send_ms : t.receive_ms;
  // With a limit of 30000 and the last progress at 5000, the transfer ends at the first look from
  // 35000 on.
  if (limit && now - last_progress_ms >= limit)
    abort(ERROR_INTERNET_TIMEOUT, sending ? "nothing could be sent" : "nothing was received");
}

// Drives the transfer on the caller's thread until enough() holds or the transfer is done. A
// failure libcurl reports is recorded and the loop ends normally, so callers must look at failure;
// cancelling and time-outs throw.
void RequestCore::pump(const std::function<bool()>& enough) {
  while (!done && !enough()) {
    if (cancelled()) abort(ERROR_INTERNET_OPERATION_CANCELLED);
    if (paused) {
      // Cleared before the call, because on_body() may run inside it and set the flag again;
      // clearing it afterwards would lose that and stall the transfer.
      paused = false;
      curl_easy_pause(easy, CURLPAUSE_CONT);  // may hand over the held data at once
      continue;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) abort(ERROR_INTERNET_INTERNAL_ERROR);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
        done = true;
        // Stored first, as error_of_result() reads it.
        result = m->data.result;
        if (result != CURLE_OK && !failure) {
          failure = error_of_result();
          if (detail.empty()) detail = error_text[0] ? error_text : curl_easy_strerror(result);
        }
      }
    }
    // Asked again before waiting, so data that has just come in is not held up by the poll.
    if (done || enough()) break;
    check_progress();
    // Wait for the sockets, a close from another thread, or the next look at the clock
    // (which may be a test's virtual clock that moves without any socket event).
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
}

// Buffered bytes are handed out before a failure is reported, so a reader gets what arrived before
// the answer broke off. Once the transfer is done and the buffer is read, further calls give the
// same end or error.
RequestCore::Fill RequestCore::fill() {
  if (available()) return Fill::data;
  if (!sent) throw CInternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (!done) pump([this] { return available() > 0; });
  if (available()) return Fill::data;
  return failure ? Fill::error : Fill::end;
}

void RequestCore::throw_failure() const {
  throw CInternetException(failure ? failure : ERROR_INTERNET_INTERNAL_ERROR, 1, detail);
}

// Frees the handle and marks the transfer done before throwing, so a later fill() does not pump a
// handle that is gone but reports the stored failure. The buffer is left alone.
void RequestCore::abort(DWORD error, std::string why) {
  end_transfer();
  done = true;
  failure = error;
  detail = std::move(why);
  throw CInternetException(error, 1, detail);
}

// Relies on redirected and headers_done as well as the result: CURLE_PARTIAL_FILE after the
// headers gives ERROR_INTERNET_CONNECTION_ABORTED.
DWORD RequestCore::error_of_result() const {
  switch (result) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:  // a redirect to another scheme, or an answer not in HTTP
      if (redirected) return ERROR_HTTP_REDIRECT_FAILED;
      break;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    default: break;
  }
  // Everything else is an answer that broke off or is not HTTP: before the headers were
  // complete the answer is invalid, after them it was cut short.
  return headers_done ? ERROR_INTERNET_CONNECTION_ABORTED : ERROR_HTTP_INVALID_SERVER_RESPONSE;
}

}  // namespace platform::net
