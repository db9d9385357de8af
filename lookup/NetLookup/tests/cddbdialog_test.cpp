// The hidden CDDB lookup dialog against a loopback CDDB server, the simulated drive and a
// cache folder, on the virtual clock: the cache first, one match read at once, several
// matches chosen by the user without the time-out running, a silent server timed out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dialog_driver.h"
#include "lookup/CddbLookupDlg.h"
#include "platform/clock.h"
#include "platform/controls/listbox.h"
#include "platform/home.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/discs.h"
#include "testkit/home.h"
#include "testkit/http_server.h"

namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

constexpr const char* kKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

void set_string(HKEY root, const char* key, const char* name, const std::string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

void pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

class CddbDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    c_ = platform::home_dir() / "c";
    fs::create_directories(c_ / "cddb");
    ASSERT_TRUE(platform::path::set_drive('C', c_));
    set_string(HKEY_LOCAL_MACHINE, kKey, "CDDBLocalPath", "C:\\cddb");
    // The drive comes from the player's setting; "q:" is only the fallback.
    ASSERT_TRUE(media::add_optical_drive('D'));
    set_string(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", "cdrom_drive",
               "D:");
    // The worked example disc: 0x1F033B03, three tracks.
    const fs::path disc = testkit::DiscFixture(home_.path() / "disc", media::DiscKind::Audio)
                              .audio_tracks({245, 210, 27901.0 / 75})
                              .write();
    ASSERT_TRUE(media::insert_disc('D', disc));
    // The clock moves 100 ms every few real milliseconds while a test runs.
    ticker_ = std::thread([this] {
      while (!stop_) {
        (*clock_).advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    ticker_.join();
    media::close_all_mci_devices();
  }

  // Runs the dialog against `server`; the virtual time it took, in milliseconds.
  uint64_t run(CCddbLookupDlg& dlg, const testkit::HttpServer& server) {
    dlg.m_settingsKey = kKey;
    dlg.m_client.m_hosts[0] = server.host();
    dlg.m_client.m_ports[0] = std::to_string(server.port());
    const uint64_t start = (*clock_).now_ms();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    return (*clock_).now_ms() - start;
  }

  testkit::TempHome home_;
  platform::ScopedVirtualClock clock_;
  std::atomic<bool> stop_{false};
  std::thread ticker_;
  fs::path c_;
};

TEST_F(CddbDialogTest, AnEntryInTheCacheEndsTheLookupWithoutTheServer) {
  std::ofstream(c_ / "cddb" / "1f033b03-rock.xmcd", std::ios::binary)
      << "DISCID=1f033b03\r\nDTITLE=Kana Mizuno / Harbour "
         "Lights\r\nTTITLE0=One\r\nTTITLE1=Two\r\n.\r\n";
  testkit::HttpServer server(testkit::cddb_handler());
  auto dlg = std::make_unique<CCddbLookupDlg>();
  bool hidden = false;
  DialogDriver driver;
  driver.then("ﾀﾞｲｱﾛｸﾞ", [&](HWND d) { hidden = !IsWindowVisible(d); });
  run(*dlg, server);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(server.request_count(), 0);
  EXPECT_EQ(dlg->m_result, 1);
  EXPECT_EQ(dlg->m_album.m_albumTitle, "Harbour Lights");
  EXPECT_EQ(dlg->m_album.m_albumArtist, "Kana Mizuno");
  EXPECT_EQ(dlg->m_album.m_discCount, 1);
  EXPECT_EQ(dlg->m_album.m_albumField1, "1");
  // Three tracks on the disc, two named by the entry: the third is empty.
  ASSERT_EQ(dlg->m_album.m_songCount[1], 3);
  EXPECT_EQ(dlg->m_album.m_songs[1][1], "One");
  EXPECT_EQ(dlg->m_album.m_songs[1][2], "Two");
  EXPECT_EQ(dlg->m_album.m_songs[1][3], "");
}

TEST_F(CddbDialogTest, OneMatchIsReadAndCachedWithTheLibrarysHello) {
  testkit::HttpServer server(testkit::cddb_handler());
  auto dlg = std::make_unique<CCddbLookupDlg>();
  run(*dlg, server);
  EXPECT_EQ(dlg->m_result, 1);
  EXPECT_EQ(dlg->m_album.m_albumTitle, "Harbour Lights");
  EXPECT_EQ(dlg->m_album.m_songs[1][3], "Harbour Lights");
  ASSERT_EQ(server.request_count(), 2);
  EXPECT_NE(server.requests()[0].body.find("&hello=Orvex+zentaro.local+Orvex+3.0&"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(c_ / "cddb" / "1f033b03-rock.xmcd"));
}

TEST_F(CddbDialogTest, SeveralMatchesAreChosenWithoutTheTimeOutRunning) {
  testkit::HttpServer server([](const testkit::HttpRequest& r) {
    if (r.body.find("cmd=cddb+query") == 0)
      return testkit::HttpReply::text(
          "211 Found inexact matches\r\nrock 1f033b03 A / One\r\njazz 1f033b03 B / Two\r\nmisc "
          "1f033b03 C / Three\r\n.\r\n");
    return testkit::HttpReply::text(
        "210 jazz 1f033b03\r\nDISCID=1f033b03\r\nDTITLE=B / Two\r\nTTITLE0=x\r\n.\r\n");
  });
  auto dlg = std::make_unique<CCddbLookupDlg>();
  DialogDriver driver;
  driver.then("Choice", [&](HWND d) {
    // Fifteen seconds with the choice open: the lookup does not time out.
    const uint64_t until = (*clock_).now_ms() + 15'000;
    while ((*clock_).now_ms() < until) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pump();
    EXPECT_FALSE(dlg->m_done);
    EXPECT_EQ(dlg->m_ticks, 0);
    platform::ui::user_select(GetDlgItem(d, 1006), 1);
    click(d, IDOK);
  });
  run(*dlg, server);
  EXPECT_TRUE(driver.finished());
  EXPECT_EQ(dlg->m_result, 1);
  EXPECT_EQ(dlg->m_album.m_albumTitle, "Two");
  ASSERT_EQ(server.request_count(), 2);
  EXPECT_EQ(server.requests()[1].body.substr(0, 27), "cmd=cddb+read+jazz+1f033b03");

  // Closed without a choice: nothing found.
  auto closed = std::make_unique<CCddbLookupDlg>();
  DialogDriver again;
  again.then("Choice", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); });
  std::filesystem::remove_all(c_ / "cddb");
  run(*closed, server);
  EXPECT_EQ(closed->m_result, 0);
  EXPECT_EQ(server.request_count(), 3);  // no read
}

TEST_F(CddbDialogTest, ASilentServerTimesOutAndTheClientOutlivesItsWorker) {
  testkit::HttpServer server(testkit::silent_handler());
  auto dlg = std::make_unique<CCddbLookupDlg>();
  const uint64_t took = run(*dlg, server);
  EXPECT_EQ(dlg->m_result, 0);
  // 102 ticks of 100 ms; ticks the loop was too busy to see come later, but well before
  // the 30 s the request itself would wait.
  EXPECT_GE(took, 10'100u);
  EXPECT_LT(took, 25'000u);
  EXPECT_EQ(server.request_count(), 1);
  // The request was cancelled; destroying the dialog waits for the worker's end.
  dlg.reset();
}

TEST_F(CddbDialogTest, NoDiscEndsAtOnce) {
  ASSERT_TRUE(media::eject_disc('D'));
  testkit::HttpServer server(testkit::cddb_handler());
  auto dlg = std::make_unique<CCddbLookupDlg>();
  run(*dlg, server);
  EXPECT_EQ(dlg->m_result, 0);
  EXPECT_EQ(server.request_count(), 0);
}

}  // namespace
