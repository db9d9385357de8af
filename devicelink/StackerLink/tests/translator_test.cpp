// The command translator, table by table and row by row: every key of every device
// group gives its standard code, length and address; the codecs and the payload rules.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devicelink/CommandTranslator.h"
#include "testkit/bus_sim.h"

namespace {

// Checks the command translator and the MD event frames against expected bytes. Table strings are
// parsed into rows, each row's key is put into an extended frame for every address of its group,
// and the translated header, code, length and end byte are compared with the row. Keys without a
// row must come back unchanged. Literal frames then cover the payload conversions and the number
// codecs, and a last test builds MD frames from event and value pairs.
struct Row {
  int key, code, length;
};

// "2E→0102 (7), 2F→0103 (7), ..." as written in the changer documentation.
std::vector<Row> Rows(const std::string& text) {
  std::vector<Row> rows;
  std::string t = text;
  // The arrow is three bytes in UTF-8 and becomes one space. Each pass removes one arrow, so
  // searching again from the start still ends.
  for (size_t p; (p = t.find("\xE2\x86\x92")) != std::string::npos;) t.replace(p, 3, " ");
  for (char& c : t)
    if (c == ',' || c == '(' || c == ')') c = ' ';
  // With the punctuation blanked, every row is three words: "61→2010 (12)" reads as key 0x61, code
  // 0x2010 and length 12. Key and code are hexadecimal, the length decimal. An incomplete last row
  // ends the loop and is dropped.
  std::istringstream in(t);
  std::string k, c, l;
  while (in >> k >> c >> l)
    rows.push_back({std::stoi(k, nullptr, 16), std::stoi(c, nullptr, 16), std::stoi(l)});
  return rows;
}

const char* kChanger =
    "2E→0102 (7), 2F→0103 (7), 00→0201 (7), 01→0202 (7), 02→0203 (7), 03→0240 (7), 18→0241 (7), "
    "0D→0242 (7), "
    "07→0243 (7), 27→0244 (7), 28→0245 (7), 58→0246 (8), 20→0247 (7), 21→0248 (7), 3B→1005 (7), "
    "3A→1006 (7), "
    "61→2010 (9), 70→2020 (12), 71→2021 (8), 6A→2022 (21), 47→2023 (16), 72→2025 (20), 73→2026 "
    "(20), 40→2040 (21), "
    "41→2041 (21), 42→2042 (21), 43→2043 (21), 44→2044 (21), 48→2048 (24), 49→2049 (24), 4A→204A "
    "(24), "
    "4B→204B (24), 4C→204C (24), 4D→204D (24), 50→2050 (11), 51→2051 (11), 58→2058 (24), 59→2059 "
    "(24), "
    "5A→205A (24), 5B→205B (24), 5C→205C (24), 5D→205D (24), 60→2060 (13), 62→2062 (11), 63→2063 "
    "(15), "
    "64→2064 (16), 05→2080 (7), 06→2081 (7), 08→2082 (7), 09→2083 (7), 0C→2084 (7), 10→2085 (7), "
    "11→2086 (7), "
    "12→2087 (7), 13→2088 (7), 14→2089 (7), 15→208A (7), 19→208B (7), 1A→208C (7), 1C→208E (7), "
    "1D→208F (7), "
    "1F→2091 (7), 4E→2092 (7), 53→2093 (8), 54→2094 (8), 52→2095 (8), 55→2096 (8), 1E→2099 (7), "
    "1B→209A (8), "
    "0F→4002 (7), 0E→4003 (7)";
const char* kAC =
    "00→0201 (7), 01→0202 (7), 02→0203 (7), 04→0221 (7), 07→0225 (7), 03→0240 (7), 06→0241 (7), "
    "0A→0242 (7), "
    "05→0243 (7), 08→0244 (7), 40→0281 (7), 41→0282 (7), 42→0283 (7), 44→02A1 (7), 47→02A5 (7), "
    "43→02C0 (7), "
    "46→02C1 (7), 4A→02C2 (7), 45→02C3 (7), 48→02C4 (7), 61→2010 (8), 70→2020 (10), 6A→2022 (21), "
    "1F→2087 (7), "
    "0F→4002 (7), 0E→4003 (7)";
const char* kMd =
    "2E→0102 (7), 2F→0103 (7), 00→0201 (7), 01→0202 (7), 02→0203 (7), 04→0221 (7), 07→0225 (7), "
    "03→0240 (7), "
    "0D→0242 (7), 2A→0282 (7), 2B→0283 (7), 2C→0284 (7), 2D→0285 (7), 3E→1003 (7), 3F→1004 (7), "
    "61→2010 (9), "
    "70→2020 (12), 71→2021 (12), 6A→2022 (21), 72→2024 (14), 48→2048 (24), 49→2049 (24), 4A→204A "
    "(24), "
    "4B→204B (24), 4C→204C (7), 50→2050 (11), 51→2051 (11), 54→2054 (10), 97→2055 (11), 58→2058 "
    "(24), "
    "59→2059 (24), 5A→205A (24), 5B→205B (24), 60→2060 (13), 62→2062 (11), 05→2080 (7), 06→2081 "
    "(7), "
    "08→2082 (7), 09→2083 (7), 0C→2084 (7), 16→2085 (7), 17→2086 (7), 1F→2087 (7), 14→2089 (7), "
    "15→208A (7), "
    "32→208B (7), 31→208C (7), 33→208D (7), 46→208E (8), 76→208F (7), 7A→2091 (8), 7B→2092 (8), "
    "7C→2093 (7), "
    "0F→4002 (7), 0E→4003 (7)";
const char* kC9 =
    "61→2010 (12), 70→2020 (12), 71→2021 (11), 6A→2022 (21), 48→2040 (22), 4A→2044 (12), 00→2080 "
    "(7), "
    "18→2081 (7), 19→2082 (7), 1A→2083 (7), 1B→2084 (7), 10→2085 (7), 1F→2087 (7), 0F→4002 (7), "
    "0E→4003 (7)";
const char* kC8 =
    "2E→0102 (7), 2F→0103 (7), 61→2010 (12), 70→2020 (11), 40→2021 (8), 6A→2022 (21), 48→2040 "
    "(21), "
    "10→2085 (7), 1F→2087 (7), 0F→4002 (7), 0E→4003 (7)";
const char* kCA =
    "61→2010 (8), 70→2020 (9), 6A→2022 (21), 4A→2041 (9), 48→2048 (21), 49→2049 (21), 41→204A (8), "
    "40→204B (8), 10→2085 (7), 11→2089 (7), 0F→4002 (7), 0E→4003 (7)";

std::vector<uint8_t> Extended(uint8_t address, uint8_t key) {
  // The nonzero fill matters for keys without a row: the test compares all 32 bytes, so a copy
  // that stopped early and left zeros would differ.
  std::vector<uint8_t> f(32, 0x11);
  f[0] = 0x90;
  f[1] = 0x20;
  f[2] = 0x07;
  f[3] = address;
  f[4] = key;
  return f;
}

struct Group {
  const char* rows;
  size_t count;
  std::vector<std::pair<uint8_t, uint8_t>> addresses;  // extended address -> standard address
};

TEST(TranslatorTables, EveryRowOfEveryGroup) {
  const Group groups[] = {
      {kChanger, 71, {{0x98, 'A'}, {0x99, 'B'}, {0x9A, 'C'}}},
      {kAC, 26, {{0xAC, 'D'}}},
      {kMd, 55, {{0xB8, 'G'}, {0xB9, 'H'}}},
      {kC9, 15, {{0xC9, 'E'}}},
      {kC8, 11, {{0xC8, 'a'}}},
      {kCA, 12, {{0xCA, 'b'}}},
  };
  CCommandTranslator base;
  CExtensionUnitTranslator ext;
  for (const Group& g : groups) {
    const auto rows = Rows(g.rows);
    // Guards the parser and the tables: a lost or added row fails here instead of quietly changing
    // what the loops below cover.
    ASSERT_EQ(rows.size(), g.count);
    std::map<int, size_t> first;
    // emplace keeps the first index for a repeated key. In kChanger, 58 stands for both 0246 (8)
    // and 2058 (24), so both rows expect 0246 with length 8.
    for (size_t i = 0; i < rows.size(); ++i) first.emplace(rows[i].key, i);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& want = rows[first[rows[i].key]];  // a key's first row is the one used
      for (auto [from, to] : g.addresses) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "address " << int(from) << " key " << rows[i].key);
        auto in = Extended(from, static_cast<uint8_t>(rows[i].key));
        uint8_t out[32];
        base.TranslateFrame(in.data(), out);
        EXPECT_EQ(out[0], 0x90);
        EXPECT_EQ(out[1], want.length);
        EXPECT_EQ(out[2], 0x05);
        EXPECT_EQ(out[3], to);
        EXPECT_EQ((out[4] << 8) | out[5], want.code);
        // The length counts the whole frame, end byte included, so a length of 7 puts 0xFF at byte
        // 6.
        EXPECT_EQ(out[want.length - 1], 0xFF);
        // This compares pointers, not text, and holds because the group was built from the same
        // constant. Adding 3 below turns 0x98..0x9A into 0x9B..0x9D, the range the extension
        // accepts, and the standard address stays 'A'..'C'.
        if (g.rows == kChanger) {
          // The upper range of the changers: the same table through the extension.
          auto up = Extended(static_cast<uint8_t>(from + 3), static_cast<uint8_t>(rows[i].key));
          uint8_t o2[32];
          ASSERT_TRUE(ext.TranslateExtensionFrame(up.data(), o2));
          EXPECT_EQ(o2[3], to);
          EXPECT_EQ((o2[4] << 8) | o2[5], want.code);
          EXPECT_EQ(o2[1], want.length);
        }
      }
    }
    // A key in no row leaves the copy.
    for (int key = 0; key < 256; ++key) {
      if (first.count(key)) continue;
      auto in = Extended(g.addresses[0].first, static_cast<uint8_t>(key));
      uint8_t out[32];
      base.TranslateFrame(in.data(), out);
      EXPECT_EQ(std::vector<uint8_t>(out, out + 32), in) << std::hex << key;
    }
  }
}

std::string Translate(CCommandTranslator& t, const std::string& hex) {
  auto b = testkit::hex_bytes(hex);
  // TranslateFrame reads 32 bytes whatever the frame's own length, so short input is padded first.
  b.resize(32, 0);
  uint8_t out[32];
  t.TranslateFrame(b.data(), out);
  // The result is cut at its own length byte, which can differ from the input's: an 11-byte answer
  // below comes out as 12 bytes.
  return testkit::to_hex(testkit::Bytes(out, out + out[1]));
}

TEST(TranslatorTables, PayloadsAndCodecs) {
  CCommandTranslator base;
  CExtensionUnitTranslator ext;
  // Address 98 becomes 41 ('A') and key 70 becomes 2020, one byte more, so the length grows from
  // 0B to 0C. The bytes 01 00 00 pass through, disc code 9B becomes 65 (101) and BCD 12 becomes 0C
  // (12).
  EXPECT_EQ(Translate(base, "900B07987001 0000 9B12FF"), "900C05412020010000650CFF");
  EXPECT_EQ(Translate(ext, "900B079B7001000005 12FF"), "900C05412020010000050CFF");
  uint8_t out[32];
  // Address 0x94 is excluded, so the output is all zeros instead of a copy. Its length byte is
  // then 0 and the helper above would return an empty string, hence the direct comparison of all
  // 32 bytes.
  auto zero = testkit::hex_bytes("900B07947001000005 12FF");
  zero.resize(32, 0);
  base.TranslateFrame(zero.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 32), std::vector<uint8_t>(32, 0));
  EXPECT_FALSE(ext.TranslateExtensionFrame(zero.data(), out));
  // Position answer: disc code, then BCD.
  EXPECT_EQ(Translate(base, "900A07985012 0312 45FF"), "900B054120500C030C2DFF");
  EXPECT_EQ(base.ToBcd(99), 0x99);
  EXPECT_EQ(base.ToBcd(100), 0);
  // Two BCD digits end at 99, so 100 takes code 0x00. The two values above it fit one offset of
  // 54: 101 + 54 = 0x9B and 201 + 54 = 0xFF, the top of a byte.
  EXPECT_EQ(base.DiscToCode(100), 0x00);
  EXPECT_EQ(base.DiscToCode(101), 0x9B);
  EXPECT_EQ(base.DiscToCode(201), 0xFF);
  // FromBcd gives 0 when either half is not a decimal digit.
  EXPECT_EQ(base.FromBcd(0x1A), 0);
  EXPECT_EQ(base.FromBcd(0xA1), 0);
  EXPECT_EQ(base.CodeToDisc(0x00), 100);
  // Here a half above 9 is still counted: 1 * 10 + 10 = 20. BcdToNumber likewise gives 15 * 10 +
  // 15 = 165 for 0xFF.
  EXPECT_EQ(base.CodeToDisc(0x1A), 20);
  EXPECT_EQ(base.BcdToNumber(0xFF), 165);
  EXPECT_EQ(ext.CodeToDisc(0x05), 0x05);
}

}  // namespace

#include "devicelink/ChangerDevice.h"

namespace {

TEST(MdEventFrames, EachEventForm) {
  // The 0x2060 case passes this array's address as its value, and the six bytes appear in order
  // before the end byte.
  const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    // The high 16 bits select the address byte: 1 gives 41, 3 gives 43 and 0 gives 00. Event
    // 0x8202 takes it from the value instead, so 2 gives 42 while 9 gives 00.
    unsigned event;
    // Numbers go out high byte first, so 0x1234 becomes 12 34. Event 0x2020 has an extra zero in
    // the middle: 0x01020304 becomes 01 02 00 03 04.
    long value;
    const char* frame;  // "" for -2101
  } cases[] = {
      {0x5000, 0, "B00450FF"},
      {0x8202, 2, "B00705428202FF"},
      {0x8202, 9, "B00705008202FF"},
      {(1u << 16) | 0x0102, 0, "B00705410102FF"},
      {0x0055, 0, "B006050000FF"},
      {(1u << 16) | 0x2010, 0x1234, "B0090541201012 34FF"},
      {(2u << 16) | 0x2020, 0x01020304, "B00C054220200102000304FF"},
      {(3u << 16) | 0x2050, 0x01000000, "B00B054320500100 0000FF"},
      {0x2083, 0x01000000, "B0070500 2083FF"},
      {(1u << 16) | 0x2060, static_cast<long>(reinterpret_cast<intptr_t>(six)),
       "B00D054120600102030405 06FF"},
      {0x3000, 0, ""},
      {0x2093, 0, ""},
  };
  for (const Case& c : cases) {
    unsigned char f[32];
    const int n = BuildMdEventFrame(c.event, c.value, f);
    std::string want;
    // Spaces in the expected frames are only for reading and are dropped, as to_hex writes none.
    for (const char* p = c.frame; *p; ++p)
      if (*p != ' ') want += *p;
    if (want.empty()) {
      EXPECT_EQ(n, -2101) << std::hex << c.event;
    } else {
      // Stops the test on an error code, because a negative n would put the end of the byte range
      // before its start.
      ASSERT_GT(n, 0) << std::hex << c.event;
      EXPECT_EQ(testkit::to_hex(testkit::Bytes(f, f + n)), want) << std::hex << c.event;
    }
  }
}

}  // namespace
