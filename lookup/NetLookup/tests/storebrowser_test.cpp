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
#include "platform/controls/message_box.h"
#include "platform/net/browser.h"
#include "platform/registry.h"
#include "testkit/home.h"
#include "testkit/http_server.h"

namespace {

constexpr const char* kCaption = "CD Search\n";
constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

// Pumps this thread's messages until `done` holds (at most ten seconds of real time).
bool pump_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string text_of(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemText(dlg, id, text, sizeof text);
  return text;
}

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
          if (r.target.find("/result.asp") == 0)
            return testkit::HttpReply::html(
                "<html><body>Two hits<br><a href=\"/product.asp?sku=123\">Harbour Lights</a>"
                "<a href=\"/product.asp?sku=456\">Other</a></body></html>");
          if (r.target.find("/product.asp?sku=123") == 0) {
            // The data block comes only with the third download of the page.
            const int n = ++product_hits_;
            return testkit::HttpReply::html(n < 4 ? "<html><body>Harbour Lights</body></html>"
                                                   : "<html><body>Harbour Lights\n" + block_ + "</body></html>");
          }
          if (r.target.find("/product.asp?sku=456") == 0) return testkit::HttpReply::html("<html>no block</html>");
          return testkit::HttpReply::not_found();
        }) {}

  void open(CStoreBrowserDlg& dlg, const std::string& path) {
    dlg.m_address = server_.url(path).c_str();
    dlg.m_settingsKey = kKey;
  }

  testkit::TempHome home_;
  std::atomic<int> product_hits_{0};
  std::string block_ = "<!--START_KOVA_DATA_BLOCK-->\nALB\tHarbour Lights\tKana Mizuno\t1\n";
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
    ASSERT_TRUE(pump_until([&] { return platform::net::browser_view(browser).links.size() == 2 && !IsWindowEnabled(GetDlgItem(d, 1031)) && text_of(d, 3021).find("More than one") == 0; }));
    EXPECT_EQ(text_of(d, 3022), "URL:" + server_.url("/result.asp?searchtype=1&searchtext=x"));
    // Enter and Esc leave the window open.
    PostMessage(d, WM_COMMAND, IDOK, 0);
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
  EXPECT_EQ(dlg.m_dataBlock, block_ + "</body></html>");
  EXPECT_TRUE(platform::ui::message_box_calls().empty());
  // The hit key was written where it was missing.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  char value[64] = {};
  DWORD size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExA(k, "hitkey1", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_STREQ(value, "product.asp?sku=");
}

TEST_F(StoreBrowserTest, APageThatNeverHoldsTheBlockIsNotHandedOn) {
  platform::ui::clear_message_box_calls();
  CStoreBrowserDlg dlg;
  open(dlg, "/product.asp?sku=456");
  DialogDriver driver;
  driver.then(kCaption, [&](HWND d) {
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(d, 1031)) != FALSE; }));
    click(d, 1031);
    // Told, and the window stays for another try; then closed.
    EXPECT_EQ(platform::ui::message_box_calls().size(), 1u);
    click(d, 3007);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_dataBlock, "");
  ASSERT_EQ(platform::ui::message_box_calls().size(), 1u);
  EXPECT_EQ(platform::ui::message_box_calls()[0].text, "Fail to download the data.  Please try again.");
  int downloads = 0;
  for (const testkit::HttpRequest& r : server_.requests()) downloads += r.target == "/product.asp?sku=456";
  EXPECT_EQ(downloads, 1 + CStoreBrowserDlg::kDownloads);
}

TEST_F(StoreBrowserTest, NewSearchSamplePagesAndTheLayout) {
  CStoreBrowserDlg dlg;
  open(dlg, "/sample.htm");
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
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.m_newSearch);
  EXPECT_EQ(dlg.m_dataBlock, "");
  const int w = client.right, h = client.bottom;
  // The browser at (6, 60), W - 12 by H - 101; the close button at (W - 81, H - 36).
  EXPECT_EQ(browser_rect.right - browser_rect.left, w - 12);
  EXPECT_EQ(browser_rect.bottom - browser_rect.top, h - 101);
  EXPECT_EQ(close_rect.left - browser_rect.left, (w - 81) - 6);
  EXPECT_EQ(close_rect.top - browser_rect.top, (h - 36) - 60);
}

TEST_F(StoreBrowserTest, ThePlacementIsKeptWhenTheWindowCloses) {
  constexpr const char* kPlacement = "SOFTWARE\\Kova Corporation\\Zentaro\\Vitrana";
  auto value = [&](const char* name) -> long long {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPlacement, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v, type = 0;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? static_cast<int32_t>(v) : -1;
  };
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
      SetWindowPos(d, nullptr, c.moved.left, c.moved.top, c.moved.right, c.moved.bottom, SWP_NOZORDER);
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

}  // namespace
