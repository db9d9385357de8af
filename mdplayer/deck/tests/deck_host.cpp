// A headless host of the deck controller for the end-to-end tests: an application whose
// window pumps the controller every 55 ms, as the MD player's main window does, and takes
// its unit events. It reads commands from stdin (one a line, run on the window's thread)
// and writes one answer line each, plus a line "event MD 4 1" for every unit event and
// "frame 2E06104702FF" for every lock-state or closing notice of the port server.
//
//   start G|H            controller started (answers "start 1" or "start 0")
//   readdisc | readall | readtitles | name | status | reread
//   title0 N TEXTHEX | title2 N TEXTHEX     a track's title (the bytes in hex)
//   move F T | play N | divide | adjust N | execute | select A B | combine A B
//   erase N.. | eraseall | sync1 D | sync2 D | sync3..sync5 | sync6 A B X | sync7 | sync8
//   model                the disc model as "N tracks | t0 / t2hex m:s | ..."
//   track                the unit's current track
//   shutdown | quit
#include <unistd.h>

#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "mdplayer/deck/DeckController.h"
#include "platform/classlib/app.h"
#include "platform/classlib/msgmap.h"
#include "platform/classlib/wnd.h"

namespace {

constexpr UINT kCommandReady = WM_APP + 1;
constexpr UINT_PTR kPumpTimer = 1;
constexpr UINT kPumpMs = 55;

UINT g_md = 0, g_progress = 0, g_syncrec = 0;
std::mutex g_out;

void say(const std::string& line) {
  std::lock_guard lk(g_out);
  std::cout << line << std::endl;
}

std::string hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) out += {d[c >> 4], d[c & 15]};
  return out;
}

std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// The bus client's calls, with the port server's notices told on stdout on their way in.
FrameCallbackEx g_inner = nullptr;
void traced(unsigned char* frame, void* context) {
  if (frame && frame[0] == 0x2E && frame[1] >= 4 && frame[1] <= 32) {
    std::string f(reinterpret_cast<char*>(frame), frame[1]);
    say("frame " + hex(f));
  }
  g_inner(frame, context);
}
CCommCtrl* create_traced(FrameCallbackEx cb, void* context, int useServer) {
  g_inner = cb;
  return PortCallerCalls().Create(&traced, context, useServer);
}
CDeckBusCalls traced_calls() {
  CDeckBusCalls c = PortCallerCalls();
  c.Create = &create_traced;
  return c;
}

class CHostWindow : public CWnd {
 public:
  CHostWindow() : m_controller(traced_calls()) {}
  void Queue(const std::string& line) {
    {
      std::lock_guard lk(m_mu);
      m_lines.push_back(line);
    }
    PostMessage(kCommandReady, 0, 0);
  }

 protected:
  int OnCreate(CREATESTRUCT*) {
    SetTimer(kPumpTimer, kPumpMs, nullptr);
    return 0;
  }
  void OnTimer(UINT_PTR) { m_controller.PumpFrame(); }
  LRESULT OnMd(WPARAM w, LPARAM l) { return Event("MD", w, l); }
  LRESULT OnProgress(WPARAM w, LPARAM l) { return Event("PROGRESS", w, l); }
  LRESULT OnSyncRec(WPARAM w, LPARAM l) { return Event("SYNCREC", w, l); }
  LRESULT Event(const char* kind, WPARAM w, LPARAM l) {
    say(std::string("event ") + kind + " " + std::to_string(w) + " " + std::to_string(l));
    return 0;
  }
  LRESULT OnCommandReady(WPARAM, LPARAM) {
    for (;;) {
      std::string line;
      {
        std::lock_guard lk(m_mu);
        if (m_lines.empty()) break;
        line = m_lines.front();
        m_lines.pop_front();
      }
      Run(line);
    }
    return 0;
  }
  void Run(const std::string& line);
  std::string Model();
  DECLARE_MESSAGE_MAP()

 private:
  CDeckController m_controller;
  std::mutex m_mu;
  std::deque<std::string> m_lines;
};

BEGIN_MESSAGE_MAP(CHostWindow, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_MESSAGE(kCommandReady, &CHostWindow::OnCommandReady)
ON_REGISTERED_MESSAGE(g_md, &CHostWindow::OnMd)
ON_REGISTERED_MESSAGE(g_progress, &CHostWindow::OnProgress)
ON_REGISTERED_MESSAGE(g_syncrec, &CHostWindow::OnSyncRec)
END_MESSAGE_MAP()

std::string CHostWindow::Model() {
  CMDDiscModel* m = m_controller.Model();
  int n = 0;
  if (!m || !m->GetTrackCount(n)) return "no count";
  std::string out = std::to_string(n) + " tracks";
  for (int i = 0; i < n; ++i) {
    std::string t0, t2;
    int mm = 0, ss = 0;
    m->GetTrackAsciiTitle(i, t0);
    m->GetTrackSecondTitle(i, t2);
    m->GetTrackLength(i, mm, ss);
    out += " | " + t0 + " / " + hex(t2) + " " + std::to_string(mm) + ":" + std::to_string(ss);
  }
  return out;
}

void CHostWindow::Run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  CDeckController& c = m_controller;
  int a = 0, b = 0, x = 0;
  std::string text;
  bool ok = false;
  if (cmd == "start") {
    std::string address;
    in >> address;
    ok = c.Start(address == "H" ? 'H' : 'G', false) && (c.SetOwnerWindow(this), true);
    c.SetTitlePacketInterval(150);
  } else if (cmd == "readdisc") {
    ok = c.StartReadDisc();
  } else if (cmd == "readall") {
    ok = c.StartReadAll();
  } else if (cmd == "readtitles") {
    ok = c.StartReadDiscTitles();
  } else if (cmd == "name") {
    ok = c.StartReadName();
  } else if (cmd == "status") {
    ok = c.StartReadStatus();
  } else if (cmd == "reread") {
    ok = c.StartReread();
  } else if (cmd == "title0" && in >> a >> text) {
    ok = c.StartWriteTrackTitle0(a, unhex(text));
  } else if (cmd == "title2" && in >> a >> text) {
    ok = c.StartWriteTrackTitle2(a, unhex(text));
  } else if (cmd == "move" && in >> a >> b) {
    ok = c.StartMoveTrack(a, b);
  } else if (cmd == "play" && in >> a) {
    ok = c.PlayTrack(1, a);
  } else if (cmd == "divide") {
    ok = c.StartDivide();
  } else if (cmd == "adjust" && in >> a) {
    ok = c.DivideAdjust(a);
  } else if (cmd == "execute") {
    ok = c.StartDivideExecute();
  } else if (cmd == "select" && in >> a >> b) {
    ok = c.StartCombineSelect(a, b);
  } else if (cmd == "combine" && in >> a >> b) {
    ok = c.StartCombine(a, b);
  } else if (cmd == "erase") {
    std::vector<int> tracks;
    while (in >> a) tracks.push_back(a);
    ok = c.StartEraseTracks(tracks);
  } else if (cmd == "eraseall") {
    ok = c.StartEraseAll();
  } else if (cmd == "sync1" && in >> a) {
    ok = c.StartSync1(a);
  } else if (cmd == "sync2" && in >> a) {
    ok = c.StartSync2(a);
  } else if (cmd == "sync3") {
    ok = c.StartSync3();
  } else if (cmd == "sync4") {
    ok = c.StartSync4();
  } else if (cmd == "sync5") {
    ok = c.StartSync5();
  } else if (cmd == "sync6" && in >> a >> b >> x) {
    ok = c.StartSync6(a, static_cast<short>(b), x);
  } else if (cmd == "sync7") {
    ok = c.StartSync7();
  } else if (cmd == "sync8") {
    ok = c.StartSync8();
  } else if (cmd == "model") {
    say("model " + Model());
    return;
  } else if (cmd == "track") {
    int first = 0, track = -9;
    if (c.Unit()) c.Unit()->PeekPosition(first, track);
    say("track " + std::to_string(track));
    return;
  } else if (cmd == "shutdown") {
    c.Shutdown();
    ok = true;
  } else if (cmd == "quit") {
    c.Shutdown();
    DestroyWindow();
    PostQuitMessage(0);
    return;
  }
  say(cmd + " " + (ok ? "1" : "0"));
}

class CDeckHostApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    g_md = RegisterWindowMessage(kUnitMdMessage);
    g_progress = RegisterWindowMessage(kUnitProgressMessage);
    g_syncrec = RegisterWindowMessage(kUnitSyncRecMessage);
    auto* window = new CHostWindow;
    if (!window->CreateEx(0, nullptr, "deck host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
      return FALSE;
    m_pMainWnd = window;
    std::thread([window] {
      for (std::string line; std::getline(std::cin, line);) window->Queue(line);
      window->Queue("quit");
    }).detach();
    say("ready");
    return TRUE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CDeckHostApp app;
  return AfxWinMain(argc, argv);
}
