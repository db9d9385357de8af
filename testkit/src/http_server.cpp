// The loopback HTTP server of the tests: one thread polling the listening socket, the
// connections and a wake-up descriptor.
#include "testkit/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testkit {

namespace {

// Applies only while the end of the head has not been found; the body has its own limit.
constexpr size_t kMaxRequestHead = 64 * 1024;
constexpr size_t kMaxRequestBody = 4 * 1024 * 1024;

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// Raw replies go out byte for byte, without a status line or added headers. All others announce
// that the connection closes.
std::string serialize(const HttpRequest& req, const HttpReply& r) {
  if (r.raw) return *r.raw;
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
  bool has_length = false;
  for (const auto& [n, v] : r.headers) {
    out += n + ": " + v + "\r\n";
    has_length = has_length || same_name(n, "Content-Length");
  }
  // A length set by the handler is kept, even when it differs from the size of the body.
  if (!has_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  // HEAD gets the headers of the full reply, with the length of the body it does not receive.
  if (req.method != "HEAD") out += r.body;
  return out;
}

struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  // Bytes of `out` already handed to the kernel; the reply is complete when this reaches
  // out.size().
  size_t sent = 0;
  bool answered = false;
  // The handler chose to give no reply: input is read and dropped, and the connection stays until
  // the peer closes it or the server ends.
  bool silent = false;
  bool keep_open = false;
};

std::string read_file(const std::filesystem::path& p, bool* found) {
  std::ifstream f(p, std::ios::binary);
  *found = static_cast<bool>(f);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file name part from the request: letters, digits, '-' and '_' only.
bool plain(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

}  // namespace

// ---- Requests and replies -------------------------------------------------------------

std::string HttpRequest::header(const std::string& name) const {
  // The first header of that name wins. An absent header and an empty one both give an empty
  // string; has_header tells them apart.
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return {};
}

bool HttpRequest::has_header(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return same_name(h.first, name); });
}

HttpReply HttpReply::text(std::string body, std::string content_type) {
  HttpReply r;
  r.headers.emplace_back("Content-Type", std::move(content_type));
  r.body = std::move(body);
  return r;
}

HttpReply HttpReply::redirect(int status, std::string location) {
  HttpReply r;
  r.status = status;
  r.reason = status == 301 ? "Moved Permanently" : status == 303 ? "See Other" : "Found";
  r.headers.emplace_back("Location", std::move(location));
  r.body = "moved";
  return r;
}

HttpReply HttpReply::not_found() {
  HttpReply r = html("<html><body><h1>Not Found</h1></body></html>");
  r.status = 404;
  r.reason = "Not Found";
  return r;
}

HttpReply HttpReply::unauthorized(std::string realm) {
  HttpReply r = text("401 Unauthorized");
  r.status = 401;
  r.reason = "Unauthorized";
  r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
  return r;
}

HttpReply HttpReply::raw_bytes(std::string bytes) {
  HttpReply r;
  r.raw = std::move(bytes);
  return r;
}

HttpReply HttpReply::never() {
  HttpReply r;
  r.silent = true;
  return r;
}

// ---- The server -----------------------------------------------------------------------

struct HttpServer::State {
  HttpHandler handler;
  int listen_fd = -1;
  int wake_fd = -1;
  uint16_t port = 0;
  // Set before the thread starts. The thread ends by itself at this time, even if nobody calls
  // stop().
  std::chrono::steady_clock::time_point end_of_life;
  std::atomic<bool> stopping{false};
  std::thread thread;

  // Guards `requests` only. The descriptors, port and handler are set before the thread starts,
  // and `stopping` is atomic.
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<HttpRequest> requests;

  void run();
  // True when a whole request is in; fills `req` and drops it from `in`. A request that
  // cannot be read is answered 400 (`bad`).
  static bool take_request(std::string& in, HttpRequest* req, bool* bad);
};

// Parses from the start of `in` each time more bytes arrive. False with `bad` unset means that the
// request is still incomplete, and `in` is left as it was.
bool HttpServer::State::take_request(std::string& in, HttpRequest* req, bool* bad) {
  *bad = false;
  size_t head_end = in.find("\r\n\r\n");
  size_t sep = 4;
  if (head_end == std::string::npos) {
    head_end = in.find("\n\n");
    sep = 2;
  }
  if (head_end == std::string::npos) {
    if (in.size() > kMaxRequestHead) *bad = true;
    return false;
  }
  std::string head = in.substr(0, head_end);
  HttpRequest r;
  size_t line_end = head.find('\n');
  std::string first = trim(head.substr(0, line_end));
  // The target lies between the first and the last blank, so "GET /a b HTTP/1.1" gives "/a b". A
  // line with fewer than two blanks is bad.
  size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) {
    *bad = true;
    return false;
  }
  r.method = first.substr(0, sp1);
  r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  r.version = first.substr(sp2 + 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 1;
  while (pos < head.size()) {
    size_t e = head.find('\n', pos);
    std::string line = trim(head.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    pos = e == std::string::npos ? head.size() : e + 1;
    size_t colon = line.find(':');
    // A line without a colon is skipped and does not spoil the request.
    if (colon == std::string::npos) continue;
    r.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  size_t length = 0;
  // Only Content-Length gives a request a body; without it the body is empty. A value that stoul
  // cannot read is answered 400.
  if (r.has_header("Content-Length")) {
    try {
      length = std::stoul(r.header("Content-Length"));
    } catch (const std::exception&) {
      *bad = true;
      return false;
    }
    if (length > kMaxRequestBody) {
      *bad = true;
      return false;
    }
  }
  size_t body_start = head_end + sep;
  // With the head ending at 40, a separator of 4 and a length of 10, the request is whole at 54
  // bytes.
  if (in.size() < body_start + length) return false;
  r.body = in.substr(body_start, length);
  in.erase(0, body_start + length);
  *req = std::move(r);
  return true;
}

// One round polls, accepts at most one connection and moves each ready connection a single step.
// `fds` is a snapshot of `conns`, which is why entries can be erased from the map while the loop
// walks the vector.
void HttpServer::State::run() {
  std::map<int, Connection> conns;
  std::vector<pollfd> fds;
  while (!stopping) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_of_life - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    fds.clear();
    fds.push_back({wake_fd, POLLIN, 0});
    fds.push_back({listen_fd, POLLIN, 0});
    for (auto& [fd, c] : conns) {
      // POLLOUT is asked for only while reply bytes are left. Otherwise an idle socket would be
      // writable all the time and the loop would spin.
      short events = c.answered && c.sent < c.out.size() ? POLLOUT : POLLIN;
      fds.push_back({fd, events, 0});
    }
    // Waits a second at most before the loop looks at `stopping` and the lifetime again. An
    // interrupted poll starts a new round.
    if (poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0)
      continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // The new connection is not in `fds` yet, so it is first read in the next round.
      if (fd >= 0) conns[fd].fd = fd;
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Connection& c = conns[fds[i].fd];
      bool close_it = false;
      // An answered connection that is kept open is still read, to notice when the peer closes.
      // What arrives then is dropped, so a connection gets one reply.
      if (!c.answered || c.sent == c.out.size()) {
        char buf[16384];
        ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
          close_it = true;
        } else if (!c.silent && !c.answered) {
          c.in.append(buf, static_cast<size_t>(n));
          HttpRequest req;
          bool bad = false;
          if (take_request(c.in, &req, &bad)) {
            {
              // Logged before the handler runs, so a waiting test can wake before the reply is
              // sent.
              std::lock_guard g(mu);
              requests.push_back(req);
            }
            cv.notify_all();
            // Runs on the server thread without the lock. A handler may therefore ask for the
            // request count, but a slow one holds up all other connections.
            HttpReply reply = handler(req);
            if (reply.silent) {
              c.silent = true;
            } else {
              c.out = serialize(req, reply);
              c.answered = true;
              c.keep_open = reply.keep_open;
              // An empty raw reply has nothing to send, so the connection is closed here; no later
              // send would do it.
              close_it = c.out.empty() && !c.keep_open;
            }
          } else if (bad) {
            c.out = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            c.answered = true;
          }
        }
      } else {
        // May take only part of the reply; `sent` remembers where the next round goes on.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // test program.
        ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) {
          close_it = true;
        } else {
          c.sent += static_cast<size_t>(n);
          close_it = c.sent == c.out.size() && !c.keep_open;
        }
      }
      if (close_it) {
        ::close(c.fd);
        conns.erase(fds[i].fd);
      }
    }
  }
  for (auto& [fd, c] : conns) ::close(fd);
}

// The port in `a` stays 0, so the kernel picks a free one and getsockname reads it back. Programs
// running side by side thus do not compete for a fixed port.
HttpServer::HttpServer(HttpHandler handler, int lifetime_ms) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.handler = std::move(handler);
  s.end_of_life = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime_ms);
  s.listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s.listen_fd < 0 || s.wake_fd < 0 ||
      bind(s.listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(s.listen_fd, 64) != 0 ||
      getsockname(s.listen_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("testkit: the loopback HTTP server cannot listen");
  s.port = ntohs(a.sin_port);
  // Started last, when every field it reads is set. The reference stays valid because the state
  // lives on the heap and the destructor joins the thread.
  s.thread = std::thread([&s] { s.run(); });
}

HttpServer::~HttpServer() {
  // The thread must be joined before its descriptors are closed, or it could poll a number that
  // was already reused.
  stop();
  if (state_->listen_fd >= 0) ::close(state_->listen_fd);
  if (state_->wake_fd >= 0) ::close(state_->wake_fd);
}

// Can be called again: the second call finds no thread to join. Requests logged so far remain
// readable.
void HttpServer::stop() {
  State& s = *state_;
  s.stopping = true;
  uint64_t one = 1;
  // Wakes poll at once; without it the join could take up to a second.
  [[maybe_unused]] ssize_t w = write(s.wake_fd, &one, sizeof one);
  if (s.thread.joinable()) s.thread.join();
}

uint16_t HttpServer::port() const { return state_->port; }

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

int HttpServer::request_count() const {
  std::lock_guard g(state_->mu);
  return static_cast<int>(state_->requests.size());
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard g(state_->mu);
  return state_->requests;
}

bool HttpServer::wait_for_requests(int n, int timeout_ms) const {
  // Requests logged before the call count too, so one that came early is not missed. False means
  // that the time ran out first.
  std::unique_lock g(state_->mu);
  return state_->cv.wait_for(g, std::chrono::milliseconds(timeout_ms),
                             [&] { return static_cast<int>(state_->requests.size()) >= n; });
}

// ---- Scripted handlers ----------------------------------------------------------------

HttpHandler silent_handler() {
  return [](const HttpRequest&) { return HttpReply::never(); };
}

HttpHandler pages_handler(std::vector<std::pair<std::string, HttpReply>> pages) {
  return [pages = std::move(pages)](const HttpRequest& r) {
    // The query is cut off before comparing: "/a?x=1" finds the page "/a". Among equal paths the
    // first page wins.
    std::string path = r.target.substr(0, r.target.find('?'));
    for (const auto& [p, reply] : pages)
      if (p == path) return reply;
    return HttpReply::not_found();
  };
}

std::filesystem::path cddb_fixtures() {
  return std::filesystem::path(TESTKIT_FIXTURES_DIR) / "cddb";
}

HttpHandler cddb_handler(std::filesystem::path folder) {
  if (folder.empty()) folder = cddb_fixtures();
  return [folder](const HttpRequest& r) {
    // The command is the "cmd" field of the form, its blanks written as "+".
    std::string cmd;
    // Accepted only at the start of the body or after "&", so a field whose name merely ends in
    // "cmd" is not taken.
    size_t at = r.body.rfind("cmd=", 0) == 0 ? 0 : r.body.find("&cmd=");
    if (at != std::string::npos) {
      size_t start = r.body.find('=', at) + 1;
      // Without a further "&" the count is huge and substr stops at the end of the body.
      cmd = r.body.substr(start, r.body.find('&', start) - start);
    }
    std::vector<std::string> words;
    // "cddb+query+ab12+3" gives four words. An empty command gives one empty word, which matches
    // no branch below and ends as a syntax error. Percent escapes are not decoded.
    for (size_t pos = 0; pos <= cmd.size();) {
      size_t plus = cmd.find('+', pos);
      words.push_back(cmd.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos));
      if (plus == std::string::npos) break;
      pos = plus + 1;
    }
    bool found = false;
    std::string reply;
    if (words.size() == 1 && words[0] == "sites") {
      reply = read_file(folder / "sites.txt", &found);
    } else if (words.size() >= 3 && words[0] == "cddb" && words[1] == "query" && plain(words[2])) {
      // The id is lowered for the file name, so fixture files need lower-case ids. Because plain()
      // admits neither "/" nor ".", the words cannot lead out of the folder.
      reply = read_file(folder / ("query-" + lower(words[2]) + ".txt"), &found);
      if (!found) reply = "202 No match for disc ID " + lower(words[2]) + ".\r\n", found = true;
    } else if (words.size() == 4 && words[0] == "cddb" && words[1] == "read" && plain(words[2]) &&
               plain(words[3])) {
      // The category keeps its case here, while the id is lowered.
      reply = read_file(folder / ("read-" + words[2] + "-" + lower(words[3]) + ".txt"), &found);
      if (!found)
        reply = "401 " + words[2] + " " + words[3] + " No such CD entry in database.\r\n",
        found = true;
    }
    // Also reached when sites.txt cannot be opened.
    if (!found) reply = "500 Command syntax error.\r\n";
    return HttpReply::text(reply);
  };
}

}  // namespace testkit
