// Resource files the build writes from a module's registration code: the sample module's
// strings, dialogs (by id and by name), menus, accelerator tables and pictures come from
// "ZresSample.zres" beside this program, whose code never registers them; the generator
// fails loudly when it cannot write the file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resource_file.h"
#include "testkit/home.h"
#include "zres_sample.h"

namespace fs = std::filesystem;
namespace res = platform::res;

namespace {

// Checks resource files from the reader's and the writer's side: lookups in the built file, a
// satellite laid over it, decoders given damaged bytes, and the generator run as a separate
// process. Expected values come from the same sample functions that the registration code uses, so
// a lookup matches only if encoding and decoding lose nothing. The chosen language and a loaded
// satellite outlast a single lookup, so the tests put them back when done. Whole files are
// compared as raw bytes, read in binary mode.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ZresFile, AModulesResourcesComeFromTheFileTheBuildWroteInEachLanguage) {
  using namespace zres_sample;
  for (bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    res::set_language(japanese ? LANGID_JAPANESE : LANGID_ENGLISH_US);
    EXPECT_EQ(res::find_string(kModule, 1), japanese ? "設定" : "Settings");
    EXPECT_EQ(res::find_string(kModule, 2), "Only in English");  // falls back to English
    EXPECT_EQ(res::find_string(kModule, 40000), "");             // an empty string is still there
    // Id 3 is in neither language's table, so the result holds no value, unlike id 40000, which
    // holds an empty string.
    EXPECT_FALSE(res::find_string(kModule, 3));
    EXPECT_EQ(res::find_dialog(kModule, 100), dialog(japanese));
    EXPECT_EQ(res::find_dialog(kModule, "SETTINGS"), dialog(japanese));
    EXPECT_EQ(res::find_menu(kModule, 200), menu(japanese));
    EXPECT_EQ(res::find_accelerators(kModule, 300), accelerators());
    // The picture has zero bytes inside, so this also shows that data is stored by length and not
    // ended at the first zero.
    EXPECT_EQ(res::find_resource(kModule, res::kBitmap, "MARK"), picture());
    EXPECT_EQ(res::find_resource(kModule, res::kBitmap, 142), picture());
  }
  // LoadString takes no language argument, so English has to be selected again before its text is
  // checked. The 8 below is the length of "Settings" without the terminator.
  res::set_language(LANGID_ENGLISH_US);
  char text[16] = {};
  EXPECT_EQ(LoadString(kModule, 1, text, sizeof text), 8);
  EXPECT_STREQ(text, "Settings");
  // what the same code registered for another module is not in this module's file
  EXPECT_FALSE(res::find_string("ZresSampleOther", 1));
}

TEST(ZresFile, ASatellitesMenuAndAcceleratorsWinOverTheModulesFile) {
  using namespace zres_sample;
  // Ids 200 and 300 are reused from the sample on purpose, with different contents, so a lookup
  // shows which source answered.
  MenuTemplate other;
  other.items.push_back({7, "&Quit", 0, {}});
  const std::vector<AcceleratorEntry> keys{{0x01, 0x1B, 7}};
  const fs::path dir = testkit::make_temp_dir();
  const std::string sat = (dir / "sat.zres").string();
  std::string error;
  ASSERT_TRUE(res::write_resource_file(
      sat,
      {{res::kMenu, LANGID_ENGLISH_US, 200, "", res::encode_menu(other)},
       {res::kAccelerators, LANGID_ENGLISH_US, 300, "", res::encode_accelerators(keys)}},
      &error))
      << error;
  ASSERT_TRUE(res::load_satellite(kModule, sat, &error)) << error;
  EXPECT_EQ(res::find_menu(kModule, 200), other);
  EXPECT_EQ(res::find_accelerators(kModule, 300), keys);
  // The satellite is consulted entry by entry: one it does not hold is still found in the module's
  // own file.
  EXPECT_EQ(res::find_dialog(kModule, 100), dialog(false));  // what the satellite lacks
  // Dropping the satellite must bring the module's menu back, which shows that it was covered and
  // not replaced.
  res::drop_satellite(kModule);
  EXPECT_EQ(res::find_menu(kModule, 200), menu(false));
  fs::remove_all(dir);
}

TEST(ZresFile, DamagedMenusAndAcceleratorTablesAreRefused) {
  MenuTemplate deep;
  // Each round adds to the item just made and then steps into it, so the pointer stays valid. One
  // item plus 40 more gives 41 nested levels.
  MenuTemplateItem* at = &deep.items.emplace_back();
  for (int n = 0; n < 40; ++n) at = &at->items.emplace_back();
  const std::string good = res::encode_menu(zres_sample::menu(false));
  // Builds a little-endian 32-bit number. Below it replaces the first four bytes of a good menu,
  // its item count, with 0x40000000, far more items than the remaining bytes can hold.
  auto le32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  struct Case {
    const char* what;
    std::string bytes;
  } menus[] = {
      {"empty", ""},
      {"cut", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"more items than bytes", le32(0x40000000u) + good.substr(4)},
      {"nested past any real menu", res::encode_menu(deep)},
  };
  for (const Case& c : menus) EXPECT_FALSE(res::decode_menu(c.bytes)) << c.what;
  // The undamaged bytes must decode, so the refusals above come from the damage and not from the
  // base menu.
  EXPECT_TRUE(res::decode_menu(good));
  // A key takes six bytes, so five cannot form a table.
  EXPECT_FALSE(res::decode_accelerators("12345"));  // not whole keys
  // The first two bytes, 00 01, read as flags 0x0100, or 256, which does not fit in a byte. The
  // explicit length is needed because the literal starts with a zero.
  EXPECT_FALSE(
      res::decode_accelerators(std::string("\x00\x01\x41\x00\x07\x00", 6)));  // flags past a byte
  // No bytes at all is a valid table without keys, whereas an empty menu is refused because even
  // its count is absent.
  EXPECT_EQ(res::decode_accelerators(""), std::vector<AcceleratorEntry>{});

  // a damaged entry in a module's file is missing, not a crash
  const fs::path dir = testkit::make_temp_dir();
  const std::string path = (dir / "bad.zres").string();
  // Writing and loading both succeed with damaged contents; the damage shows only when the entry
  // is looked up and decoded.
  ASSERT_TRUE(res::write_resource_file(path,
                                       {{res::kMenu, LANGID_ENGLISH_US, 1, "", good + "x"},
                                        {res::kAccelerators, LANGID_ENGLISH_US, 1, "", "12345"}},
                                       nullptr));
  ASSERT_TRUE(res::load_module_file("ZresDamaged", path));
  EXPECT_FALSE(res::find_menu("ZresDamaged", 1));
  EXPECT_FALSE(res::find_accelerators("ZresDamaged", 1));
  fs::remove_all(dir);
}

// Runs the sample module's generator; its exit status and what it printed.
std::pair<int, std::string> generate(const std::string& module, const fs::path& out) {
  // The quotes keep an output path with spaces in one piece, and 2>&1 puts error messages into the
  // same pipe as normal output.
  std::string command =
      std::string(ZENTARO_ZRES_GENERATOR) + " " + module + " '" + out.string() + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string said;
  char buf[256];
  // Reads to the end before pclose, so the generator cannot stall on a full pipe. If popen failed,
  // p is null and the loop does not run.
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
  int status = p ? pclose(p) : -1;
  // A generator that could not be started or was ended by a signal gives -1, so it never passes
  // for exit status 0.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

TEST(ZresGenerator, WritesTheSameFileAgainAndFailsLoudlyWhenItCannot) {
  const fs::path dir = testkit::make_temp_dir();
  auto [ok, said] = generate(zres_sample::kModule, dir / "again.zres");
  EXPECT_EQ(ok, 0) << said;
  // Holds only while the output does not depend on the time, the run or the output path.
  EXPECT_EQ(bytes_of(dir / "again.zres"), bytes_of(testkit::bin_dir() / "ZresSample.zres"));

  auto [missing_dir, why] = generate(zres_sample::kModule, dir / "no-such-folder" / "x.zres");
  EXPECT_NE(missing_dir, 0);
  EXPECT_NE(why.find("no-such-folder/x.zres"), std::string::npos) << why;
  EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;

  auto [nothing, empty_why] = generate("NoSuchModule", dir / "none.zres");
  EXPECT_NE(nothing, 0);
  EXPECT_NE(empty_why.find("registered no resources"), std::string::npos) << empty_why;
  EXPECT_FALSE(fs::exists(dir / "none.zres"));
  // A failed run must leave neither the target nor its ".part" file behind.
  EXPECT_FALSE(fs::exists(dir / "none.zres.part"));
  fs::remove_all(dir);
}

}  // namespace
