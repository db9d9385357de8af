// Any bytes as a stream of 36-byte air-data packets, through reassembly into the station:
// every block handed on is whole (its length from its header, its CRC good), and the
// station takes any of them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fmtuner/AirPacket.h"
#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/PacketCollector.h"
#include "fmtuner/Station.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class Tuner : public CBroadcastTuner {
 public:
  BOOL PushDataGroup(DataGroup&& block) override {
    check(block.size() >= 5);
    const size_t size = block[1] == 13 ? 20 : 18;
    check(block.size() == 5 + (size_t{block[4]} + 1) * size);
    check(block[0] == (block.size() & 0xFF));
    check(ComputeCrc16(block.data() + 5, block.size() - 5) == 0);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tuner tuner;
  for (size_t at = 0; at + CAirPacket::kSize <= size; at += CAirPacket::kSize)
    tuner.collector.AddPacket(CAirPacket(data + at, &tuner));
  check(tuner.collector.GetIncompletePageCount() <= CPacketCollector::kMaxIncompletePages);
  return 0;
}
