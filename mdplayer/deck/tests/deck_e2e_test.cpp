// The deck controller in real processes: the port server PortHub with its COM port on a
// pty, simulated MD decks behind it in this process, the controller in a headless host
// program that pumps it every 55 ms, and the test bar for a recording run. The port server
// paces frames 150 ms apart in real time, so these runs are few and short.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "platform/kernel.h"
#include "platform/ui.h"
#include "testkit/bus_sim.h"
#include "testkit/child.h"
#include "testkit/home.h"
#include "testkit/md_deck_sim.h"
#include "testkit/pty.h"

using testkit::Bytes;
using testkit::Child;
using testkit::MdDeckSim;
using testkit::MdSimDisc;
using testkit::MdSimTrack;

namespace {

std::string hex(const std::string& s) { return testkit::to_hex(Bytes(s.begin(), s.end())); }

std::string describe(const MdSimDisc& d) {
  std::string out = std::to_string(d.tracks.size()) + " tracks";
  for (const MdSimTrack& t : d.tracks)
    out += " | " + t.title0 + " / " + hex(t.title2) + " " + std::to_string(t.minutes) + ":" +
           std::to_string(t.seconds);
  return out;
}

MdSimTrack track(const std::string& t0, const std::string& t2, int m, int s) {
  MdSimTrack t;
  t.title0 = t0;
  t.title2 = t2;
  t.minutes = m;
  t.seconds = s;
  return t;
}

MdSimDisc three_tracks() {
  MdSimDisc d;
  d.title0 = "E2E";
  d.tracks = {track("Alpha", "\x83\x41", 3, 10), track("Bravo", "", 2, 40),
              track("Charlie is fifteen+", "\x83\x4e\x83\x8d", 4, 0)};
  return d;
}

// The host program, read line by line: answers, events and notices in the order they come.
class Host {
 public:
  Host() : child_({(testkit::bin_dir() / "deck_host").string()}) {
    EXPECT_EQ(Wait("ready"), "ready");
  }
  // The first line not taken yet that starts with `prefix` (others stay for later);
  // "" after `ms` of real time.
  std::string Wait(const std::string& prefix, int ms = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (size_t i = 0;; ++i) {
      while (i >= lines_.size()) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now())
                                              .count());
        if (left <= 0) return "";
        std::string l = child_.line(left);
        if (l.empty()) return "";
        lines_.push_back(l);
      }
      if (lines_[i].rfind(prefix, 0) == 0) {
        std::string found = lines_[i];
        lines_.erase(lines_.begin() + static_cast<long>(i));
        return found;
      }
    }
  }
  // Sends a command and answers its answer line.
  std::string Ask(const std::string& command, int ms = 15000) {
    child_.send(command);
    const std::string word = command.substr(0, command.find(' '));
    return Wait(word + " ", ms);
  }
  // Runs a command and waits for its event; the event's value, or -99.
  int Run(const std::string& command, const std::string& event) {
    if (Ask(command) != command.substr(0, command.find(' ')) + " 1") return -98;
    const std::string e = Wait("event " + event + " ");
    return e.empty() ? -99 : std::stoi(e.substr(7 + event.size()));
  }
  std::string Model() { return Ask("model").substr(6); }
  // Every line seen so far that starts with `prefix`.
  std::vector<std::string> Seen(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  Child& child() { return child_; }

 private:
  Child child_;
  std::vector<std::string> lines_;
};

class DeckEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::kernel::set_serial_device_path("COM2", pty_.slave_path()));
    CRegistryKey changer(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    ASSERT_TRUE(changer.WriteString(devicelink::kValuePortHubPath,
                                    (testkit::bin_dir() / "PortHub").string().c_str()));
    ASSERT_TRUE(changer.WriteString(devicelink::kValueComPort, "COM2"));
    CRegistryKey orvex(kZentaroMaker, kZentaroFamily, "Orvex");
    ASSERT_TRUE(
        orvex.WriteString("InstalledPath", (testkit::bin_dir() / "stub_bar").string().c_str()));
    std::ofstream(home() + "/stub_bar.conf") << "stay\nplay_ms 300\n";
    bus_ = std::make_unique<testkit::BusSimulator>(pty_.master());
    deck_.attach(*bus_);
    deck_.insert(three_tracks());
  }
  void TearDown() override {
    std::ifstream pid_file(home() + "/stub_bar.pid");
    if (int pid = 0; pid_file >> pid) kill(pid, SIGTERM);
    if (DWORD h = ServerWindow()) PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 500 && ServerRuns(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bus_.reset();
  }
  static std::string home() { return getenv("ZENTARO_HOME"); }
  static DWORD ServerWindow() {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
    DWORD h = 0;
    key.ReadDword(devicelink::kValueHwnd, h);
    return h;
  }
  static bool ServerRuns() {
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
    if (!m) return false;
    CloseHandle(m);
    return true;
  }
  // Waits (real time) until the deck received a command starting with `hex`.
  static bool Received(MdDeckSim& deck, const std::string& hex, size_t from = 0) {
    for (int i = 0; i < 1000; ++i) {
      auto all = deck.commands();
      for (size_t k = from; k < all.size(); ++k)
        if (testkit::to_hex(all[k]).rfind(hex, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testkit::PtyPair pty_;
  std::unique_ptr<testkit::BusSimulator> bus_;
  MdDeckSim deck_{'G'};
};

}  // namespace

TEST_F(DeckEndToEnd, EditsKeepTheModelEqualToTheDisc) {
  Host host;
  ASSERT_EQ(host.Ask("start G"), "start 1");
  ASSERT_EQ(host.Run("readdisc", "MD 4"), 1);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));

  // A 30-character second-set title for track 2, its double-byte character cut by the
  // first packet's end. The remote bracket is answered by the port server itself.
  std::string title = "A";
  for (int i = 0; i < 14; ++i) title += "\x83\x4e";
  title += "Z";
  ASSERT_EQ(host.Run("title2 2 " + hex(title), "MD 12"), 1);
  EXPECT_EQ(deck_.disc().tracks[1].title2, title);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));
  const auto notices = host.Seen("frame 2E061047");
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.front(), "frame 2E06104702FF");

  ASSERT_EQ(host.Run("move 3 1", "MD 9"), 1);
  EXPECT_EQ(deck_.disc().tracks[0].title0, "Charlie is fifteen+");
  EXPECT_EQ(host.Model(), describe(deck_.disc()));

  // Divide the track now second (2:40) while it plays.
  ASSERT_EQ(host.Ask("play 2"), "play 1");
  for (int i = 0; i < 100 && host.Ask("track") != "track 2"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(host.Run("divide", "MD 6"), 1);
  ASSERT_EQ(host.Run("execute", "MD 11"), 1);
  EXPECT_EQ(deck_.disc().tracks.size(), 4u);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));

  ASSERT_EQ(host.Run("select 2 3", "MD 7"), 1);
  ASSERT_EQ(host.Run("combine 2 3", "MD 10"), 1);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));

  // The deck refuses a combine while it is awaited: it fails, and nothing changed.
  ASSERT_EQ(host.Run("select 1 2", "MD 7"), 1);
  deck_.refuse_next();
  ASSERT_EQ(host.Run("combine 1 2", "MD 10"), 0);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));

  ASSERT_EQ(host.Run("erase 2", "MD 5"), 1);
  EXPECT_EQ(deck_.disc().tracks.size(), 2u);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));
  ASSERT_EQ(host.Run("eraseall", "MD 22"), 1);
  ASSERT_EQ(host.Run("readdisc", "MD 4"), 1);
  EXPECT_EQ(host.Model(), "0 tracks");
  EXPECT_EQ(describe(deck_.disc()), "0 tracks");

  // Answers in the extended form reach the host translated by the port server.
  deck_.set_extended(true);
  deck_.insert(three_tracks());
  ASSERT_EQ(host.Run("readdisc", "MD 4"), 1);
  EXPECT_EQ(host.Model(), describe(deck_.disc()));
  host.child().send("quit");
  EXPECT_EQ(host.child().wait_exit(), 0);
}

TEST_F(DeckEndToEnd, AnHDeckRecordsWithTheBarAndSurvivesThePortServersEnd) {
  MdDeckSim h('H');
  h.attach(*bus_);
  MdSimDisc d = three_tracks();
  d.tracks.resize(2);
  h.insert(d);
  Host host;
  ASSERT_EQ(host.Ask("start H"), "start 1");
  ASSERT_EQ(host.Run("readdisc", "MD 4"), 1);
  EXPECT_EQ(host.Model(), describe(h.disc()));

  // A recording run of one content, the test bar started by the port server.
  ASSERT_EQ(host.Run("sync1 0", "SYNCREC 1"), 1);
  ASSERT_EQ(host.Run("sync3", "SYNCREC 3"), 1);
  ASSERT_EQ(host.Run("sync6 42 1 0", "SYNCREC 6"), 1);
  ASSERT_EQ(host.Run("sync4", "SYNCREC 4"), 1);
  ASSERT_EQ(host.Run("sync7", "SYNCREC 7"), 1);
  ASSERT_EQ(host.Run("sync5", "SYNCREC 5"), 1);
  ASSERT_EQ(host.Wait("event MD 15 "), "event MD 15 1");  // the new track's length
  ASSERT_EQ(host.Run("sync8", "SYNCREC 8"), 1);
  ASSERT_EQ(host.Run("sync2 0", "SYNCREC 2"), 1);
  EXPECT_EQ(h.disc().tracks.size(), 3u);
  EXPECT_EQ(host.Model(), describe(h.disc()));
  // The last start (the release) is written by the bar's process on its own time.
  std::vector<std::string> starts;
  for (int i = 0; i < 500 && starts.size() < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream log(home() + "/stub_bar.log");
    starts.clear();
    for (std::string l; std::getline(log, l);) starts.push_back(l);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"orvex.exe /RecMode:0 /Order:0",
                                              "orvex.exe /RecMode:1 /Package:42 /Order:1",
                                              "orvex.exe /RecMode:2", "orvex.exe /RecMode:3"}));

  // The port server is killed while a read waits on a silent deck: the wait fails at
  // once, and the next operation starts a server again.
  h.set_silent(true);
  size_t mark = h.commands().size();
  ASSERT_EQ(host.Ask("readdisc"), "readdisc 1");
  ASSERT_TRUE(Received(h, "204401", mark));
  DWORD pid = 0;
  GetWindowThreadProcessId(DwordToHandle(ServerWindow()), &pid);
  ASSERT_NE(pid, 0u);
  kill(static_cast<pid_t>(pid), SIGKILL);
  EXPECT_EQ(host.Wait("event MD 4 ", 5000), "event MD 4 0");
  EXPECT_EQ(host.Seen("frame 2E0401FF").size(), 1u);
  h.set_silent(false);
  ASSERT_EQ(host.Run("readdisc", "MD 4"), 1);
  EXPECT_EQ(host.Model(), describe(h.disc()));

  // Shutdown while a worker waits on a silent deck returns before the wait's time-out.
  h.set_silent(true);
  mark = h.commands().size();
  ASSERT_EQ(host.Ask("readdisc"), "readdisc 1");
  ASSERT_TRUE(Received(h, "204401", mark));
  EXPECT_EQ(host.Ask("shutdown", 5000), "shutdown 1");
  EXPECT_TRUE(host.Seen("event MD 4").empty());  // the stopped read reports nothing
}
