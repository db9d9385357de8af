// The backup program as a user meets it on a desktop with a window manager, on a home the
// installation step has just laid out: started as a program, its sheet shows on the screen
// with its caption; Tab from the tabs into the page leaves the page drawn; the first backup
// succeeds; a window value the bar left behind when it ended does not stop it; with a
// Japanese locale the sheet is Japanese.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/registry.h"
#include "testkit/desktop.h"
#include "testkit/home.h"
#include "testkit/xvfb.h"

namespace fs = std::filesystem;

namespace {

uint32_t colour(COLORREF c) {
  return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

class SafeCopyOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(display_.empty());
    testkit::Program install(display_, "zentaro-install");
    int status = -1;
    ASSERT_TRUE(install.ended(60000, &status));
    ASSERT_EQ(status, 0);
  }
  // The program as a user starts it; its window of `title` once it shows.
  unsigned long start(const std::string& title, std::vector<std::string> env = {}) {
    program_ = std::make_unique<testkit::Program>(display_, "SafeCopy", std::vector<std::string>{},
                                                  std::move(env));
    unsigned long xid = 0;
    testkit::wait_until([&] { return (xid = testkit::find_window(x_, title)) != 0; });
    if (!xid)
      ADD_FAILURE() << "no window \"" << title << "\" among "
                    << ::testing::PrintToString(testkit::window_titles(x_));
    return xid;
  }
  // Waits until the window has the keyboard, as a person waits before typing.
  void focused(unsigned long xid, const char* what) {
    EXPECT_TRUE(testkit::wait_until([&] { return x_.focused() == xid; }, std::chrono::seconds(10)))
        << what << " never had the keyboard (the focus is on " << x_.focused() << ", not " << xid
        << "); windows " << ::testing::PrintToString(testkit::window_titles(x_));
  }
  // What a folder holds, for a failure's message.
  static std::string listing(const fs::path& folder) {
    std::string out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      out += " " + e.path().lexically_relative(folder).string();
    return out.empty() ? " (nothing)" : out;
  }
  // The window's picture once it is drawn: two looks in a row alike, with more than a few
  // colours (a window not painted yet is one colour).
  platform::gdi::Surface steady(unsigned long xid) {
    platform::gdi::Surface last, now;
    const bool drawn = testkit::wait_until(
        [&] {
          if (!x_.screenshot(xid, now)) return false;
          const bool same = testkit::differing_pixels(last, now) == 0;
          last = now;
          std::set<uint32_t> colours;
          for (uint32_t p : now.pixels)
            if (colours.insert(p & 0xFFFFFF).second && colours.size() > 3) break;
          return same && colours.size() > 3;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(drawn) << "window " << xid << " is not drawn (" << now.width << "x" << now.height
                       << ")";
    return now;
  }

  testkit::TempHome home_;  // each test on a home of its own
  std::string display_ = testkit::shared_desktop().display();
  testkit::XClient x_{display_};
  std::unique_ptr<testkit::Program> program_;
};

TEST_F(SafeCopyOnDesktop, TheFirstBackupOfAFreshHomeSucceeds) {
  // a bar that ended without clearing its window value: nothing runs
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD dead = 0x00777777;
  RegSetValueExA(key, "hWnd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dead), sizeof dead);
  RegCloseKey(key);
  const fs::path backup = fs::path(std::getenv("ZENTARO_HOME")) / "c" / "Backup";
  fs::create_directories(backup);

  const unsigned long sheet = start("Orvex Data Backup/Restore");
  ASSERT_TRUE(sheet);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(sheet, &x, &y, &w, &h));
  EXPECT_TRUE(x >= 0 && y >= 0 && w > 300 && h > 150)
      << "the sheet at (" << x << "," << y << ") " << w << "x" << h;

  const platform::gdi::Surface before = steady(sheet);
  testkit::keep_picture(before, "safecopy_before_tab");
  focused(sheet, "the sheet");
  // Tab goes from the tab control into the folder field and chooses its text: the page is
  // still drawn (what differs is the focus marks and the chosen text's colours)
  x_.press_keysym("Tab");
  platform::gdi::Surface after;
  const uint32_t chosen = colour(GetSysColor(COLOR_HIGHLIGHT)),
                 chosen_text = colour(GetSysColor(COLOR_HIGHLIGHTTEXT));
  long chosen_pixels = 0, other = 0;
  testkit::wait_until([&] {
    after = steady(sheet);
    chosen_pixels = other = 0;
    if (after.width != before.width || after.height != before.height) return false;
    for (size_t i = 0; i < after.pixels.size(); ++i) {
      const uint32_t now = after.pixels[i] & 0xFFFFFF;
      if (now == chosen) ++chosen_pixels;
      if (now != (before.pixels[i] & 0xFFFFFF) && now != chosen && now != chosen_text) ++other;
    }
    return chosen_pixels > 500;
  });
  testkit::keep_picture(after, "safecopy_after_tab");
  EXPECT_GT(chosen_pixels, 500) << "the folder's text is not chosen";
  EXPECT_LT(other, 400) << "the page was painted over (" << after.width << "x" << after.height
                        << " after " << before.width << "x" << before.height << ")";

  // the folder typed into the focused field; OK backs up and says so
  testkit::type_text(x_, "C:\\Backup");
  x_.press_keysym("Return");
  unsigned long done = 0;
  ASSERT_TRUE(testkit::wait_until([&] {
    return (done = testkit::find_window(x_, "Orvex Backup")) != 0;
  })) << ::testing::PrintToString(testkit::window_titles(x_));
  testkit::keep_picture(steady(done), "safecopy_done");
  EXPECT_TRUE(fs::exists(backup / "AVDB.mdb")) << listing(backup);
  EXPECT_TRUE(fs::exists(backup / "AVDBStock.mdb")) << listing(backup);
  EXPECT_TRUE(fs::is_directory(backup / "Thumb")) << listing(backup);
  EXPECT_TRUE(fs::exists(backup / "Thumb" / "blank147.bmp")) << listing(backup);
  // the message said it was done: OK closes it and the sheet with it
  focused(done, "the message");
  x_.press_keysym("Return");
  int status = -1;
  EXPECT_TRUE(program_->ended(10000, &status))
      << "still running; windows " << ::testing::PrintToString(testkit::window_titles(x_));
  EXPECT_EQ(status, 0);
}

TEST_F(SafeCopyOnDesktop, WithAJapaneseLocaleTheSheetIsJapanese) {
  const unsigned long sheet = start("Orvex データのバックアップ/リストア", {"LANG=ja_JP.UTF-8"});
  ASSERT_TRUE(sheet);
  testkit::keep_picture(steady(sheet), "safecopy_japanese");
}

}  // namespace
