// A recorded broadcast through reassembly, the station model and page decoding, in packets
// a second, against the same bytes through the CRC alone in the same run. The air brings
// fewer than 60 packets a second; "air_rate_factor" says how many times faster than that.
#include <benchmark/benchmark.h>

#include <vector>

#include "fmtuner/AirPacket.h"
#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/DataGroup.h"
#include "fmtuner/PacketCollector.h"
#include "fmtuner/Station.h"
#include "testkit/bench.h"
#include "testkit/fm_sim.h"

namespace fm = testkit::fm;

namespace {

constexpr double kAirPacketsPerSecond = 60.0;

// Reassembled groups go straight to the station, as the controller hands them on.
class Tuner : public CBroadcastTuner {
 public:
  BOOL PushDataGroup(DataGroup&& block) override {
    station.OnDataGroup(block);
    return TRUE;
  }
  CPacketCollector& GetPacketCollector() override { return collector; }
  CAirDataDLL& GetAirDataDLL() override { std::abort(); }
  BOOL GetStopFlag() const override { return FALSE; }
  void SetReceptionRunning(BOOL) override {}
  void SetReceptionThread(HANDLE) override {}
  void SetDataArriving(BOOL) override {}
  BOOL GetPreset(int, CString&, float&) const override { return FALSE; }
  HWND GetControllerWindow() const override { return nullptr; }

  CPacketCollector collector;
  CBroadcastingStation station{this};
};

fm::Bytes Join(std::initializer_list<fm::Bytes> parts) {
  fm::Bytes all;
  for (const fm::Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A carousel: a top menu (program 0, a single page) leading to 20 programs of 8 pages each,
// every page a header, three lines of kanji and kana and a link table; and a live program. Sent
// twice, the second time in new versions.
std::vector<fm::Packet> Broadcast() {
  const BYTE APR = 0x0D, SSZ = 0x88, NSZ = 0x8A, APB = 0x08, LS1 = 0x0E, APS = 0x1C;
  const fm::Bytes kanji = {0x45, 0x37, 0x35, 0x24, 0xC7, 0xB9, 0x45, 0x6C, 0x35, 0x7E};
  std::vector<fm::Packet> all;
  auto send = [&](int program, int page, int version, const fm::Bytes& data) {
    fm::Group g;
    g.program = program;
    g.page = page;
    g.version = version;
    g.payload = fm::group_payload(data);
    const auto ps = fm::packets(g);
    all.insert(all.end(), ps.begin(), ps.end());
  };
  for (int version = 0; version < 2; ++version) {
    fm::Bytes menu = {SSZ, LS1};
    std::vector<fm::Link> links;
    for (int i = 0; i < 6; ++i) {
      const BYTE d = static_cast<BYTE>('1' + i);
      menu.insert(menu.end(),
                  {APS, static_cast<BYTE>(0x40 + i), 0x40, d, APB, d, 'P', 'R', 'O', 'G'});
      links.push_back({i + 1, 1, i + 1});
    }
    send(0, 0, version,
         Join({fm::program_header(0, version, 0, false, false), fm::header_unit({NSZ, 0x45, 0x6C}),
               fm::body_unit(menu), fm::link_unit(links)}));
    for (int program = 1; program <= 20; ++program) {
      send(program, 0, version,
           Join({fm::program_header(program, version, 8, false, false),
                 fm::header_unit({NSZ, 0x45, 0x37})}));
      for (int page = 1; page <= 8; ++page) {
        fm::Bytes body = kanji;
        for (int line = 0; line < 2; ++line) {
          body.push_back(APR);
          body.insert(body.end(), kanji.begin(), kanji.end());
        }
        send(program, page, version,
             Join({fm::page_header(program, page, version), fm::header_unit({NSZ, 0x35, 0x24}),
                   fm::body_unit(body), fm::link_unit({{1, page % 8 + 1}, {2, 0, 0}})}));
      }
    }
    for (int page = 1; page <= 12; ++page)
      send(254, page, 0, Join({fm::page_header(254, page, 0), fm::body_unit(kanji)}));
  }
  return all;
}

void BM_BroadcastThroughTheStation(benchmark::State& state) {
  const std::vector<fm::Packet> packets = Broadcast();
  testkit::Paired paired;
  int programs = 0;
  for (auto _ : state) {
    paired.reference([&] {
      WORD crc = 0;
      for (const fm::Packet& p : packets) crc = ComputeCrc16(p.data(), p.size(), crc);
      benchmark::DoNotOptimize(crc);
    });
    state.SetIterationTime(paired.measure([&] {
      CData::ClearUserMacros();
      Tuner tuner;
      for (const fm::Packet& p : packets) tuner.collector.AddPacket(CAirPacket(p.data(), &tuner));
      programs = tuner.station.GetProgramCount();
    }));
  }
  paired.report(state);
  const double seconds = paired.ratio() * paired.reference_ms() / 1e3;
  state.counters["packets"] = static_cast<double>(packets.size());
  state.counters["programs"] = programs;
  state.counters["packets_per_second"] = seconds > 0 ? packets.size() / seconds : 0;
  state.counters["air_rate_factor"] =
      seconds > 0 ? packets.size() / seconds / kAirPacketsPerSecond : 0;
}
BENCHMARK(BM_BroadcastThroughTheStation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
