// Stands in for the bar in the tests. Every start appends its argument vector (one line,
// arguments separated by blanks) to $ZENTARO_HOME/stub_bar.log.
//
// By default it then ends. When $ZENTARO_HOME/stub_bar.conf holds the line "stay", it
// behaves as the bar does during a record run: the first start stays, connected to the bus
// through the port server, and later starts hand it their switches and end. It answers
// "/RecMode:0" with the lock grant (B0 04 50 FF), "/RecMode:1" with the event that the
// content is cued (0x2050), and "/RecMode:2" with the event that the content stopped
// (0x2083) after the play time of the line "play_ms N" (default 200); with the line
// "play_until NAME" the content plays, besides, until the file $ZENTARO_HOME/NAME exists
// (at most a minute), so that a test holds a run in the middle of a content. "/Quit" ends
// it; its process id is in $ZENTARO_HOME/stub_bar.pid.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "devicelink/PortCaller.h"
#include "mdplayer/DeckPlayerNames.h"

namespace {

std::string home() {
  const char* h = std::getenv("ZENTARO_HOME");
  return h ? h : ".";
}

struct Settings {
  bool stay = false;
  int play_ms = 200;
  std::string play_until;  // a file's name in the home, or empty
};

Settings read_settings() {
  Settings s;
  std::ifstream in(home() + "/stub_bar.conf");
  for (std::string line; std::getline(in, line);) {
    if (line == "stay") s.stay = true;
    if (line.rfind("play_ms ", 0) == 0) s.play_ms = std::atoi(line.c_str() + 8);
    if (line.rfind("play_until ", 0) == 0) s.play_until = line.substr(11);
  }
  return s;
}

sockaddr_un socket_address() {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = home() + "/stub_bar.sock";
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

// Hands the switches to the instance that stays; false when there is none.
bool hand_over(const std::string& switches) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a = socket_address();
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  const std::string line = switches + "\n";
  const bool sent = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return sent;
}

// The bar's event to the MD player, as the bar's changer driver frames it.
void send_event(CCommCtrl* bus, uint32_t event) {
  unsigned char f[32] = {};
  if (event == mdplayer::kBarEventLockGranted) {
    const unsigned char grant[4] = {0xB0, 0x04, 0x50, 0xFF};
    std::memcpy(f, grant, 4);
  } else if (event == mdplayer::kBarEventCued) {
    const auto v = static_cast<uint32_t>(mdplayer::kBarEventValue);
    const unsigned char cued[11] = {0xB0,
                                    0x0B,
                                    0x05,
                                    0x00,
                                    0x20,
                                    0x50,
                                    static_cast<unsigned char>(v >> 24),
                                    static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v),
                                    0xFF};
    std::memcpy(f, cued, 11);
  } else {
    const unsigned char stopped[7] = {0xB0, 0x07, 0x05, 0x00, 0x20, 0x83, 0xFF};
    std::memcpy(f, stopped, 7);
  }
  CAVWrite(bus, f, nullptr);
}

void ignore_frame(unsigned char*, void*) {}

// Answers the switches of one start; false for "/Quit".
bool answer(CCommCtrl* bus, const std::string& switches, const Settings& s) {
  if (switches.find("/Quit") != std::string::npos) return false;
  if (switches.find("/RecMode:0") != std::string::npos)
    send_event(bus, mdplayer::kBarEventLockGranted);
  if (switches.find("/RecMode:1") != std::string::npos) send_event(bus, mdplayer::kBarEventCued);
  if (switches.find("/RecMode:2") != std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(s.play_ms));  // the content plays
    for (int i = 0; !s.play_until.empty() && i < 3000 &&
                    access((home() + "/" + s.play_until).c_str(), F_OK) != 0;
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    send_event(bus, mdplayer::kBarEventSourceStopped);
  }
  return true;
}

int stay(const std::string& first, const Settings& s, int lock) {
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a = socket_address();
  unlink(a.sun_path);
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(server, 8) != 0)
    return 1;
  std::ofstream(home() + "/stub_bar.pid") << getpid() << "\n";
  flock(lock, LOCK_UN);  // later starts may hand over from here on
  CCommCtrl* bus = CAVCreate2(&ignore_frame, nullptr, 1);
  if (!bus || CAVStartMonitor(bus) != 0) return 1;
  bool going = answer(bus, first, s);
  while (going) {
    const int peer = accept(server, nullptr, nullptr);
    if (peer < 0) continue;
    std::string line;
    char c;
    while (read(peer, &c, 1) == 1 && c != '\n') line.push_back(c);
    close(peer);
    going = answer(bus, line, s);
  }
  CAVDelete(bus);
  close(server);
  unlink(a.sun_path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string switches;
  {
    std::ofstream out(home() + "/stub_bar.log", std::ios::app);
    for (int i = 0; i < argc; ++i) out << (i ? " " : "") << argv[i];
    out << "\n";
    for (int i = 1; i < argc; ++i) switches += std::string(i > 1 ? " " : "") + argv[i];
  }
  const Settings s = read_settings();
  if (!s.stay) return 0;
  // One start at a time decides whether it is the one that stays.
  const int lock = open((home() + "/stub_bar.lock").c_str(), O_CREAT | O_RDWR, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return 1;
  if (hand_over(switches)) return 0;
  return stay(switches, s, lock);
}
