// The binary archive against byte-exact goldens, its reading of short files, and its
// errors.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/archive/time.h"
#include "platform/home.h"
#include "platform/shell/file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

fs::path file_path() { return platform::home_dir() / "archive.bin"; }

// The bytes a storing archive writes.
Bytes stored(const std::function<void(CArchive&)>& write, int buffer = 4096) {
  // The file outlives the archive, which holds a pointer to it, and both are closed before the
  // bytes are read back through a separate stream.
  CFile f(file_path().c_str(), CFile::modeCreate | CFile::modeWrite);
  {
    CArchive ar(&f, CArchive::store, buffer);
    write(ar);
    ar.Close();
  }
  f.Close();
  std::ifstream in(file_path(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is destroyed at the end of the statement, so the bytes are on file before a
// test opens it.
void put_file(const Bytes& bytes) { std::ofstream(file_path(), std::ios::binary) << bytes; }

// Keeps the low 16 bits only, low byte first; le32 builds on it, so 70000 (0x11170) becomes 70 11
// 01 00.
Bytes le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
Bytes le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

}  // namespace

TEST(Archive, StringsAndCountsMatchTheGoldenForms) {
  struct Case {
    size_t length;
    Bytes prefix;
  } strings[] = {
      {0, "\x00"},
      {254, "\xFE"},
      {255, "\xFF" + le16(255)},
      {65533, "\xFF" + le16(65533)},
      {65534, "\xFF" + le16(0xFFFF) + le32(65534)},
      {70000, "\xFF" + le16(0xFFFF) + le32(70000)},
  };
  // A length below 255 takes one byte. From 255 it is FF and 16 bits, and from 65534 it is FF,
  // FFFF and 32 bits, so the cases sit on both sides of each step.
  for (const Case& c : strings) {
    SCOPED_TRACE(c.length);
    CString text;
    // Cycling letters make a lost or repeated block show up, and ASCII has the same length in
    // UTF-8 and CP932, so the prefix equals the text's size.
    for (size_t i = 0; i < c.length; ++i) text += char('a' + i % 26);
    // The literal "\x00" converts to an empty string because its first byte ends it, so the single
    // zero byte is built by hand.
    const Bytes prefix = c.length == 0 ? Bytes(1, '\0') : c.prefix;
    EXPECT_EQ(stored([&](CArchive& ar) { ar << text; }), prefix + std::string(text));
    // Reads the file that stored() has just left behind.
    CFile f(file_path().c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(back, text);
    // Nothing may be left over: the load has to use up exactly the prefix and the text.
    EXPECT_TRUE(ar.IsBufferEmpty());
  }

  struct Count {
    DWORD count;
    Bytes bytes;
  } counts[] = {
      {0, le16(0)},
      {0xFFFE, le16(0xFFFE)},
      {0xFFFF, le16(0xFFFF) + le32(0xFFFF)},
      {70000, le16(0xFFFF) + le32(70000)},
  };
  // Counts have no one-byte form: 16 bits up to 0xFFFE, then FFFF as a mark followed by 32 bits.
  // 0xFFFF itself needs the long form, as it would otherwise read as the mark.
  for (const Count& c : counts) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
    CFile f(file_path().c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    EXPECT_EQ(ar.ReadCount(), c.count);
  }
}

TEST(Archive, ScalarsAreLittleEndianInTheirOwnWidth) {
  const CTime when(static_cast<time_t>(0x3A7C2B10));
  const Bytes bytes = stored([&](CArchive& ar) {
    ar << BYTE(0xAB) << WORD(0x1234) << short(-2) << LONG(-1) << DWORD(0xDEADBEEF) << int(7) << true
       << false << 1.5f << -2.0 << when << CString("日本");
  });
  // The double -2.0 is 0xC000000000000000 and goes low half first, hence le32(0) before
  // le32(0xC0000000). A bool takes one byte and a time four. The text's length is 4, its size in
  // CP932, not the 6 bytes of its UTF-8 form.
  const Bytes expected = Bytes("\xAB") + le16(0x1234) + le16(0xFFFE) + le32(0xFFFFFFFF) +
                         le32(0xDEADBEEF) + le32(7) + "\x01" + Bytes(1, '\0') + le32(0x3FC00000) +
                         le32(0) + le32(0xC0000000) + le32(0x3A7C2B10) +
                         "\x04\x93\xFA\x96\x7B";  // the text in CP932
  EXPECT_EQ(bytes, expected);

  CFile f(file_path().c_str(), CFile::modeRead);
  CArchive ar(&f, CArchive::load);
  BYTE b;
  WORD w;
  short s;
  LONG l;
  DWORD d;
  int i;
  bool t, u;
  float fl;
  double db;
  CTime tm;
  CString text;
  // The values carry no type marks in the file, so they must be read with the same types and in
  // the same order as they were written.
  ar >> b >> w >> s >> l >> d >> i >> t >> u >> fl >> db >> tm >> text;
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(d, 0xDEADBEEFu);
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(t);
  EXPECT_FALSE(u);
  EXPECT_EQ(fl, 1.5f);
  EXPECT_EQ(db, -2.0);
  EXPECT_EQ(tm, when);
  EXPECT_EQ(text, "日本");
}

// Every value that the file holds whole is read; the first that it does not raises the
// archive's end-of-file error, whatever the buffer size and wherever the file ends.
TEST(Archive, TruncatedFileFailsAtTheFirstShortRead) {
  // Longer than either buffer size used below, so reading it cannot be served from one buffer
  // fill. At 5000 bytes it has a three-byte prefix.
  const CString long_text(std::string(5000, 'L'));
  auto write = [&](CArchive& ar) {
    ar << LONG(1) << CString("two") << long_text;
    ar.WriteCount(70000);
    ar << 5.0 << CTime(static_cast<time_t>(6));
  };
  const Bytes full = stored(write);
  // Where each value ends in the file.
  const size_t ends[] = {4, 8, 8 + 3 + 5000, 8 + 3 + 5000 + 6, 8 + 3 + 5000 + 6 + 8, full.size()};
  // Guards the table above: if the layout changed, the ends would be wrong and the comparisons
  // below would mean nothing.
  ASSERT_EQ(full.size(), 8 + 3 + 5000 + 6 + 8 + 4u);

  for (int buffer : {128, 4096}) {
    for (size_t cut = 0; cut < full.size(); cut += (cut < 40 || cut > full.size() - 40) ? 1 : 97) {
      SCOPED_TRACE(std::to_string(buffer) + " bytes of buffer, file cut at " + std::to_string(cut));
      put_file(full.substr(0, cut));
      CFile f(file_path().c_str(), CFile::modeRead);
      CArchive ar(&f, CArchive::load, buffer);
      // Raised only after an extraction returns, so when one throws it holds the number of values
      // read whole.
      int read = 0;
      try {
        LONG one;
        CString two, three;
        double five;
        CTime six;
        ar >> one;
        ++read;
        ar >> two;
        ++read;
        ar >> three;
        ++read;
        ar.ReadCount();
        ++read;
        ar >> five;
        ++read;
        ar >> six;
        ++read;
        ADD_FAILURE() << "the whole record was read from a short file";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e.m_strFileName, file_path().string());
      }
      // Counts the values that end at or before the cut. With the file cut at 7, the LONG ends at
      // 4 and fits, but "two" ends at 8 and does not, so one value is expected.
      int whole = 0;
      while (whole < 6 && ends[whole] <= cut) ++whole;
      EXPECT_EQ(read, whole);
      // The failed read must not leave the file's position beyond its real end.
      EXPECT_LE(f.GetPosition(), cut);
    }
  }
}

TEST(Archive, LengthsLargerThanTheFileAndWrongDirectionsAreErrors) {
  // A string that claims 4 GB in a file of a few bytes: the end of the file, at once.
  put_file("\xFF" + le16(0xFFFF) + le32(0xFFFFFFF0) + "abc");
  {
    CFile f(file_path().c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString s;
    try {
      ar >> s;
      ADD_FAILURE();
    } catch (const CArchiveException& e) {
      // Only the archive's own exception is caught here, so a std::bad_alloc from reserving the
      // claimed length would fail the test.
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
  // A 16-bit length the format does not have.
  put_file("\xFF" + le16(0xFFFE) + "abc");
  {
    // 0xFFFE is 65534, a length that is written in the 32-bit form, so this 16-bit value is
    // refused as a bad format and not taken as a short file.
    CFile f(file_path().c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString s;
    try {
      ar >> s;
      ADD_FAILURE();
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
    }
  }
  // Raw reads are short at the end, without an error.
  put_file("abc");
  {
    CFile f(file_path().c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    char buf[8];
    // Read answers the number of bytes it got: 3 of the 8 asked for, then 0 once the file is used
    // up.
    EXPECT_EQ(ar.Read(buf, 8), 3u);
    EXPECT_EQ(ar.Read(buf, 8), 0u);
    // Storing into a loading archive raises an error; the block below checks the opposite
    // direction.
    try {
      ar << LONG(1);
      ADD_FAILURE();
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
  }
  {
    CFile f(file_path().c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&f, CArchive::store);
    LONG v;
    try {
      ar >> v;
      ADD_FAILURE();
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    // A time a 32-bit field cannot hold is not stored cut.
    EXPECT_THROW(ar << CTime(static_cast<time_t>(int64_t{1} << 33)), CArchiveException);
  }
}

// A storing archive writes its buffer when it goes, so a file written without Close
// holds everything; a loading archive's Flush puts the file back after what it used.
TEST(Archive, BufferFollowsTheFile) {
  {
    CFile f(file_path().c_str(), CFile::modeCreate | CFile::modeWrite);
    // Declared after the file, so it is destroyed first and can still write its buffer to the open
    // file.
    CArchive ar(&f, CArchive::store);
    ar << LONG(0x01020304) << CString("tail");
  }
  CFile f(file_path().c_str(), CFile::modeRead);
  {
    CArchive ar(&f, CArchive::load);
    LONG v;
    ar >> v;
    EXPECT_EQ(v, 0x01020304);
    // The archive may have read ahead of the LONG; Flush moves the file back to offset 4, where
    // the unread string begins.
    ar.Flush();
  }
  EXPECT_EQ(f.GetPosition(), 4u);
  char rest[5] = {};
  EXPECT_EQ(f.Read(rest, 5), 5u);
  // The length is passed because rest has no room for a terminator. The five bytes are the prefix
  // 4 and the text; the t also ends the hex escape.
  EXPECT_EQ(std::string(rest, 5), "\x04tail");
}
