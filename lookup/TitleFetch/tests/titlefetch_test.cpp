// The CDDB client against a CDDB-style server on the loopback, the simulated CD drive and
// a cache folder on drive C:, with its notifications posted to a window of the test.
#include "lookup/TitleFetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/home.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/net/wininet.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "testkit/discs.h"
#include "testkit/home.h"
#include "testkit/http_server.h"

namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

// WM_APP starts the range Windows leaves to programs, so this number cannot be taken for a system
// message by sink_proc.
constexpr UINT kNotify = WM_APP + 7;

// One notification as the window gets it: kind is the wParam (1 for a site list, 2 for a query, 3
// for a read), result the lParam cut down to an HRESULT.
struct Notice {
  WPARAM kind;
  HRESULT result;
  bool operator==(const Notice&) const = default;
};
// Lets gtest print a mismatch readably. The stream goes back to decimal because std::hex would
// otherwise stick for whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Notice& n) {
  return os << "(" << n.kind << ", 0x" << std::hex << static_cast<uint32_t>(n.result) << std::dec
            << ")";
}

// Filled by sink_proc and emptied by next(). A window procedure runs on the thread that created
// the window, here the test's own, so the queue needs no lock.
std::deque<Notice> g_notices;

LRESULT sink_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kNotify) {
    // The cast keeps the low 32 bits, so a failure such as E_FAIL compares equal however it was
    // widened into the LPARAM.
    g_notices.push_back({w, static_cast<HRESULT>(l)});
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The disc of the worked example: tracks at 0:02, 4:07 and 7:37, lead-out at 62176.
fs::path example_disc(const fs::path& folder) {
  // The third track is 27901 frames at 75 a second. The offsets add up from the two-second
  // lead-in: 150, 150 + 245 * 75 = 18525, 18525 + 210 * 75 = 34275, and the lead-out 34275 + 27901
  // = 62176.
  return testkit::DiscFixture(folder, media::DiscKind::Audio)
      .audio_tracks({245, 210, 27901.0 / 75})
      .write();
}

// Gives each test a window that collects notifications, a drive C: mapped to a real folder, an
// optical drive D: and a temporary folder for disc images.
class TitleFetchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The queue is global and outlives a test, so notices left by the previous one must go first.
    g_notices.clear();
    WNDCLASS wc;
    wc.lpszClassName = "TitleFetchTestSink";
    wc.lpfnWndProc = sink_proc;
    RegisterClass(&wc);
    sink_ = CreateWindowEx(0, "TitleFetchTestSink", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr);
    // The result of RegisterClass is not looked at; a missing class shows up here, as a window
    // that could not be created.
    ASSERT_NE(sink_, nullptr);
    c_ = platform::home_dir() / "c";
    fs::create_directories(c_);
    // From here "C:\\cddb" in the client and c_ / "cddb" in the test are the same folder, which
    // lets the tests look at the cache files directly.
    ASSERT_TRUE(platform::path::set_drive('C', c_));
    ASSERT_TRUE(media::add_optical_drive('D'));
    dir_ = testkit::make_temp_dir();
  }
  // The clients are locals of the test bodies, so they have been destroyed before this runs and
  // the window outlives them.
  void TearDown() override {
    media::close_all_mci_devices();
    DestroyWindow(sink_);
    fs::remove_all(dir_);
  }

  // The next notification; fails the test after ten seconds of real time.
  Notice next() {
    // steady_clock is used so that the limit stays in real time even in a test that installs the
    // virtual clock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_notices.empty() && std::chrono::steady_clock::now() < until) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      // Sleeping only when the queue is still empty hands a notice over as soon as it has been
      // dispatched.
      if (g_notices.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (g_notices.empty()) {
      ADD_FAILURE() << "no notification";
      // No test expects kind 0, so the caller's comparison fails too and shows where the notice
      // was missing.
      return {0, 0};
    }
    Notice n = g_notices.front();
    g_notices.pop_front();
    return n;
  }

  // A client that asks `server` and keeps its cache in `cache` (null: none).
  void aim(CTitleFetch& client, const testkit::HttpServer& server,
           const char* cache = "C:\\cddb\\") {
    // Slot 0 holds the default site. Only its host and port are replaced, so requests still use
    // the default path.
    client.m_hosts[0] = server.host();
    client.m_ports[0] = std::to_string(server.port());
    client.Init(sink_, kNotify, cache);
  }

  HWND sink_ = nullptr;
  fs::path c_, dir_;
};

TEST_F(TitleFetchTest, DiscIdAndQueryTextOfTheDiscInTheDrive) {
  ASSERT_TRUE(media::insert_disc('D', example_disc(dir_ / "one")));
  CTitleFetch client;
  // The id packs three numbers. The starts at 2, 247 and 457 seconds have digit sums 2 + 13 + 16 =
  // 31 = 0x1F, the length 827 is 0x033B, and the last byte is the 3 tracks.
  EXPECT_EQ(client.ComputeDiscId("D:"), 0x1F033B03u);
  EXPECT_EQ(client.m_trackCount, 3);
  // The lead-out at 62176 frames is 829 whole seconds; less the 2 of the lead-in that leaves 827.
  EXPECT_EQ(client.m_discSeconds, 827);
  EXPECT_EQ(client.m_trackOffsets, (std::vector<DWORD>{150, 18525, 34275}));
  CString toc;
  client.GetTocString(toc);
  // The parts are the id in eight hex digits, the track count, each offset in frames and the
  // length in seconds. They are already joined by the plus signs the request body needs.
  EXPECT_EQ(toc, "1F033B03+3+150+18525+34275+827");

  // Another disc replaces every offset.
  ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(dir_ / "two", {100, 200})));
  // The drive letter is given in lower case here, so both cases must work.
  const DWORD second = client.ComputeDiscId("d:");
  EXPECT_NE(second, 0u);
  EXPECT_EQ(client.m_trackOffsets, (std::vector<DWORD>{150, 7650}));
  client.GetTocString(toc);
  // Track two starts at 150 + 100 * 75 = 7650 and the disc lasts 100 + 200 = 300 seconds.
  EXPECT_EQ(toc, CString::Formatted("%08X+2+150+7650+300", second));

  // Without a disc there is no id, and the members keep the last disc's.
  ASSERT_TRUE(media::eject_disc('D'));
  EXPECT_EQ(client.ComputeDiscId("D:"), 0u);
  EXPECT_EQ(client.m_discId, second);
  // The missing id comes back as the return value. Init was never called on this client, so it has
  // no window to notify.
  EXPECT_EQ(client.Query("D:", 0), CTitleFetch::kNoDiscId);
  EXPECT_EQ(client.QueryLocalOnly("D:"), CTitleFetch::kNoDiscId);
  EXPECT_EQ(client.ComputeDiscId("X:"), 0u);  // no such drive
}

// Follows one disc all the way: the query fills m_matches, GetData reads the chosen match and
// writes its cache file, and a later query is answered from that file until the cache is deleted.
TEST_F(TitleFetchTest, AReadIsCachedAndTheNextQueryNeverReachesTheServer) {
  ASSERT_TRUE(media::insert_disc('D', example_disc(dir_ / "one")));
  testkit::HttpServer server(testkit::cddb_handler());
  CTitleFetch client;
  aim(client, server);
  // A return of 0 only says that the query has started; its outcome arrives as a notification of
  // kind 2.
  ASSERT_EQ(client.Query("D:", 0), 0);
  EXPECT_EQ(next(), (Notice{2, 0}));
  // The status code is stripped from the reply line. What stays is category, id and title, which
  // GetData needs to form its read command.
  ASSERT_EQ(client.m_matches, (std::vector<CString>{"rock 1f033b03 Kana Mizuno / Harbour Lights"}));
  // What the server was sent.
  const testkit::HttpRequest q = server.requests().at(0);
  EXPECT_EQ(q.method, "POST");
  EXPECT_EQ(q.target, "/~cddb/cddb.cgi");
  EXPECT_EQ(q.header("Accept"), "*/*");
  EXPECT_EQ(q.header("User-Agent"), "Test");
  // The hello field carries user, host, client name and version in that order, and the body ends
  // in a line break of its own.
  EXPECT_EQ(q.body,
            "cmd=cddb+query+1F033B03+3+150+18525+34275+827&hello=cordelan+zentaro.local+"
            "CordelanJukebox+1.0"
            "&proto=4\r\n");

  ASSERT_EQ(client.GetData(0), 0);
  EXPECT_EQ(next(), (Notice{3, 0}));
  // The 32 characters reach just into the next field, which proves that nothing follows the id in
  // the command.
  EXPECT_EQ(server.requests().at(1).body.substr(0, 32), "cmd=cddb+read+rock+1f033b03&hell");
  EXPECT_EQ(client.m_readCategory, "rock");
  // Artist and title come from the entry's single title field, split at the slash.
  EXPECT_EQ(client.m_artist, "Kana Mizuno");
  EXPECT_EQ(client.m_title, "Harbour Lights");
  EXPECT_EQ(client.m_trackTitles,
            (std::vector<CString>{"Morning Tide", "Lanterns on the Pier", "Harbour Lights"}));
  // The cache file is the entry as the server wrote it, named as the server wrote the match.
  const std::string fixture = slurp(testkit::cddb_fixtures() / "read-rock-1f033b03.txt");
  // Only the status line, up to the first line break, is dropped. The file name puts the id before
  // the category and keeps the match's lower case, although the query was sent in upper case.
  EXPECT_EQ(slurp(c_ / "cddb" / "1f033b03-rock.xmcd"), fixture.substr(fixture.find('\n') + 1));

  // Answered from the cache: nothing reaches the server, and the entry is read back.
  client.m_title = client.m_artist = "";
  ASSERT_EQ(client.Query(0), 0);
  // The result tells a cached answer from a server's. No GetData is needed after it, since the
  // entry's fields have been loaded already.
  EXPECT_EQ(next(), (Notice{2, CTitleFetch::kAnswerFromCache}));
  // Still the one query and the one read from above.
  EXPECT_EQ(server.request_count(), 2);
  EXPECT_EQ(client.m_title, "Harbour Lights");
  // A forced query asks the server.
  ASSERT_EQ(client.Query(1), 0);
  EXPECT_EQ(next(), (Notice{2, 0}));
  EXPECT_EQ(server.request_count(), 3);
  // This call answers by its return value: kAnswerFromCache for a hit, 0 when the folder has no
  // entry for the id.
  EXPECT_EQ(client.QueryLocalOnly(DWORD{0x1F033B03}), CTitleFetch::kAnswerFromCache);
  EXPECT_EQ(client.QueryLocalOnly(DWORD{0x12345678}), 0);

  // Deleting the cache takes every entry and nothing else.
  std::ofstream(c_ / "cddb" / "notes.txt") << "keep";
  // 0 means the folder was gone through; without a cache folder the same call gives 1.
  EXPECT_EQ(client.DeleteAllLocalCddb(), 0);
  EXPECT_FALSE(fs::exists(c_ / "cddb" / "1f033b03-rock.xmcd"));
  EXPECT_TRUE(fs::exists(c_ / "cddb" / "notes.txt"));
  EXPECT_EQ(client.QueryLocalOnly(DWORD{0x1F033B03}), 0);
  EXPECT_TRUE(g_notices.empty());
}

// Runs one query per row and checks both the notified result and the match list. One server serves
// all the rows, with a handler that sends whatever reply holds at that moment.
TEST_F(TitleFetchTest, CddbStatusesGiveTheirResults) {
  std::string reply;
  testkit::HttpServer server(
      [&](const testkit::HttpRequest&) { return testkit::HttpReply::text(reply); });
  struct Case {
    // what names the row in failure messages, reply is the raw body the server sends, and result
    // and matches are what the client must make of it.
    const char* what;
    std::string reply;
    HRESULT result;
    std::vector<CString> matches;
  } cases[] = {
      {"one match", "200 rock 1f033b03 A / B\r\n", 0, {"rock 1f033b03 A / B"}},
      {"no match", "202 No match for disc ID 1f033b03.\r\n", 1, {}},
      {"exact matches",
       "210 Found exact matches\r\nrock 1 a\r\njazz 2 b\r\n.\r\n",
       0,
       {"rock 1 a", "jazz 2 b"}},
      // Inexact matches keep the server's order.
      {"inexact matches",
       "211 Found inexact\r\nmisc 2 z\r\nrock 1 a\r\n.\r\n",
       0,
       {"misc 2 z", "rock 1 a"}},
      {"a title in CP932", "200 rock 1 \x83\x65\x83\x58\x83\x67\r\n", 0, {"rock 1 テスト"}},
      {"another status", "500 Command syntax error\r\n", E_FAIL, {}},
      {"no status", "hello\r\n", E_FAIL, {}},
      {"an empty reply", "", E_FAIL, {}},
      {"a reply no entry comes near",
       "210 x\r\n" + std::string(5u << 20, 'a'),
       CTitleFetch::kInternetError,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the query starts, because the handler reads it when the request comes in.
    reply = c.reply;
    CTitleFetch client;
    // Every row asks for the same disc, so the client gets no cache that could answer in the
    // server's place.
    aim(client, server, nullptr);
    // A stale match shows that the list is emptied even when the query fails or finds nothing.
    client.m_matches = {"left over"};
    // This overload takes the query text and the id directly, so no disc has to be in the drive.
    ASSERT_EQ(client.Query("1F033B03+3+150+18525+34275+827", DWORD{0x1F033B03}), 0);
    EXPECT_EQ(next(), (Notice{2, c.result}));
    EXPECT_EQ(client.m_matches, c.matches);
  }
}

// Category and id from a match line go into both a file name and a read command. Each of the five
// lines breaks one of these uses, and GetData must refuse it before anything is sent or written.
TEST_F(TitleFetchTest, ServerFieldsNeverNameAFileOutsideTheCacheNorAddToTheCommand) {
  const std::string query =
      "211 Found inexact matches\r\n../x 1f033b03 Outside\r\n..\\..\\y 1f033b03 Back\r\n"
      "rock&cmd=sites 1f033b03 Field\r\nrock ../../z Id\r\nrock\r\n.\r\n";
  testkit::HttpServer server([&](const testkit::HttpRequest& r) {
    // Reads would be answered with a complete entry, so a line that slipped through would leave an
    // .xmcd file for the search at the end to find.
    if (r.body.find("cmd=cddb+query") == 0) return testkit::HttpReply::text(query);
    return testkit::HttpReply::text("210 x\r\nDISCID=1f033b03\r\nDTITLE=a / b\r\n.\r\n");
  });
  CTitleFetch client;
  // The cache lies two folders deep, so a path climbing one or two levels still ends below the
  // home folder, where the search looks.
  aim(client, server, "C:\\cache\\deep");
  fs::create_directories(c_ / "cache" / "deep");
  ASSERT_EQ(client.Query("x", DWORD{0x1F033B03}), 0);
  ASSERT_EQ(next(), (Notice{2, 0}));
  ASSERT_EQ(client.m_matches.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(client.m_matches[static_cast<size_t>(i)]);
    ASSERT_EQ(client.GetData(i), 0);
    // The refusal comes as the read's notification, while GetData itself has returned 0.
    EXPECT_EQ(next(), (Notice{3, E_FAIL}));
  }
  // The list has indices 0 to 4. One past the end is turned down by the return value.
  EXPECT_EQ(client.GetData(5), E_INVALIDARG);
  EXPECT_EQ(server.request_count(), 1);  // only the query: no refused line was sent on
  for (const auto& e : fs::recursive_directory_iterator(platform::home_dir()))
    EXPECT_NE(e.path().extension(), ".xmcd") << e.path();
}

// A client runs one request at a time. The silent server keeps the first one open while the other
// calls are tried against it.
TEST_F(TitleFetchTest, CancelAndASecondQueryDuringASlowReply) {
  testkit::HttpServer server(testkit::silent_handler());
  CTitleFetch client;
  aim(client, server, nullptr);
  // Cancel gives 1 when there is nothing to end and 0 when it ended a request.
  EXPECT_EQ(client.Cancel(), 1);  // nothing runs
  ASSERT_EQ(client.Query("1F033B03+3+150+18525+34275+827", DWORD{0x1F033B03}), 0);
  // Makes sure the first request has really reached the server before the next calls compete with
  // it.
  ASSERT_TRUE(server.wait_for_requests(1));
  // Set only now, since starting the first query clears the list.
  client.m_matches = {"kept"};
  // A second query finds the first one running: it fails and touches nothing.
  ASSERT_EQ(client.Query(1), 0);
  // The second query also returned 0; that the slot was taken is learned only from its
  // notification.
  EXPECT_EQ(next(), (Notice{2, E_FAIL}));
  EXPECT_EQ(client.m_matches, (std::vector<CString>{"kept"}));
  CString reply;
  // SendCommand and QueryLocalOnly work without a notification, so the busy slot shows in their
  // return values.
  EXPECT_EQ(client.SendCommand("sites", reply), E_FAIL);
  EXPECT_EQ(client.QueryLocalOnly(DWORD{1}), E_FAIL);
  // Cancel ends the first at once.
  EXPECT_EQ(client.Cancel(), 0);
  EXPECT_EQ(next(), (Notice{2, CTitleFetch::kInternetError}));
  // None of the three refused calls got as far as the server.
  EXPECT_EQ(server.request_count(), 1);
  EXPECT_EQ(client.Cancel(), 1);
}

TEST_F(TitleFetchTest, ARequestEndsWhenTheLookupGivesUpWhateverTheServerDoes) {
  platform::ScopedVirtualClock clock;
  testkit::HttpServer server(testkit::silent_handler());
  CTitleFetch client;
  aim(client, server, nullptr);
  ASSERT_EQ(client.Query("1F033B03+3+150+18525+34275+827", DWORD{0x1F033B03}), 0);
  ASSERT_TRUE(server.wait_for_requests(1));
  // The client must be waiting on the virtual clock before it is advanced; a wait begun later
  // would count its time from the later moment.
  ASSERT_TRUE(clock->await_waiters(1));
  clock->advance(10'199);  // the lookup dialog's 102 ticks of 100 ms, less one
  // A real pause, so that a request ending too early has time to post its notice before the queue
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_TRUE(g_notices.empty());
  // Completes 102 * 100 = 10200 ms, the moment the request must end.
  clock->advance(1);
  EXPECT_EQ(next(), (Notice{2, CTitleFetch::kInternetError}));
  // The request slot is free again.
  ASSERT_EQ(client.Query("1F033B03+3+150+18525+34275+827", DWORD{0x1F033B03}), 0);
  ASSERT_TRUE(server.wait_for_requests(2));
  EXPECT_EQ(client.Cancel(), 0);
  EXPECT_EQ(next(), (Notice{2, CTitleFetch::kInternetError}));
}

// The client is on the heap so that it can be destroyed in the middle of the test, with its
// request still unanswered.
TEST_F(TitleFetchTest, DestroyingTheClientEndsItsRequestAndWaitsForItsWorker) {
  testkit::HttpServer server(testkit::silent_handler());
  auto client = std::make_unique<CTitleFetch>();
  aim(*client, server, nullptr);
  ASSERT_EQ(client->GetSiteList(), 0);
  ASSERT_TRUE(server.wait_for_requests(1));
  client.reset();  // must neither hang nor leave a worker on a deleted object
  // The notice was posted to the window, not kept in the client, so it can still be fetched after
  // the client has gone.
  EXPECT_EQ(next(), (Notice{1, CTitleFetch::kInternetError}));
}

TEST_F(TitleFetchTest, SiteListAndTheSelectedSite) {
  testkit::HttpServer server(testkit::cddb_handler());
  testkit::HttpServer other(testkit::cddb_handler());
  CTitleFetch client;
  aim(client, server, nullptr);
  ASSERT_EQ(client.GetSiteList(), 0);
  EXPECT_EQ(next(), (Notice{1, 0}));
  ASSERT_EQ(client.m_sites.size(), 3u);  // the default site, then the http sites only
  // A site line holds host, protocol, port, path and a description, parted by spaces. SelectSite
  // takes its fields from there.
  EXPECT_EQ(client.m_sites[0], "gnudb.gnudb.org http 80 /~cddb/cddb.cgi gnudb.org CDDB server");
  EXPECT_EQ(client.m_sites[2], "cddb2.zentaro.test http 8080 /cgi-bin/cddb.cgi Test site two");
  EXPECT_EQ(client.SelectSite(3), E_INVALIDARG);
  EXPECT_EQ(client.SelectSite(-1), E_INVALIDARG);
  ASSERT_EQ(client.SelectSite(2), 0);
  // The choice goes into slot 1 and the default site stays in slot 0.
  EXPECT_EQ(client.m_hosts[1], "cddb2.zentaro.test");
  EXPECT_EQ(client.m_ports[1], "8080");
  EXPECT_EQ(client.m_paths[1], "/cgi-bin/cddb.cgi");
  // Later requests go to the selected site.
  client.m_sites.push_back(
      CString::Formatted("127.0.0.1 http %u /alt/cddb.cgi here", other.port()));
  // Index 3 was refused above and is valid now because a fourth line has been added.
  ASSERT_EQ(client.SelectSite(3), 0);
  ASSERT_EQ(client.Query("1F033B03+3+150+18525+34275+827", DWORD{0x1F033B03}), 0);
  EXPECT_EQ(next(), (Notice{2, 0}));
  // The one request is the site list from the start, so the query did not go to the default site
  // as well.
  EXPECT_EQ(server.request_count(), 1);
  ASSERT_EQ(other.request_count(), 1);
  EXPECT_EQ(other.requests()[0].target, "/alt/cddb.cgi");
}

TEST_F(TitleFetchTest, AServerAskingForAPasswordAsksTheUserOnceAndGetsTheRequestAgain) {
  // The server lets in only the user's password.
  testkit::HttpServer server([](const testkit::HttpRequest& r) {
    if (r.header("Authorization") == "Basic dXNlcjpzZWNyZXQ=")  // user:secret
      return testkit::HttpReply::text("202 No match for disc ID 00000001.\r\n");
    // Without the right credentials the answer is 401, which is what makes the client bring up the
    // error dialog.
    return testkit::HttpReply::unauthorized();
  });
  struct Case {
    const char* what;
    bool answered;
    HRESULT result;
  } cases[] = {{"the user gives a password", true, 1}, {"the user gives up", false, E_FAIL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record of dialog calls is global, so it is cleared for the count of one to hold in each
    // case.
    platform::net::clear_error_dlg_calls();
    platform::net::set_error_dlg_hook([&](const platform::net::ErrorDlgCall&) {
      platform::net::ErrorDlgAnswer a;
      // ERROR_INTERNET_FORCE_RETRY with a name and password stands for a user who filled in the
      // dialog; the default answer stands for one who cancelled.
      if (c.answered) a = {ERROR_INTERNET_FORCE_RETRY, "user", "secret"};
      return a;
    });
    // Both cases share the server, so requests are counted from here.
    const int before = server.request_count();
    CTitleFetch client;
    aim(client, server, nullptr);
    ASSERT_EQ(client.Query("x", DWORD{1}), 0);
    // With the password the retry is let in and gets status 202, hence 1 for no match. Without it
    // the retry meets 401 again and the query fails.
    EXPECT_EQ(next(), (Notice{2, c.result}));
    const std::vector<platform::net::ErrorDlgCall> calls = platform::net::error_dlg_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, ERROR_INTERNET_INCORRECT_PASSWORD);
    EXPECT_EQ(calls[0].flags,
              FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS);
    EXPECT_EQ(calls[0].status, 401u);
    // The same request once more, and no further.
    ASSERT_EQ(server.request_count(), before + 2);
    EXPECT_EQ(server.requests()[static_cast<size_t>(before + 1)].body,
              server.requests()[static_cast<size_t>(before)].body);
  }
  // The hook refers to the loop's case, which no longer exists here, so it must not stay
  // installed.
  platform::net::set_error_dlg_hook(nullptr);
}

TEST_F(TitleFetchTest, DefaultsAndCacheFolders) {
  CTitleFetch plain;
  EXPECT_EQ(plain.m_helloUser, "cordelan");
  EXPECT_EQ(plain.m_clientName, "CordelanJukebox");
  EXPECT_EQ(plain.m_clientVersion, "1.0");
  EXPECT_EQ(plain.m_hosts, (std::vector<CString>{"gnudb.gnudb.org"}));
  EXPECT_EQ(plain.m_ports, (std::vector<CString>{"80"}));
  EXPECT_EQ(plain.m_paths, (std::vector<CString>{"/~cddb/cddb.cgi"}));
  EXPECT_EQ(plain.m_localCddbDir, ".");
  CTitleFetch named("Orvex", "host.example", "Orvex", "3.0");
  EXPECT_EQ(named.m_helloHost, "host.example");

  CString folder;
  struct Case {
    // One trailing backslash is dropped, so a lone one leaves an empty name. Null gives the same,
    // and an empty name means no cache.
    const char* given;
    const char* kept;
  } cases[] = {{"C:\\cddb\\", "C:\\cddb"}, {"C:\\cddb", "C:\\cddb"}, {"\\", ""}, {nullptr, ""}};
  for (const Case& c : cases) {
    plain.Init(sink_, kNotify, c.given);
    plain.GetLocalCddbDir(folder);
    EXPECT_EQ(folder, c.kept);
  }
  // Without a cache nothing is looked up or deleted.
  EXPECT_EQ(plain.QueryLocalOnly(DWORD{0x1F033B03}), 0);
  EXPECT_EQ(plain.DeleteAllLocalCddb(), 1);
  // A cache entry that cannot be read is a failure of the lookup.
  plain.SetLocalCddbDir("C:\\cddb");
  // A folder under an entry's name is found by the lookup but cannot be opened as a file, which
  // forces the read error. The upper-case id is matched as well.
  fs::create_directories(c_ / "cddb" / "1F033B03-rock.xmcd");
  EXPECT_EQ(plain.QueryLocalOnly(DWORD{0x1F033B03}), E_FAIL);
  EXPECT_EQ(plain.ReadFromFile("C:\\cddb\\missing.xmcd"), E_FAIL);
}

}  // namespace
