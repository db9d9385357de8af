// A client program of the port server for the tests: runs the commands of its argument
// vector (and then those read from stdin, one a line) through PortCaller and prints one
// result line per command.
//   open PORT | write HEX | ascii HEX | lock ADDR 0|1 | check ADDR | remote ADDR 0|1 |
//   monitor | endmonitor | close | expect HEXPREFIX MS | sleep MS | lockorvex 0|1 DEV |
//   playpause VALUE ORDER | burst N HEX | tid | hold
// ADDR and DEV are letters or hex numbers.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/BusFrames.h"
#include "devicelink/Comm.h"
#include "devicelink/PortCaller.h"

namespace {

std::mutex mu;
std::condition_variable cv;
std::deque<std::string> frames;

void on_frame(unsigned char* record, void*) {
  std::lock_guard lk(mu);
  // Storing text, not the pointer, lets expect use the frame after the callback has returned. The
  // slash sets the byte at offset 32 apart from the frame's own hex.
  frames.push_back(devicelink::frame_hex(record) + "/" + devicelink::hex(record + 32, 1));
  cv.notify_all();
}

// The result always has 64 bytes: "9002" gives 0x90, 0x02 and 62 zeros. An odd last digit and
// pairs beyond 64 bytes are ignored.
std::vector<uint8_t> bytes(const std::string& h) {
  std::vector<uint8_t> v(64, 0);
  for (size_t i = 0; i + 1 < h.size() && i / 2 < v.size(); i += 2)
    v[i / 2] = static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16));
  return v;
}

// A single character stands for its character code, so "5" is 0x35; the number five must be
// written "05".
unsigned char addr(const std::string& s) {
  if (s.size() == 1) return static_cast<unsigned char>(s[0]);
  return static_cast<unsigned char>(std::stoi(s, nullptr, 16));
}

// std::endl flushes each line, so a test reading through a pipe gets the result at once.
void say(const std::string& s) { std::cout << s << std::endl; }

}  // namespace

int main(int argc, char** argv) {
  CCommCtrl ctrl(&on_frame, nullptr, 1);
  std::vector<std::string> script(argv + 1, argv + argc);
  size_t next = 0;
  std::string line;
  for (;;) {
    // Each argument is one whole command, so "open COM2" must be passed as a single quoted
    // argument.
    if (next < script.size()) {
      line = script[next++];
    } else if (!std::getline(std::cin, line)) {
      break;
    }
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "open") {
      std::string port;
      in >> port;
      say("open " + std::to_string(ctrl.OpenCom(port.c_str())));
    } else if (cmd == "write" || cmd == "ascii") {
      std::string h;
      in >> h;
      unsigned char reply = 0;
      // The temporary vector lives until the full expression ends, so its data pointer stays valid
      // throughout the call.
      int r = cmd == "write" ? ctrl.WriteCom(bytes(h).data(), &reply)
                             : ctrl.WriteAscii(h.c_str(), &reply);
      say(cmd + " " + std::to_string(r) + " " + std::to_string(reply));
    } else if (cmd == "lock" || cmd == "remote") {
      std::string a;
      int on = 0;
      in >> a >> on;
      int r = cmd == "lock" ? ctrl.LockDev(addr(a), on) : ctrl.RemoteOn(addr(a), on);
      say(cmd + " " + std::to_string(r));
    } else if (cmd == "check") {
      std::string a;
      in >> a;
      unsigned char state = 0;
      int r = ctrl.CheckLock(addr(a), state);
      say("check " + std::to_string(r) + " " + std::to_string(state));
    } else if (cmd == "monitor") {
      say("monitor " + std::to_string(ctrl.StartMonitor()));
    } else if (cmd == "endmonitor") {
      say("endmonitor " + std::to_string(ctrl.EndMonitor()));
    } else if (cmd == "close") {
      ctrl.CloseCom();
      say("close 0");
    } else if (cmd == "expect") {
      std::string prefix;
      // Stays 3000 when MS is left out, since extraction at the end of the input leaves the
      // variable unchanged.
      int ms = 3000;
      in >> prefix >> ms;
      std::unique_lock lk(mu);
      std::string found;
      // The predicate runs before the first wait, so frames that came earlier count too. Frames
      // ahead of the match are discarded: with A, B and C queued, an expect for B drops A, returns
      // B and leaves C. The wait releases the mutex, which lets on_frame add more.
      cv.wait_for(lk, std::chrono::milliseconds(ms), [&] {
        while (!frames.empty()) {
          std::string f = frames.front();
          frames.pop_front();
          if (f.rfind(prefix, 0) == 0) {
            found = f;
            return true;
          }
        }
        return false;
      });
      // Empty can only mean no match, because every queued text contains a slash.
      say(found.empty() ? "timeout" : "got " + found);
    } else if (cmd == "sleep") {
      int ms = 0;
      in >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      say("slept");
    } else if (cmd == "lockorvex") {
      int lock = 0;
      std::string d;
      in >> lock >> d;
      say("lockorvex " + std::to_string(ctrl.LockOrvex(lock, addr(d))));
    } else if (cmd == "playpause") {
      long v = 0;
      int o = 0;
      in >> v >> o;
      say("playpause " +
          std::to_string(ctrl.OrvexPlayPause(static_cast<LONG>(v), static_cast<short>(o))));
    } else if (cmd == "burst") {
      int n = 0;
      std::string h;
      in >> n >> h;
      int ok = 0;
      // Adds 1 for each write that returns 0, so five writes with one failure print "burst 4".
      for (int i = 0; i < n; ++i) ok += ctrl.WriteCom(bytes(h).data(), nullptr) == 0;
      say("burst " + std::to_string(ok));
    } else if (cmd == "tid") {
      // The cast gives null when the transport is not a CServerComm, and the printed id is then 0.
      auto* s = dynamic_cast<CServerComm*>(ctrl.GetCComm());
      say("tid " + std::to_string(s ? s->ThreadId() : 0));
    } else if (cmd == "hold") {
      say("holding");
      // The loop goes back to waiting after a handled signal. Later commands and ctrl's destructor
      // never run, so the process keeps its connection until it is killed.
      for (;;) pause();
    } else if (!cmd.empty()) {
      say("unknown " + cmd);
    }
  }
  return 0;
}
