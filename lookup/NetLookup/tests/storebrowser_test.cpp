// The store window against store pages on the loopback: guidance and the register button
// by page, the data block taken from the product page after retries, a page that never
// holds it, new search and close, and the layout by the window's size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "dialog_driver.h"
#include "lookup/StoreBrowserDlg.h"
#include "platform/clock.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/net/browser.h"
#include "platform/registry.h"
#include "platform/shell_notify.h"
#include "platform/ui/pictures.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "testkit/http_server.h"

namespace {

// Drives the store window as a user would while it runs modally, with its pages served by an HTTP
// server in the fixture. A test sets the address on a CStoreBrowserDlg, queues a step on a
// DialogDriver under the window's caption and calls DoModal; the step works on the open window and
// closes it with a click, after which results and registry values are checked. Pages arrive while
// messages are pumped, so steps that depend on a page wait until the controls show it. Window
// rectangles needed later are copied out before the window is gone.
constexpr const char* kCaption = "CD Search\n";
// Handed to the window as its settings key; the first test reads it back under HKEY_LOCAL_MACHINE.
constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

// Pumps this thread's messages until `done` holds (at most ten seconds of real time).
bool pump_until(const std::function<bool()>& done) {
  // The condition is tested before the deadline, so one that already holds returns true without
  // pumping a message.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // Keeps the wait from spinning while the page is on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string text_of(HWND dlg, int id) {
  char text[512] = {};
  // Longer text is cut to 511 characters. The buffer starts zeroed, so a control that does not
  // exist gives an empty string.
  GetDlgItemText(dlg, id, text, sizeof text);
  return text;
}

// Takes this thread's messages as the window's modal loop does: the pre-translation
// filters first, then the dialog keys, then dispatch.
void pump_loop(HWND dlg) {
  MSG m;
  // The bound keeps a window that goes on posting messages to itself from hanging the test.
  for (int n = 0; n < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    if (platform::ui::run_message_filters(&m)) continue;
    // An earlier message may have destroyed the dialog, so the handle is tested each time before
    // it is used.
    if (IsWindow(dlg) && IsDialogMessage(dlg, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// The user's mouse at client point `at` of `dlg`.
void mouse_at(HWND dlg, POINT at, UINT action) {
  // The simulated mouse takes screen coordinates. The point was passed by value, so the caller's
  // copy stays in client coordinates.
  ClientToScreen(dlg, &at);
  platform::ui::user_mouse(at, action);
  pump_loop(dlg);
}

RECT window_rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// Clicks one pixel inside the link's first rectangle by sending the messages straight to the
// browser. A link that is not there makes at() throw, so callers wait for the links first; the new
// page still has to be waited for afterwards.
void click_link(HWND browser, size_t index) {
  const RECT r = platform::net::browser_view(browser).links.at(index).rects.at(0);
  const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 1), static_cast<WORD>(r.top + 1));
  SendMessage(browser, WM_LBUTTONDOWN, 0, at);
  SendMessage(browser, WM_LBUTTONUP, 0, at);
}

class StoreBrowserTest : public testing::Test {
 protected:
  StoreBrowserTest()
      : server_([this](const testkit::HttpRequest& r) {
          // Matching at position 0 tests for a prefix, so the query string may vary.
          if (r.target.find("/result.asp") == 0)
            return testkit::HttpReply::html(
                "<html><body>Two hits<br><a href=\"/product.asp?sku=123\">Harbour Lights</a>"
                "<a href=\"/product.asp?sku=456\">Other</a></body></html>");
          if (r.target.find("/product.asp?sku=123") == 0) {
            // The data block comes only with the third download of the page.
            const int n = ++product_hits_;
            // Request 1 is the browser showing the page, 2 and 3 are downloads without the block,
            // and 4 is the third download, which has it.
            return testkit::HttpReply::html(n < 4 ? "<html><body>Harbour Lights</body></html>"
                                                  : "<html><body>Harbour Lights\n" + block_ +
                                                        "</body></html>");
          }
          if (r.target.find("/product.asp?sku=456") == 0)
            return testkit::HttpReply::html("<html>no block</html>");
          return testkit::HttpReply::not_found();
        }) {}

  // Only fills in the fields; the window itself appears with DoModal.
  void open(CStoreBrowserDlg& dlg, const std::string& path) {
    dlg.m_address = server_.url(path).c_str();
    dlg.m_settingsKey = kKey;
  }

  testkit::TempHome home_;
  // Raised in the server's handler and read by the test, which may run on different threads.
  std::atomic<int> product_hits_{0};
  std::string block_ = "<!--START_KOVA_DATA_BLOCK-->\nALB\tHarbour Lights\tKana Mizuno\t1\n";
  // Declared last because its handler uses the counter and the block text: members are built in
  // this order and destroyed in reverse, so both outlive the server.
  testkit::HttpServer server_;
};

TEST_F(StoreBrowserTest, AProductPageIsRegisteredWithTheBlockFoundAfterRetries) {
  platform::ui::clear_message_box_calls();
  CStoreBrowserDlg dlg;
  open(dlg, "/result.asp?searchtype=1&searchtext=x");
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    HWND browser = GetDlgItem(d, 3000);
    // A result page: keep searching, nothing to register.
    ASSERT_TRUE(pump_until([&] {
      // Waits for the links, the disabled button and the guidance text together, as they need not
      // change at the same moment.
      return platform::net::browser_view(browser).links.size() == 2 &&
             !IsWindowEnabled(GetDlgItem(d, 1031)) && text_of(d, 3021).find("More than one") == 0;
    }));
    EXPECT_EQ(text_of(d, 3022), "URL:" + server_.url("/result.asp?searchtype=1&searchtext=x"));
    // Enter and Esc leave the window open.
    PostMessage(d, WM_COMMAND, IDOK, 0);
    // Posted, not sent: both commands wait in the queue until the next pump takes them. That the
    // link and the button still work afterwards shows that neither closed the window.
    PostMessage(d, WM_COMMAND, IDCANCEL, 0);
    // The product page: the user is asked to register.
    click_link(browser, 0);
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(d, 1031)) != FALSE; }));
    EXPECT_EQ(text_of(d, 3021).find("CD is found."), 0u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 3024)));  // back
    click(d, 1031);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.m_newSearch);
  // The page the browser showed, then three downloads: the third holds the block.
  EXPECT_EQ(product_hits_, 4);
  // The block runs from its start marker to the end of the page, so the closing tags come with it
  // and the text before the marker does not.
  EXPECT_EQ(dlg.m_dataBlock, block_ + "</body></html>");
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
  // The hit key was written where it was missing.
  HKEY k = nullptr;
  // Stops the test if the key is missing, since the handle would not be usable below.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  char value[64] = {};
  DWORD size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "hitkey1", nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_STREQ(value, "product.asp?sku=");
}

// The address alone makes this a product page: the register button is enabled although the text
// holds no block. Failure shows only when the user registers.
TEST_F(StoreBrowserTest, APageThatNeverHoldsTheBlockIsNotHandedOn) {
  platform::ui::clear_message_box_calls();
  CStoreBrowserDlg dlg;
  open(dlg, "/product.asp?sku=456");
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(d, 1031)) != FALSE; }));
    // The message box is counted right after this click, so the whole round of downloads has to be
    // over when it returns.
    click(d, 1031);
    // Told, and the window stays for another try; then closed.
    EXPECT_EQ(platform::ui::message_box_calls().size(), 1u);
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_dataBlock, "");
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_EQ(platform::ui::message_box_calls()[0].text,
            "Fail to download the data.  Please try again.");
  int downloads = 0;
  for (const testkit::HttpRequest& r : server_.requests())
    downloads += r.target == "/product.asp?sku=456";
  // One request is the browser's own; the others are a full round of tries for the single click.
  EXPECT_EQ(downloads, 1 + CStoreBrowserDlg::kDownloads);
}

TEST_F(StoreBrowserTest, NewSearchSamplePagesAndTheLayout) {
  CStoreBrowserDlg dlg;
  open(dlg, "/sample.htm");
  // Filled in during the step, because the controls no longer exist once DoModal has returned.
  RECT browser_rect{}, close_rect{}, client{};
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    // A sample page counts as a product page (its text is the store's 404 here).
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(d, 1031)) != FALSE; }));
    GetClientRect(d, &client);
    GetWindowRect(GetDlgItem(d, 3000), &browser_rect);
    GetWindowRect(GetDlgItem(d, 3007), &close_rect);
    click(d, 3026);
  });
  // A new search also ends with IDOK, so the caller has to look at m_newSearch to tell it from a
  // registration; the data block is empty.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.m_newSearch);
  EXPECT_EQ(dlg.m_dataBlock, "");
  const int w = client.right, h = client.bottom;
  // The browser at (6, 60), W - 12 by H - 101; the close button at (W - 81, H - 36).
  EXPECT_EQ(browser_rect.right - browser_rect.left, w - 12);
  EXPECT_EQ(browser_rect.bottom - browser_rect.top, h - 101);
  // Both rectangles are in screen coordinates, so the difference cancels the window's position and
  // frame. With a client width of 700 it is 619 - 6 = 613.
  EXPECT_EQ(close_rect.left - browser_rect.left, (w - 81) - 6);
  EXPECT_EQ(close_rect.top - browser_rect.top, (h - 36) - 60);
}

TEST_F(StoreBrowserTest, ThePlacementIsKeptWhenTheWindowCloses) {
  constexpr const char* kPlacement = "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana";
  // Gives -1 when the key or the value is missing. A stored DWORD is read as signed, so a negative
  // coordinate would come back negative.
  auto value = [&](const char* name) -> long long {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacement, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v, type = 0;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? static_cast<int32_t>(v) : -1;
  };
  // The first row is kept as 40 + 700 = 740 and 30 + 600 = 630. In the second both sides grow to
  // 200, so right is 10 + 200 = 210. In the third one negative edge is enough to replace the whole
  // rectangle.
  struct Case {
    const char* what;
    RECT moved;  // x, y, width, height
    RECT kept;   // left, top, right, bottom
  } cases[] = {
      {"as it was", {40, 30, 700, 600}, {40, 30, 740, 630}},
      {"smaller than 200 x 200 grows to it", {10, 20, 150, 120}, {10, 20, 210, 220}},
      {"partly off the screen: the default place", {-5, 10, 700, 600}, {0, 0, 680, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStoreBrowserDlg dlg;
    open(dlg, "/sample.htm");
    DialogDriver driver;
    driver.then(kCaption, [&](HWND d) {
      // SetWindowPos takes a width and a height, which is what the last two fields of this
      // rectangle hold.
      SetWindowPos(d, nullptr, c.moved.left, c.moved.top, c.moved.right, c.moved.bottom,
                   SWP_NOZORDER);
      click(d, 3007);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(value("Maximized"), 0);
    EXPECT_EQ(value("DefaultLeft"), c.kept.left);
    EXPECT_EQ(value("DefaultTop"), c.kept.top);
    EXPECT_EQ(value("DefaultRight"), c.kept.right);
    EXPECT_EQ(value("DefaultBottom"), c.kept.bottom);
  }
}

TEST_F(StoreBrowserTest, ThePicture) {
  CStoreBrowserDlg dlg;
  open(dlg, "/result.asp?searchtype=1&searchtext=x");
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    HWND browser = GetDlgItem(d, 3000);
    ASSERT_TRUE(pump_until([&] {
      return platform::net::browser_view(browser).links.size() == 2 &&
             text_of(d, 3021).find("More than one") == 0;
    }));
    // The loopback server's port changes from run to run: the address shown is made fixed.
    SetDlgItemText(d, 3022, "URL:http://store.example/result.asp?searchtype=1&searchtext=x");
    // Lets the changed address be painted before the window is captured.
    pump_loop(d);
    platform::gdi::Surface shot;
    ASSERT_TRUE(platform::ui::capture_window(d, shot));
    testkit::expect_golden(shot,
                           std::filesystem::path(ZENTARO_LOOKUP_GOLDENS) / "store_window.png");
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(StoreBrowserTest, TipsTellWhatEachButtonDoes) {
  CStoreBrowserDlg dlg;
  open(dlg, "/sample.htm");
  std::vector<std::string> shown;
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    // Time stands under the test's control from here on, so the tips do not depend on how fast the
    // machine is.
    platform::ScopedVirtualClock clock;
    HWND tip = dlg.m_tooltip.m_hWnd;
    ASSERT_NE(tip, nullptr);
    // The order matters: the texts are compared as one list at the end.
    for (int id : {3024, 3029, 1039, 1030, 1031, 3026, 3007}) {
      HWND button = GetDlgItem(d, id);
      RECT r = window_rect(button);
      platform::ui::user_mouse(POINT{r.left + 5, r.top + 5}, WM_MOUSEMOVE);
      pump_loop(d);
      // Has to be longer than the delay before a tip appears. The pump after it delivers the timer
      // that has come due.
      clock->advance(600);
      pump_loop(d);
      char text[128] = {};
      TOOLINFO ti;
      ti.hwnd = d;
      // The tools are identified by the button's window handle, not by its control id.
      ti.uId = reinterpret_cast<UINT_PTR>(button);
      ti.lpszText = text;
      SendMessage(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
      // The text can be fetched from a tip that never appeared, so a hidden one is recorded with a
      // mark that fails the comparison.
      shown.push_back(IsWindowVisible(tip) ? std::string(text) : std::string("(hidden)"));
      // Away from every button before the next one.
      platform::ui::user_mouse(POINT{r.left + 5, window_rect(d).top + 200}, WM_MOUSEMOVE);
      pump_loop(d);
    }
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(shown, (std::vector<std::string>{"Back to the previous page.", "Go to the next page.",
                                             "Stop loading this page.", "Refresh the page.",
                                             "Register the displayed CD information to Playlist.",
                                             "Set the new search keyword.", "Close the window."}));
}

// Counts the right-button messages a window receives.
int g_right_buttons = 0;
WNDPROC g_browser_proc = nullptr;
// Put in front of the browser's own procedure: it counts and then passes each message on
// unchanged. A window procedure has no place for the test's locals, so the count and the old
// procedure are globals.
LRESULT counting_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP || msg == WM_RBUTTONDBLCLK) ++g_right_buttons;
  return CallWindowProc(g_browser_proc, h, msg, w, l);
}

TEST_F(StoreBrowserTest, KeysThatWouldCloseTheWindowAndTheRightButtonOverThePageAreDropped) {
  CStoreBrowserDlg dlg;
  open(dlg, "/sample.htm");
  // Starts at a value that fails the check, so a step that never ran cannot pass; the flag below
  // starts false for the same reason.
  int right_buttons = -1;
  bool open_after_keys = false;
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    HWND browser = GetDlgItem(d, 3000);
    g_right_buttons = 0;
    g_browser_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(browser, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&counting_proc)));
    const RECT r = window_rect(browser);
    const POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Goes through the input queue and the message filters, where the window can drop the message.
    // One sent straight to the browser would pass them by and be counted.
    for (UINT action : {WM_RBUTTONDOWN, WM_RBUTTONUP}) {
      platform::ui::user_mouse(mid, action);
      pump_loop(d);
    }
    right_buttons = g_right_buttons;
    // Takes the counter out before the window closes, so the browser is destroyed under its own
    // procedure.
    SetWindowLongPtr(browser, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_browser_proc));
    // Enter and Esc, as the user types them on a button and on the address.
    for (int id : {3026, 3022}) {
      SetFocus(GetDlgItem(d, id));
      for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
        // The key goes to whichever window has the focus, as real typing does.
        platform::ui::user_key(GetFocus(), vk);
        pump_loop(d);
      }
    }
    // Visible shows that neither key closed the window; m_newSearch shows that Enter on button
    // 3026 did not start a new search.
    open_after_keys = IsWindowVisible(d) != FALSE && !dlg.m_newSearch;
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(right_buttons, 0);
  EXPECT_TRUE(open_after_keys);
}

TEST_F(StoreBrowserTest, TheEdgesAndCornersOfTheClientAreaResizeTheWindow) {
  struct Case {
    const char* what;
    POINT from;                // client point; negative: counted from the right or bottom
    std::vector<POINT> moves;  // pointer offsets from the press, in order
    RECT change;               // change of left, top, right, bottom
    const char* cursor;        // shown over the press point
  };
  // Offsets count from the press and the last one decides: the left band moves by 40, not by 10 +
  // 40. A band changes one edge and a corner two. In the size limit row the second move would make
  // the window too small, so the change stays at -400 and -300 from the first.
  const Case cases[] = {
      {"bottom-right corner", {-2, -2}, {{50, 30}}, {0, 0, 50, 30}, IDC_SIZENWSE},
      {"left band", {2, 300}, {{10, 5}, {40, 0}}, {40, 0, 0, 0}, IDC_SIZEWE},
      {"top-left corner", {1, 1}, {{-20, -10}}, {-20, -10, 0, 0}, IDC_SIZENWSE},
      {"top band", {300, 3}, {{0, 25}}, {0, 25, 0, 0}, IDC_SIZENS},
      {"bottom-left corner", {2, -2}, {{-5, 5}}, {-5, 0, 0, 5}, IDC_SIZENESW},
      {"never below 200 x 200: the last size that was allowed stays",
       {-2, -2},
       {{-400, -300}, {-550, -450}},
       {0, 0, -400, -300},
       IDC_SIZENWSE},
      {"pressed and released without a move", {-3, 200}, {}, {0, 0, 0, 0}, IDC_SIZEWE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStoreBrowserDlg dlg;
    open(dlg, "/sample.htm");
    RECT before{}, after{};
    DialogDriver driver;
    driver.then(kCaption, [&](HWND d) {
      RECT client{};
      GetClientRect(d, &client);
      // With a client area of 680 by 480, the point {-2, -2} becomes (678, 478).
      const POINT at{c.from.x < 0 ? client.right + c.from.x : c.from.x,
                     c.from.y < 0 ? client.bottom + c.from.y : c.from.y};
      before = window_rect(d);
      mouse_at(d, at, WM_MOUSEMOVE);
      // System cursors are shared, so loading one again gives the same handle and the two can be
      // compared.
      EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor));
      mouse_at(d, at, WM_LBUTTONDOWN);
      // With the capture the window goes on receiving moves when the pointer leaves it, which
      // dragging an edge outwards needs.
      EXPECT_EQ(GetCapture(), d);
      // The tracking rectangle is on the screen while the button is down, and gone after.
      EXPECT_TRUE(dlg.m_trackDrawn);
      for (POINT m : c.moves) mouse_at(d, POINT{at.x + m.x, at.y + m.y}, WM_MOUSEMOVE);
      // Nothing moves until the button goes up.
      EXPECT_EQ(window_rect(d).right, before.right);
      // back() must not be called on an empty list, so the row without moves releases at the press
      // point.
      const POINT last = c.moves.empty() ? POINT{0, 0} : c.moves.back();
      mouse_at(d, POINT{at.x + last.x, at.y + last.y}, WM_LBUTTONUP);
      EXPECT_EQ(GetCapture(), nullptr);
      EXPECT_FALSE(dlg.m_trackDrawn);
      EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
      after = window_rect(d);
      click(d, 3007);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(after.left - before.left, c.change.left);
    EXPECT_EQ(after.top - before.top, c.change.top);
    EXPECT_EQ(after.right - before.right, c.change.right);
    EXPECT_EQ(after.bottom - before.bottom, c.change.bottom);
  }
}

TEST_F(StoreBrowserTest, ItMaximizesOverTheWorkAreaAndComesBack) {
  constexpr const char* kPlacement = "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana";
  auto value = [&](const char* name) -> long long {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacement, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v, type = 0;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? static_cast<int32_t>(v) : -1;
  };
  // Gives MF_GRAYED for a greyed command and 0 for one on offer, leaving out the other state bits.
  auto state = [](HMENU menu, UINT cmd) {
    return GetMenuState(menu, cmd, MF_BYCOMMAND) & MF_GRAYED;
  };
  CStoreBrowserDlg dlg;
  open(dlg, "/sample.htm");
  RECT normal{}, maximized{}, restored{}, work{};
  long long written[5] = {};
  UINT normal_states[5] = {}, zoomed_states[5] = {};
  bool iconic = false, zoomed_again = false;
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // A known place to come back to: left 50, top 40, right 550, bottom 440.
    SetWindowPos(d, nullptr, 50, 40, 500, 400, SWP_NOZORDER);
    normal = window_rect(d);
    // The system menu as it opens: normal, then maximized.
    HMENU menu = GetSystemMenu(d, FALSE);
    const UINT cmds[5] = {SC_MINIMIZE, SC_MAXIMIZE, SC_SIZE, SC_MOVE, SC_RESTORE};
    // The 1 in the high word says that this is the window menu. The message is sent again after
    // maximizing, because the items are brought up to date when the menu opens.
    SendMessage(d, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
    for (int i = 0; i < 5; ++i) normal_states[i] = state(menu, cmds[i]);
    SendMessage(d, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    maximized = window_rect(d);
    int i = 0;
    // Read while the window is still open: maximizing itself writes the placement, and the edges
    // kept are those from before, not the work area.
    for (const char* name :
         {"Maximized", "DefaultLeft", "DefaultTop", "DefaultRight", "DefaultBottom"})
      written[i++] = value(name);
    SendMessage(d, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
    for (int k = 0; k < 5; ++k) zoomed_states[k] = state(menu, cmds[k]);
    // The window's own restore command, where maximizing above went through WM_SYSCOMMAND; both
    // ways have to work together.
    SendMessage(d, WM_COMMAND, CStoreBrowserDlg::kCmdRestore, 0);
    restored = window_rect(d);
    SendMessage(d, WM_COMMAND, CStoreBrowserDlg::kCmdMinimize, 0);
    iconic = IsIconic(d) != FALSE;
    // Comes back from the icon first, so the maximize that follows starts from a shown window.
    SendMessage(d, WM_COMMAND, CStoreBrowserDlg::kCmdRestore, 0);
    SendMessage(d, WM_COMMAND, CStoreBrowserDlg::kCmdMaximize, 0);
    zoomed_again = IsZoomed(d) && IsWindowVisible(d);
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(maximized.left, work.left);
  EXPECT_EQ(maximized.top, work.top);
  EXPECT_EQ(maximized.right, work.right);
  EXPECT_EQ(maximized.bottom, work.bottom);
  EXPECT_EQ(written[0], 1);
  EXPECT_EQ(written[1], normal.left);
  EXPECT_EQ(written[2], normal.top);
  EXPECT_EQ(written[3], normal.right);
  EXPECT_EQ(written[4], normal.bottom);
  // minimize, maximize, size, move offered and restore grey; maximized: move, size and
  // maximize grey, restore offered
  EXPECT_EQ(std::vector<UINT>(normal_states, normal_states + 5),
            (std::vector<UINT>{0, 0, 0, 0, MF_GRAYED}));
  // Same order as the command list: minimize, maximize, size, move, restore.
  EXPECT_EQ(std::vector<UINT>(zoomed_states, zoomed_states + 5),
            (std::vector<UINT>{0, MF_GRAYED, MF_GRAYED, MF_GRAYED, 0}));
  EXPECT_EQ(restored.left, normal.left);
  EXPECT_EQ(restored.right, normal.right);
  EXPECT_EQ(restored.bottom, normal.bottom);
  EXPECT_TRUE(iconic);
  EXPECT_TRUE(zoomed_again);
  // Closed while maximized: only the flag is written.
  EXPECT_EQ(value("Maximized"), 1);
}

// Each row sets up the general key, presses F1 in the open window and compares the recorded help
// call.
TEST_F(StoreBrowserTest, F1ShowsTheHelpTopicNamedInTheSettings) {
  constexpr const char* kGeneral = "SOFTWARE\\Kova Corporation\\Zentaro\\general";
  struct Case {
    const char* what;
    bool key;
    const char* path;
    long long topic;  // -1: missing
    bool shown;
    ULONG_PTR shown_topic;
  } cases[] = {
      {"no settings key: no help", false, nullptr, -1, false, 0},
      {"file and topic", true, "C:\\Zentaro\\help.hlp", 42, true, 42},
      {"topic missing: context 0", true, "C:\\Zentaro\\help.hlp", -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one registry, so what the row before wrote has to go. Otherwise topic 42
    // would still be there in the row where the topic is missing.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGeneral);
    if (c.key) {
      HKEY k = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGeneral, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                                nullptr),
                ERROR_SUCCESS);
      if (c.path)
        RegSetValueExA(k, "HelpPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.path),
                       static_cast<DWORD>(strlen(c.path) + 1));
      // A negative topic writes no value at all, which is a different case from a stored 0.
      if (c.topic >= 0) {
        DWORD t = static_cast<DWORD>(c.topic);
        RegSetValueExA(k, "HelpTopicVitrana", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&t),
                       sizeof t);
      }
      RegCloseKey(k);
    }
    platform::ui::clear_help_calls();
    CStoreBrowserDlg dlg;
    open(dlg, "/sample.htm");
    DialogDriver driver;
    driver.then(kCaption, [&](HWND d) {
      // Gives the key a target inside the window, on a button whose normal job is to close it.
      SetFocus(GetDlgItem(d, 3007));
      platform::ui::user_key(GetFocus(), VK_F1);
      pump_loop(d);
      click(d, 3007);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const auto calls = platform::ui::help_calls();
    // Stops on a wrong count, so calls[0] below is read only when there is one.
    ASSERT_EQ(calls.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(calls[0].file, c.path);
      EXPECT_EQ(calls[0].command, HELP_CONTEXT);
      EXPECT_EQ(calls[0].data, c.shown_topic);
      EXPECT_FALSE(calls[0].html);
    }
  }
}

}  // namespace
