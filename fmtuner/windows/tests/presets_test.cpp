// Receiving areas, presets and bookmarks: the files byte for byte, the area file's lines,
// and the built-in areas.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fmtuner/Bookmark.h"
#include "fmtuner/Preset.h"
#include "platform/controls/message_box.h"
#include "platform/text.h"
#include "testkit/home.h"

namespace {

// Bytes of the archive form written by hand: little-endian numbers, texts as a length
// byte and their Shift-JIS bytes.
struct Bytes {
  // Grows with each call; a chain ends in `.b` to take the finished bytes out.
  std::string b;
  // Appends the lowest byte first, so 4 becomes 04 00 00 00. The cast to unsigned makes the shifts
  // work on the plain bit pattern of a negative number: -1 becomes four FF bytes.
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  // Copies the float's bit pattern and lets i32 order the bytes: 80.0f is 0x42A00000 and is stored
  // as 00 00 A0 42.
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(static_cast<int32_t>(u));
  }
  // The length counts Shift-JIS bytes, not characters: "関東１" gets length 6. It is a single byte,
  // so the texts used here have to stay short enough to fit it.
  Bytes& text(const std::string& utf8) {
    const std::string sjis = platform::text::utf8_to_cp932(utf8);
    b.push_back(static_cast<char>(sjis.size()));
    b += sjis;
    return *this;
  }
  // A preset takes the same room for its frequencies whatever their number: two names, three
  // numbers, 32 float slots (128 bytes) and a closing empty text.
  Bytes& preset(const std::string& first_name, const std::string& name, int primary, int selected,
                std::vector<float> freqs) {
    // The count has to be written before the resize below, which would make it 32 for every
    // preset. {77.5, 79.5} gives a count of 2, then two values and 30 zeros.
    text(first_name).text(name).i32(primary).i32(selected).i32(static_cast<int32_t>(freqs.size()));
    freqs.resize(32, 0.0f);
    for (float f : freqs) f32(f);
    return text("");
  }
};

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty string.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream is a temporary and closes at the end of the statement,
// so a Load on the next line finds all the bytes on disk.
void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Takes only the frequencies in use, not the zero slots behind them, so a test can compare against
// a plain list.
std::vector<float> frequencies(const CPreset& p) {
  std::vector<float> f;
  for (int i = 0; i < p.GetFrequencyCount(); ++i) f.push_back(p.GetFrequencyAt(i));
  return f;
}

// GoogleTest builds a new fixture object for every test, so the directory is asked for anew each
// time.
class Presets : public ::testing::Test {
 protected:
  std::filesystem::path dir_ = testkit::make_temp_dir("fmtuner-presets");
  std::string path(const char* name) const { return (dir_ / name).string(); }
};

TEST_F(Presets, PresetFileBytesAndReadingBack) {
  CAreaPreset area;
  area.SetName("関東１");
  area.SetNumber(4);
  area.AddPreset("NACK5");
  area.AddCurrentFrequency(77.5f);
  area.AddCurrentFrequency(79.5f);
  // The setters work on the current preset, so both come before the next AddPreset: the expected
  // bytes give 1 and 1 to NACK5 and 0 and 0 to the unnamed preset added after it.
  area.SetCurrentPrimaryIndex(1);
  area.SetCurrentSelectedIndex(1);
  area.AddPreset("");
  area.SetCurrent(0);
  ASSERT_TRUE(area.Save(path("MyPresetFile.txt").c_str()));

  // Pins the layout independently of the reader: an error made alike in Save and Load would pass
  // the round trip below but not this. The unnamed preset still takes its full 143 bytes.
  const std::string golden = Bytes{}
                                 .text("関東１")
                                 .i32(0)   // current preset
                                 .i32(-1)  // reserved
                                 .i32(2)   // preset count, plain 32 bits
                                 .preset("NACK5", "NACK5", 1, 1, {77.5f, 79.5f})
                                 .preset("", "", 0, 0, {})
                                 .i32(4)  // area number
                                 .b;
  EXPECT_EQ(read_file(dir_ / "MyPresetFile.txt"), golden);

  CAreaPreset back;
  ASSERT_TRUE(back.Load(path("MyPresetFile.txt").c_str()));
  EXPECT_EQ(back, area);
  // Current preset 0 has selected index 1, which picks 79.5 out of {77.5, 79.5}.
  EXPECT_EQ(back.GetCurrentFrequency(), 79.5f);

  // the second copy of a name is the one read; every one of the 32 slots comes back
  std::vector<float> all;
  // 32 different values, 76.0 up to 79.1, so a slot lost or swapped on reading shows in the
  // comparison.
  for (int i = 0; i < 32; ++i) all.push_back(76.0f + 0.1f * static_cast<float>(i));
  write_file(
      dir_ / "other.txt",
      Bytes{}.text("北海道").i32(0).i32(-1).i32(1).preset("old", "AIR-G'", 31, 31, all).i32(1).b);
  // Loads over an object that already holds the first file, so its old presets must be replaced,
  // not added to: preset 0 is now the one from this file.
  ASSERT_TRUE(back.Load(path("other.txt").c_str()));
  CPreset p;
  ASSERT_TRUE(back.GetPreset(0, p));
  EXPECT_EQ(p.GetName(), "AIR-G'");
  EXPECT_EQ(frequencies(p), all);
  EXPECT_EQ(p.GetFrequency(), all[31]);
}

TEST_F(Presets, DamagedPresetFilesAreRefusedAndChangeNothing) {
  CAreaPreset area;
  area.SetName("keep");
  // A complete file with one preset. Cutting its last byte damages only the area number at the
  // very end, so Load has to read that far before it can tell that the file is bad.
  const std::string whole =
      Bytes{}.text("x").i32(0).i32(-1).i32(1).preset("a", "a", 0, 0, {80.0f}).i32(3).b;
  // The first letter of `what` also steers the loop: 'm' means that no file is written and a name
  // that does not exist is loaded. A new case must therefore not begin with 'm' unless it means
  // the same.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"missing", ""},
      {"truncated", whole.substr(0, whole.size() - 1)},
      {"negative count", Bytes{}.text("x").i32(0).i32(-1).i32(-1).i32(3).b},
      {"a count beyond the file", Bytes{}.text("x").i32(0).i32(-1).i32(0x7FFFFFFF).b},
  };
  for (const Case& c : cases) {
    if (*c.what != 'm') write_file(dir_ / "bad.txt", c.bytes);
    EXPECT_FALSE(area.Load(path(*c.what == 'm' ? "none.txt" : "bad.txt").c_str())) << c.what;
    // The damaged files all begin with the name "x", so "keep" shows that a refused file leaves
    // nothing of itself in the area, not even the part that read well.
    EXPECT_EQ(area.GetName(), "keep") << c.what;
  }
  // a frequency count outside 0..32 is brought into range
  Bytes count = Bytes{}.text("x").i32(0).i32(-1).i32(1).text("a").text("a").i32(0).i32(40);
  // Written by hand because preset() takes the count from its list and could not store one that
  // disagrees with the slots. 99 is stored, yet only the usual 32 slots follow; the closing text
  // and area number must still be found behind them.
  count.i32(99);  // the stored frequency count
  for (int i = 0; i < 32; ++i) count.f32(80.0f);
  write_file(dir_ / "count.txt", count.text("").i32(3).b);
  ASSERT_TRUE(area.Load(path("count.txt").c_str()));
  CPreset p;
  ASSERT_TRUE(area.GetPreset(0, p));
  EXPECT_EQ(p.GetFrequencyCount(), 32);
  // Unlike the count, the selected index is not brought to a valid frequency: 40 against 32
  // entries gives 0.0.
  EXPECT_EQ(p.GetFrequency(), 0.0f) << "selected index 40 is outside the list";
}

TEST_F(Presets, BookmarkFileBytesAndReadingBack) {
  CBookmarkList list;
  CBookmark a;
  a.SetName("J-WAVE - ニュース");
  a.SetProgramName("ニュース");
  a.SetStationName("J-WAVE");
  a.SetFrequency(81.3f);
  a.SetPresetIndex(4);
  a.SetIndexPosition(2);
  a.SetProgramNumber(12);
  // Preset index and program name are left unset here; the expected bytes show their defaults, 0
  // and an empty text.
  CBookmark b;
  b.SetName("天気");
  b.SetStationName("");
  b.SetFrequency(80.0f);
  b.SetIndexPosition(-1);
  b.SetProgramNumber(254);
  list.AddTail(a);
  list.AddTail(b);
  ASSERT_TRUE(list.Save(path("MyBookmarkFile.txt").c_str()));
  const std::string golden = Bytes{}
                                 .i32(2)  // the count first, plain 32 bits
                                 .text("J-WAVE - ニュース")
                                 .text("ニュース")
                                 .text("J-WAVE")
                                 .f32(81.3f)
                                 .i32(4)
                                 .i32(2)
                                 .i32(12)
                                 .text("天気")
                                 .text("")
                                 .text("")
                                 .f32(80.0f)
                                 .i32(0)
                                 .i32(-1)
                                 .i32(254)
                                 .b;
  EXPECT_EQ(read_file(dir_ / "MyBookmarkFile.txt"), golden);

  CBookmarkList back;
  ASSERT_TRUE(back.Load(path("MyBookmarkFile.txt").c_str()));
  EXPECT_EQ(back, list);
  // a damaged file leaves the list as it was
  write_file(dir_ / "bad.txt", golden.substr(0, golden.size() - 2));
  // Two bytes are missing from the last number of the second bookmark, so the first one could be
  // read whole and still must not replace anything.
  EXPECT_FALSE(back.Load(path("bad.txt").c_str()));
  EXPECT_EQ(back, list);

  // the list dialog's moves: swap with the next, remove
  ASSERT_TRUE(back.SwapWithNext(0));
  EXPECT_EQ(back.GetAt(0)->GetName(), "天気");
  // Index 1 is the last of two and has no next to swap with.
  EXPECT_FALSE(back.SwapWithNext(1));
  ASSERT_TRUE(back.RemoveAt(0));
  EXPECT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetAt(0)->GetName(), "J-WAVE - ニュース");
  EXPECT_FALSE(back.RemoveAt(1));
}

// The first number on a line is the station's own frequency; the list is then sorted and the own
// index follows it. "NACK5,79.5, 77.5" gives {77.5, 79.5} with own index 1. Blanks around numbers
// and a part such as "bad" are skipped; a line without a name, a comma or a number adds nothing.
TEST(AreaLines, StationLinesAsTheAreaFileGivesThem) {
  struct Case {
    const char* line;
    bool added;
    std::vector<float> freqs;
    int own;
  } cases[] = {
      {"NACK5,79.5, 77.5", true, {77.5f, 79.5f}, 1},
      {"TOKYO FM,80.0,76.5,78.0", true, {76.5f, 78.0f, 80.0f}, 2},
      {"J-WAVE,81.3", true, {81.3f}, 0},
      // an equal number goes before the equal ones already there; the own is the first
      {"X,80,81,80", true, {80.0f, 80.0f, 81.0f}, 0},
      {"Y,  82.5 ,  bad, 76.1", true, {76.1f, 82.5f}, 1},
      {",80.0", false, {}, 0},
      {"NAME,", false, {}, 0},
      {"NAME 80.0", false, {}, 0},
  };
  for (const Case& c : cases) {
    CAreaPreset area;
    EXPECT_EQ(AddStationLine(area, c.line), c.added) << c.line;
    EXPECT_EQ(area.GetPresetCount(), c.added ? 1 : 0) << c.line;
    // A refused line leaves the area without a preset, so there is none to fetch.
    if (!c.added) continue;
    CPreset p;
    ASSERT_TRUE(area.GetCurrentPreset(p));
    EXPECT_EQ(frequencies(p), c.freqs) << c.line;
    EXPECT_EQ(p.GetPrimaryIndex(), c.own) << c.line;
    // The selection starts on the own frequency, not on the lowest.
    EXPECT_EQ(p.GetSelectedIndex(), c.own) << c.line;
  }
}

TEST(AreaLines, MoreThan32FrequenciesKeepTheOwnOne) {
  // the own frequency is the highest of 34: it stays, with the 31 lowest relays
  std::string line = "BIG,89.9";
  // Adds 33 relays from 76.0 to 79.2; substr cuts "76.000000" to "76.0". With 89.9 that makes 34.
  // The kept ones are 76.0 to 79.0 at indexes 0 to 30 and 89.9 at 31; 79.1 and 79.2 are dropped.
  for (int i = 0; i < 33; ++i) line += "," + std::to_string(76.0 + 0.1 * i).substr(0, 4);
  CAreaPreset area;
  ASSERT_TRUE(AddStationLine(area, line.c_str()));
  CPreset p;
  ASSERT_TRUE(area.GetCurrentPreset(p));
  ASSERT_EQ(p.GetFrequencyCount(), 32);
  EXPECT_EQ(p.GetFrequency(), 89.9f);
  EXPECT_EQ(p.GetPrimaryIndex(), 31);
  EXPECT_FLOAT_EQ(p.GetFrequencyAt(30), 79.0f);

  // an own frequency among the lowest: the 32 lowest
  CAreaPreset low;
  // substr(8) takes off "BIG,89.9" and keeps the relays with their leading comma. 76.0 then occurs
  // twice, as own frequency and as relay, and both count towards the 32.
  ASSERT_TRUE(AddStationLine(low, ("LOW,76.0" + line.substr(8)).c_str()));
  ASSERT_TRUE(low.GetCurrentPreset(p));
  EXPECT_EQ(p.GetFrequencyCount(), 32);
  EXPECT_EQ(p.GetFrequency(), 76.0f);
}

TEST_F(Presets, AreaFileHeadersCommentsAndPadding) {
  // Shift-JIS text with CR LF line ends
  const std::string text =
      "NOWHERE,80.0\r\n"  // before the first header: ignored
      "[Area name]関東１, 4 // Tokyo\r\n"
      "NACK5,79.5, 77.5\r\n"
      "// a comment line\r\n"
      "TOKYO FM,80,76.7,84.3 // the own frequency first\r\n"
      ",81.3\r\n"  // no name: nothing, and it does not count
      "J-WAVE,81.3\r\n"
      "a line without a comma\r\n"
      "[Area name]\r\n"  // no comma: the name stays, number -1
      "Inter FM,76.1,76.5\r\n"
      "[Area name]多い,7\r\n";
  // Nine stations, S1 at 81.0 to S9 at 89.0, which end up under the last header of the text. They
  // are plain ASCII and need no conversion to Shift-JIS.
  std::string nine;
  for (int i = 1; i <= 9; ++i)
    nine += "S" + std::to_string(i) + ",8" + std::to_string(i) + ".0\r\n";
  write_file(dir_ / "AreaDataFile.txt", platform::text::utf8_to_cp932(text) + nine);

  CAreaPresetList list;
  ReadAreaFile(path("AreaDataFile.txt").c_str(), list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].GetName(), "関東１");
  EXPECT_EQ(list[0].GetNumber(), 4);
  ASSERT_EQ(list[0].GetPresetCount(), 8) << "three stations padded to eight";
  const char* names[] = {"NACK5", "TOKYO FM", "J-WAVE", "", "", "", "", ""};
  for (int i = 0; i < 8; ++i) {
    CPreset p;
    ASSERT_TRUE(list[0].GetPreset(i, p));
    EXPECT_EQ(p.GetName(), names[i]) << i;
    // The padding presets have no name and do not count as registered, which tells them from real
    // stations.
    EXPECT_EQ(p.IsRegistered(), i < 3) << i;
  }
  CPreset tokyo;
  list[0].GetPreset(1, tokyo);
  EXPECT_EQ(frequencies(tokyo), (std::vector<float>{76.7f, 80.0f, 84.3f}));
  EXPECT_EQ(list[1].GetName(), "関東１");
  EXPECT_EQ(list[1].GetNumber(), -1);
  EXPECT_EQ(list[1].GetPresetCount(), 8);
  EXPECT_EQ(list[2].GetName(), "多い");
  // Eight is the least an area is filled up to, not a limit.
  EXPECT_EQ(list[2].GetPresetCount(), 9) << "more than eight are all kept";
}

TEST_F(Presets, WithoutAnAreaFileTheBuiltInAreasAreUsedAfterSayingSo) {
  // The recorded calls are cleared first so that a box shown by an earlier test is not counted
  // below.
  platform::ui::clear_message_box_calls();
  CAreaPresetList list;
  ReadAreaFile(path("missing.txt").c_str(), list);
  const auto calls = platform::ui::message_box_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "エリアプリセット情報ファイルが開けません。");
  EXPECT_EQ(calls[0].caption, "FM Tuner");
  EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_OK));
  CAreaPresetList built_in;
  BuildDefaultAreas(built_in);
  EXPECT_EQ(list, built_in);
}

TEST(BuiltInAreas, FourteenAreasWithTheirStations) {
  CAreaPresetList list;
  BuildDefaultAreas(list);
  const struct {
    const char* name;
    int stations;
  } areas[] = {{"北海道", 3}, {"東北１", 4}, {"東北２", 4}, {"関東１", 8}, {"関東２", 4},
               {"中部", 4},   {"東海", 4},   {"北陸", 5},   {"近畿１", 6}, {"近畿２", 5},
               {"中国", 5},   {"四国", 5},   {"九州１", 7}, {"九州２", 6}};
  ASSERT_EQ(list.size(), 14u);
  for (int a = 0; a < 14; ++a) {
    const CAreaPreset& area = list[a];
    EXPECT_EQ(area.GetNumber(), a + 1);
    EXPECT_EQ(area.GetName(), areas[a].name);
    EXPECT_EQ(area.GetPresetCount(), 8);
    for (int i = 0; i < 8; ++i) {
      CPreset p;
      area.GetPreset(i, p);
      // Stations fill the slots from the front without gaps: 北海道 has slots 0 to 2 registered and 3
      // to 7 empty.
      EXPECT_EQ(p.IsRegistered(), i < areas[a].stations) << area.GetName() << " " << i;
    }
  }
  // every name and frequency comes through Shift-JIS as written
  CPreset p;
  list[3].GetPreset(2, p);
  EXPECT_EQ(p.GetName(), "NACK5");
  EXPECT_EQ(frequencies(p), (std::vector<float>{77.5f, 79.5f}));
  list[8].GetPreset(0, p);
  EXPECT_EQ(p.GetName(), "FM CO・CO・LO");
  list[8].GetPreset(4, p);
  EXPECT_EQ(p.GetName(), "α-STATION");
  EXPECT_EQ(p.GetFrequency(), 89.4f);
  // The own frequency 89.4 is the fifth in its sorted list, so the index is 4 and not 0.
  EXPECT_EQ(p.GetPrimaryIndex(), 4);
  list[12].GetPreset(5, p);
  EXPECT_EQ(p.GetName(), "NHK FM");
  EXPECT_EQ(p.GetFrequencyCount(), 17);
  EXPECT_EQ(p.GetFrequency(), 84.8f);
  list[0].GetPreset(0, p);
  EXPECT_EQ(p.GetName(), "AIR-G'");
  EXPECT_EQ(p.GetFrequencyAt(0), 76.4f);
}

}  // namespace
