// The station model, its programs and pages, fed DataGroup blocks built from the
// broadcast's layouts: the program index, live programs, link tables, notices to the
// controller and viewers, and the stored forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fmtuner/BroadcastTuner.h"
#include "fmtuner/Program.h"
#include "fmtuner/Station.h"
#include "platform/archive/archive.h"
#include "platform/clock.h"
#include "platform/shell/file.h"
#include "platform/ui.h"
#include "testkit/fm_sim.h"
#include "testkit/home.h"

namespace fm = testkit::fm;

namespace {

namespace unit {
// MenuBody and Text build their strings from these control bytes. Both open with SSZ and LS1,
// which put the text that follows in small alphanumeric.
constexpr BYTE APB = 0x08, LS1 = 0x0E, APS = 0x1C, SP = 0x20, SSZ = 0x88;
}  // namespace unit

// A window of the test's thread that keeps the messages posted to it.
class Controller : public CBroadcastTuner {
 public:
  // The window class is registered through a function-local static, so it happens once per
  // process. Registering the same name again would fail, and several controllers can exist at
  // once, as in the viewer test.
  Controller() {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "ZentaroStationTest";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    // The window belongs to the thread that creates it, so messages posted to it wait in that
    // thread's queue until Messages() takes them out. It has no visible style and is never shown.
    hwnd = CreateWindowEx(0, "ZentaroStationTest", "controller", 0, 0, 0, 10, 10, nullptr, nullptr,
                          nullptr);
  }
  ~Controller() override { DestroyWindow(hwnd); }
  // Drains the queue: PM_REMOVE takes out each message it returns, so a second call reports only
  // what was posted since the first. Tests that look at the result twice must keep the returned
  // vector.
  std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> Messages() {
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> out;
    MSG m;
    while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE)) out.push_back({m.message, {m.wParam, m.lParam}});
    return out;
  }

  // Blocks go straight into the station in these tests, so nothing may depend on a queue, a
  // collector or a driver library. The two getters that have no object to return end the process
  // if they are called.
  BOOL PushDataGroup(DataGroup&&) override { return FALSE; }
  CPacketCollector& GetPacketCollector() override { std::abort(); }
  CAirDataDLL& GetAirDataDLL() override { std::abort(); }
  BOOL GetStopFlag() const override { return FALSE; }
  void SetReceptionRunning(BOOL) override {}
  void SetReceptionThread(HANDLE) override {}
  void SetDataArriving(BOOL) override {}
  // Only preset 3 exists. For any other index the outputs stay untouched and the answer is FALSE.
  BOOL GetPreset(int index, CString& name, float& mhz) const override {
    if (index != 3) return FALSE;
    name = "TOKYO FM";
    mhz = 80.0f;
    return TRUE;
  }
  // The station's notices are posted to this window, which is how Messages() comes to see them.
  HWND GetControllerWindow() const override { return hwnd; }

  HWND hwnd = nullptr;
};

// Only type, program and page are set on the group; its version keeps the default. A version
// passed to a page or program header lies inside the data and is independent of the group's.
DataGroup Block(int type, int program, int page, const fm::Bytes& data) {
  fm::Group g;
  g.type = type;
  g.program = program;
  g.page = page;
  g.payload = fm::group_payload(data);
  const fm::Bytes b = fm::data_group_block(g);
  return DataGroup(b.begin(), b.end());
}

fm::Bytes Join(std::initializer_list<fm::Bytes> parts) {
  fm::Bytes all;
  for (const fm::Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A body of small alphanumeric text whose rows are menu items "<n><text>": each digit
// marked, so that it starts link text n.
fm::Bytes MenuBody(const std::vector<std::string>& items) {
  // For {"BACK", "A&B"} the first row is APS 0x40 0x40 '1' APB '1' "BACK" and the second is APS
  // 0x41 0x40 '2' APB '2' "A&B". Stepping back and writing the digit again on the same cell is
  // what marks it, so it still shows once and the title reads "1BACK".
  fm::Bytes text = {unit::SSZ, unit::LS1};
  for (size_t i = 0; i < items.size(); ++i) {
    // Holds for at most nine items: a tenth would give ':', which is no digit.
    const BYTE digit = static_cast<BYTE>('1' + i);
    text.insert(text.end(),
                {unit::APS, static_cast<BYTE>(0x40 + i), 0x40, digit, unit::APB, digit});
    text.insert(text.end(), items[i].begin(), items[i].end());
    text.push_back(unit::SP);
  }
  return fm::body_unit(text);
}

// Sets no position, so the text lands where its unit starts: the stored-form test finds header
// text in row 0 and body text in row 2.
fm::Bytes Text(const std::string& s) {
  fm::Bytes t = {unit::SSZ, unit::LS1};
  t.insert(t.end(), s.begin(), s.end());
  return t;
}

// A complete page: page header, header text, body, links.
DataGroup Page(int program, int page, const fm::Bytes& body, const std::vector<fm::Link>& links,
               int version = 0, const std::string& title = "TITLE") {
  // The page header comes first, then the three units that together make a page complete. Leaving
  // the links out would keep viewers from being told.
  return Block(1, program, page,
               Join({fm::page_header(program, page, version), fm::header_unit(Text(title)), body,
                     fm::link_unit(links)}));
}

TEST(Station, OtherDataTypesChangeNothingAndPageZeroOfProgramZeroBuildsTheIndex) {
  Controller c;
  CBroadcastingStation station(&c);
  // The same content is sent twice, first as type 3 and then as type 1, so the data type alone
  // accounts for the difference.
  station.OnDataGroup(Block(3, 0, 0, Join({fm::page_header(0, 0, 0), fm::body_unit(Text("X"))})));
  EXPECT_EQ(station.GetProgramCount(), 0);
  EXPECT_FALSE(station.IsIndexBuilt());
  EXPECT_TRUE(c.Messages().empty());
  // page 0 of program 0 builds the index at once, still empty, and tells the controller
  station.OnDataGroup(Block(1, 0, 0, Join({fm::page_header(0, 0, 0), fm::body_unit(Text("X"))})));
  EXPECT_TRUE(station.IsIndexBuilt());
  // Page 0 came without links, so there is nothing to follow: the index counts as built although
  // it has no entries.
  EXPECT_EQ(station.GetIndexSize(), 0);
  EXPECT_EQ(station.GetIndexChangeCount(), 1);
  const auto messages = c.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, WM_USER + 15u);
  EXPECT_EQ(messages[0].second, (std::pair<WPARAM, LPARAM>{0, 0}));
}

// The index lists a program's links directly below it, one level deeper. From program 0 comes 5 at
// depth 0, then 5's links 0 and 6 at depth 1, and 6's link 7 at depth 2. Program 0 is listed again
// but not followed a second time, which is what ends the loop.
TEST(Station, TheIndexFollowsTheMenusAndEndsWhereTheyLeadBack) {
  Controller c;
  CBroadcastingStation station(&c);
  // program 0 leads to 5; 5 leads back to 0 and on to 6; 6 to 7, which has not come yet
  station.OnDataGroup(Page(5, 1, MenuBody({"BACK", "A&B"}), {{1, 0, 0}, {2, 1, 6}}));
  // Link 1 leads to page 3 of program 7. As no block of program 7 is sent, its entry appears with
  // m_nReceived 0.
  station.OnDataGroup(Page(6, 1, MenuBody({"GONE"}), {{1, 3, 7}}));
  station.OnDataGroup(Page(0, 0, MenuBody({"NEWS"}), {{1, 1, 5}}));
  ASSERT_EQ(station.GetIndexSize(), 4);
  struct Entry {
    int program, depth, page, received;
    std::string title;
  } expected[] = {
      {5, 0, 1, 1, "1NEWS"}, {0, 1, 0, 1, "1BACK"}, {6, 1, 1, 1, "2A&&B"}, {7, 2, 3, 0, "1GONE"}};
  for (int i = 0; i < 4; ++i) {
    CProgramIndex e;
    ASSERT_TRUE(station.GetIndexEntry(i, e));
    EXPECT_EQ(e.m_nPosition, i);
    EXPECT_EQ(e.m_nProgramNumber, expected[i].program) << i;
    EXPECT_EQ(e.m_nDepth, expected[i].depth) << i;
    EXPECT_EQ(e.m_nPageNumber, expected[i].page) << i;
    EXPECT_EQ(e.m_nReceived, expected[i].received) << i;
    EXPECT_EQ(e.m_strTitle, expected[i].title) << i;
  }
  EXPECT_EQ(station.GetIndexPosition(6), 2);
  EXPECT_EQ(station.GetIndexTitle(9), "");
  // Starts at 99 to show that the output is set to 0 even when the program is not found.
  int position = 99;
  EXPECT_FALSE(station.GetProgramPosition(9, position));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(station.GetTopMenuText(0), "1NEWS");
  // a retune empties the station
  station.Reset();
  EXPECT_EQ(station.GetIndexSize(), 0);
  EXPECT_FALSE(station.HasProgram(5));
}

TEST(Programs, ALiveProgramKeepsItsLastTenPages) {
  Controller c;
  CBroadcastingStation station(&c);
  // Thirteen pages are sent. Page 0 is ignored, which leaves 1 to 12; keeping ten drops 1 and 2,
  // so 3 to 12 remain.
  for (int page = 0; page <= 12; ++page)
    station.OnDataGroup(Page(254, page, fm::body_unit(Text("P" + std::to_string(page))), {{1, 1}}));
  EXPECT_EQ(station.IsLiveProgram(254), 1);
  EXPECT_EQ(station.GetPageCount(254), 10);
  CProgram live;
  ASSERT_TRUE(station.GetProgram(254, live));
  EXPECT_EQ(live.GetFirstPageNumber(), 3);
  EXPECT_EQ(live.GetLastPageNumber(), 12);
  // Lines are padded with spaces to the full row width, so the tests compare only the leading
  // characters.
  EXPECT_EQ(live.GetLivePageLine(1).substr(0, 3), "P12");
  EXPECT_EQ(station.GetPageTitle(254, 0), "") << "page 0 of a live program is ignored";
}

TEST(Programs, PagesInNumberOrderAndTheirNavigation) {
  CProgram p;
  p.SetProgramNumber(8);
  // Without any page the answer is -1, distinct from the 0 given once pages are there and none
  // makes a menu.
  EXPECT_EQ(p.HasMenu(), -1);
  // The pages arrive as 5, 2, 9, so the order checked below comes from the list's sorting, not
  // from arrival.
  p.AddDataGroup(Page(8, 5, fm::body_unit(Text("FIVE")), {{1, 5}}));
  p.AddDataGroup(Page(8, 2, fm::body_unit(Text("TWO")), {{1, 2}}));
  p.AddDataGroup(Page(8, 9, fm::body_unit(Text("NINE")), {{1, 9}}));
  std::vector<int> order;
  for (const CPage& page : p.GetPageList().Pages()) order.push_back(page.GetPageNumber());
  EXPECT_EQ(order, (std::vector<int>{2, 5, 9}));
  EXPECT_EQ(p.GetNextPage(2), 5);
  EXPECT_EQ(p.GetNextPage(9), -1);
  EXPECT_EQ(p.GetPreviousPage(9), 5);
  EXPECT_EQ(p.GetPreviousPage(2), -1);
  EXPECT_EQ(p.GetPageTitle(5).substr(0, 5), "TITLE");
  EXPECT_EQ(p.GetPageLine(5, 1).substr(0, 4), "FIVE");
  EXPECT_EQ(p.GetPageLine(5, 3), "");
  EXPECT_EQ(p.GetPageLine(4, 1), "");
  int page = -1;
  // The first argument is a position in the sorted list counted from 0, not a page number:
  // position 2 of {2, 5, 9} is page 9, which is also handed back through `page`.
  EXPECT_EQ(p.GetLineAt(2, 1, page).substr(0, 4), "NINE");
  EXPECT_EQ(page, 9);
  EXPECT_EQ(p.HasMenu(), 0);
  EXPECT_EQ(p.GetChangeCount(), 3);
}

TEST(Programs, AHeaderWithAnInvalidModeOrBeyondTheBlockGivesThePageNothing) {
  CProgram p;
  p.SetProgramNumber(3);
  // program header with mode 2
  p.AddDataGroup(Block(1, 3, 1,
                       Join({fm::program_header(3, 0, 4, false, false, 2),
                             fm::header_unit(Text("T")), fm::body_unit(Text("B"))})));
  CPage page;
  // The page is still entered in the program under its number, but nothing of its header or body
  // is taken.
  ASSERT_TRUE(p.GetPage(1, page));
  EXPECT_FALSE(page.HasBody());
  EXPECT_FALSE(page.HasHeader());
  // a unit whose length runs past the block ends the data: what came before it counts
  fm::Bytes data = Join({fm::page_header(3, 2, 0), fm::header_unit(Text("T"))});
  // The length bytes 0x7F 0xFF claim far more than the three bytes that follow, so this unit is
  // dropped while the header text before it is kept.
  data.insert(data.end(), {0x1F, 0x20, 0x7F, 0xFF, unit::SSZ, unit::LS1, 'X'});
  p.AddDataGroup(Block(1, 3, 2, data));
  ASSERT_TRUE(p.GetPage(2, page));
  EXPECT_TRUE(page.HasHeader());
  EXPECT_FALSE(page.HasBody());
  // a header marker in the last byte of the block
  DataGroup last = Block(1, 3, 3, fm::Bytes(13, 0x20));
  // Nothing follows the marker, so a parser must check the remaining size before it reads the rest
  // of a header. The block is refused.
  last.back() = 0x1E;
  last[6] = 0x7F;
  last[7] = 0xFF;
  EXPECT_FALSE(p.AddDataGroup(last));
}

TEST(Programs, LinkTablesAndTheirThreeForms) {
  CPage page;
  // link 2: d = 0x85 with program 0x07 and type byte 0x13: program 7, page 5, type 3
  page.SetLinks(9, 1, 1,
                {0x00, 0x0A, 2, 0x85, 0x07, 0x13, 3, 0x44, 0x0B, 1, 0x06, 0xC0, 0x30, 0x30});
  // The table is indexed by link number, not by order of arrival: the bytes give links 2, 3 and 1.
  const LinkTable& t = page.GetLinks();
  // The high bits of the second byte tell how long an entry is. 0x85 has 0x80 set, so a program
  // byte and a type byte follow; 0x44 has 0x40 set, so only a program byte follows; 0x06 has
  // neither and ends there. The low bits are the page: 5, 4 and 6.
  EXPECT_EQ(t[2], (LinkEntry{2, 3, 7, 5}));
  EXPECT_EQ(t[3], (LinkEntry{3, 1, 0x0B, 4})) << "the program named, the block's type";
  EXPECT_EQ(t[1], (LinkEntry{1, 1, 9, 6})) << "the page's own program and type";
  EXPECT_TRUE(page.HasLinks());
  EXPECT_TRUE(page.HasMenuLinks());
  // three bytes or fewer: nothing
  CPage none;
  // The length here is 3, although the three bytes would hold a link number and a page.
  none.SetLinks(9, 1, 1, {0x00, 0x03, 1, 0x01, 0x00, 0x30, 0x30});
  EXPECT_FALSE(none.HasLinks());
}

TEST(Programs, ViewersHearOfCompletePagesAndGoneWindowsAreForgotten) {
  Controller viewer, gone;
  CProgram p;
  p.SetProgramNumber(4);
  ASSERT_TRUE(p.AddViewer(viewer.hwnd));
  ASSERT_TRUE(p.AddViewer(gone.hwnd));
  // The window goes while the program still holds its handle, so the next notice has a dead viewer
  // to deal with.
  DestroyWindow(gone.hwnd);
  // a page without its links is not complete yet
  p.AddDataGroup(Block(
      1, 4, 2,
      Join({fm::page_header(4, 2, 0), fm::header_unit(Text("T")), fm::body_unit(Text("B"))})));
  EXPECT_TRUE(viewer.Messages().empty());
  // This block carries only the links. The header and body from the block before are kept, so the
  // two together complete page 2 and one notice goes out, with the program in wParam and the page
  // in lParam.
  p.AddDataGroup(Block(1, 4, 2, Join({fm::page_header(4, 2, 0), fm::link_unit({{1, 2}})})));
  const auto messages = viewer.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, WM_USER + 4u);
  EXPECT_EQ(messages[0].second, (std::pair<WPARAM, LPARAM>{4, 2}));
  EXPECT_EQ(p.GetViewers().size(), 1u);
}

TEST(Programs, ANewProgramVersionForgetsThePages) {
  CProgram p;
  p.SetProgramNumber(6);
  // Builds page 0 with a program header that announces last page 2 and has the update flag set.
  auto header = [](int version) {
    return Block(
        1, 6, 0,
        Join({fm::program_header(6, version, 2, false, true), fm::header_unit(Text("H"))}));
  };
  p.AddDataGroup(header(1));
  p.AddDataGroup(Page(6, 1, fm::body_unit(Text("ONE")), {{1, 1}}, 1));
  EXPECT_EQ(p.GetPageCount(), 2);
  EXPECT_EQ(p.GetVersion(), 1);
  // This is the last page number the header announced. It equals the page count only by
  // coincidence: pages 0 and 1 have come, page 2 has not.
  EXPECT_EQ(p.GetPageTotal(), 2);
  EXPECT_EQ(p.GetUpdateFlag(), 1);
  p.AddDataGroup(header(2));
  EXPECT_EQ(p.GetPageCount(), 1) << "only the new header's page";
  EXPECT_EQ(p.GetVersion(), 2);
}

// ---- stored forms ----

struct StoredBytes {
  std::string b;
  StoredBytes& u8(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Low byte first, so i32(21) gives 15 00 00 00 and i32(-1) gives four FF bytes. The 64-bit
  // parameter lets a wall time be passed and cut to its low 32 bits.
  StoredBytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  StoredBytes& i32(int64_t v) {
    return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>((v >> 16) & 0xFFFF));
  }
  // One length byte before the characters, which is enough for the short strings used here.
  StoredBytes& text(const std::string& sjis) {
    u8(static_cast<int>(sjis.size()));
    b += sjis;
    return *this;
  }
  StoredBytes& raw(const std::string& s) {
    b += s;
    return *this;
  }
};

// The inner scope closes the archive and then the file, so every byte is on disk before the stream
// reads it back.
std::string Stored(CObject& object) {
  const auto path = testkit::make_temp_dir("fmtuner-stored") / "stored.dat";
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T>
void Load(T& object, const std::string& bytes) {
  const auto path = testkit::make_temp_dir("fmtuner-stored") / "load.dat";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before CFile opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  CFile file(path.c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
}

TEST(StoredForms, AProgramAsTheSavedDataKeepsIt) {
  platform::ScopedVirtualClock clock;
  // The expected bytes contain this tick and this wall time in seconds, so both must equal what
  // the page and the saved program record. Real time moving on in between would break the
  // comparison.
  const DWORD tick = static_cast<DWORD>(clock->now_ms());
  const int64_t now = clock->wall_us() / 1000000;
  CProgram program;
  program.SetProgramNumber(21);
  // header "AB" and body "C", small alphanumeric
  program.AddDataGroup(Page(21, 3, fm::body_unit(Text("C")), {{1, 3}}, 0, "AB"));
  CProgramPreservation saved(program);
  saved.m_nIndexPositionB = 2;
  saved.m_nPageG = 3;
  saved.m_strStationD = "J-WAVE";

  std::string grid(CData::kRows * CData::kColumns * CData::kCellSize, '\0');
  auto cell = [&](int row, int column, char code) {
    // Cells lie row by row. Only the first byte of a cell and the one at offset 3, the character
    // code, are set; the others stay zero.
    const size_t at = static_cast<size_t>((row * CData::kColumns + column) * CData::kCellSize);
    grid[at] = 1;  // alphanumeric
    grid[at + 3] = code;
  };
  cell(0, 0, 'A');
  cell(0, 1, 'B');
  cell(2, 0, 'C');
  StoredBytes golden;
  // The fields are stored in the order of the letters at the end of this line: m_nIndexPositionB
  // gives the 2, m_nPageG the 3, and m_strStationD comes after the two times.
  golden.i32(2).i32(3).i32(0).i32(now).i32(now).text("J-WAVE").text("");  // B G C F E D A
  golden.u16(0);                                                          // no macros
  golden.i32(0).i32(21).i32(-1).u8(0).i32(-1).i32(-1);  // position, number, total, version, flags
  golden.u16(1);                                        // one page
  golden.i32(3).raw(std::string(8, '\0')).u8(1).raw(std::string(2, '\0')).u8(1).u8(1).u8(0);
  golden.i32(tick);
  golden.u8(0).u8(16).u16(0).i32(1).raw(grid);  // marks, rows, reserved, one line, the grid
  for (int i = 0; i < 6; ++i) golden.text("");
  // Each stored line is 31 characters wide: 2 + 29 here and 1 + 30 for the body line.
  golden.text("AB" + std::string(29, ' '));
  golden.text("C" + std::string(30, ' '));
  for (int i = 0; i < 7; ++i) golden.text("");
  golden.u8(1);                           // link 1 is a menu link
  // Sixteen entries of four bytes each: entry 0, entry 1 and the fourteen after it, 64 bytes in
  // all.
  golden.raw(std::string(4, '\0'));       // link table: entry 0 empty,
  golden.u8(1).u8(1).u8(21).u8(3);        // entry 1: type 1, program 21, page 3,
  golden.raw(std::string(14 * 4, '\0'));  // 2..15 empty
  golden.u8(0);                           // no menu texts
  for (int i = 0; i < 6; ++i) golden.text("");
  EXPECT_EQ(Stored(saved), golden.b);

  CProgramPreservation back;
  Load(back, Stored(saved));
  // Equality holds although the page read back has lost its link table, so this comparison does
  // not cover the links.
  EXPECT_TRUE(back == saved);
  // a page read back has no link table and no version
  CPage page;
  ASSERT_TRUE(back.GetPage(3, page));
  EXPECT_EQ(page.GetLinks(), LinkTable{});
  EXPECT_EQ(page.GetVersion(), 255);
  EXPECT_EQ(page.GetTitle().substr(0, 2), "AB");
}

TEST(StoredForms, AStoredMacroArrayThatIsNotEmptyIsRefused) {
  CProgram program;
  std::string bytes = Stored(program);
  // An empty program's stored form starts with the two-byte macro count, low byte first, so
  // changing byte 0 turns the count from 0 to 1.
  bytes[0] = 1;  // a macro count of 1, followed by what would be a raw record
  CProgram back;
  EXPECT_THROW(Load(back, bytes + std::string(28, '\0')), CArchiveException);
  CProgramIndex entry;
  entry.m_strTitle = "1NEWS";
  std::string index = Stored(entry);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the '1' of "1NEWS" would become part of the escape.
  EXPECT_EQ(index.substr(0, 6),
            "\x05"
            "1NEWS");
  index.back() = 2;
  index += std::string(56, '\0');
  CProgramIndex back_entry;
  EXPECT_THROW(Load(back_entry, index), CArchiveException);
}

}  // namespace
