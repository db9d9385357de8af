/*
 * Checks the package list block against its byte layout, from the position of single fields to a
 * whole-block dump. Most tests start from Sample, turn it into bytes and either inspect those
 * directly or read them back. The offsets are written here as plain numbers instead of the
 * header's constants, so a changed layout cannot pass by changing both sides at once. The last
 * test needs a working clipboard and replaces its contents.
 */
#include "common/PackageListBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/text.h"
#include "testkit/golden.h"

namespace {

using Bytes = std::array<uint8_t, kPackageListBlockSize>;

int32_t Word(const Bytes& b, size_t at) {
  int32_t v;
  // Copied instead of read through a cast pointer, since the byte array promises no alignment for
  // an int32_t.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::string Text(const Bytes& b, size_t at, size_t field) {
  const char* p = reinterpret_cast<const char*>(b.data() + at);
  // Stops at the field's end, so a lost terminator shows as a length equal to the whole field.
  return std::string(p, strnlen(p, field));
}

// Entry 1 starts at 460 and entry 2 at 904.
size_t EntryAt(int i) { return 16 + 444 * static_cast<size_t>(i); }

// A block with every field of the header and of two entries set to a value of its own.
CPackageListBlock Sample() {
  CPackageListBlock block;
  block.form = 1;
  block.kind = 2;
  block.id = 0x01020304;
  block.count = 2;
  PackageListEntry& a = block.entries[0];
  a.packageId = 17;
  a.order = 3;
  // Not zero, so that a mark which did travel or get copied would be noticed.
  a.reserved = 1;
  a.location = "C:\\Music\\Song.mp3";
  a.name = "Song";
  a.seconds = 245;
  a.typeName = "MPEG AUDIO";
  a.source = 0x42;
  PackageListEntry& b = block.entries[1];
  // All bits set here and the largest positive value below exercise each byte of the 32-bit
  // conversion, sign included.
  b.packageId = -1;
  b.order = 0x7FFFFFFF;
  b.location = "D:\\Track02.cda";
  b.name = "二曲目";
  b.seconds = 0;
  b.typeName = "CD Audio";
  b.source = 0;
  // beyond the count: never written
  block.entries[2].packageId = 99;
  block.entries[2].name = "hidden";
  return block;
}

// The non-zero runs of a block, one line each: offset, then the bytes in hex.
std::string Dump(const Bytes& b) {
  // Zero bytes only separate the runs, so neighbouring fields without a zero between them share a
  // line. Entry 1's packageId and order give "00460: ff ff ff ff ff ff ff 7f".
  std::ostringstream out;
  size_t i = 0;
  while (i < b.size()) {
    if (!b[i]) {
      ++i;
      continue;
    }
    char line[16];
    std::snprintf(line, sizeof line, "%05zu:", i);
    out << line;
    // Advances the outer index itself and stops on a zero byte or at the end of the block.
    for (; i < b.size() && b[i]; ++i) {
      std::snprintf(line, sizeof line, " %02x", b[i]);
      out << line;
    }
    out << '\n';
  }
  return out.str();
}

TEST(PackageListBlock, EveryFieldLiesAtItsOffsetAndTheRestIsZero) {
  const Bytes bytes = Sample().ToBytes();
  EXPECT_EQ(bytes.size(), 56848u);
  struct Word32 {
    size_t at;
    int32_t value;
  };
  for (const Word32& w : std::vector<Word32>{
           {0, 1},
           {4, 2},
           {8, 0x01020304},
           {12, 2},
           {EntryAt(0) + 0, 17},
           {EntryAt(0) + 4, 3},
           {EntryAt(0) + 8, 0},  // reserved never travels
           {EntryAt(0) + 404, 245},
           {EntryAt(0) + 440, 0x42},
           {EntryAt(1) + 0, -1},
           {EntryAt(1) + 4, 0x7FFFFFFF},
           {EntryAt(2) + 0, 0},  // beyond the count
       }) {
    EXPECT_EQ(Word(bytes, w.at), w.value) << "at " << w.at;
  }
  EXPECT_EQ(Text(bytes, EntryAt(0) + 12, 261), "C:\\Music\\Song.mp3");
  EXPECT_EQ(Text(bytes, EntryAt(0) + 273, 131), "Song");
  EXPECT_EQ(Text(bytes, EntryAt(0) + 408, 32), "MPEG AUDIO");
  // the Japanese name is CP932 in the bytes
  EXPECT_EQ(Text(bytes, EntryAt(1) + 273, 131), platform::text::utf8_to_cp932("二曲目"));
  // Three characters of two bytes each.
  EXPECT_EQ(Text(bytes, EntryAt(1) + 273, 131).size(), 6u);

  // The whole block, byte for byte, against the committed dump.
  const auto golden = std::filesystem::path(ZENTARO_PACKAGELIST_GOLDENS) / "block.golden";
  // When goldens are being updated, the dump is written first and then compared with itself. The
  // temporary stream closes at the end of its statement, so the read below sees the complete file.
  if (testkit::updating_goldens()) {
    std::ofstream(golden) << Dump(bytes);
  }
  // A golden that cannot be opened leaves the expected text empty, which fails the comparison.
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(Dump(bytes), expected.str());
}

TEST(PackageListBlock, TextsAreCutOnACharacterBoundaryToFitTheirFields) {
  const std::string kana = "あ";  // two bytes in CP932
  std::string long_kana;
  // 200 characters make 400 bytes in CP932, more than the widest field holds.
  for (int i = 0; i < 200; ++i) long_kana += kana;
  struct Case {
    const char* what;
    std::string location, name, type_name;
    size_t location_bytes, name_bytes, type_bytes;
  };
  // The room is the field less its terminator: 260, 130 and 31 bytes. Two-byte characters alone
  // fill 260 and 130 but only 30 of 31. After a leading "a" they reach 1 + 2 * 129 = 259, 1 + 2 *
  // 64 = 129 and 1 + 2 * 15 = 31.
  const std::vector<Case> cases = {
      {"ASCII at the limit", std::string(260, 'l'), std::string(130, 'n'), std::string(31, 't'),
       260, 130, 31},
      {"ASCII over it", std::string(400, 'l'), std::string(131, 'n'), std::string(32, 't'), 260,
       130, 31},
      // an even field of double-byte characters is filled
      {"double bytes, even room", long_kana, long_kana, long_kana, 260, 130, 30},
      // one single byte first: the last character no longer fits whole
      {"double bytes, odd room", "a" + long_kana, "a" + long_kana, "a" + long_kana, 259, 129, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPackageListBlock block;
    block.count = 1;
    block.entries[0].location = c.location;
    block.entries[0].name = c.name;
    block.entries[0].typeName = c.type_name;
    const Bytes bytes = block.ToBytes();
    const std::string loc = Text(bytes, EntryAt(0) + 12, 261);
    const std::string name = Text(bytes, EntryAt(0) + 273, 131);
    const std::string type = Text(bytes, EntryAt(0) + 408, 32);
    EXPECT_EQ(loc.size(), c.location_bytes);
    EXPECT_EQ(name.size(), c.name_bytes);
    EXPECT_EQ(type.size(), c.type_bytes);
    // each is a prefix of the text, whole characters only
    const auto back = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
    // Ends the test here, since the lines below dereference the result.
    ASSERT_TRUE(back);
    // rfind with position 0 tries only the start of the string, so a result of 0 means the text
    // read back is a prefix.
    EXPECT_EQ(c.location.rfind(back->entries[0].location, 0), 0u);
    EXPECT_EQ(c.name.rfind(back->entries[0].name, 0), 0u);
    EXPECT_EQ(c.type_name.rfind(back->entries[0].typeName, 0), 0u);
    EXPECT_EQ(back->entries[0].name.find('?'), std::string::npos);
  }
}

TEST(PackageListBlock, RoundTripKeepsWhatTravels) {
  const CPackageListBlock sent = Sample();
  const Bytes bytes = sent.ToBytes();
  const auto got = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->form, 1);
  EXPECT_EQ(got->kind, 2);
  EXPECT_EQ(got->id, 0x01020304);
  EXPECT_EQ(got->count, 2);
  for (int i = 0; i < 2; ++i) {
    const PackageListEntry& a = sent.entries[static_cast<size_t>(i)];
    const PackageListEntry& b = got->entries[static_cast<size_t>(i)];
    EXPECT_EQ(b.packageId, a.packageId);
    EXPECT_EQ(b.order, a.order);
    // Compared with 0 and not with the sent value, which is 1 in entry 0.
    EXPECT_EQ(b.reserved, 0);
    EXPECT_EQ(b.location, a.location);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.seconds, a.seconds);
    EXPECT_EQ(b.typeName, a.typeName);
    EXPECT_EQ(b.source, a.source);
  }
  // The sender holds 99 and "hidden" here, but its count is 2.
  EXPECT_EQ(got->entries[2].packageId, 0);
  EXPECT_EQ(got->entries[2].name, "");
}

// Blocks from outside: only the exact size is read, the count is clamped, entries past it
// are ignored, and a field without its terminator is read within the field.
TEST(PackageListBlock, ReaderTakesOnlyWhatAWellFormedBlockCanHold) {
  Bytes good = Sample().ToBytes();
  // Nothing at all, a header alone, and one byte short.
  for (size_t size : {size_t{0}, size_t{16}, kPackageListBlockSize - 1}) {
    EXPECT_FALSE(CPackageListBlock::FromBytes(good.data(), size)) << size;
  }
  std::vector<uint8_t> longer(good.begin(), good.end());
  longer.push_back(0);
  EXPECT_FALSE(CPackageListBlock::FromBytes(longer.data(), longer.size()));
  // The size is right, so only the null pointer can cause the refusal.
  EXPECT_FALSE(CPackageListBlock::FromBytes(nullptr, kPackageListBlockSize));

  struct CountCase {
    int32_t stored;
    int expected;
  };
  for (const CountCase& c :
       std::vector<CountCase>{{-5, 0}, {0, 0}, {1, 1}, {128, 128}, {129, 128}, {0x7FFFFFFF, 128}}) {
    Bytes b = good;
    // Overwrites just the count word; the entries of the sample stay in the bytes behind it.
    std::memcpy(b.data() + 12, &c.stored, 4);
    const auto got = CPackageListBlock::FromBytes(b.data(), b.size());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->count, c.expected) << c.stored;
    // The low byte is enough, as 128 still fits in it.
    EXPECT_EQ(got->ToBytes()[12], c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(got->entries[1].name, "");  // past the count
    }
  }

  // Fields filled to their last byte: cut before it, never read past it.
  Bytes b = good;
  std::memset(b.data() + EntryAt(0) + 12, 'x', 261);
  std::memset(b.data() + EntryAt(0) + 273, 'y', 131);
  std::memset(b.data() + EntryAt(0) + 408, 'z', 32);
  // a lead byte just before the last byte of the type name: the half character goes too
  b[EntryAt(0) + 408 + 29] = 0x82;
  // 0x82 0xA0 is "あ" in CP932. With 29 letters before it, the text fills the 31 bytes that may be
  // kept, and the lone 0x82 in the last byte is dropped.
  b[EntryAt(0) + 408 + 30] = 0xA0;
  b[EntryAt(0) + 408 + 31] = 0x82;
  auto got = CPackageListBlock::FromBytes(b.data(), b.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->entries[0].location, std::string(260, 'x'));
  EXPECT_EQ(got->entries[0].name, std::string(130, 'y'));
  EXPECT_EQ(got->entries[0].typeName, std::string(29, 'z') + "あ");
  EXPECT_EQ(got->entries[0].seconds, 245);  // the next field is untouched
  // and what is read writes back within the fields
  const Bytes again = got->ToBytes();
  // The last byte of each text field is its terminator again.
  EXPECT_EQ(again[EntryAt(0) + 12 + 260], 0);
  EXPECT_EQ(again[EntryAt(0) + 273 + 130], 0);
  EXPECT_EQ(again[EntryAt(0) + 408 + 31], 0);
}

TEST(PackageListBlock, AssignCopiesTheHeaderAndTheCountedEntriesButNotReserved) {
  CPackageListBlock from = Sample();
  CPackageListBlock to;
  // Lies past the incoming count, so Assign has to empty it and not merely skip it.
  to.entries[5].name = "stale";
  to.Assign(from);
  EXPECT_EQ(to.count, 2);
  EXPECT_EQ(to.entries[0].reserved, 0);
  EXPECT_EQ(to.entries[1].name, "二曲目");
  EXPECT_EQ(to.entries[2].packageId, 0);  // past the count
  EXPECT_EQ(to.entries[5].name, "");

  from.count = 0;
  // Goes through the copy constructor, and `many = from` below through the assignment operator;
  // both rely on Assign.
  CPackageListBlock header_only(from);
  EXPECT_EQ(header_only.form, 1);
  EXPECT_EQ(header_only.id, 0x01020304);
  EXPECT_EQ(header_only.entries[0].packageId, 0);

  // Above the 128 entries that exist, so the copy must stop at the array's end.
  from.count = 200;
  for (size_t i = 0; i < 128; ++i) from.entries[i].order = static_cast<int32_t>(i + 1);
  CPackageListBlock many;
  many = from;
  EXPECT_EQ(many.count, 128);
  EXPECT_EQ(many.entries[127].order, 128);
}

TEST(PackageListBlock, GlobalMemoryThroughTheClipboard) {
  const UINT format = RegisterClipboardFormat(kOrvexClipboardFormat);
  HGLOBAL mem = Sample().ToGlobalMemory();
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GlobalSize(mem), kPackageListBlockSize);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // Once this succeeds the system owns the memory, so the test must not free `mem`.
  ASSERT_NE(SetClipboardData(format, mem), nullptr);
  ASSERT_TRUE(CloseClipboard());

  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard. The block is read out before the clipboard closes
  // and is used afterwards.
  const auto got = CPackageListBlock::FromGlobalMemory(GetClipboardData(format));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->entries[1].name, "二曲目");
  EXPECT_EQ(got->ToBytes(), Sample().ToBytes());

  // A valid handle of the wrong size. It never reaches the clipboard, so the test frees it.
  HGLOBAL small = GlobalAlloc(GHND, 100);
  EXPECT_FALSE(CPackageListBlock::FromGlobalMemory(small));
  GlobalFree(small);
  EXPECT_FALSE(CPackageListBlock::FromGlobalMemory(nullptr));
}

}  // namespace
