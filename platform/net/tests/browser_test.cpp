// The browser control against the loopback server: the events of a navigation in their
// order, links clicked, back and forward, cancel, stop and refresh, pages that cannot be
// shown, and a control destroyed while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/browser.h"
#include "platform/ui.h"
#include "testkit/http_server.h"

using testkit::HttpReply;
using testkit::HttpRequest;
using testkit::HttpServer;

namespace {

// Writes each event down as one line of text, so a test can compare a whole navigation, order
// included, with a list of strings.
struct Recorder : CWebBrowserEvents {
  std::vector<std::string> events;
  // Handed back to the control from BeforeNavigate2; true makes it drop the navigation.
  bool cancel = false;
  void BeforeNavigate2(const CString& url, BOOL* c) override {
    events.push_back("BeforeNavigate2 " + url);
    *c = cancel;
  }
  void DownloadBegin() override { events.push_back("DownloadBegin"); }
  void DownloadComplete() override { events.push_back("DownloadComplete"); }
  void NavigateComplete2(const CString& url) override {
    events.push_back("NavigateComplete2 " + url);
  }
  // In the expected lists command 2 stands for going back and 1 for going forward, followed by 1
  // or 0 for possible or not.
  void CommandStateChange(long command, BOOL enable) override {
    events.push_back("CommandStateChange " + std::to_string(command) + " " +
                     std::to_string(enable));
  }
  // Empties the record as it returns it, so the next check sees just the events of its own step.
  std::vector<std::string> take() { return std::exchange(events, {}); }
};

// Runs the thread's messages until `done` (at most ten seconds of real time).
bool pump_until(const std::function<bool()>& done) {
  // Real time, so a platform clock that stands still cannot keep the loop from ending.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    MSG m;
    // PeekMessage returns when the queue is empty, where GetMessage would block and neither done()
    // nor the deadline would be looked at again.
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&m);
    } else if (std::chrono::steady_clock::now() > end) {
      return false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// Each test gets a fresh host window with the control in it and a recorder attached. The control
// is a child of that window, so destroying the parent ends both.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "StoreHost";
    RegisterClass(&wc);
    // The result of RegisterClass is not looked at; a missing class would show here as a null
    // window.
    parent =
        CreateWindow("StoreHost", "store", WS_POPUP, 0, 0, 700, 600, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // Position 6,60 with a size of 640 by 400; the edges are therefore 646 and 460. Points sent to
    // the control count from its own corner.
    RECT r{6, 60, 6 + 640, 60 + 400};
    ASSERT_TRUE(browser.Create(nullptr, WS_VISIBLE, r, parent, 3000));
    browser.SetEventSink(&events);
  }
  void TearDown() override {
    // A test may already have destroyed the window itself.
    if (IsWindow(parent)) DestroyWindow(parent);
  }
  // Navigates (or runs `act`) and pumps until the navigation has completed.
  void settle() {
    // The assertion leaves just this helper when it fails; the test that called it goes on and has
    // the failure recorded.
    ASSERT_TRUE(pump_until([&] { return !browser.GetBusy(); }));
  }
  void go(const std::string& url) {
    browser.Navigate(url.c_str());
    settle();
  }
  // Presses and releases at the middle of the rectangle: {600, 300, 610, 310} gives 605,305.
  // SendMessage returns after the window has handled the message, so the click is complete on
  // return, though the navigation it starts may not be.
  void click(const RECT& r) {
    LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                           static_cast<WORD>((r.top + r.bottom) / 2));
    SendMessage(browser.m_hWnd, WM_LBUTTONDOWN, 0, at);
    SendMessage(browser.m_hWnd, WM_LBUTTONUP, 0, at);
  }

  HWND parent = nullptr;
  CWebBrowser2 browser;
  Recorder events;
};

// The links cover three kinds of address: one relative to the page, one from the root with a
// query, and one that is not http.
const char* const kResults =
    "<html><head><title>Search</title></head><body><p>Two albums found.</p>"
    "<a href=\"first.html\">First album</a> <a href=\"/product.asp?sku=2\">Second album</a>"
    " <a href=\"mailto:shop@zentaro.test\">Write to us</a></body></html>";

// Every test that calls this has a server of its own, so request_count() covers just the fetches
// of that test.
HttpServer store() {
  return HttpServer(testkit::pages_handler({
      {"/results.html", HttpReply::html(kResults)},
      {"/first.html", HttpReply::html("<p>First album</p>")},
      {"/product.asp", HttpReply::html("<p>Second album</p><!--START_KOVA_DATA_BLOCK\nVER\t1\n")},
  }));
}

TEST_F(Browser, ANavigationFiresItsEventsInOrderAndShowsThePage) {
  HttpServer server = store();
  const std::string url = server.url("/results.html");
  go(url);
  // With a single page in the history neither back nor forward is possible, hence both commands
  // end in 0.
  EXPECT_EQ(events.take(),
            (std::vector<std::string>{"BeforeNavigate2 " + url, "DownloadBegin", "DownloadComplete",
                                      "NavigateComplete2 " + url, "CommandStateChange 2 0",
                                      "CommandStateChange 1 0"}));
  EXPECT_EQ(browser.GetLocationURL(), url);
  EXPECT_EQ(browser.GetLocationName(), "Search");
  auto view = platform::net::browser_view(browser.m_hWnd);
  // The text of the mail link is shown although the link itself is missing from view.links below.
  EXPECT_EQ(view.text, "Two albums found.\n\nFirst album Second album Write to us");
  ASSERT_EQ(view.links.size(), 2u);  // the mail address is not followed
  EXPECT_EQ(view.links[0].url, server.url("/first.html"));
  EXPECT_EQ(view.links[1].text, "Second album");
  // One rectangle, as the link is not broken over two lines.
  EXPECT_EQ(view.links[1].rects.size(), 1u);
}

TEST_F(Browser, ClickingALinkMovesOnAndBackAndForwardFollowTheHistory) {
  HttpServer server = store();
  go(server.url("/results.html"));
  events.take();
  // Taken while the results page is shown, since the rectangles are of no use once another page is
  // laid out.
  auto links = platform::net::browser_view(browser.m_hWnd).links;

  // Pressed on one link and released on another is no click; neither is the empty page.
  auto inside = [](const RECT& r) {
    // Two pixels in from the corner, to be inside the link and not on its edge.
    return MAKELPARAM(static_cast<WORD>(r.left + 2), static_cast<WORD>(r.top + 2));
  };
  LPARAM first = inside(links[0].rects[0]), second = inside(links[1].rects[0]);
  SendMessage(browser.m_hWnd, WM_LBUTTONDOWN, 0, first);
  SendMessage(browser.m_hWnd, WM_LBUTTONUP, 0, second);
  // This point lies within the control but away from the links at the top of the page.
  click(RECT{600, 300, 610, 310});
  EXPECT_TRUE(events.take().empty());

  click(links[1].rects[0]);
  settle();
  const std::string product = server.url("/product.asp?sku=2");
  EXPECT_EQ(browser.GetLocationURL(), product);
  auto e = events.take();
  // The size is asserted first because the lines below index into the list; a shorter one would be
  // read past its end.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0], "BeforeNavigate2 " + product);
  EXPECT_EQ(e[4], "CommandStateChange 2 1");
  EXPECT_EQ(e[5], "CommandStateChange 1 0");

  browser.GoBack();
  settle();
  EXPECT_EQ(browser.GetLocationURL(), server.url("/results.html"));
  e = events.take();
  ASSERT_EQ(e.size(), 6u);
  // Back on the first page the two states swap: nothing lies behind it, and the product page lies
  // ahead.
  EXPECT_EQ(e[4], "CommandStateChange 2 0");
  EXPECT_EQ(e[5], "CommandStateChange 1 1");

  // No settle() is needed, as no navigation starts.
  browser.GoBack();  // nothing further back
  EXPECT_TRUE(events.take().empty());

  browser.GoForward();
  settle();
  EXPECT_EQ(browser.GetLocationURL(), product);
  e = events.take();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[4], "CommandStateChange 2 1");
  EXPECT_EQ(e[5], "CommandStateChange 1 0");
  // Results, product, results by GoBack and product by GoForward: moving through the history
  // fetches the page again.
  EXPECT_EQ(server.request_count(), 4);
}

TEST_F(Browser, AHostThatCancelsBeforeNavigate2KeepsThePage) {
  HttpServer server = store();
  go(server.url("/results.html"));
  events.take();
  // Set after the first page is loaded, or that navigation would be cancelled as well.
  events.cancel = true;
  browser.Navigate(server.url("/first.html").c_str());
  settle();
  // The single event shows that no download began, and the count of 1 below that the server was
  // not asked for the second page.
  EXPECT_EQ(events.take(),
            (std::vector<std::string>{"BeforeNavigate2 " + server.url("/first.html")}));
  EXPECT_EQ(browser.GetLocationURL(), server.url("/results.html"));
  EXPECT_EQ(server.request_count(), 1);
}

TEST_F(Browser, StopEndsAWaitingDownloadAndRefreshFetchesThePageAgain) {
  // The handler holds a reference to this counter, so it is declared before the server and
  // outlives it. Requests for "/slow" do not raise it.
  int served = 0;
  HttpServer server([&](const HttpRequest& r) {
    if (r.target == "/slow") return HttpReply::never();
    return HttpReply::html("<p>visit " + std::to_string(++served) + "</p>");
  });
  go(server.url("/page"));
  events.take();

  browser.Navigate(server.url("/slow").c_str());
  // Counts "/page" and "/slow". Waiting until the second has reached the server makes sure that
  // Stop() meets a download under way and that the final count is certain.
  ASSERT_TRUE(server.wait_for_requests(2));
  EXPECT_TRUE(browser.GetBusy());
  browser.Stop();
  // Checked without pumping messages: Stop() has ended the download by the time it returns.
  EXPECT_FALSE(browser.GetBusy());
  // NavigateComplete2 is missing, and the address checked below is still that of the page shown
  // before.
  EXPECT_EQ(events.take(), (std::vector<std::string>{"BeforeNavigate2 " + server.url("/slow"),
                                                     "DownloadBegin", "DownloadComplete"}));
  EXPECT_EQ(browser.GetLocationURL(), server.url("/page"));

  browser.Refresh();
  settle();
  // Refreshing loads the current page without the navigation events around it. "visit 2" proves a
  // new fetch, and the address is "/page", not the one that was stopped.
  EXPECT_EQ(events.take(), (std::vector<std::string>{"DownloadBegin", "DownloadComplete"}));
  EXPECT_EQ(platform::net::browser_view(browser.m_hWnd).text, "visit 2");
  EXPECT_EQ(server.request_count(), 3);
}

TEST_F(Browser, PagesThatCannotBeShownSayWhyAndOnlyHttpIsEverFetched) {
  HttpServer server([&](const HttpRequest& r) {
    if (r.target == "/to-ftp") return HttpReply::redirect(302, "ftp://127.0.0.1/file");
    if (r.target == "/moved") return HttpReply::redirect(302, "/landing");
    if (r.target == "/landing") return HttpReply::html("<p>landed</p>");
    return HttpReply::not_found();
  });
  // The address to open, the address the control should show afterwards, and a piece of the text
  // it should display. The two addresses differ just for the redirection that can be followed.
  struct Case {
    std::string url;
    std::string location;
    std::string text;
  } cases[] = {
      {"ftp://127.0.0.1/file", "ftp://127.0.0.1/file", "Only http and https addresses are opened."},
      {"javascript:alert(1)", "javascript:alert(1)", "Only http and https addresses are opened."},
      {server.url("/to-ftp"), server.url("/to-ftp"), "redirection could not be followed"},
      {server.url("/moved"), server.url("/landing"), "landed"},
      {server.url("/missing"), server.url("/missing"), "Not Found"},
      {"about:blank", "about:blank", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    go(c.url);
    EXPECT_EQ(browser.GetLocationURL(), c.location);
    std::string text = platform::net::browser_view(browser.m_hWnd).text;
    // An empty string is found in any text, so the blank page needs an exact comparison.
    if (c.text.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    auto e = events.take();
    // Pages that were refused or not found fire the same six events as one that loads, so a host
    // sees its navigation completed in either case.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[3], "NavigateComplete2 " + c.location);
  }
  // The ftp, javascript and about addresses opened directly add nothing to the count.
  EXPECT_EQ(server.request_count(),
            4);  // the redirect to ftp, the followed one twice, the missing page
}

TEST_F(Browser, DestroyingTheControlWhileItWaitsEndsTheDownload) {
  HttpServer server(testkit::silent_handler());
  // Calls Navigate() directly, because go() would wait for an answer that does not come.
  browser.Navigate(server.url("/").c_str());
  // The download must be under way, or destroying the window would not put its ending to the test.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Without the download ended first, destroying would wait for the server forever.
  EXPECT_TRUE(DestroyWindow(parent));
  // The control goes with its parent, and TearDown() then finds no window left to destroy.
  EXPECT_FALSE(IsWindow(browser.m_hWnd));
}

}  // namespace
