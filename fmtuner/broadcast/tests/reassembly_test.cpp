// Air-data packets and their reassembly into data groups: the packet's fields, the CRC, and
// which blocks reach the tuner's queue, byte for byte, for packets as the air gives them
// (duplicates, any order, damaged, new versions).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fmtuner/AirPacket.h"
#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/DataGroup.h"
#include "fmtuner/PacketCollector.h"
#include "testkit/fm_sim.h"

namespace fm = testkit::fm;

namespace {

// A tuner that keeps what reaches its queue.
class QueueTuner : public CBroadcastTuner {
 public:
  BOOL PushDataGroup(DataGroup&& block) override {
    queue.push_back(std::move(block));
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

  void Add(const fm::Packet& p) { collector.AddPacket(CAirPacket(p.data(), this)); }
  void Add(const std::vector<fm::Packet>& ps) {
    for (const fm::Packet& p : ps) Add(p);
  }

  CPacketCollector collector;
  std::vector<DataGroup> queue;
};

DataGroup Block(const fm::Group& g) {
  const fm::Bytes b = fm::data_group_block(g);
  return DataGroup(b.begin(), b.end());
}

// A group of `packets` packets whose data is `fill` repeated.
fm::Group MakeGroup(int program, int page, int packets, int version = 0, uint8_t fill = 0x41) {
  fm::Group g;
  g.program = program;
  g.page = page;
  g.version = version;
  g.payload = fm::group_payload(fm::Bytes(static_cast<size_t>(packets * 18 - 5), fill));
  return g;
}

// Page 0 of a program announcing its last page in its program header.
fm::Group PageZero(int program, int last_page) {
  fm::Bytes data = fm::program_header(program, 0, last_page, false, false);
  fm::Bytes pad(30, 0x20);
  data.insert(data.end(), pad.begin(), pad.end());
  fm::Group g;
  g.program = program;
  g.page = 0;
  g.payload = fm::group_payload(data);
  return g;
}

TEST(AirPacket, FieldsAsTheAirGivesThem) {
  struct Case {
    uint8_t status;
    bool rejected;
  } statuses[] = {{0x02, false}, {0x00, true}, {0x12, true}, {0x03, false}, {0xFE, true}};
  for (const Case& c : statuses) {
    BYTE b[36] = {c.status};
    EXPECT_EQ(CAirPacket(b).IsRejected() != 0, c.rejected) << int(c.status);
  }
  struct Version {
    uint8_t byte2;
    int version;
  } versions[] = {{0x00, 0}, {0x40, 2}, {0x80, 1}, {0xC0, 3}};
  for (const Version& v : versions) {
    BYTE b[36] = {0x02, 0, v.byte2};
    EXPECT_EQ(CAirPacket(b).GetVersion(), v.version) << int(v.byte2);
  }
  BYTE b[36] = {0x02, 0, 0x21, 7, 0xC5, 189};  // type 1, last, program 7, page 5 sub 3
  CAirPacket p(b);
  EXPECT_EQ(p.GetDataType(), 1);
  EXPECT_TRUE(p.IsLastPacket());
  EXPECT_EQ(p.GetProgramNumber(), 7);
  EXPECT_EQ(p.GetPageNumber(), 5);
  EXPECT_EQ(p.GetSubNumber(), 3);
  EXPECT_EQ(p.GetPacketIndex(), 189);
  EXPECT_EQ(p.GetPayloadOffset(), 6);
  // data type 13: the short header
  BYTE s[36] = {0x02, 0, 0x0D, 0x90, 0x37, 99};
  CAirPacket t(s);
  EXPECT_EQ(t.GetProgramNumber(), 0);
  EXPECT_EQ(t.GetPageNumber(), 0);
  EXPECT_EQ(t.GetPacketIndex(), 9);
  EXPECT_EQ(t.GetSubNumber(), 7);
  EXPECT_EQ(t.GetPayloadOffset(), 4);
  EXPECT_EQ(t.GetPayloadSize(), 20);
}

TEST(Crc16, CheckValues) {
  const BYTE abc[] = {'a', 'b', 'c', 0xE9, 0x58};
  EXPECT_EQ(ComputeCrc16(abc, 3), 0x58E9);
  EXPECT_EQ(ComputeCrc16(abc, 5), 0);
  const std::string digits = "123456789";
  EXPECT_EQ(ComputeCrc16(reinterpret_cast<const BYTE*>(digits.data()), digits.size()), 0x2189);
  // the simulator's bitwise CRC agrees with the table
  EXPECT_EQ(fm::crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x2189);
}

TEST(DataCollectPage, CompletesWhenEveryIndexToTheLastHasComeInAnyOrder) {
  // one packet flagged last
  CDataCollectPage one;
  EXPECT_TRUE(one.Add(CAirPacket(fm::packets(MakeGroup(3, 1, 1))[0].data())));
  // the last of three first, then 0 and 1
  const auto ps = fm::packets(MakeGroup(3, 1, 3));
  CDataCollectPage three;
  EXPECT_FALSE(three.Add(CAirPacket(ps[2].data())));
  EXPECT_FALSE(three.Add(CAirPacket(ps[0].data())));
  EXPECT_TRUE(three.Add(CAirPacket(ps[1].data())));
  EXPECT_TRUE(three.IsGood());
  // another page number, or an index past 189, is refused
  fm::Packet other = ps[0];
  other[4] = 2;
  EXPECT_FALSE(three.Add(CAirPacket(other.data())));
  fm::Packet far = ps[0];
  far[5] = 190;
  CDataCollectPage empty;
  EXPECT_FALSE(empty.Add(CAirPacket(far.data())));
}

TEST(PacketCollector, RejectedPacketsAndDuplicatesLeaveOneBlockPerGroup) {
  QueueTuner tuner;
  const fm::Group g = MakeGroup(254, 3, 2);
  auto ps = fm::packets(g);
  for (uint8_t status : {0x00, 0x12}) {
    fm::Packet bad = ps[0];
    bad[0] = status;
    tuner.Add(bad);
  }
  tuner.Add(ps[1]);
  EXPECT_TRUE(tuner.queue.empty());
  tuner.Add(ps);  // index 1 again, and index 0
  tuner.Add(ps);  // the whole group once more
  ASSERT_EQ(tuner.queue.size(), 1u);
  EXPECT_EQ(tuner.queue[0], Block(g));
  EXPECT_EQ(tuner.queue[0][0], static_cast<BYTE>((5 + 2 * 18) & 0xFF));
}

TEST(PacketCollector, ADamagedPacketIsRepairedByItsRetransmission) {
  QueueTuner tuner;
  const fm::Group g = MakeGroup(254, 4, 3, 0, 0x30);
  auto ps = fm::packets(g);
  fm::Packet damaged = ps[1];
  damaged[10] ^= 0x01;
  tuner.Add(ps[0]);
  tuner.Add(damaged);
  tuner.Add(ps[2]);
  EXPECT_TRUE(tuner.queue.empty()) << "complete, but the CRC fails";
  tuner.Add(ps[1]);
  ASSERT_EQ(tuner.queue.size(), 1u);
  EXPECT_EQ(tuner.queue[0], Block(g));
}

TEST(PacketCollector, ANewVersionIsHandedOnAgain) {
  QueueTuner tuner;
  const fm::Group v0 = MakeGroup(254, 6, 2, 0, 0x31);
  const fm::Group v2 = MakeGroup(254, 6, 2, 2, 0x32);
  tuner.Add(fm::packets(v0));
  tuner.Add(fm::packets(v0));  // the same version again: nothing new
  // the new version's first packet empties the page; it goes out again once complete
  tuner.Add(fm::packets(v2));
  ASSERT_EQ(tuner.queue.size(), 2u);
  EXPECT_EQ(tuner.queue[0], Block(v0));
  EXPECT_EQ(tuner.queue[1], Block(v2));
}

TEST(PacketCollector, WhenGoodGroupsAreHandedOn) {
  // program 254: every group the moment it is good
  {
    QueueTuner tuner;
    tuner.Add(fm::packets(MakeGroup(254, 9, 1)));
    tuner.Add(fm::packets(MakeGroup(254, 2, 2)));
    ASSERT_EQ(tuner.queue.size(), 2u);
    EXPECT_EQ(tuner.queue[0][3], 9);
    EXPECT_EQ(tuner.queue[1][3], 2);
  }
  // page 0 announcing last page 0: at once, and every later page too
  {
    QueueTuner tuner;
    tuner.Add(fm::packets(PageZero(12, 0)));
    ASSERT_EQ(tuner.queue.size(), 1u);
    EXPECT_EQ(tuner.queue[0], Block(PageZero(12, 0)));
    tuner.Add(fm::packets(MakeGroup(12, 3, 2)));
    ASSERT_EQ(tuner.queue.size(), 2u);
    EXPECT_EQ(tuner.queue[1], Block(MakeGroup(12, 3, 2)));
  }
  // page 0 announcing last page 3 and page 1 good: both go out together with the second
  {
    QueueTuner tuner;
    tuner.Add(fm::packets(PageZero(20, 3)));
    EXPECT_TRUE(tuner.queue.empty());
    const auto one = fm::packets(MakeGroup(20, 1, 2));
    tuner.Add(one[0]);
    EXPECT_TRUE(tuner.queue.empty());
    tuner.Add(one[1]);
    ASSERT_EQ(tuner.queue.size(), 2u);
    EXPECT_EQ(tuner.queue[0], Block(PageZero(20, 3)));
    EXPECT_EQ(tuner.queue[1], Block(MakeGroup(20, 1, 2)));
  }
  // without page 0, one good page waits
  {
    QueueTuner tuner;
    tuner.Add(fm::packets(MakeGroup(30, 5, 1)));
    EXPECT_TRUE(tuner.queue.empty());
  }
}

TEST(PacketCollector, AtMost256GroupsWaitTheOldestGoingFirst) {
  QueueTuner tuner;
  // 256 groups of program 254, each missing its last packet
  auto group = [](int i) { return MakeGroup(254, i % 64, 2, 0, static_cast<uint8_t>(i)); };
  auto sub = [](fm::Packet p, int i) {
    p[4] = static_cast<uint8_t>(((i / 64) << 6) | (i % 64));
    return p;
  };
  for (int i = 0; i < 256; ++i) tuner.Add(sub(fm::packets(group(i))[0], i));
  EXPECT_EQ(tuner.collector.GetIncompletePageCount(), 256);
  // the 257th waiting group drops the first one
  tuner.Add(fm::packets(MakeGroup(253, 1, 2))[0]);
  EXPECT_EQ(tuner.collector.GetIncompletePageCount(), CPacketCollector::kMaxIncompletePages);
  // the second group is still there and completes; the first one's last packet finds
  // nothing to complete
  tuner.Add(sub(fm::packets(group(1))[1], 1));
  ASSERT_EQ(tuner.queue.size(), 1u);
  EXPECT_EQ(tuner.queue[0][3], 1);
  tuner.Add(sub(fm::packets(group(0))[1], 0));
  EXPECT_EQ(tuner.queue.size(), 1u);
  tuner.collector.Reset();
  EXPECT_EQ(tuner.collector.GetPageCount(), 0);
}

}  // namespace
