// Changer events and answer bytes of any kind: their packing into the bar's message keeps
// the event and the changer and reduces only numbers above 200, and the bar's window,
// over a link that answers with the input's bytes on the virtual clock, takes any sequence
// of events (disc loading included) without reading outside its records, also while it
// records, with the MD editor's requests to a changer going through its relay.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/changer_fake.h"
#include "../tests/fakes.h"
#include "ChangerLink.h"
#include "OrvexDlg.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/ui.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The input read from the front; zeros once it has run out.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool Done() const { return at >= size; }
};

void CheckPacking(Input& in) {
  const unsigned code = static_cast<unsigned>(in.Byte()) << 8 | in.Byte();
  const unsigned changer = in.Byte();
  uint8_t r[8];
  for (uint8_t& b : r) b = in.Byte();
  const unsigned event = changer << 16 | code;
  WPARAM w = 0;
  LPARAM l = 0;
  // A changer byte with its top bit set stands for an answer without data.
  orvex::PackChangerEvent(event, changer & 0x80 ? nullptr : r, &w, &l);
  Check((w & 0xFFFFFF) == event);
  Check((w >> 25) == 0);
  const bool reduced = (w >> 24) & 1;
  const DWORD v = static_cast<DWORD>(l);
  switch (code) {
    case 0x2010: {
      if (changer & 0x80) break;
      const unsigned capacity = r[1] * 256u + r[2];
      Check(reduced == (capacity > 200));
      Check(((v >> 8) & 0xFFFF) == ((reduced ? capacity - 200 : capacity) & 0xFFFF));
      break;
    }
    case 0x2020: {
      if (changer & 0x80) break;
      const unsigned disc = r[2] * 256u + r[3];
      Check(reduced == (disc > 200));
      Check(((v >> 8) & 0xFF) == ((reduced ? disc - 200 : disc) & 0xFF));
      break;
    }
    case 0x2050:
    case 0x2062: {
      if (changer & 0x80) break;
      const unsigned disc = r[0] * 256u + r[1];
      Check(reduced == (disc > 200));
      Check((v >> 24) == ((reduced ? disc - 200 : disc) & 0xFF));
      Check(((v >> 16) & 0xFF) == r[2]);
      break;
    }
    default: Check(!reduced);
  }
  if (changer & 0x80) Check(v == 0 && !reduced);
}

struct Bar {
  platform::ScopedVirtualClock clock;
  bartest::ClockDriver driver{*clock};
  std::shared_ptr<bartest::PlayerLog> log = std::make_shared<bartest::PlayerLog>();
  bartest::FakeChangerLink* link = nullptr;
  std::unique_ptr<COrvexDlg> dlg;
  Input* input = nullptr;

  Bar() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvex-changer-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "home");
    setenv("ZENTARO_HOME", (dir / "home").c_str(), 1);
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
    orvex::DialogDevices devices;
    devices.player = std::make_unique<bartest::FakePlayer>(log);
    devices.movies = [this](HWND) { return std::make_unique<bartest::FakeMovie>(log); };
    auto fake = std::make_unique<bartest::FakeChangerLink>();
    link = fake.get();
    devices.changer = std::move(fake);
    dlg = std::make_unique<COrvexDlg>(std::move(devices));
    Check(dlg->Create(nullptr));
    dlg->m_bAutoRegMusicCD = 0;
    // Each request is answered by the input: its result, and the event it brings.
    link->answer = [this](const bartest::FakeChangerLink::Call& c) {
      if (!input || input->Done()) return 0;
      const uint8_t how = input->Byte();
      if (how & 0x80) return -static_cast<int>(input->Byte()) - 1000;
      if (c.toc)
        for (uint8_t& b : c.toc->bytes) b = input->Byte();
      if (c.text) c.text->text = std::string(input->Byte() % 24, 'a' + input->Byte() % 26);
      static constexpr unsigned kAnswers[] = {0x2010, 0x2020, 0x2021, 0x2040, 0x2048, 0x204A,
                                              0x2060, 0x2062, 0x0201, 0x0202, 0xA081, 0x2080};
      if (how & 0x40) {
        std::vector<uint8_t> bytes;
        if (!(how & 0x20))
          for (int i = 0; i < 8; ++i) bytes.push_back(input->Byte());
        link->Post(c.changer, kAnswers[how % std::size(kAnswers)], bytes);
      }
      return 0;
    };
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  CheckPacking(in);
  static Bar* bar = new Bar;
  bar->input = &in;
  bar->dlg->m_nChanger = 1 + in.Byte() % 3;
  bar->dlg->m_nChangerDisc = 1 + in.Byte();
  bar->dlg->m_nChangerTrack = in.Byte() % 4;
  const bool recording = in.Byte() & 1;
  if (recording) bar->dlg->EnterRecordingMode(bar->dlg->m_nChanger);
  // Events one after another: code, changer, answer bytes (none when the first is 0xFF).
  for (int n = 0; n < 16 && !in.Done(); ++n) {
    const unsigned code = static_cast<unsigned>(in.Byte()) << 8 | in.Byte();
    // A changer byte with its top bit set: the MD editor's request to changer A..C.
    const uint8_t to = in.Byte();
    const int changer = to & 0x80 ? 0xF1 + to % 3 : to % 4;
    std::vector<uint8_t> bytes;
    if (in.Byte() != 0xFF)
      for (int i = 0; i < 8; ++i) bytes.push_back(in.Byte());
    if (code == 0x2060)
      for (uint8_t& b : bar->dlg->m_tocRecord.bytes) b = in.Byte();
    bar->link->Post(changer, code, bytes);
    bar->Pump();
  }
  if (recording) bar->dlg->LeaveRecordMode();
  bar->dlg->Stop();
  bar->dlg->ResetToIdle();
  bar->input = nullptr;
  return 0;
}
