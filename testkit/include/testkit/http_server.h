// A loopback HTTP server for tests: listens on 127.0.0.1 (a free port), answers each
// request through a handler the test scripts, records and counts requests, and stops when
// the test drops it (or after its lifetime, so a forgotten server never hangs a run).
//
//   testkit::HttpServer server([](const testkit::HttpRequest& r) { return
//   testkit::HttpReply::text("hi"); });
//   ... request server.url("/path") ...
//   EXPECT_EQ(server.request_count(), 1);
//
// Every answer closes its connection unless it asks to stay open. A reply can also be sent
// as raw bytes (malformed answers), or withheld: the connection then stays open and
// silent until the server stops.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: "/path?query", or a whole address when sent to a proxy
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (ASCII case ignored); empty when there is none.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  std::optional<std::string> raw;  // when set: sent as it stands instead of all the above
  bool silent = false;             // never answer
  bool keep_open = false;          // after the answer, keep the connection open and silent

  static HttpReply text(std::string body, std::string content_type = "text/plain");
  static HttpReply html(std::string body) { return text(std::move(body), "text/html"); }
  static HttpReply redirect(int status, std::string location);
  static HttpReply not_found();
  static HttpReply unauthorized(std::string realm = "zentaro");
  static HttpReply raw_bytes(std::string bytes);
  static HttpReply never();
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpServer {
 public:
  // The handler runs on the server's thread, one request at a time.
  explicit HttpServer(HttpHandler handler, int lifetime_ms = 60'000);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const;
  std::string host() const { return "127.0.0.1"; }
  // "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path = "/") const;

  int request_count() const;
  std::vector<HttpRequest> requests() const;
  // Blocks until `n` requests have come in; false after `timeout_ms` of real time.
  bool wait_for_requests(int n, int timeout_ms = 10'000) const;
  // Closes every connection and ends the server (also done by the destructor).
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A server that reads every request and never answers.
HttpHandler silent_handler();

// Pages by path (the target without its query): the reply of the first path that equals
// the target's path; 404 for the others.
HttpHandler pages_handler(std::vector<std::pair<std::string, HttpReply>> pages);

// A CDDB-style server at any path, answering the POSTed "cmd=..." from fixture files of
// `folder` (default: testkit's fixtures/cddb), byte for byte:
//   "sites"                         -> sites.txt
//   "cddb+query+<discid>+..."       -> query-<discid in lower case>.txt, else "202 ..."
//   "cddb+read+<category>+<discid>" -> read-<category>-<discid in lower case>.txt, else "401 ..."
//   anything else                   -> "500 Command syntax error"
HttpHandler cddb_handler(std::filesystem::path folder = {});
std::filesystem::path cddb_fixtures();

}  // namespace testkit
