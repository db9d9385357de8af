// The internet classes against the loopback server: CDDB-style exchanges read back byte
// for byte, redirects with and without following, cancelling from another thread,
// the password dialog and its retry, broken answers, what reaches the wire, proxies and
// time-outs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net/internet.h"
#include "testkit/http_server.h"

using testkit::HttpReply;
using testkit::HttpRequest;
using testkit::HttpServer;

namespace {

// Binary mode keeps the CRLF line ends, which the byte-for-byte comparison needs. A file that
// can't be opened reads as an empty string, with no error raised here.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Members are destroyed in reverse order, so the request goes before the connection it was opened
// on. The session isn't held here: each test declares it before its Open, so that it outlives
// both.
struct Open {
  std::unique_ptr<CHttpConnection> connection;
  std::unique_ptr<CHttpFile> file;
};

// Only prepares the request; the caller still has to call SendRequest. Flags that are passed in
// replace the default instead of adding to it, so a caller that wants
// INTERNET_FLAG_EXISTING_CONNECT as well must repeat it.
Open open(CInternetSession& session, const HttpServer& server, int verb, const char* object,
          DWORD flags = INTERNET_FLAG_EXISTING_CONNECT) {
  Open o;
  o.connection.reset(session.GetHttpConnection(server.host().c_str(), server.port()));
  o.file.reset(o.connection->OpenRequest(verb, object, nullptr, 1, nullptr, nullptr, flags));
  return o;
}

// Reads the body as the lookup does: pieces of at most max - 1 bytes, joined.
std::string read_pieces(CHttpFile& f, UINT max, std::vector<std::string>* pieces = nullptr) {
  std::vector<char> buffer(max);
  std::string all;
  // A null return marks the end of the body. A failing read throws out of the loop, so the joined
  // string is lost and only what was already pushed to `pieces` survives.
  while (f.ReadString(buffer.data(), max)) {
    all += buffer.data();
    if (pieces) pieces->push_back(buffer.data());
  }
  return all;
}

// The error of a call that must throw CInternetException (0 when it did not throw).
template <typename F>
DWORD error_of(F&& f) {
  // Another type of exception passes through to the caller, or into the future when the call runs
  // under std::async, and so fails the test instead of being taken for success.
  try {
    f();
  } catch (const CInternetException& e) {
    return e.m_dwError;
  }
  return 0;
}

// Each command gets a fresh session and connection against the one server, so the server's request
// list grows by one a round and reaches four at the end.
TEST(Internet, CddbPostsReturnTheServedTextByteForByte) {
  HttpServer server(testkit::cddb_handler());
  const auto fixtures = testkit::cddb_fixtures();
  struct Case {
    const char* command;
    const char* file;
  } cases[] = {
      {"sites", "sites.txt"},
      {"cddb+query+1F033B03+3+150+18525+34275+827", "query-1f033b03.txt"},
      {"cddb+query+2A0B5C04+4+150+9000+20000+31000+600", "query-2a0b5c04.txt"},
      {"cddb+read+rock+1f033b03", "read-rock-1f033b03.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CInternetSession session;  // the program's name as agent
    Open o = open(session, server, CHttpConnection::HTTP_VERB_POST, "/~cddb/cddb.cgi");
    // The closing CRLF is part of the body: it is counted in the length given to SendRequest and
    // must come back in `seen.body`.
    std::string body =
        std::string("cmd=") + c.command + "&hello=Orvex+zentaro.test+Orvex+3.0&proto=4\r\n";
    // The header length of 0 doesn't mean that there are no headers: the checks below expect both
    // lines at the server, with "Test" there as the agent in place of the session's own.
    o.file->SendRequest("Accept: */*\r\nUser-Agent: Test\r\n", 0, body.data(),
                        static_cast<DWORD>(body.size()));
    DWORD status = 0;
    ASSERT_TRUE(o.file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);

    std::vector<std::string> pieces;
    std::string reply = read_pieces(*o.file, 1024, &pieces);
    EXPECT_EQ(reply, file_text(fixtures / c.file));
    EXPECT_NE(reply.find("\r\n"), std::string::npos);
    // Only the last piece may lack a newline; any other piece without one would mean that a line
    // was split. Writing the bound as `i + 1 < size` keeps an empty vector from wrapping below
    // zero.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i].back(), '\n');

    HttpRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/~cddb/cddb.cgi");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.header("User-Agent"), "Test");
    EXPECT_EQ(seen.header("Accept"), "*/*");
    // The request must not gain headers that the caller didn't give, even though it posts a body.
    EXPECT_FALSE(seen.has_header("Content-Type"));
    EXPECT_FALSE(seen.has_header("Expect"));
  }
  EXPECT_EQ(server.request_count(), 4);
}

TEST(Internet, ALineLongerThanTheBufferComesInPiecesThatJoinToIt) {
  std::string line(5000, 'x');
  std::string text = "210 long\r\n" + line + "\r\n.\r\n";
  // The handler refers to `text`, which is declared before the server and therefore outlives it.
  HttpServer server([&](const HttpRequest&) { return HttpReply::text(text); });
  CInternetSession session;
  Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/");
  o.file->SendRequest();
  std::vector<std::string> pieces;
  EXPECT_EQ(read_pieces(*o.file, 1023, &pieces), text);
  for (const auto& p : pieces) EXPECT_LE(p.size(), 1022u);
  // With its CRLF the long line is 5002 bytes: four pieces of 1022 make 4088, and the fifth holds
  // the other 914.
  EXPECT_EQ(pieces.size(), 1u + 5 + 1);  // "210 long", five pieces of the long line, "."
}

TEST(Internet, WholeLinesComeWithoutTheirEndsAndAreBounded) {
  // One and a half mebibytes, chosen to lie above the longest line that the CString form of
  // ReadString accepts.
  std::string huge(1536 * 1024, 'y');
  HttpServer server([&](const HttpRequest& r) {
    return HttpReply::text(r.target == "/huge" ? "210 huge\r\n" + huge + "\r\n"
                                               : "210 OK\r\nbare\nlast");
  });
  CInternetSession session;
  Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/");
  o.file->SendRequest();
  // This overload strips the line end, whereas the buffer overload keeps it. CRLF, a bare LF and
  // the end of the body each finish a line, so "last" is returned although nothing follows it.
  CString line;
  std::vector<std::string> lines;
  while (o.file->ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"210 OK", "bare", "last"}));

  Open h = open(session, server, CHttpConnection::HTTP_VERB_GET, "/huge");
  h.file->SendRequest();
  // The short line ahead of the huge one is still handed out; the error comes only with the read
  // that passes the limit, and no cut-off line is returned as if it were whole.
  ASSERT_TRUE(h.file->ReadString(line));
  EXPECT_EQ(line, "210 huge");
  EXPECT_EQ(error_of([&] { h.file->ReadString(line); }), ERROR_HTTP_INVALID_SERVER_RESPONSE);
}

TEST(Internet, RedirectsAreFollowedOnlyWhenAllowedAndOnlyToHttp) {
  // The redirect target contains the server's own address, which is known only once the server
  // exists. The handler therefore captures the string by reference, and it is filled in before the
  // first request.
  std::string next;
  HttpServer server([&](const HttpRequest& r) {
    if (r.target == "/moved") return HttpReply::redirect(302, next);
    if (r.target == "/away") return HttpReply::redirect(302, "ftp://127.0.0.1/file");
    if (r.target == "/next") return HttpReply::text("the new page");
    return HttpReply::not_found();
  });
  next = server.url("/next");

  {
    CInternetSession session("TEAR - MFC Sample App");
    Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/moved",
                  INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT);
    o.file->SendRequest();
    DWORD status = 0;
    o.file->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 302u);
    CString raw, location;
    ASSERT_TRUE(o.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw));
    EXPECT_EQ(raw.Find("HTTP/1.1 302 Found\r\n"), 0);
    int at = raw.Find("Location: ");
    ASSERT_GE(at, 0);
    // "Location: " is ten characters long, so the value starts at `at + 10` and runs to the next
    // CRLF.
    EXPECT_EQ(raw.Mid(at + 10, raw.Find("\r\n", at) - at - 10), next);
    // The raw block keeps the empty line that closes the headers, hence two CRLFs at its end.
    EXPECT_TRUE(raw.size() >= 4 && raw.substr(raw.size() - 4) == "\r\n\r\n");
    ASSERT_TRUE(o.file->QueryInfo(HTTP_QUERY_LOCATION, location));
    EXPECT_EQ(location, next);
    // One request only: /next was not fetched. The later blocks use the same server, so their
    // counts build on this one.
    EXPECT_EQ(server.request_count(), 1);
  }
  {
    CInternetSession session;
    Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/moved");
    o.file->SendRequest();
    DWORD status = 0;
    o.file->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(read_pieces(*o.file, 1023), "the new page");
    // One earlier request plus /moved and /next. The status and body seen by the caller are those
    // of the final page, not of the redirect.
    EXPECT_EQ(server.request_count(), 3);
  }
  {
    CInternetSession session;
    Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/away");
    // A redirect to another scheme fails the call instead of returning the 302. Only /away itself
    // reaches the server, which brings the count from three to four.
    EXPECT_EQ(error_of([&] { o.file->SendRequest(); }), ERROR_HTTP_REDIRECT_FAILED);
    EXPECT_EQ(server.request_count(), 4);
  }
}

// A request to a server that never answers, ended by closing a handle from another
// thread: the session (as the title lookup cancels), its handle, or the request's.
TEST(Internet, ClosingFromAnotherThreadEndsARequestThatWaits) {
  enum How { session_close, session_handle, request_handle };
  for (How how : {session_close, session_handle, request_handle}) {
    SCOPED_TRACE(how);
    HttpServer server(testkit::silent_handler());
    CInternetSession session;
    Open o = open(session, server, CHttpConnection::HTTP_VERB_POST, "/~cddb/cddb.cgi");
    // The raw handle is taken before the other thread starts, so closing it later doesn't have to
    // go through the CHttpFile that the thread is using.
    HINTERNET request = *o.file;
    auto sending = std::async(std::launch::async, [&] {
      // The body lives inside the lambda, so it stays valid for as long as SendRequest may read
      // from it.
      std::string body = "cmd=sites&hello=a+b+c+d&proto=4\r\n";
      return error_of(
          [&] { o.file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size())); });
    });
    // Closing before the request has arrived would test a different path; from here on the sender
    // is waiting for an answer that never comes.
    ASSERT_TRUE(server.wait_for_requests(1));
    switch (how) {
      case session_close: session.Close(); break;
      case session_handle:
        EXPECT_TRUE(InternetCloseHandle(session));
        // The handle is already closed, so a second close must fail with ERROR_INVALID_HANDLE and
        // not act on it again.
        EXPECT_FALSE(InternetCloseHandle(session));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        break;
      case request_handle: EXPECT_TRUE(InternetCloseHandle(request)); break;
    }
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(sending.get(), ERROR_INTERNET_OPERATION_CANCELLED);
    // A closed session refuses new connections with the same error that ended the request. When
    // only the request was closed the session is still open, so the check is skipped.
    if (how != request_handle) {
      // If a connection were returned after all, `delete` frees it and error_of gives 0, which
      // fails the comparison without a leak.
      EXPECT_EQ(error_of([&] { delete session.GetHttpConnection("127.0.0.1", server.port()); }),
                ERROR_INTERNET_OPERATION_CANCELLED);
    }
  }
}

TEST(Internet, ClosingTheSessionEndsAReadThatWaitsForTheRestOfTheBody) {
  HttpServer server([](const HttpRequest&) {
    // The header promises 100 bytes but only the 12 of "first line" and its CRLF are sent. With
    // the connection kept open the reader can't take this for the end, so the second read has to
    // wait.
    HttpReply r =
        HttpReply::raw_bytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst line\r\n");
    r.keep_open = true;
    return r;
  });
  CInternetSession session;
  Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/");
  o.file->SendRequest();
  char buffer[64];
  ASSERT_NE(o.file->ReadString(buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "first line\r\n");
  auto reading = std::async(std::launch::async, [&] {
    return error_of([&] { o.file->ReadString(buffer, sizeof buffer); });
  });
  // Still running after 50 ms: this shows that the read is blocked before the session is closed,
  // so the cancellation is what ends it.
  EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  session.Close();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reading.get(), ERROR_INTERNET_OPERATION_CANCELLED);
}

// The password dialog of a 401 answer, as the lookup and the page fetch show it: the
// hook's answer decides whether the request goes again, with the credentials it gave.
TEST(Internet, A401AsksTheDialogAndForceRetrySendsOnceMoreWithTheCredentials) {
  // `hook` tells whether a dialog answer is installed. Without one InternetErrorDlg returns
  // ERROR_CANCELLED, so the third case ends like a user's cancel.
  struct Case {
    bool hook;
    DWORD answer;
    DWORD final_status;
  } cases[] = {
      {true, ERROR_INTERNET_FORCE_RETRY, 200},
      {true, ERROR_CANCELLED, 401},
      {false, 0, 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    HttpServer server([](const HttpRequest& r) {
      // "cddb:s3cret"
      if (r.header("Authorization") == "Basic Y2RkYjpzM2NyZXQ=")
        return HttpReply::text("210 OK\r\n.\r\n");
      return HttpReply::unauthorized();
    });
    // The list of calls outlives a single round, so it is emptied here for the check of exactly
    // one call below.
    platform::net::clear_error_dlg_calls();
    if (c.hook) {
      platform::net::set_error_dlg_hook([&](const platform::net::ErrorDlgCall&) {
        return platform::net::ErrorDlgAnswer{c.answer, "cddb", "s3cret"};
      });
    } else {
      platform::net::set_error_dlg_hook(nullptr);
    }
    CInternetSession session;
    Open o = open(session, server, CHttpConnection::HTTP_VERB_POST, "/~cddb/cddb.cgi");
    const CString headers = "Accept: */*\r\nUser-Agent: Test\r\n";
    std::string body = "cmd=sites&hello=a+b+c+d&proto=4\r\n";
    o.file->SendRequest(headers, body.data(), static_cast<DWORD>(body.size()));
    DWORD status = 0;
    o.file->QueryInfoStatusCode(status);
    ASSERT_EQ(status, 401u);
    // The dialog works on the request handle: the credentials it obtains stay with that request,
    // which is why the second SendRequest passes none and still arrives with an Authorization
    // header.
    DWORD answer = InternetErrorDlg(
        nullptr, *o.file, ERROR_INTERNET_INCORRECT_PASSWORD,
        FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, nullptr);
    EXPECT_EQ(answer, c.hook ? c.answer : ERROR_CANCELLED);
    if (answer == ERROR_INTERNET_FORCE_RETRY) {
      // The same request object is sent again, and the body has to be supplied again with it. The
      // status must also be read anew, since `status` still holds 401.
      o.file->SendRequest(headers, body.data(), static_cast<DWORD>(body.size()));
      o.file->QueryInfoStatusCode(status);
    }
    EXPECT_EQ(status, c.final_status);
    // After a cancel the body of the 401 answer is still there to be read, so asking the dialog
    // hasn't consumed it.
    EXPECT_EQ(read_pieces(*o.file, 1024),
              c.final_status == 200 ? "210 OK\r\n.\r\n" : "401 Unauthorized");

    auto calls = platform::net::error_dlg_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, ERROR_INTERNET_INCORRECT_PASSWORD);
    EXPECT_EQ(calls[0].status, 401u);
    EXPECT_EQ(calls[0].url, server.url("/~cddb/cddb.cgi"));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), answer == ERROR_INTERNET_FORCE_RETRY ? 2u : 1u);
    // The first attempt never carries credentials; they are sent only once the server has asked
    // and the dialog has answered.
    EXPECT_FALSE(seen[0].has_header("Authorization"));
    for (const auto& r : seen) EXPECT_EQ(r.body, body);
  }
  // The last hook refers to variables of the loop, so it must not stay installed after them or
  // reach later tests.
  platform::net::set_error_dlg_hook(nullptr);
  HINTERNET not_open = reinterpret_cast<HINTERNET>(0x1234);
  EXPECT_EQ(InternetErrorDlg(nullptr, not_open, ERROR_INTERNET_INCORRECT_PASSWORD, 0, nullptr),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Answers that break the rules: each ends in a clear error, after what was valid of it
// was handed out, and nothing is read past what came.
TEST(Internet, BrokenAnswersGiveClearErrors) {
  std::string many_headers = "HTTP/1.1 200 OK\r\n";
  // Each filler line is only 72 bytes long, so it is the size of the whole block that passes a
  // limit, not the length of one line. The two limits report different errors.
  while (many_headers.size() < 100'000)
    many_headers += "X-Filler: " + std::string(60, 'f') + "\r\n";
  // Either SendRequest fails, or the valid part of the body is handed out first and a read fails
  // after it. In the chunked case the size 40 is hexadecimal, 64 bytes, of which only the six of
  // "second" arrive; they are still delivered.
  struct Case {
    const char* name;
    std::string raw;
    DWORD send_error;  // 0: SendRequest succeeds
    std::string body;  // what the reads hand out before the error
    DWORD read_error;
  } cases[] = {
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n210 OK\r\nhalf a li", 0,
       "210 OK\r\nhalf a li", ERROR_INTERNET_CONNECTION_ABORTED},
      {"chunks cut short",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n40\r\nsecond", 0,
       "firstsecond", ERROR_INTERNET_CONNECTION_ABORTED},
      {"header block without an end", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Half: ",
       ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
      {"header line over the limit",
       "HTTP/1.1 200 OK\r\nX-Long: " + std::string(200'000, 'h') + "\r\n\r\nbody",
       ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
      {"header block over the limit", many_headers + "\r\nbody", ERROR_HTTP_INVALID_HEADER, "", 0},
      {"not HTTP", "hello there\r\n\r\n", ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
      {"nothing", "", ERROR_HTTP_INVALID_SERVER_RESPONSE, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server([&](const HttpRequest&) { return HttpReply::raw_bytes(c.raw); });
    CInternetSession session;
    Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/");
    EXPECT_EQ(error_of([&] { o.file->SendRequest(); }), c.send_error);
    if (c.send_error) continue;
    std::vector<std::string> pieces;
    // The pieces are collected through the pointer because the exception discards read_pieces'
    // return value. The buffer of 16 makes the valid text come in several reads before the failing
    // one.
    DWORD error = error_of([&] { read_pieces(*o.file, 16, &pieces); });
    std::string got;
    for (const auto& p : pieces) got += p;
    EXPECT_EQ(got, c.body);
    EXPECT_EQ(error, c.read_error);
    // Every further read reports the same failure.
    EXPECT_EQ(error_of([&] {
                char b[8];
                o.file->ReadString(b, sizeof b);
              }),
              c.read_error);
  }
}

// Text from outside (a keyword in a search address) goes on the wire escaped: it can
// never end the request line, add a header or start a second request.
TEST(Internet, TheRequestLineAndHeadersCarryOnlyWhatTheCallerMeant) {
  HttpServer server([](const HttpRequest&) { return HttpReply::text("ok"); });
  CInternetSession session;
  // Spaces, CR, LF and non-ASCII bytes are escaped one byte at a time. An escape already present,
  // such as %2F, is not escaped twice, a fragment is dropped and a missing leading slash is added.
  struct Case {
    const char* object;
    const char* target;
  } cases[] = {
      {"/result.asp?searchtype=1&searchtext=Night Drive&title=\xE5\xA4\x9C",
       "/result.asp?searchtype=1&searchtext=Night%20Drive&title=%E5%A4%9C"},
      {"/a HTTP/1.1\r\nX-Evil: 1\r\n\r\nGET /b",
       "/a%20HTTP/1.1%0D%0AX-Evil:%201%0D%0A%0D%0AGET%20/b"},
      {"product.asp?sku=12%2F3#top", "/product.asp?sku=12%2F3"},
  };
  for (const auto& c : cases) {
    Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, c.object);
    o.file->SendRequest();
    EXPECT_EQ(server.requests().back().target, c.target);
    EXPECT_FALSE(server.requests().back().has_header("X-Evil"));
  }
  // Three objects made exactly three requests, so the text "GET /b" inside the second one did not
  // become a request of its own.
  EXPECT_EQ(server.request_count(), 3);

  // Headers added only where missing, as the page fetch adds them.
  Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/page");
  EXPECT_TRUE(o.file->AddRequestHeaders("Accept: text/*\r\nUser-Agent: MFC_Tear_Sample\r\n"));
  EXPECT_FALSE(o.file->AddRequestHeaders("Accept: image/*\r\n"));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_ALREADY_EXISTS);
  EXPECT_FALSE(o.file->AddRequestHeaders("no colon here\r\n", HTTP_ADDREQ_FLAG_ADD));
  // Malformed extra headers are refused before anything is sent, as the final count of four shows,
  // and the same request can still be sent afterwards.
  EXPECT_EQ(error_of([&] { o.file->SendRequest("X-Broken\r\n"); }), ERROR_HTTP_INVALID_HEADER);
  o.file->SendRequest();
  HttpRequest seen = server.requests().back();
  EXPECT_EQ(seen.header("Accept"), "text/*");
  EXPECT_EQ(seen.header("User-Agent"), "MFC_Tear_Sample");
  EXPECT_EQ(server.request_count(), 4);
}

TEST(Internet, ProxiesComeFromTheEnvironment) {
  HttpServer proxy([](const HttpRequest&) { return HttpReply::text("through the proxy"); });
  // The environment belongs to the whole process, so the variable is removed at the end to keep
  // other tests off this proxy.
  setenv("http_proxy", proxy.url("").c_str(), 1);
  CInternetSession session;
  // Names under .invalid never resolve, so the reply can only have come by way of the proxy.
  std::unique_ptr<CHttpConnection> c(
      session.GetHttpConnection("cddb.zentaro.invalid", INTERNET_PORT{80}));
  std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, "/~cddb/cddb.cgi"));
  f->SendRequest();
  EXPECT_EQ(read_pieces(*f, 64), "through the proxy");
  ASSERT_EQ(proxy.request_count(), 1);
  // A proxy needs the full address in the request line, not just the path. `rfind(..., 0) == 0`
  // tests for a prefix, leaving open what follows the host name.
  EXPECT_EQ(proxy.requests()[0].target.rfind("http://cddb.zentaro.invalid", 0), 0u);
  unsetenv("http_proxy");
}

TEST(Internet, ASilentServerTimesOutOnThePlatformClock) {
  platform::ScopedVirtualClock clock;
  HttpServer server(testkit::silent_handler());
  CInternetSession session;
  Open o = open(session, server, CHttpConnection::HTTP_VERB_GET, "/");
  auto sending =
      std::async(std::launch::async, [&] { return error_of([&] { o.file->SendRequest(); }); });
  // The request must be under way before the virtual clock moves, or the advance would pass before
  // there is anything to time out.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Well below the receive time-out nothing happens; past it the request ends. The clock
  // is moved in steps, since the request notes its last progress on its own time.
  clock->advance(20'000);
  EXPECT_EQ(sending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // The waits on the future use real time, while the time-out follows the virtual clock. The limit
  // of 500 rounds at 20 ms ends the loop after about ten seconds if the request never finishes.
  for (int i = 0;
       i < 500 && sending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i)
    clock->advance(15'000);
  ASSERT_EQ(sending.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(sending.get(), ERROR_INTERNET_TIMEOUT);
}

}  // namespace
