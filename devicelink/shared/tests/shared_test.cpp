// The shared pieces of the device link: the named 40-byte block, object names, the
// port-number lookup and the command translator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "devicelink/CommandTranslator.h"
#include "devicelink/SharedBlock.h"

using namespace devicelink;

namespace {
// The result has 32 bytes, since TranslateFrame reads that many whatever the frame's length.
// Missing bytes stay zero, and hexs may hold at most 64 digits.
std::vector<uint8_t> bytes(const std::string& hexs) {
  std::vector<uint8_t> v(32, 0);
  for (size_t i = 0; i + 1 < hexs.size(); i += 2)
    v[i / 2] = static_cast<uint8_t>(std::stoi(hexs.substr(i, 2), nullptr, 16));
  return v;
}
}  // namespace

TEST(SharedBlock, TwoOpenersSeeTheSameFortyBytes) {
  CSharedBlock a, b;
  ASSERT_EQ(a.Create(recv_memory_name(2, 0xABC)), 0);
  // The name is spelled out here, so b reaches a's block only if recv_memory_name builds exactly
  // this text.
  ASSERT_EQ(b.Create("__PORTHUB_RECV_MOMORY_COM2_ABC__"), 0);
  uint8_t in[50];
  for (int i = 0; i < 50; ++i) in[i] = static_cast<uint8_t>(i + 1);
  // Fifty bytes are offered and the block takes 40.
  EXPECT_EQ(a.Write(in, 50), 40);
  uint8_t out[40] = {};
  EXPECT_EQ(b.Read(out, 12), 12);
  // Each byte holds its index plus one, so index 11 must read 12 through the second mapping.
  EXPECT_EQ(out[11], 12);
  EXPECT_EQ(b.ReadHead(), 0x04030201u);
  EXPECT_EQ(b.Read(nullptr, 4), -1);
  b.Close();
  EXPECT_EQ(b.Read(out, 4), -1);
  EXPECT_EQ(b.Write(in, 4), -1);
}

TEST(BusFrames, NamesAndPortNumbers) {
  EXPECT_EQ(recv_mutex_name(1, 0x1F2E), "__PORTHUB_RECV_MUTEX_COM1_1F2E)__");
  EXPECT_EQ(send_com_event_name(5), "__PORTHUB_SEND_COM_EVENT_COM5__");
  EXPECT_EQ(port_number("COM3"), 3);
  EXPECT_EQ(port_number("TUVO_MD"), 5);
  // The lookup is case-sensitive.
  EXPECT_EQ(port_number("com1"), -1);
  EXPECT_EQ(port_number("COM7"), -1);

  // Runs before the value is first written, so the test needs a registry store without this
  // setting.
  EXPECT_EQ(PortNumberFromSetting(), -1201);
  CRegistryKey key(kZentaroMaker, kZentaroFamily, kSectionCdChanger);
  for (auto [text, want] : std::vector<std::pair<const char*, int>>{
           {"COM2", 2}, {"TUVO_MD", 5}, {"com1", -1201}, {"", -1201}}) {
    // Each round overwrites the last one's value; the empty text equals none of the five port
    // names and falls back like any unknown one.
    ASSERT_TRUE(key.WriteString(kValueComPort, text));
    EXPECT_EQ(PortNumberFromSetting(), want) << text;
  }
}

TEST(CommandTranslator, Codecs) {
  CCommandTranslator t;
  EXPECT_EQ(t.ToBcd(99), 0x99);
  EXPECT_EQ(t.ToBcd(100), 0);
  EXPECT_EQ(t.DiscToCode(100), 0x00);
  // 101 + 0x36 is 155, or 0x9B; 201 is the disc whose code reaches 0xFF.
  EXPECT_EQ(t.DiscToCode(101), 0x9B);
  EXPECT_EQ(t.DiscToCode(201), 0xFF);
  // One bad digit in either half is enough for FromBcd to give 0, while CodeToDisc and BcdToNumber
  // below just do the sum: 15 * 10 + 15 = 165.
  EXPECT_EQ(t.FromBcd(0x1A), 0);
  EXPECT_EQ(t.FromBcd(0xA1), 0);
  EXPECT_EQ(t.CodeToDisc(0x00), 100);
  EXPECT_EQ(t.CodeToDisc(0x1A), 20);
  EXPECT_EQ(t.BcdToNumber(0xFF), 165);
}

TEST(CommandTranslator, Frames) {
  // In the status answer, disc code 0x9B turns into 0x65 (101) and BCD 0x12 into 0x0C. In the MD
  // case only 12 and 34 are converted, to 0C and 22.
  struct Case {
    const char* in;
    const char* want;  // the first bytes of the output (the rest is the copy or zeros)
    bool extension;
  } cases[] = {
      {"9007054202 01FF", "90070542020 1FF", false},                   // standard: a copy
      {"90070794700100FF", "0000000000000000", false},                 // excluded address: zeros
      {"900B0798700100009B12FF", "900C054120200100006 50CFF", false},  // status answer
      {"900B079B700100000512FF", "900C054120200100000 50CFF", true},   // upper range, disc 205
      {"90080798581 2FF", "9008054102460C FF",
       false},  // first of the two 0x58 rows; disc code 0x12 is 12
      {"90070798EE00FF", "90070798EE00FF", false},  // key in no row: the copy
      {"900D07B86001020312 3401FF", "900D0547206001020 30C2201FF", false},  // MD TOC, BCD to number
  };
  for (const Case& c : cases) {
    std::string in = c.in, want = c.want;
    // The literals have spaces even inside a byte, which would shift the digit pairs that bytes()
    // reads.
    std::erase(in, ' ');
    std::erase(want, ' ');
    auto frame = bytes(in);
    uint8_t out[32];
    // A fill that is neither zero nor part of the cases' data, so an output byte left unwritten
    // shows up in the comparison.
    std::memset(out, 0xEE, 32);
    if (c.extension) {
      CExtensionUnitTranslator x;
      ASSERT_TRUE(x.TranslateExtensionFrame(frame.data(), out));
    } else {
      CCommandTranslator t;
      t.TranslateFrame(frame.data(), out);
    }
    // want's length decides how many bytes are compared; what follows is not checked.
    EXPECT_EQ(hex(out, static_cast<int>(want.size() / 2)), want) << c.in;
  }
  CExtensionUnitTranslator x;
  auto f = bytes("900B0798700100009B12FF");
  uint8_t out[32] = {};
  // Address 0x98 is outside the extension range. The frame starts with 0x90, so a zero in out[0]
  // shows that not even the copy was made.
  EXPECT_FALSE(x.TranslateExtensionFrame(f.data(), out));
  EXPECT_EQ(out[0], 0);
}
