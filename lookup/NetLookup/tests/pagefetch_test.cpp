// Page downloads against a loopback server: one redirect followed, a second refused, a
// password asked once, error pages kept, other services refused.
#include "lookup/PageFetch.h"

#include <gtest/gtest.h>

#include "platform/net/wininet.h"
#include "testkit/http_server.h"

namespace {

// Runs FetchPage against HTTP servers started inside the test and compares the text it returns,
// where an empty string stands for a refused or failed download. The first test uses two servers,
// one redirecting to the other, so the target's request log shows how far a chain of redirects was
// followed. The second answers the password dialog through a hook and counts the requests and
// dialog calls for each answer.
TEST(FetchPage, RedirectsErrorPagesAndOtherServices) {
  const std::string page = "<html>\r\n<body>line one\r\nline two</body>\r\n</html>\r\n";
  // An ordinary text reply is turned into a 302 by hand, which leaves it without a Location
  // header.
  testkit::HttpReply no_location = testkit::HttpReply::text("moved");
  no_location.status = 302;
  no_location.reason = "Found";
  // The page server, and a second server whose pages redirect to it.
  testkit::HttpServer site(testkit::pages_handler({
      {"/page", testkit::HttpReply::html(page)},
      {"/again", testkit::HttpReply::redirect(302, "/page")},
  }));
  // These replies contain addresses made by site.url(), so the page server has to exist first.
  testkit::HttpServer hop(testkit::pages_handler({
      {"/first", testkit::HttpReply::redirect(302, site.url("/page"))},
      {"/second", testkit::HttpReply::redirect(301, site.url("/again"))},
      {"/gone", testkit::HttpReply::redirect(303, site.url("/missing"))},
      {"/nowhere", no_location},
      {"/ftp", testkit::HttpReply::redirect(302, "ftp://127.0.0.1/file")},
      {"/relative", testkit::HttpReply::redirect(302, "/page")},
  }));
  struct Case {
    const char* what;
    std::string address;
    std::string text;
  } cases[] = {
      {"a page", site.url("/page"), page},
      {"an error page comes back as text", site.url("/missing"),
       "<html><body><h1>Not Found</h1></body></html>"},
      {"one redirect to another server", hop.url("/first"), page},
      {"a second redirect is not followed", hop.url("/second"), ""},
      {"a redirect must end on a page", hop.url("/gone"), ""},
      {"no Location header", hop.url("/nowhere"), ""},
      {"a redirect to another service", hop.url("/ftp"), ""},
      {"a location that is no address", hop.url("/relative"), ""},
      {"a file transfer address", "ftp://127.0.0.1/page", ""},
      {"no address at all", "page", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FetchPage(c.address.c_str()), c.text);
  }
  // The second redirect's own target was never asked for.
  int pages = 0;
  for (const testkit::HttpRequest& r : site.requests()) pages += r.target == "/page";
  // The two are the direct fetch and the one through "/first". The "/second" case stops at
  // "/again"; following that as well would make three.
  EXPECT_EQ(pages, 2);
  // The first row of the table made this request, so it is a direct fetch and not a redirected
  // one.
  const testkit::HttpRequest r = site.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.header("Accept"), "text/*");
  EXPECT_EQ(r.header("User-Agent"), "MFC_Tear_Sample");
}

TEST(FetchPage, APasswordIsAskedOnceAndARefusalGivesNothing) {
  // The page goes out only with the expected Authorization header; any other request gets the
  // unauthorized reply that leads to the password dialog.
  testkit::HttpServer server([](const testkit::HttpRequest& r) {
    if (r.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")
      return testkit::HttpReply::html("members\r\n");
    return testkit::HttpReply::unauthorized();
  });
  struct Case {
    const char* what;
    DWORD answer;
    std::string text;
    int requests;
  } cases[] = {{"the user gives the password", ERROR_INTERNET_FORCE_RETRY, "members\r\n", 2},
               {"the user gives up", ERROR_CANCELLED, "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::net::clear_error_dlg_calls();
    // Set anew for each case, because the answer comes from the current row.
    platform::net::set_error_dlg_hook([&](const platform::net::ErrorDlgCall&) {
      return platform::net::ErrorDlgAnswer{c.answer, "user", "secret"};
    });
    // The server counts on through the loop, so each case compares the difference: 2 when the
    // request is repeated with the password, 1 when the user cancels.
    const int before = server.request_count();
    EXPECT_EQ(FetchPage(server.url("/members").c_str()), c.text);
    EXPECT_EQ(server.request_count() - before, c.requests);
    const auto calls = platform::net::error_dlg_calls();
    // Exactly one call in both cases: a password that works is not asked for again, and neither is
    // a cancelled one.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, ERROR_INTERNET_INCORRECT_PASSWORD);
  }
  // The hook refers to a row of the finished loop, so it must not stay set for later tests.
  platform::net::set_error_dlg_hook(nullptr);
}

}  // namespace
