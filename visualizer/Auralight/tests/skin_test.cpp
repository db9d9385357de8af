// Skins: the list a folder gives, the files a skin is refused for, the meter tables and
// the picture they let through.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "ImageOps.h"
#include "SkinLayer.h"
#include "bmp_file.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using namespace auralight;

namespace {

class Skins : public testing::Test {
 protected:
  testkit::TempHome home_;
  fs::path dir_ = home_.path() / "skins";
  Skins() { fs::create_directories(dir_); }
  CString folder() const { return platform::path::to_windows(dir_).c_str(); }
  void file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A whole skin: a red picture, MaskAll from `all`, MaskLimit from `limit`.
  void skin(const std::string& name, const std::string& first_line,
            const std::function<uint32_t(int, int)>& all,
            const std::function<uint32_t(int, int)>& limit, int picture_bits = 24) {
    file(name + ".txt", first_line + "\r\nmore text\r\n");
    file(name + ".bmp", bmp(picture_bits, [](int, int) { return 0x00FF0000u; }));
    file(name + "MaskAll.bmp", bmp(8, all));
    file(name + "MaskLimit.bmp", bmp(8, limit));
  }
  static uint32_t zero(int, int) { return 0; }
};

TEST_F(Skins, OnlyCompleteSkinsWithTheExactTitleMarkAreListed) {
  skin("Sunset", "Auralight_Title:Sunset Boulevard", zero, zero);
  skin("Lower", "Auralight_title:Wrong case", zero, zero);
  skin("Short", "Auralight_Title:No limit mask", zero, zero);
  fs::remove(dir_ / "ShortMaskLimit.bmp");
  skin("Moon", "Auralight_Title:Moon", zero, zero);
  int index = 1, mode = 1;
  SkinList list = BuildSkinList(folder(), index, mode);
  ASSERT_EQ(list.names.size(), 2u);
  std::vector<std::string> titles(list.titles.begin(), list.titles.end());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Moon", "Sunset Boulevard"}));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(list.basePath, folder() + "\\" + list.names[1]);

  // an index beyond the list: skin 0, and the index is reset
  index = 7;
  list = BuildSkinList(folder(), index, mode);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.basePath, folder() + "\\" + list.names[0]);

  // no skins: display mode and index 0
  for (const CString& none : {CString(""), folder() + "\\nowhere"}) {
    index = 1;
    mode = 1;
    list = BuildSkinList(none, index, mode);
    EXPECT_TRUE(list.names.empty());
    EXPECT_TRUE(list.basePath.IsEmpty());
    EXPECT_EQ(index, 0);
    EXPECT_EQ(mode, 0);
  }
}

TEST_F(Skins, BitmapsThatAreNotWhatTheLayerReadsAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"picture of another size", [&] { file("S.bmp", bmp(24, zero, 100, 240)); }},
      {"mask of 24 bits", [&] { file("SMaskAll.bmp", bmp(24, zero)); }},
      {"pixels cut short",
       [&] {
         std::string b = bmp(8, zero);
         const uint32_t size = uint32_t(b.size() - 1000);
         std::memcpy(&b[2], &size, 4);  // the size field agrees with the cut file
         file("SMaskLimit.bmp", b.substr(0, size));
       }},
      {"not a bitmap", [&] { file("S.bmp", "GIF89a" + std::string(100, '\0')); }},
      {"size field beyond the file",
       [&] {
         std::string b = bmp(8, zero);
         const uint32_t size = uint32_t(b.size() + 4096);
         std::memcpy(&b[2], &size, 4);
         file("SMaskAll.bmp", b);
       }},
      {"pixel offset past the end",
       [&] {
         std::string b = bmp(24, zero);
         const uint32_t off = uint32_t(b.size() - 10);
         std::memcpy(&b[10], &off, 4);
         file("S.bmp", b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    skin("S", "Auralight_Title:S", zero, zero);
    CSkinLayer layer;
    ASSERT_EQ(layer.Init(320, 240, folder() + "\\S", 256), 1);
    c.spoil();
    EXPECT_EQ(layer.Init(320, 240, folder() + "\\S", 256), 0);
    HBITMAP target = CreateDib32(320, 240);
    LayerParams p;
    p.target = target;
    EXPECT_EQ(layer.Render(&p), 0);
    EXPECT_EQ(p.target, nullptr);  // a black frame
    DeleteObject(target);
  }
  CSkinLayer none;
  EXPECT_EQ(none.Init(320, 240, "", 256), 0);
}

TEST_F(Skins, MeterTablesForSilenceAndForBandPeaks) {
  CSkinLayer layer;
  layer.Init(320, 240, "", 256);
  std::vector<double> spectrum(256, -std::numeric_limits<double>::infinity()), silence(256, 0.0);
  LayerParams p;
  p.spectrum = spectrum.data();
  p.left = p.right = silence.data();
  layer.UpdateTables(p);
  for (int i = 0; i < 256; ++i) {
    const bool meter = (i >= 16 && i < 64) || (i >= 80 && i < 224);
    SCOPED_TRACE(i);
    EXPECT_EQ(layer.m_all[size_t(i)], meter ? 0 : 255);
    // limit: only each range's level-0 entry
    EXPECT_EQ(layer.m_limit[size_t(i)], !meter || (i - 16) % 16 == 0 ? 255 : 0);
  }
  // band 0 (bin 2) at −100: one segment; band 1 (bins 3, 4) at 0: all sixteen; band 2 at
  // −60: level int(40·0.15 + 1) = 7 segments, the limit at 6
  spectrum[2] = -100.0;
  spectrum[4] = 0.0;
  spectrum[6] = -60.0;
  // the left channel at 0.25: level int(7.5) = 7 of the left meter; the mean at 3
  std::vector<double> left(256, 0.0);
  left[9] = 0.25;
  p.left = left.data();
  layer.UpdateTables(p);
  auto lit = [&](int base) {
    int n = 0;
    for (int i = base; i < base + 16; ++i) n += layer.m_all[size_t(i)] != 0;
    return n;
  };
  auto marker = [&](int base) {
    for (int i = base; i < base + 16; ++i)
      if (layer.m_limit[size_t(i)]) return i - base;
    return -1;
  };
  EXPECT_EQ(lit(80), 1);
  EXPECT_EQ(lit(96), 16);
  EXPECT_EQ(marker(96), 15);  // the peak marker on the top segment
  EXPECT_EQ(lit(112), 7);
  EXPECT_EQ(marker(112), 6);
  EXPECT_EQ(lit(32), 7);
  EXPECT_EQ(marker(32), 7);
  EXPECT_EQ(lit(16), 3);
  EXPECT_EQ(lit(48), 0);
}

TEST_F(Skins, ThePictureShowsWhereBothMasksAllowIt) {
  // MaskAll: column x < 16 uses left-meter segment x (index 32 + x); elsewhere 0 (always
  // on). MaskLimit: row 0 (the bottom) uses the left meter's segment by column too.
  skin(
      "M", "Auralight_Title:M", [](int x, int) { return x < 16 ? 32u + uint32_t(x) : 0u; },
      [](int x, int y) { return y == 0 && x < 16 ? 32u + uint32_t(x) : 0u; }, 32);
  CSkinLayer layer;
  ASSERT_EQ(layer.Init(320, 240, folder() + "\\M", 256), 1);
  std::vector<double> spectrum(256, -1000.0), left(256, 0.0), right(256, 0.0);
  left[0] = 0.25;  // level 7: segments 0 .. 6 lit, marker at 7
  HBITMAP target = CreateDib32(320, 240);
  LayerParams p;
  p.target = target;
  p.spectrum = spectrum.data();
  p.left = left.data();
  p.right = right.data();
  ASSERT_EQ(layer.Render(&p), 1);
  EXPECT_EQ(p.target, target);
  DIBSECTION ds;
  GetObject(target, sizeof(ds), &ds);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                       ptrdiff_t(y) * ds.dsBm.bmWidthBytes)[x] &
           0xFFFFFF;
  };
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(pixel(x, 100), x < 7 ? 0xFF0000u : 0u) << x;  // the bar
    EXPECT_EQ(pixel(x, 0), 0u) << x;  // the bottom row: the bar and the marker never meet
  }
  EXPECT_EQ(pixel(200, 120), 0xFF0000u);
  DeleteObject(target);
}

}  // namespace
